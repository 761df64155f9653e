/*
 * Sets the rounding mode and guards narrowing and division, so overflow or a zero divisor raises a
 * numbered math failure.
 */
#include "frame/floating_point.h"

#include <cfenv>
#include <cmath>

#include "frame/run_failure.h"

namespace model {

void SetUpFloatingPoint() {
  std::fesetround(FE_TONEAREST);
}

float StoreReal(double value) {
  // A NaN compares false here and passes through.
  if (std::fabs(value) >= kStoreOverflowBound) RaiseMathFailure(6104);
  return static_cast<float>(value);
}

double CheckedDivide(double numerator, double denominator) {
  if (denominator == 0.0) RaiseMathFailure(numerator == 0.0 ? 6101 : 6103);
  return numerator / denominator;
}

}  // namespace model
