// Weighting within a working radius, of the TULM programs.
#ifndef METHODS_WEIGH_WITHIN_RADIUS_H_
#define METHODS_WEIGH_WITHIN_RADIUS_H_

#include <cstdint>

namespace model {

// Selects the sites at or within the WorkingRadius and weighs each
// 1 - (d / weight_radius)^weight_exponent; every other site gets weight 0
// and flag 0. distances, site_weights (the caller's work array, obtained
// before the call) and reference_flags hold sites 1 to site_count.
void WeighWithinRadius(const float& weight_exponent, const std::int32_t& min_sites,
                       const float& inner_radius, const float& outer_radius,
                       const float& weight_radius, const std::int32_t& site_count,
                       const float* distances, float* site_weights,
                       std::int32_t* reference_flags);

}  // namespace model

#endif  // METHODS_WEIGH_WITHIN_RADIUS_H_
