#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "numerics/weighted_mean.h"
#include "methods/weigh_by_working_radius.h"
#include "methods/weigh_within_radius.h"
#include "methods/working_radius.h"
#include "numerics/real_power.h"
#include "tests/allocation_failures.h"
#include "tests/test_support.h"
#include "tests/weighting_fixture.h"
#include "variants/method_parameters.h"

namespace {

using model::InnerCount;
using model::ModelVariant;
using model::PirlParameters;
using model::TaxonLevel;
using model::TulmParameters;
using model::WeightingMethod;
using model::WorkingRadius;
using model_test::Bits;
using model_test::FailureOf;
using model_test::FromBits;
using model_test::LevelTables;

constexpr std::int32_t kSites = 129;
constexpr float kFar = 1.0f;  // beyond every built-in radius

// The weight 1 - (distance / radius)^exponent worked out apart from the
// routines: the ratio in double, the power in quadruple precision carried
// to a 64-bit significand, the difference rounded to double (exact in
// quadruple precision first), then to a 32-bit real.
float ExpectedWeight(float distance, float radius, float exponent) {
  const double q = static_cast<double>(distance) / static_cast<double>(radius);
  const long double p = static_cast<long double>(
      powq(static_cast<__float128>(q), static_cast<__float128>(exponent)));
  const double weight = static_cast<double>(1 - static_cast<__float128>(p));
  return static_cast<float>(weight);
}

// The weight as the route forms it, the power always through the x87 steps.
float WeightThroughThePower(float distance, float radius, float exponent) {
  const double q = static_cast<double>(distance) / static_cast<double>(radius);
  const long double p = model::RealPower(static_cast<long double>(q), exponent);
  return static_cast<float>(model::AddRoundedOnce(1.0L, -p));
}

// Reads only the member that belongs to the method asked for; Pirl below does the same for the
// other method.
TulmParameters Tulm(ModelVariant variant, TaxonLevel level) {
  return model::BuiltInMethodParameters(WeightingMethod::kTulm, variant, level).tulm;
}
PirlParameters Pirl(ModelVariant variant, TaxonLevel level) {
  return model::BuiltInMethodParameters(WeightingMethod::kPirl, variant, level).pirl;
}

// ---- RadiusWeight --------------------------------------------------------

constexpr float kWeightExponents[] = {1.0f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};

// Weights rest on this bound: for every exponent of the built-in sets, and
// ratios from far below 1 to far above, the route's power stays within
// kPowerErrorBound of the power worked out in quadruple precision.
TEST(RadiusWeightTest, ThePowerStaysWithinItsBound) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> scale(-120, 60);
  for (float exponent : kWeightExponents) {
    for (int i = 0; i < 40000; ++i) {
      const double q = std::ldexp(mantissa(random), i % 2 == 0 ? scale(random) : scale(random) / 20);
      const __float128 exact = powq(static_cast<__float128>(q), static_cast<__float128>(exponent));
      const __float128 power = static_cast<__float128>(model::RealPower(q, exponent));
      const __float128 difference = power > exact ? power - exact : exact - power;
      ASSERT_LE(static_cast<long double>(difference / exact), model::kPowerErrorBound)
          << q << "^" << exponent;
    }
  }
}

// Most weights are found between bounds on the power; every one must be
// the route's to the bit. Among random ratios stand whole ratios whose
// weight is a halfway point between two 32-bit reals, where the route's
// own last bits decide; and exponents that only the route takes.
TEST(RadiusWeightTest, AgreesWithThePowerRouteToTheBit) {
  const auto check = [](float distance, float radius, float exponent) {
    ASSERT_EQ(Bits(model::RadiusWeight(distance, radius, exponent)),
              Bits(WeightThroughThePower(distance, radius, exponent)))
        << distance << " / " << radius << " ^ " << exponent;
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (float exponent : {1.0f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 2.25f, 1.5f}) {
    for (int i = 0; i < 30000; ++i) {
      const float radius = std::ldexp(unit(random) + 0.5f, static_cast<int>(random() % 8) - 4);
      const float distance = radius * unit(random) * (i % 3 == 0 ? 3.0f : 1.0f);
      check(distance, radius, exponent);
    }
    check(0.0f, 1.0f, exponent);
    check(1.0f, 1.0f, exponent);
  }
  // 1 - q^e for a whole q is a whole number; between 2^24 and 2^25 the
  // 32-bit reals are two apart, so an odd one is a halfway point.
  int halfway_cases = 0;
  for (float exponent : kWeightExponents) {
    for (int q = 2; q < 6000; ++q) {
      const long double estimate = std::pow(static_cast<long double>(q), exponent);
      const long double weight = 1.0L - estimate;
      if (weight > -0x1p24L || weight < -0x1p25L || weight != std::floor(weight) ||
          std::fmod(weight, 2.0L) == 0.0L) {
        continue;
      }
      ++halfway_cases;
      check(static_cast<float>(q), 1.0f, exponent);
      check(static_cast<float>(2 * q), 2.0f, exponent);
    }
  }
  EXPECT_GT(halfway_cases, 500);
}

// ---- InnerCount and WorkingRadius -------------------------------------

TEST(InnerCountTest, DistanceEqualToTheInnerRadiusCounts) {
  const float inner = FromBits(0x3d978183);
  const std::vector<float> distances = {0.0f, inner, std::nextafter(inner, 1.0f),
                                        std::nextafter(inner, 0.0f), kFar};
  // Zero, the radius itself and the float just below it count; the float just above and kFar do
  // not, which gives 3.
  const std::int32_t count = static_cast<std::int32_t>(distances.size());
  EXPECT_EQ(InnerCount(inner, count, distances.data()), 3);
}

// Four of the required sites are found in the first case and one in the second, so both results
// lie strictly between the inner and outer radius.
TEST(WorkingRadiusTest, WorkedExamples) {
  // (outer - inner) * missing / min_sites + inner, stored as 32 bits.
  const TulmParameters tulm = Tulm(ModelVariant::kA_R, TaxonLevel::kFamily);
  EXPECT_SAME_REAL(WorkingRadius(tulm.inner_radius, tulm.outer_radius, tulm.min_sites, 4),
                   FromBits(0x3ddc33d5));
  const PirlParameters pirl = Pirl(ModelVariant::kS_S, TaxonLevel::kFamily);
  EXPECT_SAME_REAL(WorkingRadius(pirl.inner_radius, pirl.outer_radius, pirl.min_sites, 1),
                   FromBits(0x3e4cf69d));
}

// No near site gives the outer radius and min_sites of them the inner one. Forty more must change
// nothing: uncut, the formula would see -40 missing sites and fall below the inner radius.
TEST(WorkingRadiusTest, EveryBuiltInSetRunsFromOuterToInner) {
  struct Radii {
    float inner, outer;
    std::int32_t min_sites;
  };
  // Six variants, two levels and two methods give 24 sets.
  std::vector<Radii> sets;
  for (ModelVariant variant : {ModelVariant::kA_S, ModelVariant::kA_R, ModelVariant::kS_S,
                               ModelVariant::kS_R, ModelVariant::kB_S, ModelVariant::kB_R}) {
    for (TaxonLevel level : {TaxonLevel::kFamily, TaxonLevel::kGenus}) {
      const TulmParameters t = Tulm(variant, level);
      const PirlParameters p = Pirl(variant, level);
      sets.push_back({t.inner_radius, t.outer_radius, t.min_sites});
      sets.push_back({p.inner_radius, p.outer_radius, p.min_sites});
    }
  }
  for (const Radii& r : sets) {
    SCOPED_TRACE(model_test::Hex(r.inner));
    EXPECT_SAME_REAL(WorkingRadius(r.inner, r.outer, r.min_sites, 0), r.outer);
    EXPECT_SAME_REAL(WorkingRadius(r.inner, r.outer, r.min_sites, r.min_sites), r.inner);
    EXPECT_SAME_REAL(WorkingRadius(r.inner, r.outer, r.min_sites, r.min_sites + 40), r.inner);
    // Falling with every site found, and still above the inner radius.
    float previous = r.outer;
    // Stops before min_sites, where the radius equals the inner one and the strict comparison
    // would fail. With min_sites 8, counts 1 to 7 are checked.
    for (std::int32_t count = 1; count < r.min_sites; ++count) {
      const float radius = WorkingRadius(r.inner, r.outer, r.min_sites, count);
      EXPECT_LT(radius, previous) << count;
      EXPECT_GT(radius, r.inner) << count;
      previous = radius;
    }
  }
}

// ---- The two routines -------------------------------------------------

class RadiusMethodsTest : public ::testing::Test {
 protected:
  RadiusMethodsTest() : tables(kSites, 2) {
    tables.SetTaxonOneToOnes();
    for (std::int32_t site = 1; site <= kSites; ++site) {
      tables.Reference(site, 2) = site % 2 == 0 ? 2.0f : -3.0f;
    }
    std::fill(tables.distances.begin(), tables.distances.end(), kFar);
    tables.FillRowsWithStaleValues();
  }
  void TearDown() override { model_test::FailNothrowAllocation(0); }

  void WeighTulm(const TulmParameters& p) {
    model_test::WeighAndMean(tables, [&](float* site_weights) {
      model::WeighWithinRadius(p.weight_exponent, p.min_sites, p.inner_radius, p.outer_radius,
                               p.weight_radius, tables.site_count, tables.distances.data(),
                               site_weights, tables.flags.data());
    });
  }
  void WeighPirl(const PirlParameters& p) {
    model_test::WeighAndMean(tables, [&](float* site_weights) {
      model::WeighByWorkingRadius(p.weight_exponent, p.min_sites, p.inner_radius, p.outer_radius,
                                  tables.site_count, tables.distances.data(), site_weights,
                                  tables.flags.data());
    });
  }

  float WeightOf(std::int32_t site) { return tables.Weight(site); }
  void ExpectUnselected(std::int32_t site) {
    EXPECT_EQ(tables.Flag(site), 0) << site;
    EXPECT_EQ(Bits(WeightOf(site)) & 0x7fffffffu, 0u) << site;
  }
  void ExpectOnlyFlagValues() {
    for (std::int32_t flag : tables.flags) EXPECT_TRUE(flag == 0 || flag == 1) << flag;
  }

  // The test framework builds a new fixture object for each test, so changes to these tables do
  // not carry over.
  LevelTables tables;
};

TEST_F(RadiusMethodsTest, WithinRadiusWorkedExample) {
  const TulmParameters p = Tulm(ModelVariant::kA_R, TaxonLevel::kFamily);
  // Four sites at or within the inner radius, one exactly on it.
  tables.Distance(10) = 0.0f;
  tables.Distance(20) = 0.02f;
  tables.Distance(30) = 0.05f;
  tables.Distance(40) = p.inner_radius;
  tables.Distance(50) = 0.1f;
  tables.Distance(60) = FromBits(0x3ddc33d5);  // exactly the working radius
  tables.Distance(70) = 0.11f;                 // within the weight radius
  WeighTulm(p);

  ExpectOnlyFlagValues();
  EXPECT_EQ(tables.SelectedCount(), 6);
  for (std::int32_t site : {10, 20, 30, 40, 50, 60}) EXPECT_EQ(tables.Flag(site), 1) << site;
  EXPECT_SAME_REAL(WeightOf(10), 1.0f);
  EXPECT_SAME_REAL(tables.Distance(10), 0.0f);
  EXPECT_SAME_REAL(WeightOf(50), FromBits(0x3f6b6dcc));
  EXPECT_GT(WeightOf(60), 0.0f);
  for (std::int32_t site : {20, 30, 40, 50, 60}) {
    EXPECT_SAME_REAL(WeightOf(site),
                     ExpectedWeight(tables.Distance(site), p.weight_radius, p.weight_exponent))
        << site;
  }
  ExpectUnselected(70);
  ExpectUnselected(1);
  EXPECT_SAME_REAL(tables.Expected(1), 1.0f);
}

TEST_F(RadiusMethodsTest, WithinRadiusEnoughInnerSitesKeepsTheInnerRadius) {
  const TulmParameters p = Tulm(ModelVariant::kA_S, TaxonLevel::kGenus);  // MinSites 8
  for (std::int32_t site = 1; site <= p.min_sites; ++site) {
    tables.Distance(site) = p.inner_radius * static_cast<float>(site) / 8.0f;
  }
  tables.Distance(100) = std::nextafter(p.inner_radius, 1.0f);
  WeighTulm(p);
  EXPECT_EQ(tables.SelectedCount(), p.min_sites);
  ExpectUnselected(100);
  // On the weight radius scale, not the working radius one.
  for (std::int32_t site = 1; site <= p.min_sites; ++site) {
    const float distance = tables.Distance(site);
    EXPECT_SAME_REAL(WeightOf(site), ExpectedWeight(distance, p.weight_radius, p.weight_exponent))
        << site;
  }
  EXPECT_NE(Bits(WeightOf(3)),
            Bits(ExpectedWeight(tables.Distance(3), p.inner_radius, p.weight_exponent)));
}

TEST_F(RadiusMethodsTest, WithinRadiusSiteOnAnOuterRadiusEqualToTheWeightRadius) {
  const TulmParameters p = Tulm(ModelVariant::kS_S, TaxonLevel::kFamily);
  // The case depends on these two radii being identical: only then does a site on the selection
  // limit have ratio 1 and weight 0.
  ASSERT_EQ(Bits(p.outer_radius), Bits(p.weight_radius));
  // No site within the inner radius: the working radius is the outer one.
  tables.Distance(5) = p.outer_radius;
  // A large value, so that even a small weight at this site would visibly move the mean of taxon
  // 2.
  tables.Reference(5, 2) = 100.0f;
  tables.Distance(8) = 0.1f;
  WeighTulm(p);
  EXPECT_EQ(tables.Flag(5), 1);
  EXPECT_SAME_REAL(WeightOf(5), 0.0f);
  EXPECT_EQ(tables.Flag(8), 1);
  EXPECT_EQ(tables.SelectedCount(), 2);
  // Site 5 adds nothing: the mean is site 8's value (2, exact in any product).
  EXPECT_SAME_REAL(tables.Expected(2), 2.0f);
}

TEST_F(RadiusMethodsTest, PirlWorkedExample) {
  const PirlParameters p = Pirl(ModelVariant::kS_S, TaxonLevel::kFamily);
  const float working_radius = FromBits(0x3e4cf69d);
  tables.Distance(4) = 0.0f;  // the one site within the inner radius
  tables.Distance(8) = 0.1f;
  tables.Distance(12) = working_radius;
  tables.Distance(16) = 0.25f;
  WeighPirl(p);

  ExpectOnlyFlagValues();
  EXPECT_SAME_REAL(WeightOf(4), 1.0f);
  EXPECT_SAME_REAL(tables.Distance(4), 0.0f);
  EXPECT_EQ(tables.Flag(8), 1);
  EXPECT_SAME_REAL(WeightOf(8), FromBits(0x3f700d0a));
  EXPECT_EQ(tables.Flag(12), 1);
  EXPECT_SAME_REAL(WeightOf(12), 0.0f);
  ExpectUnselected(16);
  ExpectUnselected(1);
  EXPECT_EQ(tables.SelectedCount(), 3);

  EXPECT_SAME_REAL(WeightOf(8), ExpectedWeight(0.1f, working_radius, p.weight_exponent));

  // The weight that site 16 had before it was cut to 0, as the routines'
  // per-site rule stores it.
  const float unreplaced = model::RadiusWeight(0.25f, working_radius, p.weight_exponent);
  EXPECT_SAME_REAL(unreplaced, std::strtof("-1.4336334", nullptr));
  EXPECT_SAME_REAL(unreplaced, ExpectedWeight(0.25f, working_radius, p.weight_exponent));
}

TEST_F(RadiusMethodsTest, PirlEnoughInnerSitesOneExactlyOnTheInnerRadius) {
  const PirlParameters p = Pirl(ModelVariant::kA_R, TaxonLevel::kGenus);  // MinSites 4
  tables.Distance(1) = 0.01f;
  tables.Distance(2) = 0.02f;
  tables.Distance(3) = 0.03f;
  // As the fourth site counted, it makes the working radius equal to the inner one, and so its own
  // weight 0.
  tables.Distance(4) = p.inner_radius;
  tables.Distance(5) = std::nextafter(p.inner_radius, 1.0f);
  WeighPirl(p);
  EXPECT_EQ(tables.Flag(4), 1);
  EXPECT_SAME_REAL(WeightOf(4), 0.0f);
  ExpectUnselected(5);
  EXPECT_EQ(tables.SelectedCount(), 4);
}

TEST_F(RadiusMethodsTest, PirlNoInnerSiteWorksOnTheOuterRadius) {
  const PirlParameters p = Pirl(ModelVariant::kB_S, TaxonLevel::kFamily);
  tables.Distance(2) = p.outer_radius;
  tables.Distance(3) = std::nextafter(p.outer_radius, 0.0f);
  WeighPirl(p);
  EXPECT_EQ(tables.Flag(2), 1);
  EXPECT_SAME_REAL(WeightOf(2), 0.0f);
  EXPECT_EQ(tables.Flag(3), 1);
  EXPECT_GT(WeightOf(3), 0.0f);
  EXPECT_SAME_REAL(WeightOf(3), ExpectedWeight(tables.Distance(3), p.outer_radius,
                                               p.weight_exponent));
  EXPECT_EQ(tables.SelectedCount(), 2);
}

// A level where no site gets a positive weight ends with 0/0.
TEST_F(RadiusMethodsTest, NoPositiveWeightIsTheInvalidOperation) {
  struct Case {
    const char* name;
    bool tulm;
    float nearest;  // every other site lies at kFar
  };
  const TulmParameters tulm = Tulm(ModelVariant::kS_S, TaxonLevel::kFamily);
  const PirlParameters pirl = Pirl(ModelVariant::kS_S, TaxonLevel::kFamily);
  const Case cases[] = {
      {"TULM every site too far", true, std::nextafter(tulm.outer_radius, 1.0f)},
      {"TULM nearest on an outer radius equal to the weight radius", true, tulm.outer_radius},
      {"PIRL every site too far", false, std::nextafter(pirl.outer_radius, 1.0f)},
      {"PIRL nearest on the outer radius", false, pirl.outer_radius},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one set of tables, so the distances are put back before the next nearest
    // site is placed.
    std::fill(tables.distances.begin(), tables.distances.end(), kFar);
    tables.Distance(64) = c.nearest;
    tables.ClearRowZero();
    auto failure = FailureOf([&] { c.tulm ? WeighTulm(tulm) : WeighPirl(pirl); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->letter, 'M');
    EXPECT_EQ(failure->number, 6101);
    // The expected value still reads 0 after the failure, so no quotient was stored for it.
    EXPECT_SAME_REAL(tables.Expected(1), 0.0f);
  }
}

TEST_F(RadiusMethodsTest, PirlFarWeightOverflowsWhenStored) {
  const PirlParameters p = Pirl(ModelVariant::kA_R, TaxonLevel::kGenus);
  tables.Distance(1) = 0.01f;
  // The weight is computed before far sites are cut. The ratio exceeds 1e30, and its square alone,
  // above 1e60, is far beyond the largest float, near 3.4e38.
  tables.Distance(77) = 1e30f;
  auto failure = FailureOf([&] { WeighPirl(p); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->number, 6104);
  // The same site is simply not selected within a radius.
  tables.ClearRowZero();
  EXPECT_FALSE(
      FailureOf([&] { WeighTulm(Tulm(ModelVariant::kA_R, TaxonLevel::kGenus)); }).has_value());
  ExpectUnselected(77);
}

// A weight radius of 0 fails at the first site weighed by it: 0/0 for a
// site at distance 0, d/0 otherwise. The sites before it weigh 0, so the
// large values there overflow nothing, and the weighted values of the
// failing site and those after it are never formed.
TEST_F(RadiusMethodsTest, WithinRadiusZeroWeightRadiusFailsAtTheFirstSelectedSite) {
  struct Case {
    const char* name;
    float distance;
    int number;
  };
  const Case cases[] = {{"at distance 0", 0.0f, 6101}, {"at a distance above 0", 0.01f, 6103}};
  TulmParameters p = Tulm(ModelVariant::kA_R, TaxonLevel::kFamily);
  p.weight_radius = 0.0f;
  for (std::int32_t site = 1; site <= 9; ++site) tables.Reference(site, 2) = 3e38f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables.Distance(10) = c.distance;
    tables.Distance(11) = 0.02f;
    tables.Reference(11, 2) = 3e38f;
    auto failure = FailureOf([&] { WeighTulm(p); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->letter, 'M');
    EXPECT_EQ(failure->number, c.number);
  }
}

TEST_F(RadiusMethodsTest, WorkArraysThatCannotBeObtained) {
  struct Case {
    int countdown;
    int number;
  };
  // SiteWeights, then the column sums and the quotients.
  for (bool tulm : {true, false}) {
    for (const Case& c : {Case{1, 6773}, Case{2, 6763}, Case{3, 6763}}) {
      SCOPED_TRACE(tulm ? "TULM" : "PIRL");
      SCOPED_TRACE(c.countdown);
      tables.Distance(1) = 0.01f;
      model_test::FailNothrowAllocation(c.countdown);
      auto failure = FailureOf([&] {
        if (tulm) {
          WeighTulm(Tulm(ModelVariant::kB_R, TaxonLevel::kGenus));
        } else {
          WeighPirl(Pirl(ModelVariant::kB_R, TaxonLevel::kGenus));
        }
      });
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->letter, 'F');
      EXPECT_EQ(failure->number, c.number);
    }
  }
}

}  // namespace
