// The built-in method parameters of every program, by method family. They
// are known when the programs are built, so the program table can be too.
#ifndef VARIANTS_METHOD_PARAMETERS_H_
#define VARIANTS_METHOD_PARAMETERS_H_

#include <bit>
#include <cstdint>

#include "core/taxon_level.h"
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

namespace built_in {

// The radii are held by their 32-bit patterns, so that no decimal
// conversion stands between the table and the stored value; each row's
// comment gives the shortest decimals that read back to them.
constexpr float Real(std::uint32_t bits) { return std::bit_cast<float>(bits); }

using V = ModelVariant;
inline constexpr TaxonLevel kFamily = TaxonLevel::kFamily;
inline constexpr TaxonLevel kGenus = TaxonLevel::kGenus;

struct VeskRow {
  ModelVariant variant;
  std::int32_t family_neighbour_count;
  std::int32_t genus_neighbour_count;
};

// NeighbourCount of the family and of the genus level.
// clang-format off
inline constexpr VeskRow kVeskRows[] = {
    {V::kA_S, 11, 12},  // VESK_A_S
    {V::kA_R, 17, 16},  // VESK_A_R
    {V::kS_S, 15, 27},  // VESK_S_S
    {V::kS_R, 13, 18},  // VESK_S_R
    {V::kB_S, 12, 30},  // VESK_B_S
    {V::kB_R, 21, 12},  // VESK_B_R
};
// clang-format on

struct TulmRow {
  ModelVariant variant;
  TaxonLevel level;
  TulmParameters parameters;
};

// InnerRadius, OuterRadius, WeightRadius, MinSites, WeightExponent.
// clang-format off
inline constexpr TulmRow kTulmRows[] = {
    // TULM_A_S family: 0.0692568, 0.1297865, 0.1842593
    {V::kA_S, kFamily, {Real(0x3d8dd682), Real(0x3e04e6c1), Real(0x3e3cae78), 11, 2.0f}},
    // TULM_A_S genus: 0.09150788, 0.1666041, 0.3148751
    {V::kA_S, kGenus, {Real(0x3dbb687c), Real(0x3e2a9a44), Real(0x3ea1374f), 8, 3.0f}},
    // TULM_A_R family: 0.07397749, 0.1298829, 0.274153
    {V::kA_R, kFamily, {Real(0x3d978183), Real(0x3e050006), Real(0x3e8c5dc8), 10, 2.5f}},
    // TULM_A_R genus: 0.06376093, 0.1668679, 0.3225224
    {V::kA_R, kGenus, {Real(0x3d829517), Real(0x3e2adf6b), Real(0x3ea521a8), 11, 2.0f}},
    // TULM_S_S family: 0.06941501, 0.182715, 0.182715
    {V::kS_S, kFamily, {Real(0x3d8e2975), Real(0x3e3b19a4), Real(0x3e3b19a4), 8, 2.5f}},
    // TULM_S_S genus: 0.09482395, 0.1513344, 0.2225801
    {V::kS_S, kGenus, {Real(0x3dc2330f), Real(0x3e1af768), Real(0x3e63ec0a), 8, 2.5f}},
    // TULM_S_R family: 0.0738206, 0.1431516, 0.2022362
    {V::kS_R, kFamily, {Real(0x3d972f41), Real(0x3e129655), Real(0x3e4f1702), 8, 2.5f}},
    // TULM_S_R genus: 0.062747, 0.1487477, 0.2357665
    {V::kS_R, kGenus, {Real(0x3d808180), Real(0x3e185151), Real(0x3e716cc6), 10, 2.0f}},
    // TULM_B_S family: 0.05472064, 0.170987, 0.170987
    {V::kB_S, kFamily, {Real(0x3d6022c0), Real(0x3e2f1737), Real(0x3e2f1737), 11, 2.5f}},
    // TULM_B_S genus: 0.04906203, 0.1526518, 0.2112865
    {V::kB_S, kGenus, {Real(0x3d48f544), Real(0x3e1c50c1), Real(0x3e585b7d), 8, 3.5f}},
    // TULM_B_R family: 0.0434659, 0.1128817, 0.1890502
    {V::kB_R, kFamily, {Real(0x3d32094d), Real(0x3de72e85), Real(0x3e419660), 8, 2.0f}},
    // TULM_B_R genus: 0.0814493, 0.1344693, 0.2120401
    {V::kB_R, kGenus, {Real(0x3da6cee4), Real(0x3e09b252), Real(0x3e59210a), 8, 2.5f}},
};
// clang-format on

struct PirlRow {
  ModelVariant variant;
  TaxonLevel level;
  PirlParameters parameters;
};

// InnerRadius, OuterRadius, MinSites, WeightExponent.
// clang-format off
inline constexpr PirlRow kPirlRows[] = {
    // PIRL_A_S family: 0.06204577, 0.1571108
    {V::kA_S, kFamily, {Real(0x3d7e23b5), Real(0x3e20e1a7), 8, 3.5f}},
    // PIRL_A_S genus: 0.0813133, 0.1985606
    {V::kA_S, kGenus, {Real(0x3da68796), Real(0x3e4b5378), 6, 3.0f}},
    // PIRL_A_R family: 0.07397749, 0.1737273
    {V::kA_R, kFamily, {Real(0x3d978183), Real(0x3e31e592), 8, 2.5f}},
    // PIRL_A_R genus: 0.06953577, 0.199581
    {V::kA_R, kGenus, {Real(0x3d8e68c5), Real(0x3e4c5ef6), 4, 4.0f}},
    // PIRL_S_S family: 0.06235811, 0.2460933
    {V::kS_S, kFamily, {Real(0x3d7f6b38), Real(0x3e7bffe2), 4, 4.0f}},
    // PIRL_S_S genus: 0.08591814, 0.254187
    {V::kS_S, kGenus, {Real(0x3daff5da), Real(0x3e8224cc), 4, 3.5f}},
    // PIRL_S_R family: 0.0738206, 0.1431516
    {V::kS_R, kFamily, {Real(0x3d972f41), Real(0x3e129655), 8, 2.5f}},
    // PIRL_S_R genus: 0.05528094, 0.1655731
    {V::kS_R, kGenus, {Real(0x3d626e44), Real(0x3e298bff), 8, 3.5f}},
    // PIRL_B_S family: 0.03705849, 0.1152541
    {V::kB_S, kFamily, {Real(0x3d17caa5), Real(0x3dec0a57), 7, 2.0f}},
    // PIRL_B_S genus: 0.06795401, 0.2112865
    {V::kB_S, kGenus, {Real(0x3d8b2b79), Real(0x3e585b7d), 5, 2.5f}},
    // PIRL_B_R family: 0.04776626, 0.129623
    {V::kB_R, kFamily, {Real(0x3d43a68e), Real(0x3e04bbe4), 5, 3.0f}},
    // PIRL_B_R genus: 0.06860956, 0.1494163
    {V::kB_R, kGenus, {Real(0x3d8c832b), Real(0x3e190096), 5, 4.0f}},
};
// clang-format on

}  // namespace built_in

// The parameters of one program (by method and variant) for one level;
// only the member of the method is filled, the others are zero.
constexpr MethodParameters BuiltInMethodParameters(WeightingMethod method, ModelVariant variant,
                                                   TaxonLevel level) {
  MethodParameters parameters{};
  switch (method) {
    case WeightingMethod::kVesk:
      for (const built_in::VeskRow& row : built_in::kVeskRows) {
        if (row.variant != variant) continue;
        parameters.vesk.neighbour_count =
            level == TaxonLevel::kFamily ? row.family_neighbour_count : row.genus_neighbour_count;
      }
      break;
    case WeightingMethod::kTulm:
      for (const built_in::TulmRow& row : built_in::kTulmRows) {
        if (row.variant == variant && row.level == level) parameters.tulm = row.parameters;
      }
      break;
    case WeightingMethod::kPirl:
      for (const built_in::PirlRow& row : built_in::kPirlRows) {
        if (row.variant == variant && row.level == level) parameters.pirl = row.parameters;
      }
      break;
  }
  return parameters;
}

}  // namespace model

#endif  // VARIANTS_METHOD_PARAMETERS_H_
