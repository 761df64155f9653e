/*
 * Supplies the constant score functions for two levels, six variants and three axes, and picks the
 * one a program needs. Each function is a list of predictor positions and coefficients in
 * evaluation order. A pointer table maps level, variant and axis to these lists, so several cells
 * can point at one list and an edit to it reaches every variant that shares it. The lookup
 * consults the method first for one special case and otherwise reads the table. Everything is
 * constant data, so lookups need no setup and can come in any order.
 */
#include "variants/variant_coefficients.h"

namespace model {

namespace {

// Each coefficient is the 32-bit real nearest to its decimal; the float
// literal is that real, so the arithmetic sees exactly the stored value.
// A function shared by several variants is held once, under the name of
// the first variant that uses it (k<level><variant><axis>).

// Family level.
constexpr ScoreFunction kFamilyA_S1 = {6, false, {
    {17, 0.049461365f}, {15, 0.06302674f}, {13, 0.003433007f}, {kConstantTerm, -0.22890256f},
    {19, -0.19980946f}, {23, -8.376915e-07f}}};
// Also serves axis 2 of B_R, so a change here moves both A_S and B_R. A_R has a separate list.
constexpr ScoreFunction kFamilyA_S2 = {7, false, {
    {kConstantTerm, -4.684527f}, {6, -7.9406345e-07f}, {7, -2.9454688e-08f}, {15, -0.09174892f},
    {17, 0.04670853f}, {19, -0.46623462f}, {20, 0.12347465f}}};
constexpr ScoreFunction kFamilyA_S3 = {5, false, {
    {kConstantTerm, -2.9368997f}, {7, -2.848452e-08f}, {9, -0.0036956929f}, {15, -0.07753188f},
    {21, 0.040328033f}}};
constexpr ScoreFunction kFamilyA_R1 = {6, false, {
    {15, 0.060127474f}, {13, 0.0014270598f}, {kConstantTerm, 0.1035014f}, {19, -0.2080113f},
    {22, 4.8744874e-07f}, {23, -1.3753323e-06f}}};
// Same terms as kFamilyA_S2, but the coefficients of positions 6 and 7 have fewer digits. With
// 1,000,000 at position 6, the term is -0.794 here and about -0.79406 there, so merging the two
// would shift scores slightly.
constexpr ScoreFunction kFamilyA_R2 = {7, false, {
    {kConstantTerm, -4.684527f}, {6, -7.94e-07f}, {7, -2.95e-08f}, {15, -0.09174892f},
    {17, 0.04670853f}, {19, -0.46623462f}, {20, 0.12347465f}}};
constexpr ScoreFunction kFamilyA_R3 = {6, false, {
    {kConstantTerm, 0.37472126f}, {7, -2.668365e-08f}, {9, -0.0036295298f},
    {11, -0.0012790577f}, {15, -0.083912164f}, {22, -3.5665684e-07f}}};
constexpr ScoreFunction kFamilyS_S2 = {8, false, {
    {5, 0.011999688f}, {kConstantTerm, -4.381554f}, {6, -9.145967e-07f}, {7, -2.9229831e-08f},
    {15, -0.09072461f}, {17, 0.045777746f}, {19, -0.42772973f}, {20, 0.115512654f}}};
constexpr ScoreFunction kFamilyS_S3 = {5, false, {
    {kConstantTerm, 0.35705832f}, {7, -2.8019727e-08f}, {8, -0.0012202456f}, {15, -0.08026747f},
    {22, -4.60917e-07f}}};
// Holds the same terms as kFamilyA_R1, with position 13 last instead of second. Float addition
// rounds at each step, so the order can change the last bits of the sum; that is why the two lists
// stay separate.
constexpr ScoreFunction kFamilyS_R1 = {6, false, {
    {15, 0.060127474f}, {kConstantTerm, 0.1035014f}, {19, -0.2080113f}, {22, 4.8744874e-07f},
    {23, -1.3753323e-06f}, {13, 0.0014270598f}}};
// The terms of kFamilyA_R3 again, with position 9 moved to the end, which can round differently.
constexpr ScoreFunction kFamilyS_R3 = {6, false, {
    {kConstantTerm, 0.37472126f}, {7, -2.668365e-08f}, {11, -0.0012790577f},
    {15, -0.083912164f}, {22, -3.5665684e-07f}, {9, -0.0036295298f}}};
// With three terms given, the other five entries are zero-filled and would read as constant terms
// of 0, since kConstantTerm is 0. The count is written by hand and must match the list: one too
// small drops the last term.
constexpr ScoreFunction kFamilyB_S1 = {3, false, {
    {17, 0.06503108f}, {13, 0.004810276f}, {kConstantTerm, -0.5276703f}}};
constexpr ScoreFunction kFamilyB_S2 = {5, false, {
    {kConstantTerm, 0.4982151f}, {6, -5.7835297e-07f}, {12, -0.0020800503f}, {15, -0.08838787f},
    {19, -0.46524802f}}};
constexpr ScoreFunction kFamilyB_S3 = {3, false, {
    {kConstantTerm, -3.224577f}, {7, -3.254769e-08f}, {21, 0.04251612f}}};
constexpr ScoreFunction kFamilyB_R1 = {4, false, {
    {kConstantTerm, 0.22154479f}, {19, -0.26303685f}, {22, 5.468928e-07f}, {23, -1.4187049e-06f}}};
constexpr ScoreFunction kFamilyB_R3 = {3, false, {
    {kConstantTerm, 0.20902002f}, {11, -0.0016184055f}, {15, -0.10212576f}}};

// Genus level.
constexpr ScoreFunction kGenusA_S1 = {6, false, {
    {kConstantTerm, 0.11537829f}, {3, -0.000080820595f}, {15, 0.087613404f}, {19, -0.41303763f},
    {22, 7.895107e-07f}, {23, -1.435202e-06f}}};
constexpr ScoreFunction kGenusA_S2 = {6, false, {
    {kConstantTerm, 5.2753024f}, {7, -3.1007634e-08f}, {8, -0.002528f}, {12, 0.0014020499f},
    {17, -0.03558822f}, {20, -0.12585852f}}};
// The sub-sum flag makes the first four entries depend on their places: positions 7 and 6 are
// added together, the constant and position 2 are added together, and then the two sums are
// joined. Moving an entry across these pairs changes the grouping and possibly the rounding. S_S
// shares this list.
constexpr ScoreFunction kGenusA_S3 = {8, true, {
    {7, 3.075703e-08f}, {6, 4.83977e-07f}, {kConstantTerm, -0.022000328f}, {2, -0.7993257f},
    {4, 0.00015049602f}, {13, 0.0027277928f}, {17, -0.032904133f}, {19, 0.3244843f}}};
constexpr ScoreFunction kGenusA_R2 = {7, false, {
    {kConstantTerm, 0.6019133f}, {5, -0.010737439f}, {8, -0.002350247f}, {12, 0.001017808f},
    {18, -0.001563192f}, {22, -9.41e-07f}, {23, -1.31e-06f}}};
constexpr ScoreFunction kGenusA_R3 = {8, true, {
    {7, 3.14e-08f}, {6, 4.28e-07f}, {kConstantTerm, 3.1517453f}, {2, -0.8397354f},
    {4, 0.000151981f}, {17, -0.04101785f}, {19, 0.23870093f}, {20, -0.07720916f}}};
constexpr ScoreFunction kGenusS_S1 = {8, false, {
    {kConstantTerm, 0.33673373f}, {3, -0.00010079478f}, {4, -0.000083310035f},
    {15, 0.09263189f}, {13, 0.0034221471f}, {11, 0.0020016108f}, {19, -0.3484864f},
    {23, -1.8337469e-06f}}};
constexpr ScoreFunction kGenusS_S2 = {7, false, {
    {kConstantTerm, 5.8330226f}, {7, -2.5368932e-08f}, {8, -0.0024429976f}, {17, -0.05503429f},
    {18, -0.0006149063f}, {20, -0.13611114f}, {12, 0.001336431f}}};
constexpr ScoreFunction kGenusVeskS_R2 = {8, false, {
    {kConstantTerm, 0.6013722f}, {5, -0.014604154f}, {6, 2.8739007e-07f}, {8, -0.002184504f},
    {12, 0.0009401125f}, {18, -0.0014764683f}, {22, -9.952689e-07f}, {23, -1.3297098e-06f}}};
// Used by S_R for methods other than VESK. It differs from kGenusVeskS_R2 only in the digits kept:
// with 1,000,000 at position 22, the term is -0.995 here and about -0.99527 there.
constexpr ScoreFunction kGenusS_R2 = {8, false, {
    {kConstantTerm, 0.6013722f}, {5, -0.014604154f}, {6, 2.87e-07f}, {8, -0.002184504f},
    {12, 0.000940113f}, {18, -0.001476468f}, {22, -9.95e-07f}, {23, -1.33e-06f}}};
// The longer-digit counterpart of kGenusA_R3, differing at positions 7, 6 and 4. The entry order
// and sub-sum grouping are the same.
constexpr ScoreFunction kGenusVeskS_R3 = {8, true, {
    {7, 3.1435267e-08f}, {6, 4.2805962e-07f}, {kConstantTerm, 3.1517453f}, {2, -0.8397354f},
    {4, 0.00015198143f}, {17, -0.04101785f}, {19, 0.23870093f}, {20, -0.07720916f}}};
constexpr ScoreFunction kGenusB_S1 = {5, false, {
    {15, 0.09846742f}, {kConstantTerm, 0.104150444f}, {19, -0.4406483f}, {22, 8.2314557e-07f},
    {23, -1.5125061e-06f}}};
constexpr ScoreFunction kGenusB_S2 = {5, false, {
    {kConstantTerm, 7.2449946f}, {7, -2.8030808e-08f}, {8, -0.0026154385f}, {17, -0.061419826f},
    {20, -0.1698409f}}};
constexpr ScoreFunction kGenusB_S3 = {4, false, {
    {7, 3.737998e-08f}, {19, 0.2740832f}, {13, 0.002639936f}, {kConstantTerm, -0.27117193f}}};
constexpr ScoreFunction kGenusB_R2 = {5, false, {
    {kConstantTerm, 0.8105497f}, {8, -0.002427075f}, {18, -0.001691071f}, {22, -1.24e-06f},
    {23, -1.64e-06f}}};
constexpr ScoreFunction kGenusB_R3 = {3, false, {
    {7, 4e-08f}, {kConstantTerm, 2.7609694f}, {20, -0.07295503f}}};

// Sizes the variant dimension of the table. Raising it without adding a row at both levels would
// leave null pointers, which the lookup dereferences.
constexpr int kVariantCount = 6;

// [level][variant][axis - 1], in the order of TaxonLevel and ModelVariant.
constexpr const ScoreFunction* kVariantFunctions[2][kVariantCount][3] = {
    {  // family
        {&kFamilyA_S1, &kFamilyA_S2, &kFamilyA_S3},  // A_S
        {&kFamilyA_R1, &kFamilyA_R2, &kFamilyA_R3},  // A_R
        {&kFamilyA_S1, &kFamilyS_S2, &kFamilyS_S3},  // S_S
        {&kFamilyS_R1, &kFamilyS_S2, &kFamilyS_R3},  // S_R
        {&kFamilyB_S1, &kFamilyB_S2, &kFamilyB_S3},  // B_S
        {&kFamilyB_R1, &kFamilyA_S2, &kFamilyB_R3},  // B_R
    },
    {  // genus
        {&kGenusA_S1, &kGenusA_S2, &kGenusA_S3},  // A_S
        {&kGenusA_S1, &kGenusA_R2, &kGenusA_R3},  // A_R
        {&kGenusS_S1, &kGenusS_S2, &kGenusA_S3},  // S_S
        {&kGenusA_S1, &kGenusS_R2, &kGenusA_R3},  // S_R
        {&kGenusB_S1, &kGenusB_S2, &kGenusB_S3},  // B_S
        {&kGenusB_S1, &kGenusB_R2, &kGenusB_R3},  // B_R
    },
};

}  // namespace

// The returned reference points at a constant with static storage, so callers may keep it and must
// not free it. For S_R at genus level, axis 2 gives kGenusVeskS_R2 for VESK and kGenusS_R2 for any
// other method.
const ScoreFunction& VariantScoreFunction(WeightingMethod method, ModelVariant variant,
                                          TaxonLevel level, int axis) {
  // An axis outside 1 to 3 falls back to axis 1 rather than read past the table.
  int axis_index = (axis >= 1 && axis <= 3) ? axis - 1 : 0;
  // The VESK program of S_R carries genus axes 2 and 3 of its own.
  if (method == WeightingMethod::kVesk && variant == ModelVariant::kS_R &&
      level == TaxonLevel::kGenus) {
    // The index is zero-based, so 1 means axis 2. Axis 1, and any out-of-range axis mapped to it,
    // falls through to the table and gets kGenusA_S1.
    if (axis_index == 1) return kGenusVeskS_R2;
    if (axis_index == 2) return kGenusVeskS_R3;
  }
  // Level and variant index the table directly and, unlike the axis, are not range-checked, so
  // both must be valid enumerators. Reordering either enum without reordering the rows would
  // silently select another program's coefficients.
  return *kVariantFunctions[static_cast<int>(level)][static_cast<int>(variant)][axis_index];
}

}  // namespace model
