// The tail that every weighting routine shares: each site's weight and flag
// in site order.
#ifndef METHODS_WEIGH_EACH_SITE_H_
#define METHODS_WEIGH_EACH_SITE_H_

#include <cstdint>

namespace model {

struct SiteWeight {
  float weight;
  std::int32_t flag;  // 1 when the routine selected the site
};

// For sites 1 to site_count in order: `weigh(distance)` gives the site's
// weight and flag, which go into site_weights and reference_flags.
//
// Every weight is final before the first weighted value is formed (the
// weighted mean takes the sites' rows later). The report stays the one of
// weighing and forming the weighted values site by site: a weight can fail
// only by overflow, which is the weighted values' failure too, or by a
// division by a radius of 0, and then already at the first site that is
// weighed by it, whose predecessors all weigh 0 and so cannot overflow.
template <typename Weigh>
void WeighEachSite(const std::int32_t& site_count, const float* distances, float* site_weights,
                   std::int32_t* reference_flags, Weigh&& weigh) {
  for (std::int32_t site = 1; site <= site_count; ++site) {
    const SiteWeight result = weigh(distances[site - 1]);
    site_weights[site - 1] = result.weight;
    reference_flags[site - 1] = result.flag;
  }
}

}  // namespace model

#endif  // METHODS_WEIGH_EACH_SITE_H_
