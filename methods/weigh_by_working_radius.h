// Weighting by the working radius, of the PIRL programs.
#ifndef METHODS_WEIGH_BY_WORKING_RADIUS_H_
#define METHODS_WEIGH_BY_WORKING_RADIUS_H_

#include <cstdint>

namespace model {

// Weighs every site 1 - (d / WorkingRadius)^weight_exponent; a negative
// weight becomes 0 with flag 0. distances, site_weights (the caller's work
// array, obtained before the call) and reference_flags hold sites 1 to
// site_count.
void WeighByWorkingRadius(const float& weight_exponent, const std::int32_t& min_sites,
                          const float& inner_radius, const float& outer_radius,
                          const std::int32_t& site_count, const float* distances,
                          float* site_weights, std::int32_t* reference_flags);

}  // namespace model

#endif  // METHODS_WEIGH_BY_WORKING_RADIUS_H_
