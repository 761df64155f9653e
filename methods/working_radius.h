// The InnerCount and WorkingRadius that both radius methods work out.
#ifndef METHODS_WORKING_RADIUS_H_
#define METHODS_WORKING_RADIUS_H_

#include <cstdint>

namespace model {

// Number of sites whose distance is not greater than inner_radius.
std::int32_t InnerCount(const float& inner_radius, const std::int32_t& site_count,
                        const float* distances);

// inner_radius, or when min_sites > inner_count:
// (outer - inner) * (min_sites - inner_count) / min_sites + inner, in double,
// stored as a 32-bit real.
float WorkingRadius(const float& inner_radius, const float& outer_radius,
                    const std::int32_t& min_sites, std::int32_t inner_count);

// The weight 1 - (distance / radius)^weight_exponent of both radius
// methods: the ratio in double, the power with a 64-bit significand, the
// difference rounded once to double, stored as a 32-bit real (M6104 beyond
// the 32-bit range; M6101 or M6103 for a radius of 0).
float RadiusWeight(float distance, float radius, float weight_exponent);

}  // namespace model

#endif  // METHODS_WORKING_RADIUS_H_
