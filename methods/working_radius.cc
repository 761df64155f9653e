#include "methods/working_radius.h"

#include <cmath>
#include <cstring>

#include "numerics/floating_point.h"
#include "numerics/real_power.h"

namespace model {

std::int32_t InnerCount(const float& inner_radius, const std::int32_t& site_count,
                        const float* distances) {
  std::int32_t count = 0;
  for (std::int32_t site = 1; site <= site_count; ++site) {
    if (distances[site - 1] <= inner_radius) ++count;
  }
  return count;
}

float WorkingRadius(const float& inner_radius, const float& outer_radius,
                    const std::int32_t& min_sites, std::int32_t inner_count) {
  float working_radius = inner_radius;
  if (min_sites > inner_count) {
    // 32-bit integer subtraction, wrapping as the hardware does rather than
    // being undefined for extreme arguments.
    const std::int32_t missing_sites = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(min_sites) - static_cast<std::uint32_t>(inner_count));
    // In this order, each operation rounded to double on its own.
    const double width = static_cast<double>(outer_radius) - static_cast<double>(inner_radius);
    const double widening = width * static_cast<double>(missing_sites);
    const double share = CheckedDivide(widening, static_cast<double>(min_sites));
    const double radius = share + static_cast<double>(inner_radius);
    working_radius = StoreReal(radius);
  }
  return working_radius;
}

namespace {

// The relative margin of the bounds on the power: kPowerErrorBound for the
// route, 2^-60 for the estimate, and room for the roundings of the bounds.
constexpr long double kWeightBoundMargin = 0x1p-46L;
static_assert(kPowerErrorBound <= 0x1p-48L);

// base^exponent by products and one square root with a 64-bit
// significand, within 2^-60 of the exact power relative to it, for a
// positive base and an exponent of 1 to 4 in steps of 1/2; false for any
// other base or exponent.
bool EstimatePower(double base, float exponent, long double* power) {
  if (!(base > 0.0) || !(exponent >= 1.0f && exponent <= 4.0f)) return false;
  const float whole = static_cast<float>(static_cast<int>(exponent));
  const bool half = exponent - whole == 0.5f;
  if (exponent != whole && !half) return false;
  const long double widened = base;
  long double product = widened;
  for (int k = 1; k < static_cast<int>(whole); ++k) product *= widened;
  if (half) product *= std::sqrt(widened);
  *power = product;
  return true;
}

}  // namespace

float RadiusWeight(float distance, float radius, float weight_exponent) {
  const double q = CheckedDivide(static_cast<double>(distance), static_cast<double>(radius));
  // The weight bounded without the long steps of the power: the power of
  // the route lies between the bounds below, and the subtraction and the
  // store never turn the order of their arguments around. Where both
  // bounds store as the same 32-bit real within its range, that real is
  // the weight.
  long double estimate = 0.0L;
  if (EstimatePower(q, weight_exponent, &estimate)) {
    const double upper_weight = AddRoundedOnce(1.0L, -(estimate * (1.0L - kWeightBoundMargin)));
    const double lower_weight = AddRoundedOnce(1.0L, -(estimate * (1.0L + kWeightBoundMargin)));
    if (std::fabs(lower_weight) < kStoreOverflowBound &&
        std::fabs(upper_weight) < kStoreOverflowBound) {
      const float lower = static_cast<float>(lower_weight);
      const float upper = static_cast<float>(upper_weight);
      if (std::memcmp(&lower, &upper, sizeof lower) == 0) return upper;
    }
  }
  // The power keeps its 64-bit significand into the subtraction, which
  // rounds the exact difference once to double; the store rounds again.
  const long double p = RealPower(static_cast<long double>(q), static_cast<long double>(weight_exponent));
  return StoreReal(AddRoundedOnce(1.0L, -p));
}

}  // namespace model
