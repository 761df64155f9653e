#include "methods/weigh_by_working_radius.h"

#include "methods/weigh_each_site.h"
#include "methods/working_radius.h"

namespace model {

void WeighByWorkingRadius(const float& weight_exponent, const std::int32_t& min_sites,
                          const float& inner_radius, const float& outer_radius,
                          const std::int32_t& site_count, const float* distances,
                          float* site_weights, std::int32_t* reference_flags) {

  const std::int32_t inner_count = InnerCount(inner_radius, site_count, distances);
  const float working_radius = WorkingRadius(inner_radius, outer_radius, min_sites, inner_count);

  WeighEachSite(site_count, distances, site_weights, reference_flags, [&](float distance) {
                  // Every site's weight is stored before it is judged, so a far
                  // site whose weight lies beyond the 32-bit range ends the run
                  // with the overflow.
                  const float weight = RadiusWeight(distance, working_radius, weight_exponent);
                  // A site exactly at the working radius keeps its flag with
                  // weight 0.
                  if (!(weight >= 0.0f)) return SiteWeight{0.0f, 0};
                  return SiteWeight{weight, 1};
                });
}

}  // namespace model
