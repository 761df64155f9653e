#include "methods/weigh_within_radius.h"

#include "methods/weigh_each_site.h"
#include "methods/working_radius.h"

namespace model {

void WeighWithinRadius(const float& weight_exponent, const std::int32_t& min_sites,
                       const float& inner_radius, const float& outer_radius,
                       const float& weight_radius, const std::int32_t& site_count,
                       const float* distances, float* site_weights,
                       std::int32_t* reference_flags) {

  const std::int32_t inner_count = InnerCount(inner_radius, site_count, distances);
  const float working_radius = WorkingRadius(inner_radius, outer_radius, min_sites, inner_count);

  WeighEachSite(site_count, distances, site_weights, reference_flags, [&](float distance) {
                  // The working radius limits the selection; the weight radius
                  // alone sets the scale, so a selected site's weight does not
                  // depend on how far the radius was widened.
                  if (distance > working_radius) return SiteWeight{0.0f, 0};
                  return SiteWeight{RadiusWeight(distance, weight_radius, weight_exponent), 1};
                });
}

}  // namespace model
