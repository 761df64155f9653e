#include "numerics/weighted_mean.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/allocation_failures.h"
#include "tests/test_support.h"
#include "tests/weighting_fixture.h"

namespace {

using model::StoreWeightedRow;
using model::WeightedMean;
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

}  // namespace
