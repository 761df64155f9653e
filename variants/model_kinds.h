// The kinds that name a program: its weighting method, its variant, and the
// two taxon levels of a run.
#ifndef VARIANTS_MODEL_KINDS_H_
#define VARIANTS_MODEL_KINDS_H_

namespace model {

enum class WeightingMethod { kVesk, kTulm, kPirl };
enum class ModelVariant { kA_S, kA_R, kS_S, kS_R, kB_S, kB_R };
enum class TaxonLevel { kFamily, kGenus };

}  // namespace model

#endif  // VARIANTS_MODEL_KINDS_H_
