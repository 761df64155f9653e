#include "numerics/weighted_mean.h"

#include <cstddef>

#include "numerics/floating_point.h"
#include "numerics/work_array.h"

namespace model {
namespace {

// Position of site `site` (0 to site_count) in the column of taxon `taxon`
// (1 to taxon_count); computed wide so that no size can overflow it.
std::ptrdiff_t TablePosition(std::int32_t taxon, std::int32_t site, std::int32_t site_count) {
  const std::ptrdiff_t column_length = static_cast<std::ptrdiff_t>(site_count) + 1;
  return (static_cast<std::ptrdiff_t>(taxon) - 1) * column_length + site;
}

}  // namespace

void StoreWeightedRow(std::int32_t site, const std::int32_t& site_count,
                      const std::int32_t& taxon_count, float weight, const float* reference_taxa,
                      float* weighted_taxa) {
  for (std::int32_t taxon = 1; taxon <= taxon_count; ++taxon) {
    const std::ptrdiff_t at = TablePosition(taxon, site, site_count);
    // The product of two 32-bit reals is exact in double; the store rounds it once.
    const double product = static_cast<double>(reference_taxa[at]) * static_cast<double>(weight);
    weighted_taxa[at] = StoreReal(product);
  }
}

void WeightedMean(const std::int32_t& site_count, const std::int32_t& taxon_count,
                  const float* site_weights, float* weighted_taxa) {
  WorkArray column_sums(taxon_count, kTaxonArrayFailure);
  WorkArray quotients(taxon_count, kTaxonArrayFailure);

  // Every column is summed before any division: a failure in a later column
  // comes before the quotient of an earlier one. Row 0 (still zero) is the
  // first addend, and the running sum is rounded to 32 bits after every
  // addition, never carried wider. The columns are independent, so
  // kColumnsAtOnce of them are summed side by side, each in its own site
  // order, and their roundings overlap in time; an overflow in any of them
  // is the same failure.
  constexpr std::int32_t kColumnsAtOnce = 4;
  std::int32_t first = 1;
  for (; first + kColumnsAtOnce - 1 <= taxon_count; first += kColumnsAtOnce) {
    float column_sum[kColumnsAtOnce] = {};
    for (std::int32_t site = 0; site <= site_count; ++site) {
      for (std::int32_t k = 0; k < kColumnsAtOnce; ++k) {
        const double value = weighted_taxa[TablePosition(first + k, site, site_count)];
        const double sum = static_cast<double>(column_sum[k]) + value;
        column_sum[k] = StoreReal(sum);
      }
    }
    for (std::int32_t k = 0; k < kColumnsAtOnce; ++k) column_sums[first - 1 + k] = column_sum[k];
  }
  for (std::int32_t taxon = first; taxon <= taxon_count; ++taxon) {
    float column_sum = 0.0f;
    for (std::int32_t site = 0; site <= site_count; ++site) {
      const double sum = static_cast<double>(column_sum) +
                         static_cast<double>(weighted_taxa[TablePosition(taxon, site, site_count)]);
      column_sum = StoreReal(sum);
    }
    column_sums[taxon - 1] = column_sum;
  }

  // Sites 1 to site_count in order, rounded to 32 bits after every addition.
  float weight_sum = 0.0f;
  for (std::int32_t site = 1; site <= site_count; ++site) {
    const double sum =
        static_cast<double>(weight_sum) + static_cast<double>(site_weights[site - 1]);
    weight_sum = StoreReal(sum);
  }

  // All quotients are formed before row 0 changes, so a failure in any of
  // them leaves row 0 untouched.
  for (std::int32_t taxon = 1; taxon <= taxon_count; ++taxon) {
    const double quotient =
        CheckedDivide(static_cast<double>(column_sums[taxon - 1]), static_cast<double>(weight_sum));
    quotients[taxon - 1] = StoreReal(quotient);
  }
  for (std::int32_t taxon = 1; taxon <= taxon_count; ++taxon) {
    weighted_taxa[TablePosition(taxon, 0, site_count)] = quotients[taxon - 1];
  }
}

}  // namespace model
