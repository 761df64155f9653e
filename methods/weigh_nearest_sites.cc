#include "methods/weigh_nearest_sites.h"

#include <cmath>

#include "methods/weigh_each_site.h"
#include "numerics/floating_point.h"
#include "numerics/work_array.h"

namespace model {

void WeighNearestSites(const std::int32_t& neighbour_count, const std::int32_t& site_count,
                       float* distances, float* site_weights, std::int32_t* reference_flags) {
  WorkArray sorted_distances(site_count, kSiteArrayFailure);

  // A site at the test site's own position would get an infinite weight;
  // it takes part as a far site instead, in the caller's vector too.
  constexpr float kZeroDistanceStandIn = 1000.0f;
  for (std::int32_t site = 1; site <= site_count; ++site) {
    if (distances[site - 1] == 0.0f) distances[site - 1] = kZeroDistanceStandIn;
  }

  for (std::int32_t site = 1; site <= site_count; ++site) {
    sorted_distances[site - 1] = distances[site - 1];
  }
  HeapSort(site_count, sorted_distances.data());

  // The cut-off is the neighbour_count-th smallest distance. A count above
  // the site count selects every site; a count below 1 selects none, which
  // the weighted mean then reports as a zero sum of weights.
  const bool any_selected = neighbour_count >= 1 && site_count >= 1;
  float cut_off = 0.0f;
  if (any_selected) {
    const std::int32_t position = neighbour_count < site_count ? neighbour_count : site_count;
    cut_off = sorted_distances[position - 1];
  }

  WeighEachSite(site_count, distances, site_weights, reference_flags, [&](float distance) {
                  // Every site at the cut-off distance is selected, so ties
                  // there add sites.
                  if (!any_selected || !(distance <= cut_off)) return SiteWeight{0.0f, 0};
                  const double root = std::sqrt(static_cast<double>(distance));
                  return SiteWeight{StoreReal(CheckedDivide(1.0, root)), 1};
                });
}

void HeapSort(const std::int32_t& n, float* values) {
  // Fewer than two values are sorted already; the steps below would reach
  // outside the array for them.
  if (n < 2) return;

  // Positions count from 1: position p is values[p - 1]. Wide indices keep
  // 2 * j from overflowing for any n.
  std::int64_t build = n / 2 + 1;
  std::int64_t heap_end = n;
  for (;;) {
    float value;
    if (build > 1) {
      --build;
      value = values[build - 1];
    } else {
      value = values[heap_end - 1];
      values[heap_end - 1] = values[0];
      --heap_end;
      if (heap_end == 1) {
        values[0] = value;
        return;
      }
    }

    // Both comparisons are strict: of two equal children the first is
    // taken, and a child equal to the value does not move up.
    std::int64_t i = build;
    std::int64_t j = 2 * build;
    while (j <= heap_end) {
      // The second child when there is one and it is the larger: looked
      // at without a branch (a last child is compared with itself), since
      // which child is larger follows no pattern.
      const std::int64_t second = j < heap_end ? j : j - 1;
      j += values[second] > values[j - 1] ? 1 : 0;
      if (values[j - 1] > value) {
        values[i - 1] = values[j - 1];
        i = j;
        j = 2 * j;
      } else {
        break;
      }
    }
    values[i - 1] = value;
  }
}

}  // namespace model
