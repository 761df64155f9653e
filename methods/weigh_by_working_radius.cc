#include "methods/weigh_by_working_radius.h"

#include "numerics/weighted_mean.h"
#include "numerics/work_array.h"
#include "methods/working_radius.h"

namespace model {

void WeighByWorkingRadius(const float& weight_exponent, const std::int32_t& min_sites,
                          const float& inner_radius, const float& outer_radius,
                          const std::int32_t& site_count, const std::int32_t& taxon_count,
                          const float* distances, const float* reference_taxa, float* weighted_taxa,
                          std::int32_t* reference_flags) {
  WorkArray site_weights(site_count, kSiteArrayFailure);

  const std::int32_t inner_count = InnerCount(inner_radius, site_count, distances);
  const float working_radius = WorkingRadius(inner_radius, outer_radius, min_sites, inner_count);

  for (std::int32_t site = 1; site <= site_count; ++site) {
    // Every site's weight is stored before it is judged, so a far site whose
    // weight lies beyond the 32-bit range ends the run with the overflow.
    float weight = RadiusWeight(distances[site - 1], working_radius, weight_exponent);
    std::int32_t flag = 1;
    // A site exactly at the working radius keeps its flag with weight 0.
    if (!(weight >= 0.0f)) {
      weight = 0.0f;
      flag = 0;
    }
    site_weights[site - 1] = weight;
    reference_flags[site - 1] = flag;
    StoreWeightedRow(site, site_count, taxon_count, weight, reference_taxa, weighted_taxa);
  }

  WeightedMean(site_count, taxon_count, site_weights.data(), weighted_taxa);
}

}  // namespace model
