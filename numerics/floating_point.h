// The floating-point environment of a run and the checked operations that
// raise its failures: M6101 invalid, M6103 divide by zero, M6104 overflow.
#ifndef NUMERICS_FLOATING_POINT_H_
#define NUMERICS_FLOATING_POINT_H_

#include <cfloat>
#include <cmath>
#include <limits>

#include "core/run_failure.h"

namespace model {

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not be carried wider");
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4,
              "float must be IEEE binary32");
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8,
              "double must be IEEE binary64");

// Halfway between the largest finite 32-bit real and 2^128: a value of this
// magnitude or more rounds beyond the 32-bit range when it is stored.
constexpr double kStoreOverflowBound = 0x1.ffffffp127;  // 3.4028235677973366e38

// Rounding to nearest, ties to even, for the whole run.
void SetUpFloatingPoint();

// Rounds a value to a 32-bit real, as a store does. M6104 when the value
// rounds beyond the 32-bit range. Inline: every store of a run passes here.
inline float StoreReal(double value) {
  if (std::fabs(value) >= kStoreOverflowBound) [[unlikely]] RaiseMathFailure(6104);
  return static_cast<float>(value);
}

// numerator / denominator in double precision. M6101 for 0/0, M6103 for a
// non-zero value over 0.
inline double CheckedDivide(double numerator, double denominator) {
  if (denominator == 0.0) [[unlikely]] RaiseMathFailure(numerator == 0.0 ? 6101 : 6103);
  return numerator / denominator;
}

}  // namespace model

#endif  // NUMERICS_FLOATING_POINT_H_
