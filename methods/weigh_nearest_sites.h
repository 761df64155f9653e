// Nearest-neighbour weighting of the VESK programs.
#ifndef METHODS_WEIGH_NEAREST_SITES_H_
#define METHODS_WEIGH_NEAREST_SITES_H_

#include <cstdint>

namespace model {

// Replaces zero distances by 1000 (in the caller's vector), selects every
// site not farther than the neighbour_count-th smallest distance, weighs it
// 1/sqrt(d), flags it, and forms the expected values in row 0 of
// weighted_taxa. distances and reference_flags hold sites 1 to site_count.
void WeighNearestSites(const std::int32_t& neighbour_count, const std::int32_t& site_count,
                       const std::int32_t& taxon_count, float* distances,
                       const float* reference_taxa, float* weighted_taxa,
                       std::int32_t* reference_flags);

// Sorts n 32-bit reals in place into ascending order (heap sort; values
// are moved whole, never converted).
void HeapSort(const std::int32_t& n, float* values);

}  // namespace model

#endif  // METHODS_WEIGH_NEAREST_SITES_H_
