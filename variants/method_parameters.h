// The built-in method parameters of every program, by method family.
#ifndef VARIANTS_METHOD_PARAMETERS_H_
#define VARIANTS_METHOD_PARAMETERS_H_

#include "variants/model_kinds.h"
#include "variants/program_definitions.h"

namespace model {

// The parameters of one program (by method and variant) for one level;
// only the member of the method is filled, the others are zero.
MethodParameters BuiltInMethodParameters(WeightingMethod method, ModelVariant variant,
                                         TaxonLevel level);

}  // namespace model

#endif  // VARIANTS_METHOD_PARAMETERS_H_
