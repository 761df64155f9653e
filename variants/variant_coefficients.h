// The built-in score functions of the six variants at both levels.
#ifndef VARIANTS_VARIANT_COEFFICIENTS_H_
#define VARIANTS_VARIANT_COEFFICIENTS_H_

#include "variants/model_kinds.h"

namespace model {

constexpr int kConstantTerm = 0;  // the position of the constant term
constexpr int kMaxScoreTerms = 8;

struct ScoreTerm {
  int position;       // predictor position 2 to 23, or kConstantTerm
  float coefficient;  // for the constant, the constant itself
};

// Terms in evaluation order. With sub_sum, terms 3 and 4 form a sum of
// their own that is added to the sum of terms 1 and 2.
struct ScoreFunction {
  int term_count;
  bool sub_sum;
  ScoreTerm terms[kMaxScoreTerms];
};

// The score function of a program for one level and axis (1 to 3). The
// method matters only for S_R's genus axes 2 and 3, where the VESK program
// carries coefficients of its own.
const ScoreFunction& VariantScoreFunction(WeightingMethod method, ModelVariant variant,
                                          TaxonLevel level, int axis);

}  // namespace model

#endif  // VARIANTS_VARIANT_COEFFICIENTS_H_
