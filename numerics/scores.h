// Score functions and the distances of the reference sites in score space.
#ifndef NUMERICS_SCORES_H_
#define NUMERICS_SCORES_H_

#include "core/site_table.h"
#include "numerics/score_function.h"

namespace model {

// The orders in which the squared differences q1, q2, q3 of the three axes
// are added; each weighting method has its own.
enum class DistanceSumOrder {
  kVesk,  // (q3 + q2) + q1
  kTulm,  // (q3 + q1) + q2
  kPirl,  // (q1 + q2) + q3
};

// One site's score on one axis: terms in double precision in their order
// and grouping, stored as a 32-bit real (M6104 beyond the 32-bit range).
float EvaluateScore(const ScoreFunction& function, const SiteTable& sites, int site);

// The distance between two sites' stored scores: squares with a 64-bit
// significand, two additions each rounded once to double, the correctly
// rounded square root, stored as a 32-bit real.
float SiteDistance(const float reference_scores[kAxisCount],
                   const float test_scores[kAxisCount], DistanceSumOrder order);

// For sites 0 to 129 in order: the three scores, then (from site 1) the
// distance to site 0, into axis_scores and distances (sites 1 to 129).
void ComputeScoresAndDistances(const ScoreFunction* const functions[kAxisCount],
                               DistanceSumOrder order, const SiteTable& sites,
                               float axis_scores[kSiteCount][kAxisCount],
                               float distances[kReferenceSiteCount]);

}  // namespace model

#endif  // NUMERICS_SCORES_H_
