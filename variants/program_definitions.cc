/*
 * Builds the table of the 18 programs, one for each pairing of three weighting methods with six
 * variants, and looks a program up by name. Define joins a row's own values with the family and
 * genus parameters from BuiltInMethodParameters, so those numbers are kept in one place.
 */
#include "variants/program_definitions.h"

#include <cstring>

#include "variants/method_parameters.h"

namespace model {
namespace {

constexpr const char* kFileS = "referencepre_S.txt";
constexpr const char* kFileR = "referencepre_R.txt";

// Runs while the global table is initialised. The parameter rows it reads are constexpr, so they
// are ready whichever source file is initialised first.
ProgramDefinition Define(const char* name, WeightingMethod method, ModelVariant variant,
                         const char* reference_file, int echo_count) {
  // The values are matched by position: family parameters come before genus, and swapping them
  // would still compile.
  return ProgramDefinition{name,
                           method,
                           variant,
                           reference_file,
                           BuiltInMethodParameters(method, variant, TaxonLevel::kFamily),
                           BuiltInMethodParameters(method, variant, TaxonLevel::kGenus),
                           echo_count};
}

using M = WeightingMethod;
using V = ModelVariant;

}  // namespace

// The second letter of the variant chooses the reference predictor file;
// TULM_B_S alone echoes 22 predictor values.
const ProgramDefinition kProgramDefinitions[kProgramCount] = {
    Define("VESK_A_S", M::kVesk, V::kA_S, kFileS, 23),
    Define("VESK_A_R", M::kVesk, V::kA_R, kFileR, 23),
    Define("VESK_S_S", M::kVesk, V::kS_S, kFileS, 23),
    Define("VESK_S_R", M::kVesk, V::kS_R, kFileR, 23),
    Define("VESK_B_S", M::kVesk, V::kB_S, kFileS, 23),
    Define("VESK_B_R", M::kVesk, V::kB_R, kFileR, 23),
    Define("TULM_A_S", M::kTulm, V::kA_S, kFileS, 23),
    Define("TULM_A_R", M::kTulm, V::kA_R, kFileR, 23),
    Define("TULM_S_S", M::kTulm, V::kS_S, kFileS, 23),
    Define("TULM_S_R", M::kTulm, V::kS_R, kFileR, 23),
    Define("TULM_B_S", M::kTulm, V::kB_S, kFileS, 22),
    Define("TULM_B_R", M::kTulm, V::kB_R, kFileR, 23),
    Define("PIRL_A_S", M::kPirl, V::kA_S, kFileS, 23),
    Define("PIRL_A_R", M::kPirl, V::kA_R, kFileR, 23),
    Define("PIRL_S_S", M::kPirl, V::kS_S, kFileS, 23),
    Define("PIRL_S_R", M::kPirl, V::kS_R, kFileR, 23),
    Define("PIRL_B_S", M::kPirl, V::kB_S, kFileS, 23),
    Define("PIRL_B_R", M::kPirl, V::kB_R, kFileR, 23),
};

// The match is exact and case-sensitive, so "vesk_a_s" finds nothing and gives null. The result
// points into the global table, so the caller must not free it.
const ProgramDefinition* FindProgramDefinition(const char* name) {
  // Iterating by reference matters: the address of a loop copy would dangle after the return.
  for (const ProgramDefinition& program : kProgramDefinitions) {
    if (std::strcmp(program.name, name) == 0) return &program;
  }
  return nullptr;
}

}  // namespace model
