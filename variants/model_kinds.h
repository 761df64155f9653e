// The kinds that name a program: its weighting method and its variant, and
// the distance summation order that each method brings.
#ifndef VARIANTS_MODEL_KINDS_H_
#define VARIANTS_MODEL_KINDS_H_

#include "numerics/scores.h"

namespace model {

enum class WeightingMethod { kVesk, kTulm, kPirl };
enum class ModelVariant { kA_S, kA_R, kS_S, kS_R, kB_S, kB_R };

// The order in which a method adds the three squared score differences.
constexpr DistanceSumOrder SumOrderOf(WeightingMethod method) {
  switch (method) {
    case WeightingMethod::kVesk: return DistanceSumOrder::kVesk;
    case WeightingMethod::kTulm: return DistanceSumOrder::kTulm;
    case WeightingMethod::kPirl: return DistanceSumOrder::kPirl;
  }
  return DistanceSumOrder::kVesk;
}

}  // namespace model

#endif  // VARIANTS_MODEL_KINDS_H_
