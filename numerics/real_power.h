// The real power with a 64-bit significand, and the addition that rounds
// the exact sum of two such values once to double precision.
#ifndef NUMERICS_REAL_POWER_H_
#define NUMERICS_REAL_POWER_H_

namespace model {

// base to the real power `exponent`, for base >= 0, by the route
// 2^(exponent * log2 base) with a 64-bit significand: t = exponent*log2(base),
// n = t rounded to nearest, f = t - n, g = 1 + (2^|f| - 1), 1/g when f < 0,
// result g * 2^n. A base of 0 gives exactly 0 and a base of 1 exactly 1.
// Where long double has no 64-bit significand, the same route in double.
long double RealPower(long double base, long double exponent);

// How far RealPower(base, exponent) may stand from the exact power, relative
// to it, for a positive double base and an exponent of at most 4. Each step
// of the route is within a unit or so of its last place; an error of one
// unit in t = exponent * log2 base, which is below 2^13 in magnitude for any
// such base, moves the result by less than 2^-51 of itself, so this leaves
// a wide margin.
inline constexpr long double kPowerErrorBound = 0x1p-48L;

// RealPower(bases[k], exponent) into powers[k] for k = 0, 1, 2: the same
// results, taken side by side, so that the long steps of one power overlap
// those of the others instead of each waiting for the step before it.
void RealPowerOfThree(const long double bases[3], long double exponent, long double powers[3]);

// The exact sum a + b rounded once to double precision (to nearest, ties
// to even), not first to the 64-bit significand and then again to 53 bits.
double AddRoundedOnce(long double a, long double b);

}  // namespace model

#endif  // NUMERICS_REAL_POWER_H_
