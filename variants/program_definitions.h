// What makes a program one of the eighteen: its built-in definition, known
// when the programs are built.
#ifndef VARIANTS_PROGRAM_DEFINITIONS_H_
#define VARIANTS_PROGRAM_DEFINITIONS_H_

#include <string_view>

#include "core/taxon_level.h"
#include "variants/method_parameters.h"
#include "variants/model_kinds.h"

namespace model {

// Builds a table of program definitions at compile time and looks entries up by name. Each row
// passes through Define, which takes the name, method, variant, file and echo count as given and
// adds the method parameters of both taxon levels. ProgramNamed then searches the finished table
// during compilation and returns a reference into it, so no lookup is left for run time and the
// reference stays valid for the whole run.
struct ProgramDefinition {
  const char* name;  // VESK_A_S ... PIRL_B_R
  WeightingMethod method;
  ModelVariant variant;
  const char* reference_predictor_file;
  // Only the member that belongs to the method holds values: for VESK_A_S,
  // family.vesk.neighbour_count is 11 and genus.vesk.neighbour_count is 12, while tulm and pirl
  // stay zero in both. Check the method before reading a member.
  MethodParameters family;
  MethodParameters genus;
  // Set per program, because neither method nor variant settles it: TULM_B_S has 22, but VESK_B_S
  // and PIRL_B_S, of the same variant, have 23.
  int echo_count;
};

namespace built_in {

inline constexpr const char* kFileS = "referencepre_S.txt";
inline constexpr const char* kFileR = "referencepre_R.txt";

constexpr ProgramDefinition Define(const char* name, WeightingMethod method,
                                   ModelVariant variant, const char* reference_file,
                                   int echo_count) {
  // The values are matched to the members by position. The family and genus parameters share one
  // type, so swapping them would still compile.
  return ProgramDefinition{name,
                           method,
                           variant,
                           reference_file,
                           BuiltInMethodParameters(method, variant, TaxonLevel::kFamily),
                           BuiltInMethodParameters(method, variant, TaxonLevel::kGenus),
                           echo_count};
}

}  // namespace built_in

// A nineteenth row would not compile, but a missing one would: the last entry would then be
// zero-filled, with a null name.
constexpr int kProgramCount = 18;

// The second letter of the variant chooses the reference predictor file;
// TULM_B_S alone echoes 22 predictor values.
inline constexpr ProgramDefinition kProgramDefinitions[kProgramCount] = {
    built_in::Define("VESK_A_S", WeightingMethod::kVesk, ModelVariant::kA_S, built_in::kFileS, 23),
    built_in::Define("VESK_A_R", WeightingMethod::kVesk, ModelVariant::kA_R, built_in::kFileR, 23),
    built_in::Define("VESK_S_S", WeightingMethod::kVesk, ModelVariant::kS_S, built_in::kFileS, 23),
    built_in::Define("VESK_S_R", WeightingMethod::kVesk, ModelVariant::kS_R, built_in::kFileR, 23),
    built_in::Define("VESK_B_S", WeightingMethod::kVesk, ModelVariant::kB_S, built_in::kFileS, 23),
    built_in::Define("VESK_B_R", WeightingMethod::kVesk, ModelVariant::kB_R, built_in::kFileR, 23),
    built_in::Define("TULM_A_S", WeightingMethod::kTulm, ModelVariant::kA_S, built_in::kFileS, 23),
    built_in::Define("TULM_A_R", WeightingMethod::kTulm, ModelVariant::kA_R, built_in::kFileR, 23),
    built_in::Define("TULM_S_S", WeightingMethod::kTulm, ModelVariant::kS_S, built_in::kFileS, 23),
    built_in::Define("TULM_S_R", WeightingMethod::kTulm, ModelVariant::kS_R, built_in::kFileR, 23),
    built_in::Define("TULM_B_S", WeightingMethod::kTulm, ModelVariant::kB_S, built_in::kFileS, 22),
    built_in::Define("TULM_B_R", WeightingMethod::kTulm, ModelVariant::kB_R, built_in::kFileR, 23),
    built_in::Define("PIRL_A_S", WeightingMethod::kPirl, ModelVariant::kA_S, built_in::kFileS, 23),
    built_in::Define("PIRL_A_R", WeightingMethod::kPirl, ModelVariant::kA_R, built_in::kFileR, 23),
    built_in::Define("PIRL_S_S", WeightingMethod::kPirl, ModelVariant::kS_S, built_in::kFileS, 23),
    built_in::Define("PIRL_S_R", WeightingMethod::kPirl, ModelVariant::kS_R, built_in::kFileR, 23),
    built_in::Define("PIRL_B_S", WeightingMethod::kPirl, ModelVariant::kB_S, built_in::kFileS, 23),
    built_in::Define("PIRL_B_R", WeightingMethod::kPirl, ModelVariant::kB_R, built_in::kFileR, 23),
};

// The definition of the named program, found when the program is built: a
// name that is not in the table stops the build here.
consteval const ProgramDefinition& ProgramNamed(std::string_view name) {
  for (const ProgramDefinition& program : kProgramDefinitions) {
    // Compares the characters, not the pointers, so case and full length must match.
    if (name == program.name) return program;
  }
  // Reaching a throw keeps the call from being a constant expression, which a consteval function
  // requires, so the compiler rejects the call.
  throw "no program of that name";
}

}  // namespace model

#endif  // VARIANTS_PROGRAM_DEFINITIONS_H_
