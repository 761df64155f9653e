#include "numerics/scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "core/run_failure.h"
#include "numerics/real_power.h"
#include "variants/model_kinds.h"
#include "variants/variant_coefficients.h"
#include "tests/test_support.h"

namespace {

using model::ComputeScoresAndDistances;
using model::DistanceSumOrder;
using model::EvaluateScore;
using model::kAxisCount;
using model::kConstantTerm;
using model::kPredictorCount;
using model::kReferenceSiteCount;
using model::kSiteCount;
using model::ModelVariant;
using model::ScoreFunction;
using model::ScoreTerm;
using model::SiteDistance;
using model::SiteTable;
using model::TaxonLevel;
using model::VariantScoreFunction;
using model::WeightingMethod;
using model_test::Bits;
using model_test::FromBits;

// The nested loops below run over these tables: 3 methods, 6 variants and 2 levels give 36
// combinations, or 108 functions with the three axes. A value missing here is left out of those
// loops.
constexpr WeightingMethod kMethods[] = {WeightingMethod::kVesk, WeightingMethod::kTulm,
                                        WeightingMethod::kPirl};
constexpr ModelVariant kVariants[] = {ModelVariant::kA_S, ModelVariant::kA_R,
                                      ModelVariant::kS_S, ModelVariant::kS_R,
                                      ModelVariant::kB_S, ModelVariant::kB_R};
constexpr TaxonLevel kLevels[] = {TaxonLevel::kFamily, TaxonLevel::kGenus};
constexpr DistanceSumOrder kOrders[] = {DistanceSumOrder::kVesk, DistanceSumOrder::kTulm,
                                        DistanceSumOrder::kPirl};

// Equal text means equal bits, so 0.0 and -0.0 count as different, which a plain float comparison
// would miss. 1.0f gives "3f800000".
std::string Hex(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", Bits(value));
  return text;
}

// A zeroed site table on the heap, with setters for one site's predictors.
class Sites {
 public:
  Sites() : table_(std::make_unique<SiteTable>()) {}
  SiteTable& table() { return *table_; }

  void Set(int site, int position, double value) {
    if (model::IsIntegerPredictor(position)) {
      table_->Integer(position, site) = static_cast<std::int32_t>(value);
    } else {
      table_->real_predictor[position][site] = static_cast<float>(value);
    }
  }
  void SetAll(int site, double value) {
    for (int position = 1; position <= kPredictorCount; ++position) Set(site, position, value);
  }

 private:
  std::unique_ptr<SiteTable> table_;
};

float Score(WeightingMethod method, ModelVariant variant, TaxonLevel level, int axis,
            Sites& sites, int site = 0) {
  return EvaluateScore(VariantScoreFunction(method, variant, level, axis), sites.table(), site);
}

// Finds the constant by its marker position, since it may stand anywhere in the term list. Without
// one the result is 0, which is also what such a function yields when every predictor is zero.
float ConstantOf(const ScoreFunction& function) {
  for (int k = 0; k < function.term_count; ++k) {
    if (function.terms[k].position == kConstantTerm) return function.terms[k].coefficient;
  }
  return 0.0f;
}

TEST(EvaluateScoreTest, ZeroPredictorsGiveTheConstant) {
  Sites sites;
  // A literal anchors the test: the loop below takes its expected values from the same function
  // tables it evaluates, so it could not notice a wrong constant.
  EXPECT_EQ(Hex(Score(WeightingMethod::kVesk, ModelVariant::kA_S, TaxonLevel::kFamily, 1, sites)),
            Hex(-0.22890256f));
  for (WeightingMethod method : kMethods) {
    for (ModelVariant variant : kVariants) {
      for (TaxonLevel level : kLevels) {
        for (int axis = 1; axis <= 3; ++axis) {
          const ScoreFunction& function = VariantScoreFunction(method, variant, level, axis);
          EXPECT_EQ(Hex(EvaluateScore(function, sites.table(), 0)), Hex(ConstantOf(function)))
              << static_cast<int>(variant) << " level " << static_cast<int>(level) << " axis "
              << axis;
        }
      }
    }
  }
}

TEST(EvaluateScoreTest, KnownScores) {
  // A row sets every predictor to one value and then overrides two positions; a row that needs one
  // override names the same position twice. The two B_S rows expect equal bits although the other
  // predictors and the method differ. The VESK row of S_R expects other bits than the TULM and
  // PIRL rows, so a function taken from the wrong method shows.
  struct Case {
    const char* what;
    WeightingMethod method;
    ModelVariant variant;
    TaxonLevel level;
    int axis;
    double all;  // every predictor
    int position1;
    double value1;
    int position2;
    double value2;
    std::uint32_t bits;
  } cases[] = {
      {"B_S family 1", WeightingMethod::kVesk, ModelVariant::kB_S, TaxonLevel::kFamily, 1, 0.0,
       17, 10.0, 13, 100.0, 0x3f1a89fe},
      {"B_S family 1, other predictors set", WeightingMethod::kPirl, ModelVariant::kB_S,
       TaxonLevel::kFamily, 1, 37.25, 17, 10.0, 13, 100.0, 0x3f1a89fe},
      {"A_S family 1, all ones", WeightingMethod::kVesk, ModelVariant::kA_S,
       TaxonLevel::kFamily, 1, 1.0, 6, 1.0, 7, 1.0, 0xbea0263e},
      {"A_S genus 3 (sub-sum), all ones", WeightingMethod::kTulm, ModelVariant::kA_S,
       TaxonLevel::kGenus, 3, 1.0, 6, 1.0, 7, 1.0, 0xbf06e0c3},
      {"VESK_S_R genus 2", WeightingMethod::kVesk, ModelVariant::kS_R, TaxonLevel::kGenus, 2,
       0.0, 6, 1000000.0, 6, 1000000.0, 0x3f6385ec},
      {"TULM_S_R genus 2", WeightingMethod::kTulm, ModelVariant::kS_R, TaxonLevel::kGenus, 2,
       0.0, 6, 1000000.0, 6, 1000000.0, 0x3f636c5c},
      {"PIRL_S_R genus 2", WeightingMethod::kPirl, ModelVariant::kS_R, TaxonLevel::kGenus, 2,
       0.0, 6, 1000000.0, 6, 1000000.0, 0x3f636c5c},
  };
  for (const Case& c : cases) {
    Sites sites;
    // SetAll must come first, or it would wipe out the two overrides. Site 3 is used because an
    // evaluation that ignored the site index would read the zeros of site 0.
    sites.SetAll(3, c.all);
    sites.Set(3, c.position1, c.value1);
    sites.Set(3, c.position2, c.value2);
    float score = Score(c.method, c.variant, c.level, c.axis, sites, 3);
    EXPECT_EQ(Hex(score), Hex(FromBits(c.bits))) << c.what;
  }
}

TEST(EvaluateScoreTest, PositionsNotInAnyFunctionChangeNoScore) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  Sites sites;
  for (int position = 1; position <= kPredictorCount; ++position) {
    sites.Set(0, position, value(random));
  }
  for (int position = 1; position <= kPredictorCount; ++position) {
    // Read back from the table rather than kept from the draw, so site 1 receives exactly what
    // site 0 stores, with integer positions already cut to whole numbers.
    double same = model::PredictorValue(sites.table(), 0, position);
    // Only these four positions get fresh values at site 1. If a function read one of them, its
    // two scores would almost surely differ.
    bool unused = position == 1 || position == 10 || position == 14 || position == 16;
    sites.Set(1, position, unused ? value(random) : same);
  }
  for (WeightingMethod method : kMethods) {
    for (ModelVariant variant : kVariants) {
      for (TaxonLevel level : kLevels) {
        for (int axis = 1; axis <= 3; ++axis) {
          EXPECT_EQ(Hex(Score(method, variant, level, axis, sites, 1)),
                    Hex(Score(method, variant, level, axis, sites, 0)));
        }
      }
    }
  }
}

// Small functions whose result shows the grouping and the rounding of
// each operation.
TEST(EvaluateScoreTest, SubSumIsFormedOnItsOwn) {
  Sites sites;
  sites.Set(0, 2, 1.0);
  sites.Set(0, 4, 9007199254740992.0);  // 2^53
  ScoreFunction function = {
      4, true, {{2, 1.0f}, {3, 1.0f}, {kConstantTerm, 9007199254740992.0f}, {4, -1.0f}}};
  // (1 + 0) + (2^53 - 2^53) = 1; the running sum would lose the 1 in 2^53.
  EXPECT_EQ(Hex(EvaluateScore(function, sites.table(), 0)), Hex(1.0f));
  // The same terms as one running sum: 1 + 2^53 lies halfway between two doubles and rounds to the
  // even one, 2^53, so taking 2^53 away leaves 0.
  function.sub_sum = false;
  EXPECT_EQ(Hex(EvaluateScore(function, sites.table(), 0)), Hex(0.0f));
}

TEST(EvaluateScoreTest, TermsAreAddedInListOrder) {
  Sites sites;
  sites.Set(0, 2, 9007199254740992.0);  // 2^53
  sites.Set(0, 3, 1.0);
  sites.Set(0, 4, 1.0);
  // Adding the two ones to each other first, or the constant before them, would give 2 instead of
  // 0.
  ScoreFunction function = {
      4, false, {{2, 1.0f}, {3, 1.0f}, {4, 1.0f}, {kConstantTerm, -9007199254740992.0f}}};
  // ((2^53 + 1) + 1) - 2^53: each 1 is lost on its own.
  EXPECT_EQ(Hex(EvaluateScore(function, sites.table(), 0)), Hex(0.0f));
}

TEST(EvaluateScoreTest, IntegerProductIsRoundedBeforeItIsAdded) {
  // x6 * c needs 55 bits. x7 * c is its exact negative. Rounded on its own,
  // each product cancels the other; a fused multiply-add would leave the
  // rounding error of the first product.
  Sites sites;
  sites.Set(0, 6, 2147483647.0);
  sites.Set(0, 7, -2147483647.0);
  // 0.99999994f is 1 - 2^-24 with 24 significant bits, and 2147483647 has 31, so the exact product
  // does not fit the 53 bits of a double.
  ScoreFunction function = {3, false,
                            {{6, 0.99999994f}, {7, 0.99999994f}, {kConstantTerm, 0.0f}}};
  EXPECT_EQ(Hex(EvaluateScore(function, sites.table(), 0)), Hex(0.0f));
}

TEST(EvaluateScoreTest, ScoreBeyondThe32BitRangeIsAnOverflowFailure) {
  Sites sites;
  sites.Set(0, 2, -3.4e38);
  sites.Set(0, 19, 3.4e38);
  // The family functions of A_S stay in range; genus axis 3 does not.
  for (int axis = 1; axis <= 3; ++axis) {
    EXPECT_NO_THROW(Score(WeightingMethod::kVesk, ModelVariant::kA_S, TaxonLevel::kFamily, axis,
                          sites));
  }
  try {
    Score(WeightingMethod::kVesk, ModelVariant::kA_S, TaxonLevel::kGenus, 3, sites);
    ADD_FAILURE() << "no failure";
  } catch (const model::RunFailure& failure) {
    EXPECT_EQ(failure.letter, 'M');
    EXPECT_EQ(failure.number, 6104);
  }
}

// Builds two sites whose scores differ by d1, d2 and d3. The base moves both sites together and
// should not affect the result as long as base + d is exact, as in -7.25 + 3 = -4.25.
float Distance(float d1, float d2, float d3, DistanceSumOrder order, float base = 0.0f) {
  float test[kAxisCount] = {base, base, base};
  float reference[kAxisCount] = {base + d1, base + d2, base + d3};
  return SiteDistance(reference, test, order);
}

TEST(SiteDistanceTest, ThreeFourZeroGivesFiveInEveryOrder) {
  // All six placements of 3, 4 and 0 on the axes. The squares 9, 16 and 0 add up to 25 exactly in
  // any order, so no order may deviate from 5 by even one bit.
  const float assignments[][3] = {{3, -4, 0}, {3, 0, -4}, {-4, 3, 0},
                                  {-4, 0, 3}, {0, 3, -4}, {0, -4, 3}};
  for (DistanceSumOrder order : kOrders) {
    for (const auto& d : assignments) {
      for (float base : {0.0f, 0.5f, -7.25f}) {
        EXPECT_EQ(Hex(Distance(d[0], d[1], d[2], order, base)), Hex(5.0f))
            << d[0] << " " << d[1] << " " << d[2] << " order " << static_cast<int>(order);
        // Flipping all three signs leaves the squares, and so the distance, unchanged.
        EXPECT_EQ(Hex(Distance(-d[0], -d[1], -d[2], order, base)), Hex(5.0f));
      }
    }
  }
}

TEST(SiteDistanceTest, KnownDistances) {
  for (DistanceSumOrder order : kOrders) {
    // 3fddb3d7 is the square root of 3 as a float, 1.7320508.
    EXPECT_EQ(Hex(Distance(1, 1, 1, order)), "3fddb3d7");
    EXPECT_EQ(Hex(Distance(-1, 1, -1, order, 2.0f)), "3fddb3d7");
    EXPECT_EQ(Hex(Distance(0, 0, 0, order, 0.3f)), Hex(0.0f));
    // Here the reference scores are -0.0 + 0 = 0.0 while the test scores stay -0.0; the distance
    // must still be positive zero.
    EXPECT_EQ(Hex(Distance(0, 0, 0, order, -0.0f)), Hex(0.0f));
    EXPECT_EQ(Hex(Distance(0, -2, 0, order)), Hex(2.0f));
  }
}

TEST(SiteDistanceTest, EachOrderAddsItsOwnPairFirst) {
  // The squares 1, a^2 and b^2 sum to just below the square of the halfway
  // point between 1 and the next 32-bit real. Adding the two small squares
  // first keeps the sum below it (1.0); adding 1 to either of them first
  // rounds up twice and passes it (1.0000001). The margins are far wider
  // than the last bits of the squares.
  const float a = 0x1.32adf8p-12f;
  const float b = 0x1.80cf5p-13f;
  struct Case {
    float d1, d2, d3;
    DistanceSumOrder small_pair_first;  // the one order that adds the two small squares first
  } cases[] = {
      {1, a, b, DistanceSumOrder::kVesk}, {1, b, a, DistanceSumOrder::kVesk},
      {a, 1, b, DistanceSumOrder::kTulm}, {b, 1, a, DistanceSumOrder::kTulm},
      {a, b, 1, DistanceSumOrder::kPirl}, {b, a, 1, DistanceSumOrder::kPirl},
  };
  for (const Case& c : cases) {
    for (DistanceSumOrder order : kOrders) {
      // 3f800000 is 1.0 and 3f800001 is the next float above it.
      std::string expected = order == c.small_pair_first ? "3f800000" : "3f800001";
      EXPECT_EQ(Hex(Distance(c.d1, c.d2, c.d3, order)), expected)
          << c.d1 << " " << c.d2 << " " << c.d3 << " order " << static_cast<int>(order);
    }
  }
}

TEST(SiteDistanceTest, ExchangingTheSitesGivesTheSameDistance) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> score(-8.0f, 8.0f);
  for (int i = 0; i < 2000; ++i) {
    float a[kAxisCount] = {score(random), score(random), score(random)};
    float b[kAxisCount] = {score(random), score(random), score(random)};
    for (DistanceSumOrder order : kOrders) {
      // Exchanging the sites only negates the three differences, so the squares and their sum are
      // the same. ASSERT ends the test at the first mismatch instead of reporting up to 6000 of
      // them.
      ASSERT_EQ(Hex(SiteDistance(a, b, order)), Hex(SiteDistance(b, a, order)));
    }
  }
}

// A distance from the squares of the three differences, as square_of gives
// them, added in the order's pairs by add (each addition rounded once to
// double), then its root as a 32-bit real.
template <typename SquareOf, typename Add>
float DistanceOfSquares(const float reference[kAxisCount], const float test[kAxisCount],
                        DistanceSumOrder order, SquareOf square_of, Add add) {
  decltype(square_of(0.0)) q[kAxisCount];
  for (int axis = 0; axis < kAxisCount; ++axis) {
    q[axis] = square_of(static_cast<double>(reference[axis]) - static_cast<double>(test[axis]));
  }
  double sum = 0.0;
  switch (order) {
    case DistanceSumOrder::kVesk: sum = add(add(q[2], q[1]), q[0]); break;
    case DistanceSumOrder::kTulm: sum = add(add(q[2], q[0]), q[1]); break;
    case DistanceSumOrder::kPirl: sum = add(add(q[0], q[1]), q[2]); break;
  }
  return static_cast<float>(std::sqrt(sum));
}

// The distance as the route forms it, every square through the real power.
float DistanceThroughThePower(const float reference[kAxisCount], const float test[kAxisCount],
                              DistanceSumOrder order) {
  const auto square_of = [](double difference) {
    return model::RealPower(std::fabs(static_cast<long double>(difference)), 2.0L);
  };
  return DistanceOfSquares(reference, test, order, square_of, model::AddRoundedOnce);
}

// Most distances are found between bounds on the route's sum, without the
// power; every one must be the route's to the bit. Among random sites of
// every scale stand sites whose distance is a halfway point between two
// 32-bit reals, where the bounds cannot decide and the route itself must,
// rounding to either side.
TEST(SiteDistanceTest, AgreesWithThePowerRouteToTheBit) {
  std::mt19937 random(20261230);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> scale(-60, 60);
  const auto check = [](const float reference[kAxisCount], const float test[kAxisCount]) {
    for (DistanceSumOrder order : kOrders) {
      ASSERT_EQ(Hex(SiteDistance(reference, test, order)),
                Hex(DistanceThroughThePower(reference, test, order)))
          << reference[0] << " " << reference[1] << " " << reference[2] << " - " << test[0]
          << " " << test[1] << " " << test[2] << " order " << static_cast<int>(order);
    }
  };
  for (int i = 0; i < 200000; ++i) {
    float test[kAxisCount];
    float reference[kAxisCount];
    const int site_scale = scale(random);
    for (int axis = 0; axis < kAxisCount; ++axis) {
      test[axis] = std::ldexp(unit(random), site_scale);
      reference[axis] = random() % 5 == 0 ? test[axis]
                                          : test[axis] + std::ldexp(unit(random), scale(random) / 4);
    }
    check(reference, test);
  }
  // A difference of 2^24 + an odd number, times a power of two, is halfway
  // between two 32-bit reals; alone on its axis it is the whole distance.
  int halfway_cases = 0;
  for (int odd = 1; odd < 4000; odd += 2) {
    for (int exponent : {-30, -3, 0, 7, 40}) {
      const float base = std::ldexp(1.0f, exponent);
      const float test[kAxisCount] = {base, 0.0f, 0.0f};
      const float reference[kAxisCount] = {std::ldexp(static_cast<float>((1 << 24) + odd + 1), exponent), 0.0f, 0.0f};
      if (static_cast<double>(reference[0]) - static_cast<double>(test[0]) !=
          std::ldexp(static_cast<double>((1 << 24) + odd), exponent)) {
        continue;
      }
      ++halfway_cases;
      check(reference, test);
      const float across[kAxisCount] = {0.0f, 0.0f, reference[0]};
      const float across_test[kAxisCount] = {0.0f, 0.0f, test[0]};
      check(across, across_test);
      // A small difference on another axis moves the distance just past the
      // halfway point, by 2^-45 to 2^-71 of it: in reach of the roundings
      // of the route, which must then decide.
      for (int below = 22; below <= 35; ++below) {
        const float nudged[kAxisCount] = {reference[0], std::ldexp(reference[0], -below), 0.0f};
        check(nudged, test);
      }
    }
  }
  EXPECT_GT(halfway_cases, 5000);
}

TEST(SiteDistanceTest, DistanceBeyondThe32BitRangeIsAnOverflowFailure) {
  float reference[kAxisCount] = {3.4e38f, 0.0f, 0.0f};
  float test[kAxisCount] = {-3.4e38f, 0.0f, 0.0f};
  for (DistanceSumOrder order : kOrders) {
    try {
      SiteDistance(reference, test, order);
      ADD_FAILURE() << "no failure";
    } catch (const model::RunFailure& failure) {
      EXPECT_EQ(failure.letter, 'M');
      EXPECT_EQ(failure.number, 6104);
    }
  }
  // Just inside the range the distance is stored without failure.
  float near_limit[kAxisCount] = {1.7e38f, 1.7e38f, 0.0f};
  float origin[kAxisCount] = {0.0f, 0.0f, 0.0f};
  double expected = std::sqrt(2.0) * 1.7e38f;
  EXPECT_NEAR(SiteDistance(near_limit, origin, DistanceSumOrder::kVesk), expected, 1e-6 * expected);
}

// The fixture tests use SumOrderOf for both the computed and the expected distance, so a wrong
// mapping would go unnoticed there and has to be caught here.
TEST(SumOrderOfTest, EachMethodHasItsOrder) {
  EXPECT_EQ(model::SumOrderOf(WeightingMethod::kVesk), DistanceSumOrder::kVesk);
  EXPECT_EQ(model::SumOrderOf(WeightingMethod::kTulm), DistanceSumOrder::kTulm);
  EXPECT_EQ(model::SumOrderOf(WeightingMethod::kPirl), DistanceSumOrder::kPirl);
}

// ---- A second computation, written apart from numerics/scores.cc -------
//
// Quadruple precision holds every product of a predictor and a coefficient
// (at most 32 by 24 bits) and every square of a double difference (53 by 53
// bits) exactly, so each value below is the exact one, rounded once where
// the rules round it.

__extension__ typedef __float128 Quad;

// A term's value: the constant, or the exact product rounded once to double.
double OracleTerm(const ScoreTerm& term, const SiteTable& sites, int site) {
  if (term.position == kConstantTerm) return static_cast<double>(term.coefficient);
  const Quad predictor =
      model::IsIntegerPredictor(term.position)
          ? static_cast<Quad>(sites.Integer(term.position, site))
          : static_cast<Quad>(sites.real_predictor[term.position][site]);
  return static_cast<double>(predictor * static_cast<Quad>(term.coefficient));
}

// The terms summed in double in list order; with the sub-sum, terms 3 and 4
// summed on their own and added to the sum of terms 1 and 2.
float OracleScore(const ScoreFunction& function, const SiteTable& sites, int site) {
  double value[model::kMaxScoreTerms] = {};
  for (int k = 0; k < function.term_count; ++k) {
    value[k] = OracleTerm(function.terms[k], sites, site);
  }
  double sum;
  int next;
  if (function.sub_sum) {
    const double front = value[0] + value[1];
    const double pair = value[2] + value[3];
    sum = front + pair;
    next = 4;
  } else {
    sum = value[0];
    next = 1;
  }
  for (int k = next; k < function.term_count; ++k) sum = sum + value[k];
  return static_cast<float>(sum);
}

// The square of a difference carried to a 64-bit significand: the exact
// square, rounded once to long double.
Quad OracleSquare(double difference) {
  const Quad exact = static_cast<Quad>(difference) * static_cast<Quad>(difference);
  return static_cast<Quad>(static_cast<long double>(exact));
}

// Two operands of at most 64 significant bits: their sum in quadruple
// precision is exact when their exponents lie within 49 of each other, so
// rounding it to double rounds the exact sum once. (Farther apart, the
// smaller one lies far below the double's last place, and the two
// roundings could differ only at an exact tie, which these scores never
// meet.)
double OracleAdd(Quad a, Quad b) { return static_cast<double>(a + b); }

float OracleDistance(const float reference[kAxisCount], const float test[kAxisCount],
                     DistanceSumOrder order) {
  return DistanceOfSquares(reference, test, order, OracleSquare, OracleAdd);
}

class ComputeScoresTest : public ::testing::Test {
 protected:
  // Sentinels on both sides of the 129 distances show any write past them.
  static constexpr float kSentinel = -12345.0f;

  void SetUp() override {
    for (float& d : distance_buffer_) d = kSentinel;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 100.0f);
    // Integer predictors over their whole range, so that their products
    // with the coefficients need rounding.
    std::uniform_int_distribution<std::int32_t> whole(-2147483647, 2147483647);
    for (int site = 0; site < kSiteCount; ++site) {
      for (int position = 1; position <= kPredictorCount; ++position) {
        if (model::IsIntegerPredictor(position) && site % 2 == 1) {
          sites_.table().Integer(position, site) = whole(random);
        } else {
          sites_.Set(site, position, value(random));
        }
      }
    }
  }

  void Compute(WeightingMethod method, ModelVariant variant, TaxonLevel level) {
    // The pass takes pointers in axis order from index 0, while the lookup counts axes from 1. The
    // pointers refer to the functions the lookup returns by reference, not to copies.
    const ScoreFunction* functions[kAxisCount];
    for (int axis = 1; axis <= 3; ++axis) {
      functions[axis - 1] = &VariantScoreFunction(method, variant, level, axis);
    }
    // The distances start at the second element, so site 1 lands in distance_buffer_[1] and the
    // index equals the site number. Elements 0 and kReferenceSiteCount + 1 are left for the
    // sentinels.
    ComputeScoresAndDistances(functions, model::SumOrderOf(method), sites_.table(), scores_,
                              distance_buffer_ + 1);
  }

  float Distance(int site) const { return distance_buffer_[site]; }  // site 1 to 129

  Sites sites_;
  float scores_[kSiteCount][kAxisCount] = {};
  float distance_buffer_[kReferenceSiteCount + 2];
};

TEST_F(ComputeScoresTest, ScoresAndDistancesOfEverySite) {
  for (WeightingMethod method : kMethods) {
    for (ModelVariant variant : kVariants) {
      for (TaxonLevel level : kLevels) {
        SCOPED_TRACE("method " + std::to_string(static_cast<int>(method)) + " variant " +
                     std::to_string(static_cast<int>(variant)) + " level " +
                     std::to_string(static_cast<int>(level)));
        Compute(method, variant, level);
        EXPECT_EQ(distance_buffer_[0], kSentinel);
        EXPECT_EQ(distance_buffer_[kReferenceSiteCount + 1], kSentinel);
        for (int site = 0; site < kSiteCount; ++site) {
          for (int axis = 1; axis <= 3; ++axis) {
            const ScoreFunction& function = VariantScoreFunction(method, variant, level, axis);
            ASSERT_EQ(Hex(scores_[site][axis - 1]),
                      Hex(OracleScore(function, sites_.table(), site)))
                << "site " << site << " axis " << axis;
          }
        }
        // From the oracle's own stored scores, so the distances are checked alone.
        float oracle_scores[kSiteCount][kAxisCount];
        for (int site = 0; site < kSiteCount; ++site) {
          for (int axis = 1; axis <= 3; ++axis) {
            oracle_scores[site][axis - 1] = OracleScore(
                VariantScoreFunction(method, variant, level, axis), sites_.table(), site);
          }
        }
        for (int site = 1; site < kSiteCount; ++site) {
          ASSERT_EQ(Hex(Distance(site)), Hex(OracleDistance(oracle_scores[site], oracle_scores[0],
                                                            model::SumOrderOf(method))))
              << "site " << site;
        }
      }
    }
  }
}

// The worked scores, as stored by the whole computation.
TEST_F(ComputeScoresTest, WorkedScoresOfWholeSites) {
  sites_.SetAll(7, 1.0);   // every predictor 1
  sites_.SetAll(8, 0.0);   // every predictor 0 but x6
  sites_.Set(8, 6, 1000000.0);
  sites_.SetAll(9, 0.0);   // every predictor 0
  sites_.SetAll(10, 37.25);
  sites_.Set(10, 17, 10.0);
  sites_.Set(10, 13, 100.0);
  // Genus axis 3 of A_S nearly cancels: the sub-sum leaves 2^-23, a running
  // sum of the same terms 2^-24 (each sum rounded to double on its own).
  sites_.SetAll(11, 0.0);
  sites_.Set(11, 7, 614007.0);
  sites_.Set(11, 6, 59400.0);
  sites_.Set(11, 2, 500000000.0);
  sites_.Set(11, 4, 55811.80078125);
  sites_.Set(11, 19, 1231686272.0);
  const std::uint32_t kConstant = Bits(-0.22890256f);
  struct Case {
    const char* what;
    WeightingMethod method;
    ModelVariant variant;
    TaxonLevel level;
    int site, axis;
    std::uint32_t bits;
  } cases[] = {
      {"A_S family 1, all ones", WeightingMethod::kVesk, ModelVariant::kA_S, TaxonLevel::kFamily,
       7, 1, 0xbea0263e},
      {"A_S family 1, all zeros", WeightingMethod::kVesk, ModelVariant::kA_S,
       TaxonLevel::kFamily, 9, 1, kConstant},
      {"A_S genus 3 (sub-sum), all ones", WeightingMethod::kPirl, ModelVariant::kA_S,
       TaxonLevel::kGenus, 7, 3, 0xbf06e0c3},
      {"VESK_S_R genus 2", WeightingMethod::kVesk, ModelVariant::kS_R, TaxonLevel::kGenus, 8, 2,
       0x3f6385ec},
      {"TULM_S_R genus 2", WeightingMethod::kTulm, ModelVariant::kS_R, TaxonLevel::kGenus, 8, 2,
       0x3f636c5c},
      {"PIRL_S_R genus 2", WeightingMethod::kPirl, ModelVariant::kS_R, TaxonLevel::kGenus, 8, 2,
       0x3f636c5c},
      {"B_S family 1", WeightingMethod::kTulm, ModelVariant::kB_S, TaxonLevel::kFamily, 10, 1,
       0x3f1a89fe},
      {"A_S genus 3, sub-sum against cancellation", WeightingMethod::kVesk, ModelVariant::kA_S,
       TaxonLevel::kGenus, 11, 3, 0x34000000},
      {"S_S genus 3, the same function", WeightingMethod::kTulm, ModelVariant::kS_S,
       TaxonLevel::kGenus, 11, 3, 0x34000000},
  };
  for (const Case& c : cases) {
    Compute(c.method, c.variant, c.level);
    EXPECT_EQ(Hex(scores_[c.site][c.axis - 1]), Hex(FromBits(c.bits))) << c.what;
  }
}

// Functions that copy x2, x3 and x4 to the three axes: the stored scores
// are the predictors, so the distances show the order of the sum.
class DistanceOrderTest : public ComputeScoresTest {
 protected:
  void ComputeCopies(DistanceSumOrder order) {
    static constexpr ScoreFunction kCopy[kAxisCount] = {
        {2, false, {{2, 1.0f}, {kConstantTerm, 0.0f}}},
        {2, false, {{3, 1.0f}, {kConstantTerm, 0.0f}}},
        {2, false, {{4, 1.0f}, {kConstantTerm, 0.0f}}},
    };
    const ScoreFunction* functions[kAxisCount] = {&kCopy[0], &kCopy[1], &kCopy[2]};
    ComputeScoresAndDistances(functions, order, sites_.table(), scores_, distance_buffer_ + 1);
  }
  void Place(int site, float a, float b, float c) {
    sites_.Set(site, 2, a);
    sites_.Set(site, 3, b);
    sites_.Set(site, 4, c);
  }
};

TEST_F(DistanceOrderTest, EachOrderAddsItsOwnPairFirst) {
  // As in the distance rule's own test: 1, a^2 and b^2 sum to just below
  // the square of the halfway point between 1 and the next 32-bit real;
  // only the order that adds the two small squares first stays below it.
  const float a = 0x1.32adf8p-12f;
  const float b = 0x1.80cf5p-13f;
  Place(0, 0.0f, 0.0f, 0.0f);
  Place(1, 1.0f, a, b);
  Place(2, a, 1.0f, b);
  Place(3, a, b, 1.0f);
  Place(4, 3.0f, -4.0f, 0.0f);
  Place(5, -1.0f, 1.0f, -1.0f);
  Place(6, 0.0f, -0.0f, 0.0f);  // the test site's scores again
  const struct {
    DistanceSumOrder order;
    std::uint32_t site1, site2, site3;
  } cases[] = {
      {DistanceSumOrder::kVesk, 0x3f800000, 0x3f800001, 0x3f800001},
      {DistanceSumOrder::kTulm, 0x3f800001, 0x3f800000, 0x3f800001},
      {DistanceSumOrder::kPirl, 0x3f800001, 0x3f800001, 0x3f800000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    ComputeCopies(c.order);
    EXPECT_EQ(Hex(Distance(1)), Hex(FromBits(c.site1)));
    EXPECT_EQ(Hex(Distance(2)), Hex(FromBits(c.site2)));
    EXPECT_EQ(Hex(Distance(3)), Hex(FromBits(c.site3)));
    EXPECT_EQ(Hex(Distance(4)), Hex(5.0f));
    EXPECT_EQ(Hex(Distance(5)), "3fddb3d7");
    EXPECT_EQ(Hex(Distance(6)), Hex(0.0f));
    for (int site = 1; site < kSiteCount; ++site) {
      ASSERT_EQ(Hex(Distance(site)), Hex(OracleDistance(scores_[site], scores_[0], c.order)))
          << "site " << site;
    }
  }
}

TEST_F(ComputeScoresTest, EqualStoredScoresGiveDistanceZero) {
  // Site 9 differs from site 0 in x13 by one unit in its last place: the
  // double sums differ, the stored B_S family scores do not.
  sites_.SetAll(0, 1.0);
  sites_.Set(0, 17, 10.0);
  sites_.SetAll(9, 1.0);
  sites_.Set(9, 17, 10.0);
  sites_.Set(9, 13, std::nextafter(1.0f, 2.0f));
  Compute(WeightingMethod::kVesk, ModelVariant::kB_S, TaxonLevel::kFamily);
  for (int axis = 0; axis < kAxisCount; ++axis) {
    // Asserted first because a distance of zero proves nothing unless the stored scores are equal.
    ASSERT_EQ(Hex(scores_[9][axis]), Hex(scores_[0][axis]));
  }
  EXPECT_EQ(Hex(Distance(9)), Hex(0.0f));
}

TEST_F(ComputeScoresTest, OverflowStopsAtTheSiteThatOverflows) {
  for (int position = 1; position <= kPredictorCount; ++position) sites_.Set(40, position, 0.0);
  sites_.Set(40, 2, -3.4e38);
  sites_.Set(40, 19, 3.4e38);
  ASSERT_NO_THROW(Compute(WeightingMethod::kVesk, ModelVariant::kA_S, TaxonLevel::kFamily));
  float family[kReferenceSiteCount + 2];
  std::copy(std::begin(distance_buffer_), std::end(distance_buffer_), family);
  try {
    Compute(WeightingMethod::kVesk, ModelVariant::kA_S, TaxonLevel::kGenus);
    ADD_FAILURE() << "no failure";
  } catch (const model::RunFailure& failure) {
    EXPECT_EQ(failure.letter, 'M');
    EXPECT_EQ(failure.number, 6104);
  }
  // Sites before 40 carry genus distances; no site after it was handled.
  int changed = 0;
  for (int site = 1; site < 40; ++site) changed += Distance(site) != family[site];
  EXPECT_GT(changed, 0);
  for (int site = 40; site < kSiteCount; ++site) {
    EXPECT_EQ(Hex(Distance(site)), Hex(family[site])) << "site " << site;
  }
}

}  // namespace
