#include "numerics/scores.h"

#include <cmath>

#include "numerics/floating_point.h"
#include "numerics/real_power.h"

namespace model {

namespace {

// A term's value in double precision: a real predictor times its
// coefficient is exact; an integer predictor's product is rounded once.
double TermValue(const ScoreTerm& term, const SiteTable& sites, int site) {
  double coefficient = term.coefficient;
  if (term.position == kConstantTerm) return coefficient;
  double predictor = PredictorValue(sites, site, term.position);
  double product = predictor * coefficient;
  return product;
}

// The squares of three score differences, kept with their 64-bit
// significands: a zero difference has the square 0.
void SquaredDifferences(const double differences[kAxisCount], long double squares[kAxisCount]) {
  static_assert(kAxisCount == 3);
  long double magnitudes[kAxisCount];
  for (int axis = 0; axis < kAxisCount; ++axis) {
    magnitudes[axis] = std::fabs(static_cast<long double>(differences[axis]));
  }
  RealPowerOfThree(magnitudes, 2.0L, squares);
}

// The squares enter unrounded; each addition rounds its exact sum once.
double SumOfSquares(const long double squares[kAxisCount], DistanceSumOrder order) {
  const long double q1 = squares[0];
  const long double q2 = squares[1];
  const long double q3 = squares[2];
  switch (order) {
    case DistanceSumOrder::kVesk:
      return AddRoundedOnce(AddRoundedOnce(q3, q2), q1);
    case DistanceSumOrder::kTulm:
      return AddRoundedOnce(AddRoundedOnce(q3, q1), q2);
    case DistanceSumOrder::kPirl:
      break;
  }
  return AddRoundedOnce(AddRoundedOnce(q1, q2), q3);
}

// The relative margin of the bounds on a sum of squares: 2^-47 for the
// route, and room for the roundings of the bounds themselves.
constexpr long double kDistanceBoundMargin = 0x1p-45L;
static_assert(kPowerErrorBound <= 0x1p-48L);

}  // namespace

float EvaluateScore(const ScoreFunction& function, const SiteTable& sites, int site) {
  int count = function.term_count;
  if (count > kMaxScoreTerms) count = kMaxScoreTerms;
  double sum = 0.0;
  int next = 0;
  if (function.sub_sum && count >= 4) {
    // Terms 3 and 4 are summed on their own before they join terms 1 and 2.
    double first = TermValue(function.terms[0], sites, site);
    double second = TermValue(function.terms[1], sites, site);
    sum = first + second;
    double third = TermValue(function.terms[2], sites, site);
    double fourth = TermValue(function.terms[3], sites, site);
    double sub_sum = third + fourth;
    sum = sum + sub_sum;
    next = 4;
  } else if (count >= 1) {
    sum = TermValue(function.terms[0], sites, site);
    next = 1;
  }
  for (int k = next; k < count; ++k) {
    double value = TermValue(function.terms[k], sites, site);
    sum = sum + value;
  }
  float score = StoreReal(sum);
  return score;
}

float SiteDistance(const float reference_scores[kAxisCount],
                   const float test_scores[kAxisCount], DistanceSumOrder order) {
  double reference1 = reference_scores[0];
  double reference2 = reference_scores[1];
  double reference3 = reference_scores[2];
  double test1 = test_scores[0];
  double test2 = test_scores[1];
  double test3 = test_scores[2];
  const double differences[kAxisCount] = {reference1 - test1, reference2 - test2,
                                          reference3 - test3};
  // The distance bounded without the long steps of the power. Each square
  // of the power is within kPowerErrorBound of the exact square, each of
  // the two additions rounds within 2^-53 of its exact sum, and every term
  // is positive: so the sum the route forms lies within 2^-47 of the exact
  // sum of the squares, and between the two doubles below, formed from
  // that sum with a 64-bit significand. The root and the store never turn
  // the order of their arguments around: where both bounds store as the
  // same 32-bit real, that real is the distance. A square of the difference
  // of two 32-bit reals is 0 or between 2^-298 and 2^258, so every sum and
  // bound is a normal double.
  long double sum = 0.0L;
  for (const double difference : differences) {
    const long double widened = difference;
    sum += widened * widened;
  }
  const double lower_root = std::sqrt(static_cast<double>(sum * (1.0L - kDistanceBoundMargin)));
  const double upper_root = std::sqrt(static_cast<double>(sum * (1.0L + kDistanceBoundMargin)));
  if (upper_root < kStoreOverflowBound &&
      static_cast<float>(lower_root) == static_cast<float>(upper_root)) {
    return static_cast<float>(upper_root);
  }
  long double squares[kAxisCount];
  SquaredDifferences(differences, squares);
  double root = std::sqrt(SumOfSquares(squares, order));
  float distance = StoreReal(root);
  return distance;
}

void ComputeScoresAndDistances(const ScoreFunction* const functions[kAxisCount],
                               DistanceSumOrder order, const SiteTable& sites,
                               float axis_scores[kSiteCount][kAxisCount],
                               float distances[kReferenceSiteCount]) {
  // Site 0 comes first, so every distance is formed from its stored scores.
  for (int site = 0; site < kSiteCount; ++site) {
    for (int axis = 0; axis < kAxisCount; ++axis) {
      axis_scores[site][axis] = EvaluateScore(*functions[axis], sites, site);
    }
    if (site >= 1) {
      distances[site - 1] = SiteDistance(axis_scores[site], axis_scores[0], order);
    }
  }
}

}  // namespace model
