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

using model::StoreWeightedRow;
using model::WeightedMean;
using model_test::Bits;
using model_test::FailureOf;
using model_test::FromBits;
using model_test::LevelTables;

constexpr std::int32_t kSites = 129;

class WeightedMeanTest : public ::testing::Test {
 protected:
  void TearDown() override { model_test::FailNothrowAllocation(0); }

  // Runs the weighting pass with the given weights, then the mean.
  void WeighAndMean(LevelTables& tables, const std::vector<float>& weights) {
    for (std::int32_t site = 1; site <= tables.site_count; ++site) {
      StoreWeightedRow(site, tables.site_count, tables.taxon_count,
                       weights[static_cast<std::size_t>(site - 1)], tables.reference.data(),
                       tables.weighted.data());
    }
    WeightedMean(tables.site_count, tables.taxon_count, weights.data(), tables.weighted.data());
  }
};

// The column sums run in site order in 32 bits: the order and the width
// both show in the last place.
TEST_F(WeightedMeanTest, ColumnSumIsA32BitRunningSumInSiteOrder) {
  struct Case {
    const char* name;
    bool one_first;
    std::uint32_t expected_bits;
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
      tables.weighted[tables.At(1 + k, 1)] = is_one ? 1.0f : 1e-08f;
    }
    // A sum of weights of exactly 1 leaves the column sum as the quotient.
    std::vector<float> weights(kSites, 0.0f);
    weights[0] = 1.0f;
    WeightedMean(tables.site_count, tables.taxon_count, weights.data(), tables.weighted.data());
    EXPECT_SAME_REAL(tables.Expected(1), FromBits(c.expected_bits));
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
  WeighAndMean(tables, weights);

  // 7.7f * 3 rounds to 32 bits; divided by 3 it lands one unit below 7.7f.
  EXPECT_SAME_REAL(tables.Expected(1), FromBits(model_test::Bits(7.7f) - 1));
  EXPECT_SAME_REAL(tables.Expected(2), -4.0f);
  // Sites of weight 0 still have their rows, zero of the reference's sign.
  EXPECT_SAME_REAL(tables.Weighted(1, 1), 0.0f);
  EXPECT_SAME_REAL(tables.Weighted(1, 2), -0.0f);
}

TEST_F(WeightedMeanTest, MeanOfManySitesMatchesA32BitComputation) {
  // Seven columns: the mean sums some of them side by side and the rest
  // one at a time; each must come out as if summed alone.
  constexpr std::int32_t kTaxa = 7;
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
  WeighAndMean(tables, weights);

  // Plain 32-bit arithmetic rounds each operation once, as the mean must.
  for (std::int32_t taxon = 1; taxon <= kTaxa; ++taxon) {
    SCOPED_TRACE(taxon);
    float column_sum = 0.0f;
    float weight_sum = 0.0f;
    for (std::int32_t site = 1; site <= kSites; ++site) {
      const float weight = weights[static_cast<std::size_t>(site - 1)];
      const float product = tables.Reference(site, taxon) * weight;
      EXPECT_SAME_REAL(tables.Weighted(site, taxon), product);
      column_sum = column_sum + product;
      weight_sum = weight_sum + weight;
    }
    EXPECT_SAME_REAL(tables.Expected(taxon), column_sum / weight_sum);
  }
}

TEST_F(WeightedMeanTest, InPlaceOverTheReferenceValuesGivesTheSameResults) {
  // The run keeps one table per level: the weighted values are stored over
  // the reference values, and row 0, never read into, starts out zero.
  LevelTables tables(kSites, 4);
  std::vector<float> weights(kSites);
  for (std::int32_t site = 1; site <= kSites; ++site) {
    const float weight = site % 5 == 0 ? 0.0f : 0.3f / static_cast<float>(site);
    weights[static_cast<std::size_t>(site - 1)] = weight;
    tables.Reference(site, 1) = 0.1f * static_cast<float>(site);
    tables.Reference(site, 2) = -7.7f + 0.13f * static_cast<float>(site);
    tables.Reference(site, 3) = site % 2 == 0 ? 1e-30f : 2.5f;
    tables.Reference(site, 4) = site % 3 == 0 ? -0.0f : 99.9f;
  }
  std::vector<float> in_place = tables.reference;
  WeighAndMean(tables, weights);
  for (std::int32_t site = 1; site <= kSites; ++site) {
    StoreWeightedRow(site, kSites, 4, weights[static_cast<std::size_t>(site - 1)], in_place.data(),
                     in_place.data());
  }
  WeightedMean(kSites, 4, weights.data(), in_place.data());
  for (std::size_t at = 0; at < in_place.size(); ++at) {
    EXPECT_SAME_REAL(in_place[at], tables.weighted[at]) << "at " << at;
  }
}

TEST_F(WeightedMeanTest, FloatingPointFailures) {
  struct Case {
    const char* name;
    std::vector<float> column1;  // rows 1, 2 of taxon 1 (weighted, set directly)
    std::vector<float> column2;  // rows 1, 2 of taxon 2
    std::vector<float> weights;  // sites 1, 2
    int number;
  };
  const Case cases[] = {
      {"every weight 0: 0/0", {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, 6101},
      {"weights cancel under a non-zero sum", {1.0f, -2.0f}, {0.0f, 0.0f}, {1.0f, -1.0f}, 6103},
      {"column sum overflows", {3e38f, 3e38f}, {0.0f, 0.0f}, {1.0f, 1.0f}, 6104},
      // Column sums come before any quotient: the overflow in taxon 2 is
      // met before the 0/0 of taxon 1.
      {"later column overflows before 0/0", {0.0f, 0.0f}, {3e38f, 3e38f}, {0.0f, 0.0f}, 6104},
      {"quotient overflows", {3e38f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}, 6104},
      {"sum of weights overflows", {0.0f, 0.0f}, {0.0f, 0.0f}, {3e38f, 3e38f}, 6104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelTables tables(2, 2);
    for (std::int32_t site = 1; site <= 2; ++site) {
      tables.weighted[tables.At(site, 1)] = c.column1[static_cast<std::size_t>(site - 1)];
      tables.weighted[tables.At(site, 2)] = c.column2[static_cast<std::size_t>(site - 1)];
    }
    auto failure = FailureOf([&] {
      WeightedMean(tables.site_count, tables.taxon_count, c.weights.data(), tables.weighted.data());
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->letter, 'M');
    EXPECT_EQ(failure->number, c.number);
    EXPECT_EQ(failure->statement, model::Statement::kMath);
    EXPECT_SAME_REAL(tables.Expected(1), 0.0f);
    EXPECT_SAME_REAL(tables.Expected(2), 0.0f);
  }
}

TEST_F(WeightedMeanTest, LaterQuotientFailureLeavesRowZeroUntouched) {
  LevelTables tables(2, 2);
  tables.weighted[tables.At(1, 1)] = 1.0f;
  tables.weighted[tables.At(1, 2)] = 3e38f;
  const std::vector<float> weights = {0.25f, 0.25f};
  auto failure = FailureOf([&] {
    WeightedMean(tables.site_count, tables.taxon_count, weights.data(), tables.weighted.data());
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number, 6104);
  // Taxon 1's quotient, 2, was formed but not stored.
  EXPECT_SAME_REAL(tables.Expected(1), 0.0f);
}

TEST_F(WeightedMeanTest, ProductStoreOverflowIsM6104) {
  LevelTables tables(kSites, 1);
  tables.Reference(5, 1) = 2e38f;
  auto failure = FailureOf([&] {
    StoreWeightedRow(5, tables.site_count, tables.taxon_count, 2.0f, tables.reference.data(),
                     tables.weighted.data());
  });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->letter, 'M');
  EXPECT_EQ(failure->number, 6104);
}

TEST_F(WeightedMeanTest, ProductUnderflowPassesSilently) {
  LevelTables tables(kSites, 1);
  tables.Reference(5, 1) = 1e-30f;
  StoreWeightedRow(5, tables.site_count, tables.taxon_count, 1e-20f, tables.reference.data(),
                   tables.weighted.data());
  EXPECT_SAME_REAL(tables.Weighted(5, 1), 0.0f);
}

TEST_F(WeightedMeanTest, WorkArraysThatCannotBeObtainedAreF6763) {
  for (int countdown : {1, 2}) {  // the column sums, then the quotients
    SCOPED_TRACE(countdown);
    LevelTables tables(kSites, 4);
    std::vector<float> weights(kSites, 1.0f);
    model_test::FailNothrowAllocation(countdown);
    auto failure = FailureOf([&] {
      WeightedMean(tables.site_count, tables.taxon_count, weights.data(), tables.weighted.data());
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->letter, 'F');
    EXPECT_EQ(failure->number, 6763);
    EXPECT_EQ(failure->statement, model::Statement::kNone);
  }
  // The countdown is spent: the next call obtains its arrays.
  LevelTables tables(kSites, 4);
  std::vector<float> weights(kSites, 1.0f);
  EXPECT_FALSE(FailureOf([&] {
                 WeightedMean(tables.site_count, tables.taxon_count, weights.data(),
                              tables.weighted.data());
               }).has_value());
}

// ---- The whole step: weighted values, sums and quotients in one call ----

// The step written out the plain way, apart from the code under test: each
// weighted value, partial sum and quotient formed in double and rounded to
// 32 bits where it is stored, failing where that rounding would go beyond
// the 32-bit range; rows first, then the work arrays, then the sums, the
// sum of weights and the quotients, then row 0.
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

// One call of the whole step, on separate tables or on one table that holds
// the reference values (the run's way), with the countdown-th work array
// refused (0: none) and row_zero in row 0 of the weighted values (zero of
// either sign; the run's is +0). Row 0 of a separate reference table holds
// a value that must not be read.
struct StepResult {
  int number;
  std::vector<float> table;
};

StepResult RunWholeStep(std::int32_t sites, std::int32_t taxa, const std::vector<float>& weights,
                        const std::vector<float>& reference, float row_zero, bool in_place,
                        int countdown) {
  std::vector<float> weighted(reference.size(), 5.0f);  // stale rows to overwrite
  std::vector<float> separate_reference = reference;
  if (in_place) weighted = reference;
  for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) {
    const std::size_t row0 = static_cast<std::size_t>(taxon - 1);
    weighted[row0] = row_zero;
    separate_reference[row0] = 77.0f;
  }
  model_test::FailNothrowAllocation(countdown);
  auto failure = FailureOf([&] {
    const float* reference_taxa = in_place ? weighted.data() : separate_reference.data();
    WeightedMean(sites, taxa, weights.data(), reference_taxa, weighted.data());
  });
  model_test::FailNothrowAllocation(0);
  return StepResult{failure ? failure->number : 0, weighted};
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
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(in_place ? "in place" : "separate tables");
      const StepResult result = RunWholeStep(2, 1, weights, reference, 0.0f, in_place, 0);
      EXPECT_EQ(result.number, c.number);
      EXPECT_SAME_REAL(result.table[0], FromBits(c.expected));
    }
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
// values given as bit patterns: the same failure, and when there is none
// every value of the table the same bits; after a failure row 0 is
// untouched. Separate tables and one table; row 0 +0 or -0 (either is the
// first addend, after the +0 that a sum starts at); and work arrays refused
// now and then, which must not come before an overflowing weighted value.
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
      case 6: reference_kinds = {10, 3, 3, 80, 0, 0, 1}; break;   // infinities, NaNs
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
    const float row_zero = percent(generator) < 50 ? 0.0f : -0.0f;

    const CheckedOutcome checked =
        CheckedWeightedMean(sites, taxa, weights, reference, row_zero, countdown == 0);
    ++seen[checked.number];
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "trial " << trial << (in_place ? " in place" : ""));
      const StepResult result =
          RunWholeStep(sites, taxa, weights, reference, row_zero, in_place, countdown);
      ASSERT_EQ(result.number, checked.number);
      for (std::int32_t taxon = 1; taxon <= taxa; ++taxon) {
        for (std::int32_t site = 0; site <= (checked.number == 0 ? sites : 0); ++site) {
          const std::size_t at = static_cast<std::size_t>(site * taxa + taxon - 1);
          ASSERT_TRUE(SameReal(result.table[at], checked.table[at]))
              << "site " << site << " taxon " << taxon << ": "
              << model_test::Hex(result.table[at]) << ", expected "
              << model_test::Hex(checked.table[at]);
        }
      }
    }
  }
  // Every outcome was met often enough to count.
  for (int number : {0, 6101, 6103, 6104, 6763}) EXPECT_GE(seen[number], 40) << number;
}

}  // namespace
