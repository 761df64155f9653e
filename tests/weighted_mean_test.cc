#include "numerics/weighted_mean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "tests/allocation_failures.h"
#include "tests/test_support.h"
#include "tests/weighting_fixture.h"

namespace {

using model::WeightedMean;
using model_test::Bits;
using model_test::FailureOf;
using model_test::FromBits;
using model_test::LevelTables;

constexpr std::int32_t kSites = 129;

class WeightedMeanTest : public ::testing::Test {
 protected:
  void TearDown() override { model_test::FailNothrowAllocation(0); }

  // The mean of the tables' rows 1 to site_count with the given weights,
  // into tables.expected.
  static void MeanOf(LevelTables& tables, const std::vector<float>& weights) {
    WeightedMean mean(tables.taxon_count);
    for (std::int32_t site = 1; site <= tables.site_count; ++site) {
      mean.AddRow(weights[static_cast<std::size_t>(site - 1)],
                  &tables.reference[tables.At(site, 1)]);
    }
    mean.Finish(tables.site_count, weights.data(), tables.expected.data());
  }
};

// The column sums run in site order in 32 bits: the order and the width
// both show in the last place.
TEST_F(WeightedMeanTest, ColumnSumIsA32BitRunningSumInSiteOrder) {
  struct Case {
    const char* name;
    bool one_first;
    std::uint32_t column_sum_bits;
  };
  const Case cases[] = {
      // Each 1e-08 is below half a unit of 1 and is lost; a sum carried in
      // double and rounded once would give 0x3f800001.
      {"one then ten 1e-08", true, 0x3f800000},
      // Summed first, the small values reach 1e-07, more than half a unit.
      {"ten 1e-08 then one", false, 0x3f800001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelTables tables(kSites, 1);
    for (std::int32_t k = 0; k < 11; ++k) {
      const bool is_one = c.one_first ? k == 0 : k == 10;
      tables.Reference(1 + k, 1) = is_one ? 1.0f : 1e-08f;
    }
    // Weight 1 at those eleven sites: the weighted values are the values.
    std::vector<float> weights(kSites, 0.0f);
    for (std::int32_t k = 0; k < 11; ++k) weights[static_cast<std::size_t>(k)] = 1.0f;
    MeanOf(tables, weights);
    EXPECT_SAME_REAL(tables.Expected(1),
                     static_cast<float>(static_cast<double>(FromBits(c.column_sum_bits)) / 11.0));
  }
}

TEST_F(WeightedMeanTest, ProductIsRoundedBeforeTheDivision) {
  LevelTables tables(kSites, 2);
  for (std::int32_t site = 1; site <= kSites; ++site) {
    tables.Reference(site, 1) = 9.0f;
    tables.Reference(site, 2) = -4.0f;
  }
  tables.Reference(37, 1) = 7.7f;
  std::vector<float> weights(kSites, 0.0f);
  weights[36] = 3.0f;
  MeanOf(tables, weights);

  // 7.7f * 3 rounds to 32 bits; divided by 3 it lands one unit below 7.7f.
  EXPECT_SAME_REAL(tables.Expected(1), FromBits(model_test::Bits(7.7f) - 1));
  EXPECT_SAME_REAL(tables.Expected(2), -4.0f);
}

TEST_F(WeightedMeanTest, MeanOfManySitesMatchesA32BitComputation) {
  // Forty-one columns: the mean sums them four at a time and the last one
  // alone; each must come out as if summed alone.
  constexpr std::int32_t kTaxa = 41;
  LevelTables tables(kSites, kTaxa);
  std::vector<float> weights(kSites);
  for (std::int32_t site = 1; site <= kSites; ++site) {
    weights[static_cast<std::size_t>(site - 1)] = 1.0f / static_cast<float>(site + 2);
    for (std::int32_t taxon = 1; taxon <= kTaxa; ++taxon) {
      const float scale = static_cast<float>(1 + taxon / 3);
      const float step = static_cast<float>(site);
      float& value = tables.Reference(site, taxon);
      switch (taxon % 3) {
        case 1: value = 0.1f * scale * step; break;
        case 2: value = -3.3f * scale + 0.07f * step; break;
        default: value = site % 2 == 0 ? 1e-30f : 2.5f * scale; break;
      }
    }
  }
  MeanOf(tables, weights);

  // Plain 32-bit arithmetic rounds each operation once, as the mean must.
  for (std::int32_t taxon = 1; taxon <= kTaxa; ++taxon) {
    SCOPED_TRACE(taxon);
    float column_sum = 0.0f;
    float weight_sum = 0.0f;
    for (std::int32_t site = 1; site <= kSites; ++site) {
      const float weight = weights[static_cast<std::size_t>(site - 1)];
      column_sum = column_sum + tables.Reference(site, taxon) * weight;
      weight_sum = weight_sum + weight;
    }
    EXPECT_SAME_REAL(tables.Expected(taxon), column_sum / weight_sum);
  }
}

TEST_F(WeightedMeanTest, FloatingPointFailures) {
  struct Case {
    const char* name;
    std::vector<float> taxon1;   // the values of sites 1 and 2
    std::vector<float> taxon2;
    std::vector<float> weights;  // of sites 1 and 2
    int number;
  };
  const Case cases[] = {
      {"every weight 0: 0/0", {1.0f, 2.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, 6101},
      {"weights cancel under a non-zero sum", {1.0f, 2.0f}, {0.0f, 0.0f}, {1.0f, -1.0f}, 6103},
      {"weighted value overflows", {3e38f, 0.0f}, {0.0f, 0.0f}, {2.0f, 1.0f}, 6104},
      {"column sum overflows", {3e38f, 3e38f}, {0.0f, 0.0f}, {1.0f, 1.0f}, 6104},
      // Column sums come before any quotient: the overflow in taxon 2 is
      // met before the 0/0 of taxon 1.
      {"later column overflows before 0/0", {0.0f, 0.0f}, {3e38f, -3e38f}, {1.0f, -1.0f}, 6104},
      {"quotient overflows", {3e38f, 0.0f}, {0.0f, 0.0f}, {1.0f, -0.75f}, 6104},
      {"sum of weights overflows", {0.0f, 0.0f}, {0.0f, 0.0f}, {3e38f, 3e38f}, 6104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelTables tables(2, 2);
    for (std::int32_t site = 1; site <= 2; ++site) {
      tables.Reference(site, 1) = c.taxon1[static_cast<std::size_t>(site - 1)];
      tables.Reference(site, 2) = c.taxon2[static_cast<std::size_t>(site - 1)];
    }
    auto failure = FailureOf([&] { MeanOf(tables, c.weights); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->letter, 'M');
    EXPECT_EQ(failure->number, c.number);
    EXPECT_EQ(failure->statement, model::Statement::kMath);
    EXPECT_SAME_REAL(tables.Expected(1), 0.0f);
    EXPECT_SAME_REAL(tables.Expected(2), 0.0f);
  }
}

TEST_F(WeightedMeanTest, LaterQuotientFailureLeavesTheExpectedValuesUntouched) {
  LevelTables tables(2, 2);
  tables.Reference(1, 1) = 1.0f;
  tables.Reference(1, 2) = 3e38f;
  const std::vector<float> weights = {1.0f, -0.5f};
  auto failure = FailureOf([&] { MeanOf(tables, weights); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number, 6104);
  // Taxon 1's quotient, 2, was formed but not stored.
  EXPECT_SAME_REAL(tables.Expected(1), 0.0f);
}

TEST_F(WeightedMeanTest, ProductUnderflowPassesSilently) {
  LevelTables tables(kSites, 1);
  tables.Reference(5, 1) = 1e-30f;
  std::vector<float> weights(kSites, 0.0f);
  weights[4] = 1e-20f;
  MeanOf(tables, weights);
  EXPECT_SAME_REAL(tables.Expected(1), 0.0f);
}

// The arrays are asked for when the mean is made, before any row; their
// failure is reported after an overflowing weighted value, and before an
// overflowing column sum, as forming and storing the weighted values site
// by site meets them.
TEST_F(WeightedMeanTest, WorkArraysThatCannotBeObtained) {
  struct Case {
    const char* name;
    float value;   // at site 1, weight 2; site 2 holds 3e38 with weight 1
    int countdown; // 1: the column sums refused, 2: the quotients
    int number;
  };
  const Case cases[] = {
      {"nothing overflows, column sums refused", 1.0f, 1, 6763},
      {"nothing overflows, quotients refused", 1.0f, 2, 6763},
      {"column sum overflows, column sums refused", 1e38f, 1, 6763},
      {"column sum overflows, quotients refused", 1e38f, 2, 6763},
      {"column sum overflows, arrays obtained", 1e38f, 0, 6104},
      {"weighted value overflows, column sums refused", 2e38f, 1, 6104},
      {"weighted value overflows, quotients refused", 2e38f, 2, 6104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelTables tables(2, 4);
    tables.Reference(1, 3) = c.value;
    tables.Reference(2, 3) = 3e38f;
    model_test::FailNothrowAllocation(c.countdown);
    auto failure = FailureOf([&] { MeanOf(tables, {2.0f, 1.0f}); });
    model_test::FailNothrowAllocation(0);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, c.number);
    EXPECT_EQ(failure->letter, c.number == 6763 ? 'F' : 'M');
    EXPECT_SAME_REAL(tables.Expected(3), 0.0f);
  }
  // The countdown is spent: the next mean obtains its arrays.
  LevelTables tables(kSites, 4);
  EXPECT_FALSE(FailureOf([&] { MeanOf(tables, std::vector<float>(kSites, 1.0f)); }).has_value());
}

// ---- The whole step: weighted values, sums and quotients, row by row ----

// The step written out the plain way, apart from the code under test: each
// weighted value, partial sum and quotient formed in double and rounded to
// 32 bits where it is stored, failing where that rounding would go beyond
// the 32-bit range; the weighted values first, then the work arrays, then
// the sums, the sum of weights and the quotients, then row 0.
struct CheckedOutcome {
  int number;                // 0 when the step ends normally
  std::vector<float> table;  // sites 0 to site count by taxa
};

bool RoundsBeyondTheRange(double value) { return std::fabs(value) >= 0x1.ffffffp127; }

CheckedOutcome CheckedWeightedMean(std::int32_t sites, std::int32_t taxa,
                                   const std::vector<float>& weights,
                                   const std::vector<float>& reference, float row_zero,
                                   bool arrays_obtained) {
  CheckedOutcome outcome{0, std::vector<float>(reference.size(), 0.0f)};
  std::vector<float>& table = outcome.table;
  const auto at = [taxa](std::int32_t site, std::int32_t taxon) {
    return static_cast<std::size_t>(site * taxa + taxon - 1);
  };
  for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) table[at(0, taxon)] = row_zero;
  const auto fail = [&outcome](int number) {
    outcome.number = number;
    return outcome;
  };
  for (std::int32_t site = 1; site <= sites; ++site) {
    for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) {
      const double product = static_cast<double>(reference[at(site, taxon)]) *
                             static_cast<double>(weights[static_cast<std::size_t>(site - 1)]);
      if (RoundsBeyondTheRange(product)) return fail(6104);
      table[at(site, taxon)] = static_cast<float>(product);
    }
  }
  if (!arrays_obtained) return fail(6763);
  std::vector<float> sums(static_cast<std::size_t>(taxa));
  for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) {
    float sum = 0.0f;
    for (std::int32_t site = 0; site <= sites; ++site) {
      const double next = static_cast<double>(sum) + static_cast<double>(table[at(site, taxon)]);
      if (RoundsBeyondTheRange(next)) return fail(6104);
      sum = static_cast<float>(next);
    }
    sums[static_cast<std::size_t>(taxon - 1)] = sum;
  }
  float weight_sum = 0.0f;
  for (float weight : weights) {
    const double next = static_cast<double>(weight_sum) + static_cast<double>(weight);
    if (RoundsBeyondTheRange(next)) return fail(6104);
    weight_sum = static_cast<float>(next);
  }
  std::vector<float> quotients(static_cast<std::size_t>(taxa));
  for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) {
    const float sum = sums[static_cast<std::size_t>(taxon - 1)];
    if (weight_sum == 0.0f) return fail(sum == 0.0f ? 6101 : 6103);
    const double quotient = static_cast<double>(sum) / static_cast<double>(weight_sum);
    if (RoundsBeyondTheRange(quotient)) return fail(6104);
    quotients[static_cast<std::size_t>(taxon - 1)] = static_cast<float>(quotient);
  }
  for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) {
    table[at(0, taxon)] = quotients[static_cast<std::size_t>(taxon - 1)];
  }
  return outcome;
}

// The whole step through the code under test: a mean made (with the
// countdown-th work array refused; 0: none), the rows of sites 1 to `sites`
// added in order, then finished; the expected values come back in the
// table's row 0, the rest of the table as `reference` gave it.
struct StepResult {
  int number;
  std::vector<float> table;
};

StepResult RunWholeStep(std::int32_t sites, std::int32_t taxa, const std::vector<float>& weights,
                        const std::vector<float>& reference, int countdown) {
  std::vector<float> table = reference;
  for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) {
    table[static_cast<std::size_t>(taxon - 1)] = 0.0f;
  }
  model_test::FailNothrowAllocation(countdown);
  auto failure = FailureOf([&] {
    WeightedMean mean(taxa);
    for (std::int32_t site = 1; site <= sites; ++site) {
      mean.AddRow(weights[static_cast<std::size_t>(site - 1)],
                  &reference[static_cast<std::size_t>(site * taxa)]);
    }
    mean.Finish(sites, weights.data(), table.data());
  });
  model_test::FailNothrowAllocation(0);
  return StepResult{failure ? failure->number : 0, table};
}

// The same bits, or both NaN: which operand's payload a NaN result carries
// depends on the order in which the compiler takes the operands.
bool SameReal(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

// Worked values as bit patterns, one site pair and one taxon each.
TEST(WholeStepTest, WorkedEdgesOfTheRange) {
  struct Case {
    const char* name;
    std::uint32_t reference[2];  // sites 1 and 2
    std::uint32_t weights[2];
    int number;
    std::uint32_t expected;  // the expected value when nothing fails
  };
  const Case cases[] = {
      // 18631 * 2^60 times 1801 * 2^43 is (2^25 - 1) * 2^103, exactly halfway
      // between the largest 32-bit real and 2^128: it rounds up, beyond.
      {"product exactly halfway above the largest real", {0x64918e00, 0}, {0x5a612000, 0},
       6104, 0},
      // 18631 * 1800 * 2^103 is a 32-bit real; divided back it is the reference value.
      {"product just below the largest real", {0x64918e00, 0}, {0x5a610000, 0}, 0, 0x64918e00},
      // The largest real plus 2^103 is halfway too.
      {"partial sum exactly halfway", {0x7f7fffff, 0x73000000}, {0x3f800000, 0x3f800000}, 6104,
       0},
      // Less than halfway rounds to the largest real, which halves exactly.
      {"partial sum just below halfway", {0x7f7fffff, 0x72ffffff}, {0x3f800000, 0x3f800000}, 0,
       0x7effffff},
      // Both weighted values are -0; the sum starts at +0 and takes row 0
      // first, so it is +0, and so is the mean. A sum begun at the first
      // weighted value would stay -0.
      {"minus zeros sum to plus zero", {0xbf800000, 0x80000000}, {0x00000000, 0x3f800000}, 0,
       0x00000000},
      // Halves of the smallest normal real are subnormal and add exactly.
      {"subnormal weighted values", {0x00800000, 0x00800000}, {0x3f000000, 0x3f000000}, 0,
       0x00800000},
      // 2^127 over a sum of weights of 1/4.
      {"quotient beyond the range", {0x7f000000, 0}, {0x3f800000, 0xbf400000}, 6104, 0},
      {"every weight 0", {0x3f800000, 0xbf800000}, {0, 0x80000000}, 6101, 0},
      {"weights that cancel", {0x3f800000, 0}, {0x3f800000, 0xbf800000}, 6103, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> reference(3, 0.0f);
    std::vector<float> weights(2);
    for (int k = 0; k < 2; ++k) {
      reference[static_cast<std::size_t>(k + 1)] = FromBits(c.reference[k]);
      weights[static_cast<std::size_t>(k)] = FromBits(c.weights[k]);
    }
    const CheckedOutcome checked = CheckedWeightedMean(2, 1, weights, reference, 0.0f, true);
    ASSERT_EQ(checked.number, c.number);  // the cases themselves
    const StepResult result = RunWholeStep(2, 1, weights, reference, 0);
    EXPECT_EQ(result.number, c.number);
    EXPECT_SAME_REAL(result.table[0], FromBits(c.expected));
  }
}

// A 32-bit real of a random kind: zeros, subnormals, small, ordinary and
// large magnitudes, the top of the range, and (when allowed) infinities
// and NaNs; either sign unless told otherwise.
float RandomReal(std::mt19937& generator, const std::vector<int>& kind_weights,
                 bool non_negative) {
  std::discrete_distribution<int> pick_kind(kind_weights.begin(), kind_weights.end());
  std::uniform_int_distribution<std::uint32_t> any_mantissa(0, 0x7fffff);
  const std::uint32_t mantissa = any_mantissa(generator);
  const auto exponent_in = [&](std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(generator) << 23;
  };
  std::uint32_t bits = 0;
  switch (pick_kind(generator)) {
    case 0: bits = 0; break;
    case 1: bits = mantissa == 0 ? 1 : mantissa; break;
    case 2: bits = exponent_in(1, 30) | mantissa; break;
    case 3: bits = exponent_in(110, 144) | mantissa; break;
    case 4: bits = exponent_in(200, 253) | mantissa; break;
    case 5: bits = (254u << 23) | (0x7fffff - (mantissa & 0xff)); break;
    default: bits = (mantissa & 1) != 0 ? 0x7f800000 : (0x7fc00000 | mantissa); break;
  }
  if (!non_negative && (generator() & 1) != 0) bits |= 0x80000000u;
  return FromBits(bits);
}

// The whole step against the plain computation above, on random shapes and
// finite values given as bit patterns (the reader and the weighting
// routines give no others): the same failure, and when there is none the
// same bits of every expected value; after a failure they are untouched.
// Work arrays are refused now and then, which must not come before an
// overflowing weighted value.
TEST(WholeStepTest, MatchesThePlainComputationOnRandomValues) {
  std::mt19937 generator(1106);
  std::uniform_int_distribution<int> percent(0, 99);
  std::map<int, int> seen;
  for (int trial = 0; trial < 4000; ++trial) {
    // The run's 129 sites, a few sites (where a column of zeros is likely),
    // or any count.
    const int shape = percent(generator);
    const std::int32_t largest = shape < 50 ? 4 : 140;
    const std::int32_t sites =
        shape < 30 ? 129 : std::uniform_int_distribution<std::int32_t>(1, largest)(generator);
    // Up to three blocks of columns summed side by side, and every kind
    // of remainder after them.
    const std::int32_t taxa = std::uniform_int_distribution<std::int32_t>(1, 53)(generator);
    // Kinds:                    0   1   2   3   4   5  non-finite
    std::vector<int> reference_kinds = {10, 3, 3, 80, 0, 0, 0};
    std::vector<int> weight_kinds = {30, 0, 0, 70, 0, 0, 0};
    bool signed_weights = false;
    switch (trial % 8) {
      case 0: break;                                            // ordinary values
      case 1: reference_kinds = {10, 5, 5, 60, 10, 10, 0}; break;  // overflow likely
      case 2: weight_kinds = {1, 0, 0, 0, 0, 0, 0}; break;        // every weight 0
      case 3: weight_kinds = {30, 60, 10, 0, 0, 0, 0}; break;     // tiny weights
      case 4: weight_kinds = {20, 10, 10, 40, 20, 0, 0}; break;   // wide weights
      case 5: signed_weights = true; break;                      // may cancel
      case 6: reference_kinds = {10, 0, 0, 70, 20, 0, 0}; break;  // large values
      case 7: reference_kinds = {50, 25, 25, 0, 0, 0, 0}; break;  // zeros, subnormals
    }
    std::vector<float> weights(static_cast<std::size_t>(sites));
    for (float& weight : weights) weight = RandomReal(generator, weight_kinds, !signed_weights);
    if (signed_weights && sites >= 2 && percent(generator) < 50) {
      // Every weight cancelled by one of the opposite sign: a zero sum.
      for (std::int32_t site = 2; site <= sites; site += 2) {
        weights[static_cast<std::size_t>(site - 1)] = -weights[static_cast<std::size_t>(site - 2)];
      }
      if (sites % 2 != 0) weights[static_cast<std::size_t>(sites - 1)] = 0.0f;
    }
    std::vector<float> reference(static_cast<std::size_t>((sites + 1) * taxa));
    for (float& value : reference) value = RandomReal(generator, reference_kinds, false);
    const int countdown = percent(generator) < 12 ? 1 + percent(generator) % 2 : 0;

    const CheckedOutcome checked =
        CheckedWeightedMean(sites, taxa, weights, reference, 0.0f, countdown == 0);
    ++seen[checked.number];
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    const StepResult result = RunWholeStep(sites, taxa, weights, reference, countdown);
    ASSERT_EQ(result.number, checked.number);
    for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) {
      const std::size_t at = static_cast<std::size_t>(taxon - 1);
      ASSERT_TRUE(SameReal(result.table[at], checked.table[at]))
          << "taxon " << taxon << ": " << model_test::Hex(result.table[at]) << ", expected "
          << model_test::Hex(checked.table[at]);
    }
  }
  // Every outcome was met often enough to count.
  for (int number : {0, 6101, 6103, 6104, 6763}) EXPECT_GE(seen[number], 40) << number;
}

}  // namespace
