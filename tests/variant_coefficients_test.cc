/*
 * Checks the built-in table of score functions against a second listing, kept here as text. For
 * each method, variant, level and axis, RowLabel names the listed row, FindRow fetches it and
 * ParseTerms turns it into positions and coefficient bits, which are compared with what
 * VariantScoreFunction returns. Other tests check rules on the table without the listing, compare
 * a few coefficients with fixed bit patterns, and use the addresses of the returned functions to
 * see which are shared. Coefficients are compared as bits, so a difference in the last place
 * counts.
 */
#include "variants/variant_coefficients.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using model::kConstantTerm;
using model::ModelVariant;
using model::ScoreFunction;
using model::TaxonLevel;
using model::VariantScoreFunction;
using model::WeightingMethod;
using model_test::Bits;

// The score functions written out a second time, as text, apart from the
// built-in table: "xK*c" is predictor K times c, "const c" the constant,
// and square brackets enclose the sub-sum. The genus axes 2 and 3 of S_R
// have one row for the VESK program and one for the TULM and PIRL programs.
struct ListedRow {
  const char* label;  // "<level> <variant> <axis>"
  // The order of the terms is part of the row, because a sum of 32-bit reals can change with the
  // order of its additions. Family A_R 1 and family S_R 1 hold the same six terms, but x13 comes
  // second in one and last in the other, so they are two different functions.
  const char* terms;
};

// Rows that look alike may still differ in their digits: x6 has -7.9406345e-07 in family A_S 2 and
// -7.94e-07 in family A_R 2, which are different 32-bit reals. Do not round one row to match
// another. A term has no blanks around its star, and "const" is followed by exactly one.
const ListedRow kListing[] = {
    {"family A_S 1", "x17*0.049461365; x15*0.06302674; x13*0.003433007; const -0.22890256; "
     "x19*-0.19980946; x23*-8.376915e-07"},
    {"family A_S 2", "const -4.684527; x6*-7.9406345e-07; x7*-2.9454688e-08; x15*-0.09174892; "
     "x17*0.04670853; x19*-0.46623462; x20*0.12347465"},
    {"family A_S 3", "const -2.9368997; x7*-2.848452e-08; x9*-0.0036956929; x15*-0.07753188; "
     "x21*0.040328033"},
    {"family A_R 1", "x15*0.060127474; x13*0.0014270598; const 0.1035014; x19*-0.2080113; "
     "x22*4.8744874e-07; x23*-1.3753323e-06"},
    {"family A_R 2", "const -4.684527; x6*-7.94e-07; x7*-2.95e-08; x15*-0.09174892; "
     "x17*0.04670853; x19*-0.46623462; x20*0.12347465"},
    {"family A_R 3", "const 0.37472126; x7*-2.668365e-08; x9*-0.0036295298; x11*-0.0012790577; "
     "x15*-0.083912164; x22*-3.5665684e-07"},
    {"family S_S 1", "x17*0.049461365; x15*0.06302674; x13*0.003433007; const -0.22890256; "
     "x19*-0.19980946; x23*-8.376915e-07"},
    {"family S_S 2", "x5*0.011999688; const -4.381554; x6*-9.145967e-07; x7*-2.9229831e-08; "
     "x15*-0.09072461; x17*0.045777746; x19*-0.42772973; x20*0.115512654"},
    {"family S_S 3", "const 0.35705832; x7*-2.8019727e-08; x8*-0.0012202456; x15*-0.08026747; "
     "x22*-4.60917e-07"},
    {"family S_R 1", "x15*0.060127474; const 0.1035014; x19*-0.2080113; x22*4.8744874e-07; "
     "x23*-1.3753323e-06; x13*0.0014270598"},
    {"family S_R 2", "x5*0.011999688; const -4.381554; x6*-9.145967e-07; x7*-2.9229831e-08; "
     "x15*-0.09072461; x17*0.045777746; x19*-0.42772973; x20*0.115512654"},
    {"family S_R 3", "const 0.37472126; x7*-2.668365e-08; x11*-0.0012790577; x15*-0.083912164; "
     "x22*-3.5665684e-07; x9*-0.0036295298"},
    {"family B_S 1", "x17*0.06503108; x13*0.004810276; const -0.5276703"},
    {"family B_S 2", "const 0.4982151; x6*-5.7835297e-07; x12*-0.0020800503; x15*-0.08838787; "
     "x19*-0.46524802"},
    {"family B_S 3", "const -3.224577; x7*-3.254769e-08; x21*0.04251612"},
    {"family B_R 1", "const 0.22154479; x19*-0.26303685; x22*5.468928e-07; x23*-1.4187049e-06"},
    {"family B_R 2", "const -4.684527; x6*-7.9406345e-07; x7*-2.9454688e-08; x15*-0.09174892; "
     "x17*0.04670853; x19*-0.46623462; x20*0.12347465"},
    {"family B_R 3", "const 0.20902002; x11*-0.0016184055; x15*-0.10212576"},
    {"genus A_S 1", "const 0.11537829; x3*-0.000080820595; x15*0.087613404; x19*-0.41303763; "
     "x22*7.895107e-07; x23*-1.435202e-06"},
    {"genus A_S 2", "const 5.2753024; x7*-3.1007634e-08; x8*-0.002528; x12*0.0014020499; "
     "x17*-0.03558822; x20*-0.12585852"},
    {"genus A_S 3", "x7*3.075703e-08; x6*4.83977e-07; [const -0.022000328; x2*-0.7993257]; "
     "x4*0.00015049602; x13*0.0027277928; x17*-0.032904133; x19*0.3244843"},
    {"genus A_R 1", "const 0.11537829; x3*-0.000080820595; x15*0.087613404; x19*-0.41303763; "
     "x22*7.895107e-07; x23*-1.435202e-06"},
    {"genus A_R 2", "const 0.6019133; x5*-0.010737439; x8*-0.002350247; x12*0.001017808; "
     "x18*-0.001563192; x22*-9.41e-07; x23*-1.31e-06"},
    {"genus A_R 3", "x7*3.14e-08; x6*4.28e-07; [const 3.1517453; x2*-0.8397354]; "
     "x4*0.000151981; x17*-0.04101785; x19*0.23870093; x20*-0.07720916"},
    {"genus S_S 1", "const 0.33673373; x3*-0.00010079478; x4*-0.000083310035; x15*0.09263189; "
     "x13*0.0034221471; x11*0.0020016108; x19*-0.3484864; x23*-1.8337469e-06"},
    {"genus S_S 2", "const 5.8330226; x7*-2.5368932e-08; x8*-0.0024429976; x17*-0.05503429; "
     "x18*-0.0006149063; x20*-0.13611114; x12*0.001336431"},
    {"genus S_S 3", "x7*3.075703e-08; x6*4.83977e-07; [const -0.022000328; x2*-0.7993257]; "
     "x4*0.00015049602; x13*0.0027277928; x17*-0.032904133; x19*0.3244843"},
    {"genus S_R 1", "const 0.11537829; x3*-0.000080820595; x15*0.087613404; x19*-0.41303763; "
     "x22*7.895107e-07; x23*-1.435202e-06"},
    {"genus VESK_S_R 2", "const 0.6013722; x5*-0.014604154; x6*2.8739007e-07; x8*-0.002184504; "
     "x12*0.0009401125; x18*-0.0014764683; x22*-9.952689e-07; x23*-1.3297098e-06"},
    {"genus TULM_PIRL_S_R 2", "const 0.6013722; x5*-0.014604154; x6*2.87e-07; x8*-0.002184504; "
     "x12*0.000940113; x18*-0.001476468; x22*-9.95e-07; x23*-1.33e-06"},
    {"genus VESK_S_R 3", "x7*3.1435267e-08; x6*4.2805962e-07; [const 3.1517453; x2*-0.8397354]; "
     "x4*0.00015198143; x17*-0.04101785; x19*0.23870093; x20*-0.07720916"},
    {"genus TULM_PIRL_S_R 3", "x7*3.14e-08; x6*4.28e-07; [const 3.1517453; x2*-0.8397354]; "
     "x4*0.000151981; x17*-0.04101785; x19*0.23870093; x20*-0.07720916"},
    {"genus B_S 1", "x15*0.09846742; const 0.104150444; x19*-0.4406483; x22*8.2314557e-07; "
     "x23*-1.5125061e-06"},
    {"genus B_S 2", "const 7.2449946; x7*-2.8030808e-08; x8*-0.0026154385; x17*-0.061419826; "
     "x20*-0.1698409"},
    {"genus B_S 3", "x7*3.737998e-08; x19*0.2740832; x13*0.002639936; const -0.27117193"},
    {"genus B_R 1", "x15*0.09846742; const 0.104150444; x19*-0.4406483; x22*8.2314557e-07; "
     "x23*-1.5125061e-06"},
    {"genus B_R 2", "const 0.8105497; x8*-0.002427075; x18*-0.001691071; x22*-1.24e-06; "
     "x23*-1.64e-06"},
    {"genus B_R 3", "x7*4e-08; const 2.7609694; x20*-0.07295503"},
};
// 36 rows of variant, level and axis, and VESK_S_R's own genus axes 2 and 3.
static_assert(std::size(kListing) == 38);

// One parsed term: the predictor's number, or kConstantTerm for the constant, and the coefficient
// as the bits of its 32-bit real.
struct ListedTerm {
  int position;
  std::uint32_t coefficient_bits;
};

// A parsed row, its terms in listed order. The two bracket indexes count from 0 and stay at -1 in
// a row without brackets.
struct ListedFunction {
  std::vector<ListedTerm> terms;
  bool sub_sum = false;
  int sub_sum_open = -1;   // index of the term that opens the bracket
  int sub_sum_close = -1;  // index of the term that closes it
};

std::string Hex(std::uint32_t bits) {
  // Eight hexadecimal digits and the closing NUL need nine characters, so nothing is cut off.
  // Leading zeros are kept to let two values line up in a failure message.
  char text[16];
  std::snprintf(text, sizeof text, "%08x", bits);
  return text;
}

// Cuts the text at the semicolons and reads each piece as a constant or a predictor term.
// "x7*3.075703e-08; x6*4.83977e-07; [const -0.022000328; x2*-0.7993257]; ..." gives positions 7,
// 6, kConstantTerm and 2, with the bracket opened at index 2 and closed at index 3. A malformed
// term is reported through EXPECT and parsing goes on, so the calling test fails but still runs.
ListedFunction ParseTerms(const std::string& text) {
  ListedFunction function;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(';', start);
    // The last term has no semicolon after it. Its end is the end of the text, and start then
    // moves past the size, which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string term = text.substr(start, end - start);
    start = end + 1;
    while (!term.empty() && term.front() == ' ') term.erase(0, 1);
    // Taken before the term is appended, so it is the index this term will have, for either
    // bracket.
    int index = static_cast<int>(function.terms.size());
    if (!term.empty() && term.front() == '[') {
      function.sub_sum = true;
      function.sub_sum_open = index;
      term.erase(0, 1);
    }
    // The bracket has to go before the number is read, or strtof would stop at it and the check
    // for leftover text would fail.
    if (!term.empty() && term.back() == ']') {
      function.sub_sum_close = index;
      term.pop_back();
    }
    ListedTerm listed{};
    const char* number;
    // rfind with position 0 tests for a prefix only. The 6 added below is the length of "const "
    // with its blank.
    if (term.rfind("const ", 0) == 0) {
      listed.position = kConstantTerm;
      number = term.c_str() + 6;
    } else {
      EXPECT_EQ(term.front(), 'x') << term;
      char* star;
      // strtol stops at the first character that is no digit, which must be the star; the
      // coefficient starts right after it.
      listed.position = static_cast<int>(std::strtol(term.c_str() + 1, &star, 10));
      EXPECT_EQ(*star, '*') << term;
      number = star + 1;
    }
    char* rest;
    // strtof rounds the decimal text straight to a 32-bit real. Reading a double first and
    // narrowing it could round twice and miss the nearest value in the last bit.
    listed.coefficient_bits = Bits(std::strtof(number, &rest));
    EXPECT_EQ(*rest, '\0') << term;
    function.terms.push_back(listed);
  }
  return function;
}

const char* LevelName(TaxonLevel level) {
  return level == TaxonLevel::kFamily ? "family" : "genus";
}

const char* VariantName(ModelVariant variant) {
  static const char* const kNames[] = {"A_S", "A_R", "S_S", "S_R", "B_S", "B_R"};
  // The enumerator's number is the index, so the names must stand in the order of ModelVariant. A
  // name out of place would send RowLabel to another variant's row.
  return kNames[static_cast<int>(variant)];
}

// The label of the listed row that a program uses.
std::string RowLabel(WeightingMethod method, ModelVariant variant, TaxonLevel level, int axis) {
  std::string name = VariantName(variant);
  if (variant == ModelVariant::kS_R && level == TaxonLevel::kGenus && axis >= 2) {
    // Genus axis 2 of S_R gives "genus VESK_S_R 2" for kVesk and "genus TULM_PIRL_S_R 2" for the
    // other two methods, while axis 1 stays "genus S_R 1" for all three.
    name = method == WeightingMethod::kVesk ? "VESK_S_R" : "TULM_PIRL_S_R";
  }
  return std::string(LevelName(level)) + " " + name + " " + std::to_string(axis);
}

const ListedRow* FindRow(const std::string& label) {
  for (const ListedRow& row : kListing) {
    // The whole label must match, and the first match wins. A missing row gives nullptr, which the
    // caller has to check before it reads the terms.
    if (label == row.label) return &row;
  }
  return nullptr;
}

constexpr WeightingMethod kMethods[] = {WeightingMethod::kVesk, WeightingMethod::kTulm,
                                        WeightingMethod::kPirl};
constexpr ModelVariant kVariants[] = {ModelVariant::kA_S, ModelVariant::kA_R,
                                      ModelVariant::kS_S, ModelVariant::kS_R,
                                      ModelVariant::kB_S, ModelVariant::kB_R};
constexpr TaxonLevel kLevels[] = {TaxonLevel::kFamily, TaxonLevel::kGenus};

// Walks 3 methods, 6 variants, 2 levels and 3 axes, 108 combinations in all. They lead to only 38
// rows, since the method matters to the label just for genus axes 2 and 3 of S_R.
TEST(VariantCoefficientsTest, EveryFunctionMatchesTheListingTermByTerm) {
  std::set<std::string> used_rows;
  for (WeightingMethod method : kMethods) {
    for (ModelVariant variant : kVariants) {
      for (TaxonLevel level : kLevels) {
        for (int axis = 1; axis <= 3; ++axis) {
          std::string label = RowLabel(method, variant, level, axis);
          // The labels repeat across methods, so the method's number is added to tell which
          // combination failed.
          SCOPED_TRACE(label + " (method " + std::to_string(static_cast<int>(method)) + ")");
          const ListedRow* row = FindRow(label);
          ASSERT_NE(row, nullptr);
          used_rows.insert(label);
          ListedFunction listed = ParseTerms(row->terms);
          if (listed.sub_sum) {
            // The built flag means "terms 3 and 4": the bracket must stand there.
            ASSERT_EQ(listed.sub_sum_open, 2);
            ASSERT_EQ(listed.sub_sum_close, 3);
          }
          const ScoreFunction& built = VariantScoreFunction(method, variant, level, axis);
          // Stops the test on a mismatch, because the loop below uses one index for both lists and
          // would run past the shorter one.
          ASSERT_EQ(built.term_count, static_cast<int>(listed.terms.size()));
          EXPECT_EQ(built.sub_sum, listed.sub_sum);
          for (int k = 0; k < built.term_count; ++k) {
            EXPECT_EQ(built.terms[k].position, listed.terms[k].position) << "term " << k + 1;
            // Equal bits are a stricter test than equal values and leave no tolerance to choose.
            // The message shows both patterns in hexadecimal, where a last-place difference is
            // visible.
            EXPECT_EQ(Bits(built.terms[k].coefficient), listed.terms[k].coefficient_bits)
                << "term " << k + 1 << ": built " << Hex(Bits(built.terms[k].coefficient))
                << ", listed " << Hex(listed.terms[k].coefficient_bits);
          }
        }
      }
    }
  }
  // Together with the fixed size of kListing this also catches a repeated label: FindRow would
  // return only the first of the two rows, and fewer than 38 labels could be found.
  EXPECT_EQ(used_rows.size(), 38u) << "a listed row is used by no program";
}

// The rules every function of the built table keeps, checked on the table
// itself: three to eight terms, one constant, predictor positions 2 to 23
// but 1, 10, 14 and 16, none twice, and the sub-sum exactly where it belongs.
TEST(VariantCoefficientsTest, ShapeOfEveryBuiltFunction) {
  // Needs no row of the listing, so it can catch a slip made in both the table and the listing,
  // such as a predictor entered twice.
  for (WeightingMethod method : kMethods) {
    for (ModelVariant variant : kVariants) {
      for (TaxonLevel level : kLevels) {
        for (int axis = 1; axis <= 3; ++axis) {
          SCOPED_TRACE(RowLabel(method, variant, level, axis) + " (method " +
                       std::to_string(static_cast<int>(method)) + ")");
          const ScoreFunction& built = VariantScoreFunction(method, variant, level, axis);
          // The listing reaches both limits: genus B_R 3 has three terms and genus S_S 1 has
          // eight.
          ASSERT_GE(built.term_count, 3);
          ASSERT_LE(built.term_count, 8);
          int constants = 0;
          std::set<int> positions;
          for (int k = 0; k < built.term_count; ++k) {
            const int position = built.terms[k].position;
            if (position == kConstantTerm) {
              // The constant is counted and then skipped, as its position is a marker and not a
              // predictor number that the range checks could apply to.
              ++constants;
              continue;
            }
            EXPECT_GE(position, 2) << "term " << k + 1;
            EXPECT_LE(position, 23) << "term " << k + 1;
            for (int unused : {1, 10, 14, 16}) EXPECT_NE(position, unused) << "term " << k + 1;
            // insert reports false in second when the position is already in the set, so a
            // repeated predictor fails at its second term.
            EXPECT_TRUE(positions.insert(position).second) << "x" << position << " twice";
          }
          EXPECT_EQ(constants, 1);
          // The sub-sum is the constant and the x2 term, terms 3 and 4, of
          // genus axis 3 of A_S, A_R, S_S and S_R, and nowhere else.
          const bool expect_sub_sum =
              level == TaxonLevel::kGenus && axis == 3 &&
              (variant == ModelVariant::kA_S || variant == ModelVariant::kA_R ||
               variant == ModelVariant::kS_S || variant == ModelVariant::kS_R);
          EXPECT_EQ(built.sub_sum, expect_sub_sum);
          if (built.sub_sum) {
            // Indexes 2 and 3 are terms 3 and 4. The flag carries no positions of its own, so a
            // term inserted ahead of these two would silently move the sub-sum.
            EXPECT_EQ(built.terms[2].position, kConstantTerm);
            EXPECT_EQ(built.terms[3].position, 2);
          }
        }
      }
    }
  }
}

// Compares with bit patterns written as integers, which do not pass through strtof, so this check
// does not depend on how the listing is parsed. For 4e-08 the pattern 0x332bcc77 has exponent
// field 102, which is 2^-25, times a fraction of about 1.342177.
TEST(VariantCoefficientsTest, CoefficientsAreTheNearest32BitReals) {
  struct Case {
    WeightingMethod method;
    ModelVariant variant;
    TaxonLevel level;
    // The axis counts from 1 as in the labels, but the term is an index from 0: term 1 of family
    // A_R 2 is its second, x6*-7.94e-07.
    int axis, term;
    std::uint32_t bits;
  } cases[] = {
      // 0.049461365, -7.94e-07 and 4e-08.
      {WeightingMethod::kVesk, ModelVariant::kA_S, TaxonLevel::kFamily, 1, 0, 0x3d4a9800},
      {WeightingMethod::kTulm, ModelVariant::kA_R, TaxonLevel::kFamily, 2, 1, 0xb5552344},
      {WeightingMethod::kPirl, ModelVariant::kB_R, TaxonLevel::kGenus, 3, 0, 0x332bcc77},
  };
  for (const Case& c : cases) {
    const ScoreFunction& function = VariantScoreFunction(c.method, c.variant, c.level, c.axis);
    EXPECT_EQ(Bits(function.terms[c.term].coefficient), c.bits)
        << VariantName(c.variant) << " axis " << c.axis << ": "
        << Hex(Bits(function.terms[c.term].coefficient));
  }
}

// Compares addresses and not contents, so it relies on VariantScoreFunction returning a reference
// to a stored function that is the same object on each call. Equal functions held as two copies
// would fail here.
TEST(VariantCoefficientsTest, OnlyVeskSRGenusAxes2And3DependOnTheMethod) {
  std::set<const ScoreFunction*> distinct;
  for (ModelVariant variant : kVariants) {
    for (TaxonLevel level : kLevels) {
      for (int axis = 1; axis <= 3; ++axis) {
        auto of = [&](WeightingMethod method) {
          return &VariantScoreFunction(method, variant, level, axis);
        };
        const ScoreFunction* vesk = of(WeightingMethod::kVesk);
        const ScoreFunction* tulm = of(WeightingMethod::kTulm);
        const ScoreFunction* pirl = of(WeightingMethod::kPirl);
        bool own = variant == ModelVariant::kS_R && level == TaxonLevel::kGenus && axis >= 2;
        EXPECT_EQ(tulm, pirl);
        // Checks both directions: the VESK function must be a separate object for genus axes 2 and
        // 3 of S_R, and the very same object everywhere else.
        EXPECT_EQ(vesk != tulm, own) << VariantName(variant) << " " << LevelName(level) << " "
                                     << axis;
        // The PIRL function is not inserted, since it is expected above to be the TULM one. The
        // set drops repeated addresses, so its size is the number of functions stored.
        distinct.insert(vesk);
        distinct.insert(tulm);
      }
    }
  }
  // Shared functions are held once: 38 entries, 30 functions.
  EXPECT_EQ(distinct.size(), 30u);
}

}  // namespace
