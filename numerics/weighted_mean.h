// The result step that every weighting routine leads to: the expected value
// of each taxon, the weighted mean of its values over the reference sites.
#ifndef NUMERICS_WEIGHTED_MEAN_H_
#define NUMERICS_WEIGHTED_MEAN_H_

#include <cstdint>

#include "numerics/work_array.h"

namespace model {

// The weighted mean of one level, formed as the rows of the reference sites
// arrive, in site order, so that no table of them is kept. For each taxon:
// the 32-bit sum over the sites of the value times the site's 32-bit
// weight, each product rounded to 32 bits, the sum starting at +0 and
// rounded to 32 bits after every addition; then the 32-bit sum of the
// weights and every quotient.
//
// The values and weights are finite, as the reader and the weighting
// routines give them. Then a product or a sum is infinite exactly where
// the checked store of its double result fails: a column sum that ends
// finite has met no overflow, and one that does not has met one.
class WeightedMean {
 public:
  // Asks for the work arrays (the column sums and the quotients). A
  // failure to obtain them waits: an overflowing weighted value comes first
  // (see Finish).
  explicit WeightedMean(std::int32_t taxon_count);
  WeightedMean(const WeightedMean&) = delete;
  WeightedMean& operator=(const WeightedMean&) = delete;

  // One site's row: its taxon_count values and its weight.
  void AddRow(float weight, const float* values);

  // After the last row: M6104 when a weighted value overflowed, then F6763
  // when the work arrays could not be obtained, then M6104 when a column
  // sum overflowed; then the sum of the weights of sites 1 to site_count
  // (M6104), every quotient (M6101 for 0/0, M6103 for a non-zero sum over
  // 0, M6104), and only then the expected values: a failure leaves
  // expected_values untouched.
  void Finish(std::int32_t site_count, const float* site_weights, float* expected_values);

 private:
  std::int32_t taxon_count_;
  WorkArray column_sums_;
  WorkArray quotients_;
  bool obtained_;
  // Without the arrays only the products are formed, to tell whether one
  // of them overflows.
  bool weighted_value_overflowed_ = false;
};

}  // namespace model

#endif  // NUMERICS_WEIGHTED_MEAN_H_
