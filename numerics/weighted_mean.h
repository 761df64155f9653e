// The result step that every weighting routine shares: weighted values,
// 32-bit column sums, and the expected values in row 0.
#ifndef NUMERICS_WEIGHTED_MEAN_H_
#define NUMERICS_WEIGHTED_MEAN_H_

#include <cstdint>

namespace model {

// Tables of sites by taxa: site i's taxon_count values stand together, in
// rows of site 0 first, taxon j at [i * taxon_count + j - 1].

// The whole step, once every site's weight is final: rows 1 to site_count
// of weighted_taxa receive each reference value times its site's 32-bit
// weight, stored as a 32-bit real, and row 0 the expected values, exactly
// as StoreWeightedRow for every site and then the WeightedMean below would
// give them, with the same failure: M6104 when a weighted value overflows,
// then F6763, then the failures of the mean (after a failure, rows 1 to
// site_count may hold more of the weighted values). Row 0 of weighted_taxa
// (zero in a run) is the first addend of each column sum; reference_taxa
// (whose row 0 is not read) may be weighted_taxa itself.
void WeightedMean(const std::int32_t& site_count, const std::int32_t& taxon_count,
                  const float* site_weights, const float* reference_taxa, float* weighted_taxa);

// The weighted row of one site (1 to site_count): each reference value of
// the site times its 32-bit weight, stored as a 32-bit real (M6104 on overflow).
void StoreWeightedRow(std::int32_t site, const std::int32_t& site_count,
                      const std::int32_t& taxon_count, float weight,
                      const float* reference_taxa, float* weighted_taxa);

// The expected values from weighted values already in rows 1 to site_count:
// 32-bit column sums over rows 0 to site_count in site order, the 32-bit
// sum of the weights, all quotients, then row 0. Raises M6101 for 0/0,
// M6103 for a non-zero sum over 0, M6104 on overflow, F6763 when its work
// arrays cannot be obtained. site_weights holds sites 1 to site_count.
void WeightedMean(const std::int32_t& site_count, const std::int32_t& taxon_count,
                  const float* site_weights, float* weighted_taxa);

}  // namespace model

#endif  // NUMERICS_WEIGHTED_MEAN_H_
