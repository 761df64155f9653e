/*
 * Checks the constants of the three weighting methods in two places: as BuiltInMethodParameters
 * returns them and as kProgramDefinitions holds them. The expected values stand in case tables,
 * and the same checks run on both sources, so a program entry that carries another variant's or
 * level's set fails even when the function is right. A case's label leads to the program entry,
 * while its variant and level fields drive the function call. The last test holds the program
 * table to what each program's name spells. The tests share only constant tables and can run in
 * any order.
 */
#include "variants/method_parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/test_support.h"
#include "tests/weighting_fixture.h"
#include "variants/program_definitions.h"

namespace {

using model::BuiltInMethodParameters;
using model::kProgramDefinitions;
using model::ModelVariant;
using model::ProgramDefinition;
using model::TaxonLevel;
using model::WeightingMethod;
using model_test::Bits;
using V = ModelVariant;
constexpr TaxonLevel kFamily = TaxonLevel::kFamily;
constexpr TaxonLevel kGenus = TaxonLevel::kGenus;

// Each radius as its shortest decimal and as its bit pattern. The built-in
// value must be the 32-bit real that the decimal reads as, and must have
// exactly those bits: two ways of writing the same value, each checked
// against the table.
struct Radius {
  const char* decimal;
  // For "0.182715" the bits are 0x3e3b19a4: exponent field 124 gives a factor of 1/8, and the
  // fraction gives 1.46172, which multiply to 0.182715.
  std::uint32_t bits;
};

void ExpectRadius(float actual, const Radius& radius) {
  // strtof rounds the decimal straight to 32 bits; going through a double could round twice and
  // end one bit away.
  EXPECT_SAME_REAL(actual, std::strtof(radius.decimal, nullptr)) << " read from " << radius.decimal;
  EXPECT_EQ(Bits(actual), radius.bits)
      << radius.decimal << " built in as " << model_test::Hex(actual);
}

// The definition of the named program in the built program table; null,
// with a failure, when the table does not hold it.
const ProgramDefinition* Definition(const std::string& name) {
  for (const ProgramDefinition& program : kProgramDefinitions) {
    // `name` is a std::string, so this compares the characters. The result points into the table
    // itself, not to a copy.
    if (name == program.name) return &program;
  }
  // ADD_FAILURE records the failure and goes on, so callers must stop on null before they use the
  // pointer.
  ADD_FAILURE() << name << " is not in the program table";
  return nullptr;
}

// The parameters of one level as the program table holds them.
const model::MethodParameters& Level(const ProgramDefinition& program, TaxonLevel level) {
  // Returns a reference into `program`, which must outlive its use. Any level other than kFamily
  // gives the genus set.
  return level == TaxonLevel::kFamily ? program.family : program.genus;
}

struct TulmCase {
  const char* program;  // the program's name and the level
  // The variant and level must say the same as the label, since the label picks the program and
  // these two pick the built-in set.
  ModelVariant variant;
  TaxonLevel level;
  // Listed from small to large: inner lies below outer, and outer is at most weight.
  Radius inner, outer, weight;
  std::int32_t min_sites;
  // Kept as text and read with strtof like the radii. The exponents are whole or half numbers,
  // which a float holds exactly, so they need no bit pattern.
  const char* exponent;
};

// clang-format off
const TulmCase kTulmCases[] = {
    {"TULM_A_S family", V::kA_S, kFamily,
     {"0.0692568", 0x3d8dd682}, {"0.1297865", 0x3e04e6c1}, {"0.1842593", 0x3e3cae78}, 11, "2"},
    {"TULM_A_S genus", V::kA_S, kGenus,
     {"0.09150788", 0x3dbb687c}, {"0.1666041", 0x3e2a9a44}, {"0.3148751", 0x3ea1374f}, 8, "3"},
    {"TULM_A_R family", V::kA_R, kFamily,
     {"0.07397749", 0x3d978183}, {"0.1298829", 0x3e050006}, {"0.274153", 0x3e8c5dc8}, 10, "2.5"},
    {"TULM_A_R genus", V::kA_R, kGenus,
     {"0.06376093", 0x3d829517}, {"0.1668679", 0x3e2adf6b}, {"0.3225224", 0x3ea521a8}, 11, "2"},
    {"TULM_S_S family", V::kS_S, kFamily,
     {"0.06941501", 0x3d8e2975}, {"0.182715", 0x3e3b19a4}, {"0.182715", 0x3e3b19a4}, 8, "2.5"},
    {"TULM_S_S genus", V::kS_S, kGenus,
     {"0.09482395", 0x3dc2330f}, {"0.1513344", 0x3e1af768}, {"0.2225801", 0x3e63ec0a}, 8, "2.5"},
    {"TULM_S_R family", V::kS_R, kFamily,
     {"0.0738206", 0x3d972f41}, {"0.1431516", 0x3e129655}, {"0.2022362", 0x3e4f1702}, 8, "2.5"},
    {"TULM_S_R genus", V::kS_R, kGenus,
     {"0.062747", 0x3d808180}, {"0.1487477", 0x3e185151}, {"0.2357665", 0x3e716cc6}, 10, "2"},
    {"TULM_B_S family", V::kB_S, kFamily,
     {"0.05472064", 0x3d6022c0}, {"0.170987", 0x3e2f1737}, {"0.170987", 0x3e2f1737}, 11, "2.5"},
    {"TULM_B_S genus", V::kB_S, kGenus,
     {"0.04906203", 0x3d48f544}, {"0.1526518", 0x3e1c50c1}, {"0.2112865", 0x3e585b7d}, 8, "3.5"},
    {"TULM_B_R family", V::kB_R, kFamily,
     {"0.0434659", 0x3d32094d}, {"0.1128817", 0x3de72e85}, {"0.1890502", 0x3e419660}, 8, "2"},
    {"TULM_B_R genus", V::kB_R, kGenus,
     {"0.0814493", 0x3da6cee4}, {"0.1344693", 0x3e09b252}, {"0.2120401", 0x3e59210a}, 8, "2.5"},
};
// clang-format on

struct PirlCase {
  const char* program;  // the program's name and the level
  ModelVariant variant;
  TaxonLevel level;
  // This method has no separate weight radius, so a case carries two radii instead of three.
  Radius inner, outer;
  std::int32_t min_sites;
  const char* exponent;
};

// clang-format off
const PirlCase kPirlCases[] = {
    {"PIRL_A_S family", V::kA_S, kFamily,
     {"0.06204577", 0x3d7e23b5}, {"0.1571108", 0x3e20e1a7}, 8, "3.5"},
    {"PIRL_A_S genus", V::kA_S, kGenus,
     {"0.0813133", 0x3da68796}, {"0.1985606", 0x3e4b5378}, 6, "3"},
    {"PIRL_A_R family", V::kA_R, kFamily,
     {"0.07397749", 0x3d978183}, {"0.1737273", 0x3e31e592}, 8, "2.5"},
    {"PIRL_A_R genus", V::kA_R, kGenus,
     {"0.06953577", 0x3d8e68c5}, {"0.199581", 0x3e4c5ef6}, 4, "4"},
    {"PIRL_S_S family", V::kS_S, kFamily,
     {"0.06235811", 0x3d7f6b38}, {"0.2460933", 0x3e7bffe2}, 4, "4"},
    {"PIRL_S_S genus", V::kS_S, kGenus,
     {"0.08591814", 0x3daff5da}, {"0.254187", 0x3e8224cc}, 4, "3.5"},
    {"PIRL_S_R family", V::kS_R, kFamily,
     {"0.0738206", 0x3d972f41}, {"0.1431516", 0x3e129655}, 8, "2.5"},
    {"PIRL_S_R genus", V::kS_R, kGenus,
     {"0.05528094", 0x3d626e44}, {"0.1655731", 0x3e298bff}, 8, "3.5"},
    {"PIRL_B_S family", V::kB_S, kFamily,
     {"0.03705849", 0x3d17caa5}, {"0.1152541", 0x3dec0a57}, 7, "2"},
    {"PIRL_B_S genus", V::kB_S, kGenus,
     {"0.06795401", 0x3d8b2b79}, {"0.2112865", 0x3e585b7d}, 5, "2.5"},
    {"PIRL_B_R family", V::kB_R, kFamily,
     {"0.04776626", 0x3d43a68e}, {"0.129623", 0x3e04bbe4}, 5, "3"},
    {"PIRL_B_R genus", V::kB_R, kGenus,
     {"0.06860956", 0x3d8c832b}, {"0.1494163", 0x3e190096}, 5, "4"},
};
// clang-format on

// The program's name, the part of a case label before the level.
std::string ProgramName(const char* label) {
  const std::string text = label;
  // "TULM_A_S family" has its blank at index 8, which leaves "TULM_A_S". A label without a blank
  // comes back whole.
  return text.substr(0, text.find(' '));
}

void ExpectTulmSet(const model::MethodParameters& all, const TulmCase& c) {
  const model::TulmParameters& p = all.tulm;
  ExpectRadius(p.inner_radius, c.inner);
  ExpectRadius(p.outer_radius, c.outer);
  ExpectRadius(p.weight_radius, c.weight);
  EXPECT_EQ(p.min_sites, c.min_sites);
  EXPECT_SAME_REAL(p.weight_exponent, std::strtof(c.exponent, nullptr));
  EXPECT_GT(p.inner_radius, 0.0f);
  EXPECT_LT(p.inner_radius, p.outer_radius);
  // Equality is allowed here because the family sets of S_S and B_S use one value for both radii.
  EXPECT_LE(p.outer_radius, p.weight_radius);
  // Only the method's own member is filled.
  EXPECT_EQ(all.vesk.neighbour_count, 0);
  // The OR of the bit patterns is zero only if every value is exactly +0.0; even a negative zero
  // would show through its sign bit.
  EXPECT_EQ(
      Bits(all.pirl.inner_radius) | Bits(all.pirl.outer_radius) | Bits(all.pirl.weight_exponent),
      0u);
  EXPECT_EQ(all.pirl.min_sites, 0);
}

TEST(MethodParametersTest, TulmSets) {
  for (const TulmCase& c : kTulmCases) {
    SCOPED_TRACE(c.program);
    // First the set that the function returns, then below the set stored for the program, both
    // against the same case.
    ExpectTulmSet(BuiltInMethodParameters(WeightingMethod::kTulm, c.variant, c.level), c);
    const ProgramDefinition* program = Definition(ProgramName(c.program));
    // Must come before the pointer is dereferenced, since Definition returns null for an unknown
    // name.
    ASSERT_NE(program, nullptr);
    SCOPED_TRACE("in the program table");
    ExpectTulmSet(Level(*program, c.level), c);
  }
}

TEST(MethodParametersTest, TulmOuterEqualsWeightRadiusOnlyWhereBuiltSo) {
  int equal = 0;
  for (const TulmCase& c : kTulmCases) {
    const ProgramDefinition* program = Definition(ProgramName(c.program));
    ASSERT_NE(program, nullptr);
    const model::TulmParameters p = Level(*program, c.level).tulm;
    // Comparing bits asks for the identical float, with no tolerance, so two merely close radii do
    // not count.
    if (Bits(p.outer_radius) == Bits(p.weight_radius)) {
      ++equal;
      EXPECT_EQ(c.level, TaxonLevel::kFamily) << c.program;
      EXPECT_TRUE(c.variant == ModelVariant::kS_S || c.variant == ModelVariant::kB_S) << c.program;
    }
  }
  // The checks inside the loop run only for sets with equal radii. Without this count, the test
  // would also pass if an equality had disappeared.
  EXPECT_EQ(equal, 2);
}

// The counterpart of ExpectTulmSet: the two radii, site count and exponent must match the case,
// and the members of the other two methods must still be zero.
void ExpectPirlSet(const model::MethodParameters& all, const PirlCase& c) {
  const model::PirlParameters& p = all.pirl;
  ExpectRadius(p.inner_radius, c.inner);
  ExpectRadius(p.outer_radius, c.outer);
  EXPECT_EQ(p.min_sites, c.min_sites);
  EXPECT_SAME_REAL(p.weight_exponent, std::strtof(c.exponent, nullptr));
  EXPECT_GT(p.inner_radius, 0.0f);
  EXPECT_LT(p.inner_radius, p.outer_radius);
  EXPECT_EQ(all.vesk.neighbour_count, 0);
  EXPECT_EQ(Bits(all.tulm.inner_radius) | Bits(all.tulm.outer_radius) |
                Bits(all.tulm.weight_radius) | Bits(all.tulm.weight_exponent),
            0u);
  EXPECT_EQ(all.tulm.min_sites, 0);
}

TEST(MethodParametersTest, PirlSets) {
  for (const PirlCase& c : kPirlCases) {
    SCOPED_TRACE(c.program);
    ExpectPirlSet(BuiltInMethodParameters(WeightingMethod::kPirl, c.variant, c.level), c);
    // The label's level word is cut off for the lookup; c.level then picks the set within the
    // program found.
    const ProgramDefinition* program = Definition(ProgramName(c.program));
    ASSERT_NE(program, nullptr);
    SCOPED_TRACE("in the program table");
    ExpectPirlSet(Level(*program, c.level), c);
  }
}

TEST(MethodParametersTest, VeskNeighbourCounts) {
  struct Case {
    const char* program;
    ModelVariant variant;
    // One row holds the expected count of both levels, so the label is the bare program name and
    // needs no cutting.
    std::int32_t family, genus;
  };
  const Case cases[] = {
      {"VESK_A_S", ModelVariant::kA_S, 11, 12}, {"VESK_A_R", ModelVariant::kA_R, 17, 16},
      {"VESK_S_S", ModelVariant::kS_S, 15, 27}, {"VESK_S_R", ModelVariant::kS_R, 13, 18},
      {"VESK_B_S", ModelVariant::kB_S, 12, 30}, {"VESK_B_R", ModelVariant::kB_R, 21, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const ProgramDefinition* program = Definition(c.program);
    ASSERT_NE(program, nullptr);
    for (TaxonLevel level : {TaxonLevel::kFamily, TaxonLevel::kGenus}) {
      const std::int32_t expected = level == TaxonLevel::kFamily ? c.family : c.genus;
      const model::MethodParameters built =
          BuiltInMethodParameters(WeightingMethod::kVesk, c.variant, level);
      // Both sources go through the same checks by pointer. Level returns a reference, so its
      // address is that of the table's own entry, and `built` lives until the end of this pass.
      for (const model::MethodParameters* all : {&Level(*program, level), &built}) {
        EXPECT_EQ(all->vesk.neighbour_count, expected);
        EXPECT_EQ(Bits(all->tulm.inner_radius) | Bits(all->pirl.inner_radius), 0u);
        // For integers too, the OR is zero only if both counts are zero.
        EXPECT_EQ(all->tulm.min_sites | all->pirl.min_sites, 0);
      }
    }
  }
}

// The program table against the programs' names: the method and variant
// that each name spells, the reference predictor file that the variant's
// second letter picks, and the echo count (22 for TULM_B_S alone).
TEST(ProgramDefinitionsTest, EveryNameOnceWithWhatItSpells) {
  // Indexed by the enumerator's value, so the order here must follow WeightingMethod, and the next
  // array must follow ModelVariant. Reordering either enum means reordering its array.
  const char* const kMethodNames[] = {"VESK", "TULM", "PIRL"};
  const char* const kVariantNames[] = {"A_S", "A_R", "S_S", "S_R", "B_S", "B_R"};
  std::set<std::string> seen;
  for (const ProgramDefinition& program : kProgramDefinitions) {
    const std::string name = program.name;
    SCOPED_TRACE(name);
    // insert reports false in `second` when the name is already in the set.
    EXPECT_TRUE(seen.insert(name).second) << "twice in the table";
    // Four letters of method, an underscore and three characters of variant make 8. The test stops
    // on another length because the indexing and substr calls below rely on it.
    ASSERT_EQ(name.size(), 8u);
    EXPECT_EQ(name.substr(0, 4), kMethodNames[static_cast<int>(program.method)]);
    EXPECT_EQ(name[4], '_');
    EXPECT_EQ(name.substr(5), kVariantNames[static_cast<int>(program.variant)]);
    // For "VESK_A_R" the last letter gives "referencepre_R.txt".
    EXPECT_EQ(std::string(program.reference_predictor_file),
              std::string("referencepre_") + name.back() + ".txt");
    EXPECT_EQ(program.echo_count, name == "TULM_B_S" ? 22 : 23);
  }
  // Three methods times six variants make 18. As each name is built from these parts and repeats
  // are not counted, reaching 18 means that no combination is absent.
  EXPECT_EQ(seen.size(), 18u);
}

}  // namespace
