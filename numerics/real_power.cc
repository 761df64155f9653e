#include "numerics/real_power.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace model {

namespace {

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))

// The x87 steps of the power, each on the 64-bit significand of the
// register stack; the precision control stays at its 64-bit default.

// y * log2(x) with a single rounding.
inline long double Fyl2x(long double x, long double y) {
  long double result;
  asm("fyl2x" : "=t"(result) : "0"(x), "u"(y) : "st(1)");
  return result;
}

// x rounded to a whole number in the current rounding mode (to nearest).
inline long double Frndint(long double x) {
  long double result;
  asm("frndint" : "=t"(result) : "0"(x));
  return result;
}

// 2^x - 1 for |x| <= 1, accurate near 0 where 2^x would lose the digits.
inline long double F2xm1(long double x) {
  long double result;
  asm("f2xm1" : "=t"(result) : "0"(x));
  return result;
}

// x * 2^trunc(n), an exact scaling.
inline long double Fscale(long double x, long double n) {
  long double result;
  asm("fscale" : "=t"(result) : "0"(x), "u"(n));
  return result;
}

// a + b on the x87 unit with its precision control at 53 bits: the exact sum
// rounded once, to nearest, to a 53-bit significand, with the exponent
// range of the register. The control word is restored after the addition.
inline long double SumToDoubleSignificand(long double a, long double b) {
  unsigned short control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  const unsigned short double_precision = static_cast<unsigned short>((control & ~0x0300u) | 0x0200u);
  long double sum;
  __asm__ volatile("fldcw %1\n\tfaddp\n\tfldcw %2"
                   : "=t"(sum)
                   : "m"(double_precision), "m"(control), "0"(a), "u"(b)
                   : "st(1)");
  return sum;
}

long double PowerByLogarithm(long double base, long double exponent) {
  long double t = Fyl2x(base, exponent);
  long double n = Frndint(t);
  long double f = t - n;  // exact: |f| <= 1/2
  long double g = 1.0L + F2xm1(std::fabs(f));
  if (f < 0.0L) g = 1.0L / g;
  return Fscale(g, n);
}

// The route of PowerByLogarithm for three bases at once, step by step.
// Each step of each power is the same instruction on the same operands as
// on its own, so each result is the same to the bit.
void PowersByLogarithm(const long double bases[3], long double exponent, long double powers[3]) {
  const long double t0 = Fyl2x(bases[0], exponent);
  const long double t1 = Fyl2x(bases[1], exponent);
  const long double t2 = Fyl2x(bases[2], exponent);
  const long double n0 = Frndint(t0);
  const long double n1 = Frndint(t1);
  const long double n2 = Frndint(t2);
  const long double f0 = t0 - n0;
  const long double f1 = t1 - n1;
  const long double f2 = t2 - n2;
  long double g0 = 1.0L + F2xm1(std::fabs(f0));
  long double g1 = 1.0L + F2xm1(std::fabs(f1));
  long double g2 = 1.0L + F2xm1(std::fabs(f2));
  if (f0 < 0.0L) g0 = 1.0L / g0;
  if (f1 < 0.0L) g1 = 1.0L / g1;
  if (f2 < 0.0L) g2 = 1.0L / g2;
  powers[0] = Fscale(g0, n0);
  powers[1] = Fscale(g1, n1);
  powers[2] = Fscale(g2, n2);
}

#else

// Without a 64-bit significand the same route runs in double precision.
long double PowerByLogarithm(long double base, long double exponent) {
  double t = static_cast<double>(exponent) * std::log2(static_cast<double>(base));
  double n = std::nearbyint(t);
  double f = t - n;
  double g = 1.0 + (std::exp2(std::fabs(f)) - 1.0);
  if (f < 0.0) g = 1.0 / g;
  return std::ldexp(g, static_cast<int>(n));
}

void PowersByLogarithm(const long double bases[3], long double exponent, long double powers[3]) {
  for (int k = 0; k < 3; ++k) powers[k] = PowerByLogarithm(bases[k], exponent);
}

#endif

// A base of 0 or 1 takes no part in the route: it has its exact result.
bool HasExactPower(long double base) { return base == 0.0L || base == 1.0L; }

}  // namespace

long double RealPower(long double base, long double exponent) {
  if (base == 0.0L) return 0.0L;
  // The route gives 1 for a base of 1 as well (log2 1 is exactly 0); the
  // check keeps it exact whatever the platform's logarithm does.
  if (base == 1.0L) return 1.0L;
  return PowerByLogarithm(base, exponent);
}

void RealPowerOfThree(const long double bases[3], long double exponent, long double powers[3]) {
  // A base with an exact result goes through the route as 2, whose result
  // is then replaced, so that the three take the same steps without a branch.
  long double routed[3];
  for (int k = 0; k < 3; ++k) routed[k] = HasExactPower(bases[k]) ? 2.0L : bases[k];
  PowersByLogarithm(routed, exponent, powers);
  for (int k = 0; k < 3; ++k) {
    if (HasExactPower(bases[k])) powers[k] = bases[k];
  }
}

double AddRoundedOnce(long double a, long double b) {
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  {
    // Within the range of normal doubles a 53-bit significand is a double,
    // so this is the sum rounded once. Near or beyond the ends of the range
    // (and for zeros, infinities and NaNs) the route below decides.
    const long double rounded = SumToDoubleSignificand(a, b);
    const long double magnitude = std::fabs(rounded);
    if (magnitude >= DBL_MIN && magnitude <= DBL_MAX) return static_cast<double>(rounded);
  }
#endif
  long double s = a + b;
#if LDBL_MANT_DIG < DBL_MANT_DIG + 2
  // long double is no wider than double: the sum is already rounded once.
  return static_cast<double>(s);
#else
  if (!std::isfinite(s)) return static_cast<double>(s);
  // TwoSum: the rounding error of s, exact in long double.
  long double b_part = s - a;
  long double a_part = s - b_part;
  long double error = (a - a_part) + (b - b_part);
  if (error == 0.0L) return static_cast<double>(s);
#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  // A normal s holds its 64-bit significand as one integer, the leading bit
  // included: its last bit is the integer's, and the neighbour one step
  // away is the integer plus or minus 1 under the same exponent, except
  // below a power of two, which the general route below takes, as it
  // takes zeros, subnormals, infinities and NaNs.
  std::uint64_t digits;
  std::uint16_t sign_exponent;
  std::memcpy(&digits, &s, sizeof digits);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&s) + sizeof digits,
              sizeof sign_exponent);
  const unsigned biased_exponent = sign_exponent & 0x7FFFu;
  if (biased_exponent != 0 && biased_exponent != 0x7FFF && (digits >> 63) != 0) {
    if ((digits & 1) != 0) return static_cast<double>(s);
    const bool away_from_zero = (error > 0.0L) == (s > 0.0L);
    if (away_from_zero || digits != std::uint64_t{1} << 63) {
      // s is even, so adding 1 never carries out of the significand.
      digits = away_from_zero ? digits + 1 : digits - 1;
      long double odd = s;
      std::memcpy(&odd, &digits, sizeof digits);
      return static_cast<double>(odd);
    }
  }
#endif
  // Round to odd: of s and its neighbour towards the exact sum, the one
  // whose last significand bit is 1. With at least two bits more than
  // double, its rounding to double is that of the exact sum.
  int exponent_of_s;
  long double significand = std::frexp(s, &exponent_of_s);
  long double last_digits = std::ldexp(significand, LDBL_MANT_DIG);
  bool s_is_odd = std::fmod(last_digits, 2.0L) != 0.0L;
  long double odd = s_is_odd ? s : std::nextafter(s, error > 0.0L ? HUGE_VALL : -HUGE_VALL);
  return static_cast<double>(odd);
#endif
}

}  // namespace model
