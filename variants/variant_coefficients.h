// The built-in score functions of the six variants at both levels.
#ifndef VARIANTS_VARIANT_COEFFICIENTS_H_
#define VARIANTS_VARIANT_COEFFICIENTS_H_

#include "core/taxon_level.h"
#include "numerics/score_function.h"
#include "variants/model_kinds.h"

namespace model {

// The score function of a program for one level and axis (1 to 3). The
// method matters only for S_R's genus axes 2 and 3, where the VESK program
// carries coefficients of its own.
const ScoreFunction& VariantScoreFunction(WeightingMethod method, ModelVariant variant,
                                          TaxonLevel level, int axis);

}  // namespace model

#endif  // VARIANTS_VARIANT_COEFFICIENTS_H_
