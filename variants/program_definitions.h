// What makes a program one of the eighteen: its built-in definition.
#ifndef VARIANTS_PROGRAM_DEFINITIONS_H_
#define VARIANTS_PROGRAM_DEFINITIONS_H_

#include <cstdint>

#include "variants/model_kinds.h"

namespace model {

struct VeskParameters {
  std::int32_t neighbour_count;
};

struct TulmParameters {
  float inner_radius;
  float outer_radius;
  float weight_radius;
  std::int32_t min_sites;
  float weight_exponent;
};

struct PirlParameters {
  float inner_radius;
  float outer_radius;
  std::int32_t min_sites;
  float weight_exponent;
};

// One level's parameters; only those of the program's method are used.
struct MethodParameters {
  VeskParameters vesk;
  TulmParameters tulm;
  PirlParameters pirl;
};

struct ProgramDefinition {
  const char* name;  // VESK_A_S ... PIRL_B_R
  WeightingMethod method;
  ModelVariant variant;
  const char* reference_predictor_file;
  MethodParameters family;
  MethodParameters genus;
  int echo_count;
};

constexpr int kProgramCount = 18;
extern const ProgramDefinition kProgramDefinitions[kProgramCount];

// The definition of the named program, or nullptr.
const ProgramDefinition* FindProgramDefinition(const char* name);

}  // namespace model

#endif  // VARIANTS_PROGRAM_DEFINITIONS_H_
