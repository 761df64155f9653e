// The result step that every weighting routine shares: weighted values,
// 32-bit column sums, and the expected values in row 0.
#ifndef NUMERICS_WEIGHTED_MEAN_H_
#define NUMERICS_WEIGHTED_MEAN_H_

#include <cstdint>

namespace model {

// Tables of sites by taxa: taxon j's site_count + 1 values stand together,
// site 0 first, at [(j - 1) * (site_count + 1) + site].

// The weighted row of one site (1 to site_count): each reference value of
// the site times its 32-bit weight, stored as a 32-bit real (M6104 on overflow).
void StoreWeightedRow(std::int32_t site, const std::int32_t& site_count,
                      const std::int32_t& taxon_count, float weight,
                      const float* reference_taxa, float* weighted_taxa);

// The expected values: 32-bit column sums over rows 0 to site_count in site order,
// the 32-bit sum of the weights, all quotients, then row 0. Raises M6101 for
// 0/0, M6103 for a non-zero sum over 0, M6104 on overflow, F6763 when its
// work arrays cannot be obtained. site_weights holds sites 1 to site_count.
void WeightedMean(const std::int32_t& site_count, const std::int32_t& taxon_count,
                  const float* site_weights, float* weighted_taxa);

}  // namespace model

#endif  // NUMERICS_WEIGHTED_MEAN_H_
