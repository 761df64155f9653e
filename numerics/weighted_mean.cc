#include "numerics/weighted_mean.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/run_failure.h"
#include "numerics/floating_point.h"

namespace model {
namespace {

// Four 32-bit reals operated on side by side: each lane is one column, and
// a product or a sum of lanes is, lane by lane, the 32-bit operation. For
// 32-bit operands that is the correctly rounded result, which is also what
// rounding the double result once to 32 bits gives (double carries more
// than 2 * 24 + 2 bits), and it is infinite exactly when that double result
// reaches kStoreOverflowBound, where the checked store fails.
typedef float Lanes __attribute__((vector_size(4 * sizeof(float))));
constexpr std::int32_t kLaneCount = 4;

Lanes LoadLanes(const float* from) {
  Lanes lanes;
  std::memcpy(&lanes, from, sizeof lanes);
  return lanes;
}

void StoreLanes(float* to, Lanes lanes) { std::memcpy(to, &lanes, sizeof lanes); }

}  // namespace

WeightedMean::WeightedMean(std::int32_t taxon_count) : taxon_count_(taxon_count) {
  obtained_ = column_sums_.TryObtain(taxon_count) && quotients_.TryObtain(taxon_count);
  if (!obtained_) return;
  // Each sum starts at +0 and takes the zero of site 0 first.
  for (std::int32_t taxon = 0; taxon < taxon_count; ++taxon) {
    column_sums_[taxon] = 0.0f;
    column_sums_[taxon] = column_sums_[taxon] + 0.0f;
  }
}

void WeightedMean::AddRow(float weight, const float* values) {
  // A weight of zero adds a zero to every sum, which leaves it as it is: a
  // sum starts at +0 and so is never -0, and the values are finite.
  if (weight == 0.0f) return;
  if (!obtained_) {
    for (std::int32_t taxon = 0; taxon < taxon_count_; ++taxon) {
      weighted_value_overflowed_ |= std::isinf(values[taxon] * weight);
    }
    return;
  }
  // Held apart from the members, which the stores to the sums could
  // otherwise change as far as the compiler can tell.
  float* const sums = column_sums_.data();
  const std::int32_t count = taxon_count_;
  std::int32_t taxon = 0;
  for (; taxon + 4 * kLaneCount <= count; taxon += 4 * kLaneCount) {
    for (std::int32_t k = 0; k < 4 * kLaneCount; k += kLaneCount) {
      StoreLanes(sums + taxon + k,
                 LoadLanes(sums + taxon + k) + LoadLanes(values + taxon + k) * weight);
    }
  }
  for (; taxon + kLaneCount <= count; taxon += kLaneCount) {
    StoreLanes(sums + taxon, LoadLanes(sums + taxon) + LoadLanes(values + taxon) * weight);
  }
  for (; taxon < count; ++taxon) sums[taxon] = sums[taxon] + values[taxon] * weight;
}

void WeightedMean::Finish(std::int32_t site_count, const float* site_weights,
                          float* expected_values) {
  if (!obtained_) {
    if (weighted_value_overflowed_) RaiseMathFailure(6104);
    RaiseMemoryFailure(kTaxonArrayFailure);
  }
  // An overflow, of a weighted value or of a partial sum, leaves its
  // column sum infinite or NaN; with finite operands nothing else does.
  for (std::int32_t taxon = 0; taxon < taxon_count_; ++taxon) {
    if (!std::isfinite(column_sums_[taxon])) RaiseMathFailure(6104);
  }

  // Sites 1 to site_count in order, rounded to 32 bits after every addition.
  float weight_sum = 0.0f;
  for (std::int32_t site = 1; site <= site_count; ++site) {
    const double sum =
        static_cast<double>(weight_sum) + static_cast<double>(site_weights[site - 1]);
    weight_sum = StoreReal(sum);
  }

  // All quotients are formed before the expected values are stored, so a
  // failure in any of them leaves every expected value untouched.
  for (std::int32_t taxon = 0; taxon < taxon_count_; ++taxon) {
    const double quotient = CheckedDivide(static_cast<double>(column_sums_[taxon]),
                                          static_cast<double>(weight_sum));
    quotients_[taxon] = StoreReal(quotient);
  }
  for (std::int32_t taxon = 0; taxon < taxon_count_; ++taxon) {
    expected_values[taxon] = quotients_[taxon];
  }
}

}  // namespace model
