#include "methods/working_radius.h"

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

float RadiusWeight(float distance, float radius, float weight_exponent) {
  const double q = CheckedDivide(static_cast<double>(distance), static_cast<double>(radius));
  // The power keeps its 64-bit significand into the subtraction, which
  // rounds the exact difference once to double; the store rounds again.
  const long double p = RealPower(static_cast<long double>(q), static_cast<long double>(weight_exponent));
  return StoreReal(AddRoundedOnce(1.0L, -p));
}

}  // namespace model
