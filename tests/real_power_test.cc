#include "numerics/real_power.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>

namespace {

using model::AddRoundedOnce;
using model::RealPower;

std::string Hex(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

std::uint64_t DoubleBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(RealPowerTest, ZeroAndOneAreExact) {
  for (long double exponent : {2.0L, 3.0L, 4.0L, 2.5L}) {
    EXPECT_EQ(RealPower(0.0L, exponent), 0.0L);
    EXPECT_FALSE(std::signbit(RealPower(0.0L, exponent)));
    EXPECT_EQ(RealPower(1.0L, exponent), 1.0L);
  }
}

TEST(RealPowerTest, PowersOfTwoAreExact) {
  // log2 is a whole number, so f = 0 and the result is a pure scaling.
  for (int k = -140; k <= 140; k += 7) {
    long double base = std::ldexp(1.0L, k);
    EXPECT_EQ(RealPower(base, 2.0L), std::ldexp(1.0L, 2 * k)) << k;
    EXPECT_EQ(RealPower(base, 3.0L), std::ldexp(1.0L, 3 * k)) << k;
  }
}

TEST(RealPowerTest, SquaresAreCloseToTheProductWithA64BitSignificand) {
  // The logarithm and exponential steps may cost the last bits of the
  // 64-bit significand: the rounding of t = 2 log2 d weighs |t| times more
  // in the result, which keeps it far finer than double precision.
  std::mt19937_64 random(20240601);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> scale(-150, 130);
  for (int i = 0; i < 20000; ++i) {
    long double base = std::ldexp(static_cast<long double>(mantissa(random)), scale(random));
    long double square = base * base;
    long double power = RealPower(base, 2.0L);
    long double ulp = std::ldexp(1.0L, std::ilogb(square) - (LDBL_MANT_DIG - 1));
    long double t = 2.0L * std::log2(base);
    ASSERT_LE(std::fabs(power - square), (4.0L + std::fabs(t)) * ulp)
        << Hex(static_cast<double>(base));
  }
}

#if defined(__SIZEOF_FLOAT128__) && LDBL_MANT_DIG == 64
// The distances rest on this bound: the square by the real power of any
// double that can be a difference of two 32-bit reals stays within
// kPowerErrorBound of the exact square (exact in 113 bits), and in fact
// within 2^-52 of it, far inside the bound.
TEST(RealPowerTest, SquaresOfDoublesStayWithinTheBound) {
  __extension__ typedef __float128 Quad;
  std::mt19937_64 random(48);
  std::uniform_int_distribution<int> scale(-150, 130);
  std::uniform_int_distribution<std::uint64_t> bits;
  long double largest = 0.0L;
  for (int i = 0; i < 300000; ++i) {
    std::uint64_t significand = bits(random) >> 11 | (1ull << 52);
    if (i % 3 == 0) significand &= ~((1ull << (bits(random) % 52)) - 1);  // fewer digits
    const double base = std::ldexp(static_cast<double>(significand), scale(random) - 52);
    const Quad exact = static_cast<Quad>(base) * static_cast<Quad>(base);
    const Quad power = static_cast<Quad>(RealPower(static_cast<long double>(base), 2.0L));
    const Quad difference = power > exact ? power - exact : exact - power;
    const long double relative = static_cast<long double>(difference / exact);
    largest = std::max(largest, relative);
    ASSERT_LE(relative, model::kPowerErrorBound) << Hex(base);
  }
  EXPECT_LE(largest, 0x1p-52L);
}
#endif

TEST(RealPowerTest, SmallWholeSquaresRoundToTheirDoubleValue) {
  for (int d = 1; d <= 1000; ++d) {
    long double power = RealPower(static_cast<long double>(d), 2.0L);
    EXPECT_EQ(static_cast<double>(power), static_cast<double>(d) * d) << d;
  }
}

TEST(RealPowerTest, HigherExponentsOfRatios) {
  // Weights raise ratios in [0, 1] and above to exponents from 2 to 4.
  struct Case {
    long double base, exponent, expected;
  } cases[] = {
      {0.5L, 2.0L, 0.25L}, {0.5L, 3.0L, 0.125L}, {0.5L, 4.0L, 0.0625L},
      {3.0L, 3.0L, 27.0L}, {3.0L, 4.0L, 81.0L},  {0.75L, 2.0L, 0.5625L},
      {10.0L, 4.0L, 10000.0L},
  };
  for (const Case& c : cases) {
    long double power = RealPower(c.base, c.exponent);
    long double ulp = std::ldexp(1.0L, std::ilogb(c.expected) - (LDBL_MANT_DIG - 1));
    EXPECT_LE(std::fabs(power - c.expected), 4 * ulp)
        << static_cast<double>(c.base) << "^" << static_cast<double>(c.exponent);
    EXPECT_EQ(static_cast<double>(power), static_cast<double>(c.expected));
  }
}

// Three powers side by side are each the power on its own, to the bit,
// with the exact bases 0 and 1 at every place among others.
TEST(RealPowerTest, ThreeSideBySideAreEachThePowerOnItsOwn) {
  std::mt19937_64 random(20261230);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> scale(-1070, 1020);
  const auto bits = [](long double value) {
    unsigned char bytes[sizeof value] = {};
    std::memcpy(bytes, &value, 10);
    return std::string(reinterpret_cast<const char*>(bytes), 10);
  };
  for (const long double exponent : {2.0L, 1.5L, 3.0L, 4.0L, 0.5L}) {
    for (int i = 0; i < 30000; ++i) {
      long double bases[3];
      for (long double& base : bases) {
        const unsigned kind = random() % 8;
        base = kind == 0   ? 0.0L
               : kind == 1 ? 1.0L
               : kind == 2 ? std::ldexp(static_cast<long double>(mantissa(random)), scale(random) % 60)
                           : std::ldexp(static_cast<long double>(mantissa(random)), scale(random));
      }
      long double powers[3];
      model::RealPowerOfThree(bases, exponent, powers);
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(bits(powers[k]), bits(RealPower(bases[k], exponent)))
            << Hex(static_cast<double>(bases[k])) << "^" << static_cast<double>(exponent);
      }
    }
  }
}

TEST(AddRoundedOnceTest, PlainSums) {
  struct Case {
    long double a, b;
    double expected;
  } cases[] = {
      {1.0L, 2.0L, 3.0},
      {9.0L, 16.0L, 25.0},
      {0.0L, 0.0L, 0.0},
      {0.25L, -0.25L, 0.0},
      {1.0L, std::ldexp(1.0L, -70), 1.0},
      {1.0L, -std::ldexp(1.0L, -70), 1.0},
      {1e300L, 1e300L, 2e300},
  };
  for (const Case& c : cases) {
    double sum = AddRoundedOnce(c.a, c.b);
    EXPECT_EQ(DoubleBits(sum), DoubleBits(c.expected)) << Hex(sum) << " vs " << Hex(c.expected);
  }
}

TEST(AddRoundedOnceTest, RoundsOnceWhereRoundingTwiceDiffers) {
  const long double half_ulp = std::ldexp(1.0L, -53);  // of double at 1
  const long double tiny = std::ldexp(1.0L, -66);      // below half a 64-bit ulp at 1
  struct Case {
    long double a, b;
    double once;
  } cases[] = {
      // Just above the halfway point 1 + 2^-53: once rounds up; via 64 bits
      // the sum sits on the tie, which goes down to the even 1.
      {1.0L + half_ulp, tiny, 1.0 + std::ldexp(1.0, -52)},
      {tiny, 1.0L + half_ulp, 1.0 + std::ldexp(1.0, -52)},
      // Just below the halfway point between 1 + 2^-52 (odd) and 1 + 2^-51:
      // once rounds down; via 64 bits the tie goes up to the even neighbour.
      {1.0L + 3 * half_ulp, -tiny, 1.0 + std::ldexp(1.0, -52)},
      // The same below zero.
      {-(1.0L + half_ulp), -tiny, -(1.0 + std::ldexp(1.0, -52))},
      // Just below the tie at a power of two: the 64-bit sum is the tie.
      {2.0L - half_ulp, -tiny, 2.0 - std::ldexp(1.0, -52)},
  };
  for (const Case& c : cases) {
    double twice = static_cast<double>(c.a + c.b);
    ASSERT_NE(DoubleBits(twice), DoubleBits(c.once)) << "not a double-rounding case";
    double sum = AddRoundedOnce(c.a, c.b);
    EXPECT_EQ(DoubleBits(sum), DoubleBits(c.once)) << Hex(sum) << " vs " << Hex(c.once);
  }
}

// The sum rounded to odd through the library's frexp, ldexp, fmod and
// nextafter, the general route of AddRoundedOnce.
double RoundedToOddByTheLibrary(long double a, long double b) {
  long double s = a + b;
  if (!std::isfinite(s)) return static_cast<double>(s);
  long double b_part = s - a;
  long double a_part = s - b_part;
  long double error = (a - a_part) + (b - b_part);
  if (error == 0.0L) return static_cast<double>(s);
  int exponent_of_s;
  long double significand = std::frexp(s, &exponent_of_s);
  long double last_digits = std::ldexp(significand, LDBL_MANT_DIG);
  bool s_is_odd = std::fmod(last_digits, 2.0L) != 0.0L;
  long double odd = s_is_odd ? s : std::nextafter(s, error > 0.0L ? HUGE_VALL : -HUGE_VALL);
  return static_cast<double>(odd);
}

// Whatever the operands, the same bits as the library's route: both signs,
// exponents near and far apart, sums on and next to powers of two, the
// ends of the range, subnormals, infinities.
TEST(AddRoundedOnceTest, AgreesWithTheLibraryRoute) {
  std::mt19937_64 random(1106);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::uniform_int_distribution<int> gap(0, 70);
  std::uniform_int_distribution<int> scale(-16400, 16380);
  const auto random_operand = [&](int exponent) {
    std::uint64_t significand = bits(random) | (1ull << 63);
    switch (random() % 5) {
      case 0: significand = 1ull << 63; break;                   // a power of two
      case 1: significand |= (1ull << 12) - 1; break;            // just below one
      case 2: significand &= ~((1ull << 40) - 1); break;         // few digits
      default: break;
    }
    long double value = std::ldexp(static_cast<long double>(significand), exponent - 63);
    return random() % 2 == 0 ? value : -value;
  };
  // Exponents anywhere, near 1, and near the ends of the range of doubles,
  // where a sum stops being a normal double.
  std::uniform_int_distribution<int> double_end(-1100, -990);
  for (int i = 0; i < 400000; ++i) {
    const int exponent = i % 4 == 0   ? scale(random)
                         : i % 4 == 1 ? static_cast<int>(random() % 200) - 100
                         : i % 4 == 2 ? double_end(random)
                                      : 1024 - static_cast<int>(random() % 4);
    const long double a = random_operand(exponent);
    const long double b = random_operand(exponent - gap(random));
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, -b}}) {
      ASSERT_EQ(DoubleBits(AddRoundedOnce(x, y)), DoubleBits(RoundedToOddByTheLibrary(x, y)))
          << Hex(static_cast<double>(x)) << " + " << Hex(static_cast<double>(y));
    }
  }
  const long double edges[] = {0.0L, -0.0L, LDBL_MIN, -LDBL_MIN, LDBL_TRUE_MIN, LDBL_MAX,
                               -LDBL_MAX, HUGE_VALL, 1.0L, 2.0L, 0x1p-16382L * 3,
                               DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN,
                               std::nextafter(static_cast<long double>(DBL_MIN), 0.0L),
                               std::nextafter(static_cast<long double>(DBL_MAX), HUGE_VALL)};
  for (long double x : edges) {
    for (long double y : edges) {
      EXPECT_EQ(DoubleBits(AddRoundedOnce(x, y)), DoubleBits(RoundedToOddByTheLibrary(x, y)))
          << Hex(static_cast<double>(x)) << " + " << Hex(static_cast<double>(y));
    }
  }
}

#if defined(__SIZEOF_FLOAT128__) && LDBL_MANT_DIG == 64
// With exponents at most 48 apart, the sum of two 64-bit operands is exact
// in 113 bits, so its conversion to double is the single rounding.
__extension__ typedef __float128 Quad;

TEST(AddRoundedOnceTest, AgreesWithAnExactSumOnRandomOperands) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::uniform_int_distribution<int> gap(0, 48);
  int double_rounding_cases = 0;
  for (int i = 0; i < 200000; ++i) {
    // Random 64-bit significands; about one sum in 2^11 rounds to 64 bits
    // onto a tie of double.
    long double a = std::ldexp(static_cast<long double>(bits(random) | (1ull << 63)), -63);
    long double b = std::ldexp(static_cast<long double>(bits(random) | (1ull << 63)),
                               -63 - gap(random));
    if (i % 3 == 0) b = -b;
    double expected = static_cast<double>(static_cast<Quad>(a) + static_cast<Quad>(b));
    double sum = AddRoundedOnce(a, b);
    if (DoubleBits(static_cast<double>(a + b)) != DoubleBits(expected)) ++double_rounding_cases;
    ASSERT_EQ(DoubleBits(sum), DoubleBits(expected))
        << Hex(static_cast<double>(a)) << " + " << Hex(static_cast<double>(b));
  }
  EXPECT_GT(double_rounding_cases, 0) << "the operands never met a double-rounding case";
}
#endif

}  // namespace
