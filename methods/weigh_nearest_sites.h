// Nearest-neighbour weighting of the VESK programs.
#ifndef METHODS_WEIGH_NEAREST_SITES_H_
#define METHODS_WEIGH_NEAREST_SITES_H_

#include <cstdint>

namespace model {

// Replaces zero distances by 1000 (in the caller's vector), selects every
// site not farther than the neighbour_count-th smallest distance, weighs it
// 1/sqrt(d) and flags it; every other site weighs 0. distances,
// site_weights (the caller's work array, obtained before the call) and
// reference_flags hold sites 1 to site_count.
void WeighNearestSites(const std::int32_t& neighbour_count, const std::int32_t& site_count,
                       float* distances, float* site_weights, std::int32_t* reference_flags);

// Sorts n 32-bit reals in place into ascending order (heap sort; values
// are moved whole, never converted).
void HeapSort(const std::int32_t& n, float* values);

}  // namespace model

#endif  // METHODS_WEIGH_NEAREST_SITES_H_
