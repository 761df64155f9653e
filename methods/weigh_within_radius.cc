#include "methods/weigh_within_radius.h"

#include "numerics/weighted_mean.h"
#include "numerics/work_array.h"
#include "methods/working_radius.h"

namespace model {

void WeighWithinRadius(const float& weight_exponent, const std::int32_t& min_sites,
                       const float& inner_radius, const float& outer_radius,
                       const float& weight_radius, const std::int32_t& site_count,
                       const std::int32_t& taxon_count, const float* distances,
                       const float* reference_taxa, float* weighted_taxa,
                       std::int32_t* reference_flags) {
  WorkArray site_weights(site_count, kSiteArrayFailure);

  const std::int32_t inner_count = InnerCount(inner_radius, site_count, distances);
  const float working_radius = WorkingRadius(inner_radius, outer_radius, min_sites, inner_count);

  for (std::int32_t site = 1; site <= site_count; ++site) {
    const float distance = distances[site - 1];
    float weight = 0.0f;
    std::int32_t flag = 0;
    // The working radius limits the selection; the weight radius alone sets
    // the scale, so a selected site's weight does not depend on how far the
    // radius was widened.
    if (!(distance > working_radius)) {
      weight = RadiusWeight(distance, weight_radius, weight_exponent);
      flag = 1;
    }
    site_weights[site - 1] = weight;
    reference_flags[site - 1] = flag;
    StoreWeightedRow(site, site_count, taxon_count, weight, reference_taxa, weighted_taxa);
  }

  WeightedMean(site_count, taxon_count, site_weights.data(), weighted_taxa);
}

}  // namespace model
