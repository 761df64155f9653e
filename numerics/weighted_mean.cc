#include "numerics/weighted_mean.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/run_failure.h"
#include "numerics/floating_point.h"
#include "numerics/work_array.h"

namespace model {
namespace {

// Position of site `site` (0 to site_count) in the row of taxa, at taxon
// `taxon` (1 to taxon_count); computed wide so that no size can overflow it.
std::ptrdiff_t TablePosition(std::int32_t taxon, std::int32_t site, std::int32_t taxon_count) {
  return static_cast<std::ptrdiff_t>(site) * taxon_count + (taxon - 1);
}

// The column sums of the weighted values in rows 1 to site_count, every
// addition checked. Row 0 (still zero) is the first addend, and the
// running sum is rounded to 32 bits after every addition, never carried
// wider. The columns are independent and each is summed in its own site
// order; an overflow in any column is the same failure.
void SumStoredColumns(std::int32_t site_count, std::int32_t taxon_count,
                      const float* weighted_taxa, float* column_sums) {
  for (std::int32_t taxon = 1; taxon <= taxon_count; ++taxon) column_sums[taxon - 1] = 0.0f;
  for (std::int32_t site = 0; site <= site_count; ++site) {
    for (std::int32_t taxon = 1; taxon <= taxon_count; ++taxon) {
      const double sum =
          static_cast<double>(column_sums[taxon - 1]) +
          static_cast<double>(weighted_taxa[TablePosition(taxon, site, taxon_count)]);
      column_sums[taxon - 1] = StoreReal(sum);
    }
  }
}

// Four 32-bit reals operated on side by side: each lane is one column, and
// a product or a sum of lanes is, lane by lane, the 32-bit operation.
typedef float Lanes __attribute__((vector_size(4 * sizeof(float))));
constexpr std::int32_t kLaneCount = 4;
// This many columns are summed at once, their sums held in registers
// while the sites go by.
constexpr std::int32_t kColumnsAtOnce = 4 * kLaneCount;

Lanes LoadLanes(const float* from) {
  Lanes lanes;
  std::memcpy(&lanes, from, sizeof lanes);
  return lanes;
}

void StoreLanes(float* to, Lanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }

// The weighted values and their column sums in one pass, in plain 32-bit
// arithmetic without a check per value; true when every column sum is
// finite. For 32-bit operands a 32-bit product or sum is the correctly
// rounded result, which is also what rounding the double result once to
// 32 bits gives (double carries more than 2 * 24 + 2 bits), and it is
// infinite exactly when that double result reaches kStoreOverflowBound,
// where StoreReal fails. An infinity stays infinite, or becomes NaN,
// through every later addition. So a finite column sum means that no
// weighted value and no partial sum of the column overflowed, and that
// every one of them has the bits of the checked computation. Each sum
// starts at +0 and takes row 0 first, as the checked sum does, so the
// zeros keep their signs too. Each value is read before its own place is
// written, so the two tables may be one.
bool WeighAndSumColumns(std::int32_t site_count, std::int32_t taxon_count,
                        const float* site_weights, const float* reference_taxa,
                        float* weighted_taxa, float* column_sums) {
  const std::ptrdiff_t row = taxon_count;
  std::int32_t taxon = 0;  // counted from 0 here
  for (; taxon + kColumnsAtOnce <= taxon_count; taxon += kColumnsAtOnce) {
    Lanes sum[kColumnsAtOnce / kLaneCount];
    for (std::int32_t k = 0; k < kColumnsAtOnce / kLaneCount; ++k) {
      sum[k] = Lanes{} + LoadLanes(weighted_taxa + taxon + k * kLaneCount);
    }
    for (std::ptrdiff_t site = 1; site <= site_count; ++site) {
      const float weight = site_weights[site - 1];
      const float* reference = reference_taxa + site * row + taxon;
      float* weighted = weighted_taxa + site * row + taxon;
      for (std::int32_t k = 0; k < kColumnsAtOnce / kLaneCount; ++k) {
        const Lanes product = LoadLanes(reference + k * kLaneCount) * weight;
        StoreLanes(weighted + k * kLaneCount, product);
        sum[k] = sum[k] + product;
      }
    }
    for (std::int32_t k = 0; k < kColumnsAtOnce / kLaneCount; ++k) {
      StoreLanes(column_sums + taxon + k * kLaneCount, sum[k]);
    }
  }
  for (; taxon + kLaneCount <= taxon_count; taxon += kLaneCount) {
    Lanes sum = Lanes{} + LoadLanes(weighted_taxa + taxon);
    for (std::ptrdiff_t site = 1; site <= site_count; ++site) {
      const Lanes product = LoadLanes(reference_taxa + site * row + taxon) * site_weights[site - 1];
      StoreLanes(weighted_taxa + site * row + taxon, product);
      sum = sum + product;
    }
    StoreLanes(column_sums + taxon, sum);
  }
  for (; taxon < taxon_count; ++taxon) {
    float sum = 0.0f;
    sum = sum + weighted_taxa[taxon];
    for (std::ptrdiff_t site = 1; site <= site_count; ++site) {
      const float product = reference_taxa[site * row + taxon] * site_weights[site - 1];
      weighted_taxa[site * row + taxon] = product;
      sum = sum + product;
    }
    column_sums[taxon] = sum;
  }
  bool all_finite = true;
  for (std::int32_t k = 0; k < taxon_count; ++k) all_finite &= std::isfinite(column_sums[k]);
  return all_finite;
}

// Whether a stored weighted value is infinite: exactly the values whose
// checked store fails, for every kind of operand (an infinity times 0 and
// anything times a NaN are NaN, which the store lets pass).
bool AnyWeightedValueInfinite(std::int32_t site_count, std::int32_t taxon_count,
                              const float* weighted_taxa) {
  for (std::int32_t taxon = 1; taxon <= taxon_count; ++taxon) {
    for (std::int32_t site = 1; site <= site_count; ++site) {
      if (std::isinf(weighted_taxa[TablePosition(taxon, site, taxon_count)])) return true;
    }
  }
  return false;
}

// The sum of the weights, all quotients, then row 0.
void StoreExpectedValues(std::int32_t site_count, std::int32_t taxon_count,
                         const float* site_weights, const float* column_sums, float* quotients,
                         float* weighted_taxa) {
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
    weighted_taxa[TablePosition(taxon, 0, taxon_count)] = quotients[taxon - 1];
  }
}

}  // namespace

void WeightedMean(const std::int32_t& site_count, const std::int32_t& taxon_count,
                  const float* site_weights, const float* reference_taxa, float* weighted_taxa) {
  // The work arrays are asked for first, but their failure waits: an
  // overflowing weighted value, met before they are needed, comes first.
  // Nothing else can come between: the weighted values raise nothing else.
  WorkArray column_sums;
  WorkArray quotients;
  if (!column_sums.TryObtain(taxon_count) || !quotients.TryObtain(taxon_count)) {
    for (std::int32_t site = 1; site <= site_count; ++site) {
      StoreWeightedRow(site, site_count, taxon_count, site_weights[site - 1], reference_taxa,
                       weighted_taxa);
    }
    RaiseMemoryFailure(kTaxonArrayFailure);
  }

  if (!WeighAndSumColumns(site_count, taxon_count, site_weights, reference_taxa, weighted_taxa,
                          column_sums.data())) {
    // An overflow, or a value that was not finite to begin with: the
    // checked order decides what it is, first the weighted values (all
    // stored by now), then the column sums.
    if (AnyWeightedValueInfinite(site_count, taxon_count, weighted_taxa)) RaiseMathFailure(6104);
    SumStoredColumns(site_count, taxon_count, weighted_taxa, column_sums.data());
  }
  StoreExpectedValues(site_count, taxon_count, site_weights, column_sums.data(), quotients.data(),
                      weighted_taxa);
}

void StoreWeightedRow(std::int32_t site, const std::int32_t& /*site_count*/,
                      const std::int32_t& taxon_count, float weight, const float* reference_taxa,
                      float* weighted_taxa) {
  for (std::int32_t taxon = 1; taxon <= taxon_count; ++taxon) {
    const std::ptrdiff_t at = TablePosition(taxon, site, taxon_count);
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
  // comes before the quotient of an earlier one.
  SumStoredColumns(site_count, taxon_count, weighted_taxa, column_sums.data());
  StoreExpectedValues(site_count, taxon_count, site_weights, column_sums.data(), quotients.data(),
                      weighted_taxa);
}

}  // namespace model
