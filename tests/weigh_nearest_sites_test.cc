#include "methods/weigh_nearest_sites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numerics/weighted_mean.h"
#include "tests/allocation_failures.h"
#include "tests/test_support.h"
#include "tests/weighting_fixture.h"

namespace {

using model::HeapSort;
using model::WeighNearestSites;
using model_test::Bits;
using model_test::FailureOf;
using model_test::FromBits;
using model_test::LevelTables;

// Several tests rely on this value through literals: the neighbour counts 128 and 129, site 129,
// and the 120 zero distances that leave 9 others.
constexpr std::int32_t kSites = 129;

// 1/sqrt(d) formed in double, rounded once to 32 bits.
float InverseRoot(float distance) {
  // A root rounded to 32 bits before the division could change the last bit of the weight, which
  // the bitwise comparisons would report.
  return static_cast<float>(1.0 / std::sqrt(static_cast<double>(distance)));
}

class WeighNearestSitesTest : public ::testing::Test {
 protected:
  WeighNearestSitesTest() : tables(kSites, 2) {
    tables.SetTaxonOneToOnes();
    // Taxon 2: values of both signs.
    for (std::int32_t site = 1; site <= kSites; ++site) {
      tables.Reference(site, 2) = (site % 2 == 0 ? 1.0f : -1.0f) * 0.37f * static_cast<float>(site);
    }
    tables.FillRowsWithStaleValues();
  }
  void TearDown() override { model_test::FailNothrowAllocation(0); }

  void Weigh(std::int32_t neighbour_count) {
    tables.ClearRowZero();
    model_test::WeighAndMean(tables, [&](float* site_weights) {
      WeighNearestSites(neighbour_count, tables.site_count, tables.distances.data(), site_weights,
                        tables.flags.data());
    });
  }

  // Every site: flag 1 with weight 1/sqrt(d) when selected, else flag 0 and
  // weight 0; and the expected values as a 32-bit computation gives them.
  void ExpectSelection(const std::vector<bool>& selected) {
    float weight_sum = 0.0f;
    float column_sum = 0.0f;
    for (std::int32_t site = 1; site <= kSites; ++site) {
      SCOPED_TRACE(site);
      const bool is_selected = selected[static_cast<std::size_t>(site - 1)];
      const float weight = is_selected ? InverseRoot(tables.Distance(site)) : 0.0f;
      EXPECT_EQ(tables.Flag(site), is_selected ? 1 : 0);
      EXPECT_SAME_REAL(tables.Weight(site), weight);
      weight_sum = weight_sum + weight;
      column_sum = column_sum + tables.Reference(site, 2) * weight;
    }
    EXPECT_SAME_REAL(tables.Expected(1), 1.0f);
    EXPECT_SAME_REAL(tables.Expected(2), column_sum / weight_sum);
  }

  LevelTables tables;
};

// Distinct distances in a scrambled site order.
std::vector<float> DistinctDistances() {
  // The values run from 0.003 to 0.387 with no zero among them. The fixed seed makes repeated
  // calls return the same order, so a test can call again to get an untouched copy of its input.
  std::vector<float> distances;
  for (int k = 1; k <= kSites; ++k) distances.push_back(0.003f * static_cast<float>(k));
  std::mt19937 generator(129);
  std::shuffle(distances.begin(), distances.end(), generator);
  return distances;
}

TEST_F(WeighNearestSitesTest, DistinctDistancesSelectExactlyTheNearest) {
  // 1 and 129 are the ends of the range and 128 leaves out a single site; 11 and 30 are the
  // smallest and largest counts in the built-in VESK rows.
  for (std::int32_t k : {1, 11, 12, 21, 30, 128, 129}) {
    SCOPED_TRACE(k);
    tables.distances = DistinctDistances();
    Weigh(k);
    std::vector<float> sorted = DistinctDistances();
    std::sort(sorted.begin(), sorted.end());
    std::vector<bool> selected;
    // For k = 11 the cut-off is sorted[10], about 0.033, and 11 distances are at or below it.
    for (float d : tables.distances)
      selected.push_back(d <= sorted[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(tables.SelectedCount(), k);
    ExpectSelection(selected);
  }
}

TEST_F(WeighNearestSitesTest, EverySiteTiedWithTheCutOffIsSelected) {
  tables.distances = DistinctDistances();
  // The 10th, 11th and 12th smallest distances become equal.
  const float tie = 0.03f;
  for (float& d : tables.distances) {
    // The bounds lie between neighbouring values: 0.030, 0.033 and 0.036 fall inside, 0.027 and
    // 0.039 outside.
    if (d > 0.0275f && d < 0.0365f) d = tie;
  }
  ASSERT_EQ(std::count(tables.distances.begin(), tables.distances.end(), tie), 3);
  Weigh(11);
  // Nine distances lie below the tie and three equal it, so asking for 11 gives 12.
  EXPECT_EQ(tables.SelectedCount(), 12);
  std::vector<bool> selected;
  for (float d : tables.distances) selected.push_back(d <= tie);
  ExpectSelection(selected);
}

TEST_F(WeighNearestSitesTest, AllDistancesEqualSelectsEverySite) {
  std::fill(tables.distances.begin(), tables.distances.end(), 0.0731f);
  Weigh(11);
  EXPECT_EQ(tables.SelectedCount(), kSites);
  ExpectSelection(std::vector<bool>(kSites, true));
}

TEST_F(WeighNearestSitesTest, ZeroDistanceTakesPartAsOneThousand) {
  tables.distances = DistinctDistances();
  for (std::int32_t site : {3, 50, 129}) tables.Distance(site) = 0.0f;
  Weigh(11);
  std::vector<bool> selected;
  // Copied after the call, so the three former zeros sort last as 1000 instead of first.
  std::vector<float> sorted = tables.distances;
  std::sort(sorted.begin(), sorted.end());
  for (float d : tables.distances) selected.push_back(d <= sorted[10]);
  for (std::int32_t site : {3, 50, 129}) {
    EXPECT_SAME_REAL(tables.Distance(site), 1000.0f);
    EXPECT_EQ(tables.Flag(site), 0);
  }
  EXPECT_EQ(tables.SelectedCount(), 11);
  ExpectSelection(selected);
}

TEST_F(WeighNearestSitesTest, ZeroDistancesSelectedWhenTheCutOffReachesOneThousand) {
  // 120 zeros: more than 129 - 11, so the 11th smallest distance is 1000.
  tables.distances = DistinctDistances();
  for (std::int32_t site = 1; site <= 120; ++site) tables.Distance(site) = 0.0f;
  Weigh(11);
  EXPECT_EQ(tables.SelectedCount(), kSites);
  for (std::int32_t site = 1; site <= 120; ++site) {
    EXPECT_SAME_REAL(tables.Weight(site), InverseRoot(1000.0f));
  }
  ExpectSelection(std::vector<bool>(kSites, true));
}

TEST_F(WeighNearestSitesTest, SmallestDistanceHasAFiniteWeight) {
  tables.distances = DistinctDistances();
  tables.Distance(7) = FromBits(0x00000001);
  Weigh(11);
  EXPECT_EQ(tables.Flag(7), 1);
  EXPECT_SAME_REAL(tables.Weight(7), InverseRoot(FromBits(0x00000001)));
  EXPECT_TRUE(std::isfinite(tables.Weight(7)));
}

TEST_F(WeighNearestSitesTest, NeighbourCountOutsideTheSites) {
  // Above the site count every site is selected.
  tables.distances = DistinctDistances();
  Weigh(500);
  ExpectSelection(std::vector<bool>(kSites, true));
  // Below 1 no site is selected, which is a zero sum of weights.
  for (std::int32_t k : {0, -3}) {
    tables.distances = DistinctDistances();
    auto failure = FailureOf([&] { Weigh(k); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, 6101);
    // The flags were all 1 after the call with 500, so a count of 0 shows they are rewritten
    // before the failure is raised.
    EXPECT_EQ(tables.SelectedCount(), 0);
  }
}

TEST_F(WeighNearestSitesTest, WorkArraysThatCannotBeObtained) {
  struct Case {
    int countdown;
    int number;
  };
  // SiteWeights, SortedDistances, then the column sums and quotients.
  for (const Case& c : {Case{1, 6773}, Case{2, 6773}, Case{3, 6763}, Case{4, 6763}}) {
    SCOPED_TRACE(c.countdown);
    tables.distances = DistinctDistances();
    model_test::FailNothrowAllocation(c.countdown);
    auto failure = FailureOf([&] { Weigh(11); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->letter, 'F');
    EXPECT_EQ(failure->number, c.number);
  }
}

// The column sums and quotients are asked for before the weighted values
// are formed, but a refusal is reported where storing site by site meets
// it: after an overflowing weighted value, before an overflowing column sum.
TEST_F(WeighNearestSitesTest, OverflowBesideWorkArraysThatCannotBeObtained) {
  struct Case {
    const char* name;
    bool weighted_value_overflows;  // else only the column sum of taxon 2
    int countdown;                  // 3: the column sums, 4: the quotients
    int number;
  };
  const Case cases[] = {
      {"weighted value, column sums refused", true, 3, 6104},
      {"weighted value, quotients refused", true, 4, 6104},
      {"weighted value, arrays obtained", true, 0, 6104},
      {"column sum, column sums refused", false, 3, 6763},
      {"column sum, quotients refused", false, 4, 6763},
      {"column sum, arrays obtained", false, 0, 6104},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables.distances = DistinctDistances();
    if (c.weighted_value_overflows) {
      // 1e30 times the weight 1e15 of a site at 1e-30.
      tables.Distance(7) = 1e-30f;
      tables.Reference(7, 2) = 1e30f;
    } else {
      // Two values of 2e38 with the weight 1: only their sum overflows.
      for (std::int32_t site : {7, 8}) {
        tables.Distance(site) = 1.0f;
        tables.Reference(site, 2) = 2e38f;
      }
    }
    model_test::FailNothrowAllocation(c.countdown);
    auto failure = FailureOf([&] { Weigh(kSites); });
    model_test::FailNothrowAllocation(0);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, c.number);
    EXPECT_SAME_REAL(tables.Expected(1), 0.0f);
    for (std::int32_t site : {7, 8}) tables.Reference(site, 2) = 1.0f;
  }
}

// HeapSort against std::sort, compared by bit patterns.
TEST(HeapSortTest, SortsLikeStdSort) {
  std::mt19937 generator(1105);
  std::uniform_real_distribution<float> wide(0.0f, 2.0f);
  std::uniform_int_distribution<int> few(1, 5);
  for (std::int32_t n = 2; n <= 200; ++n) {
    for (int kind = 0; kind < 5; ++kind) {
      std::vector<float> values(static_cast<std::size_t>(n));
      for (std::int32_t k = 0; k < n; ++k) {
        switch (kind) {
          case 0:
            values[k] = wide(generator);
            break;  // distinct
          case 1:
            // Only five values occur, 0.25 to 1.25, so duplicates are certain from n = 6.
            values[k] = 0.25f * static_cast<float>(few(generator));
            break;  // duplicates
          case 2:
            values[k] = static_cast<float>(k);
            break;  // ascending
          case 3:
            values[k] = static_cast<float>(n - k);
            break;  // descending
          case 4:
            values[k] = 0.5f;
            break;  // all equal
        }
      }
      std::vector<float> expected = values;
      std::sort(expected.begin(), expected.end());
      HeapSort(n, values.data());
      for (std::int32_t k = 0; k < n; ++k) {
        // No input holds -0.0, so equal values have equal bits and the order std::sort gives them
        // cannot matter.
        ASSERT_EQ(Bits(values[k]), Bits(expected[k]))
            << "n " << n << " kind " << kind << " at " << k;
      }
    }
  }
}

// Equal values of opposite sign show where the sort moves equal values:
// traced by hand through the steps with strict comparisons.
TEST(HeapSortTest, StrictComparisonsLeaveEqualValuesInTheirTracedPlaces) {
  struct Case {
    std::vector<float> input;
    std::vector<float> output;
  };
  // In the first case 0.0 is not greater than -0.0, so -0.0 stays at the root and is then moved to
  // the end. A non-strict comparison would lift 0.0 first and end with -0.0, 0.0.
  const Case cases[] = {
      // A child equal to the value does not move up.
      {{-0.0f, 0.0f}, {0.0f, -0.0f}},
      {{-0.0f, 0.0f, 1.0f}, {0.0f, -0.0f, 1.0f}},
      // Of two equal children the first is taken.
      {{-1.0f, -0.0f, 0.0f}, {-1.0f, 0.0f, -0.0f}},
  };
  for (const Case& c : cases) {
    std::vector<float> values = c.input;
    HeapSort(static_cast<std::int32_t>(values.size()), values.data());
    for (std::size_t k = 0; k < values.size(); ++k) {
      EXPECT_SAME_REAL(values[k], c.output[k]) << " at " << k;
    }
  }
}

TEST(HeapSortTest, FewerThanTwoValuesAreLeftAlone) {
  // The pair is out of order, so sorting it by mistake would show.
  float values[2] = {3.0f, 1.0f};
  HeapSort(1, values);
  HeapSort(0, values);
  HeapSort(-4, values);
  EXPECT_SAME_REAL(values[0], 3.0f);
  EXPECT_SAME_REAL(values[1], 1.0f);
}

}  // namespace
