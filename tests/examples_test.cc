// End to end on the shipped example working directory (examples/): every
// program runs it to completion, and its files and echo agree with values
// recomputed here in plain double precision from the input files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "variants/method_parameters.h"
#include "variants/variant_coefficients.h"

namespace model_test {
namespace {

using model::ModelVariant;
using model::TaxonLevel;
using model::WeightingMethod;

// Sites in each reference file, one per line below the heading. The order of the lines ties
// predictors, taxon values, distances and flags together by index.
constexpr int kSiteCount = 129;
constexpr int kFamilyCount = 124;
constexpr int kGenusCount = 231;

// A recomputed distance this close (relative) to a selection boundary may
// fall either side of it in the programs' 32-bit arithmetic.
constexpr double kBoundaryMargin = 1e-5;

// Both surveys are copied for each program, whichever of the two its variant uses.
const char* const kInputFiles[] = {"testsitepre.txt", "referencepre_S.txt", "referencepre_R.txt",
                                   "referencefamily.txt", "referencegenus.txt"};

// ---- reading the example files, independently of the program's reader ----

// Values of one line: separated by blanks, TABs and commas; a value that
// starts with an apostrophe runs to the next one.
std::vector<std::string> LineValues(const std::string& line) {
  std::vector<std::string> values;
  std::size_t at = 0;
  while (at < line.size()) {
    char c = line[at];
    // Runs of separators give no empty values, and skipping the carriage return makes CR LF and LF
    // files read alike.
    if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
      ++at;
    } else if (c == '\'') {
      // A quoted value may hold blanks and commas, and loses its apostrophes: 'a b' 3 gives "a b"
      // and "3". The closing apostrophe must be on the same line, since scanning resumes just
      // behind it.
      std::size_t close = line.find('\'', at + 1);
      values.push_back(line.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      std::size_t end = line.find_first_of(" \t,\r", at);
      if (end == std::string::npos) end = line.size();
      values.push_back(line.substr(at, end - at));
      at = end;
    }
  }
  return values;
}

// An empty line still gives an entry, so the index stays the line number counted from 0. A line
// end at the very end of the text adds no further entry.
std::vector<std::vector<std::string>> FileLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(LineValues(text.substr(at, end - at)));
    at = end + 1;
  }
  return lines;
}

std::string ExampleFile(const std::string& name) {
  return ReadFile(std::string(MODEL_SOURCE_DIR) + "/examples/" + name);
}

// Predictor values by position 1 to 23 as the programs store them: 32-bit
// reals, positions 6 and 7 whole numbers.
struct Predictors {
  // Indexed by position, so element 0 is unused in both arrays.
  std::array<double, 24> x{};
  // The values as typed in the file, which the echo check needs to compare with what was printed.
  std::array<std::string, 24> text;
};

// `first` is the index of position 1 on the line: 0 for the test site, 2 for a reference line,
// which has two leading columns. A line that is too short throws from at().
Predictors ParsePredictors(const std::vector<std::string>& values, std::size_t first) {
  Predictors site;
  for (int k = 1; k <= 23; ++k) {
    const std::string& text = values.at(first + static_cast<std::size_t>(k - 1));
    site.text[static_cast<std::size_t>(k)] = text;
    // Reals are rounded to 32 bits before they are widened, so 0.1 enters the recomputation as
    // 0.10000000149..., and only the later arithmetic is more precise.
    site.x[static_cast<std::size_t>(k)] =
        (k == 6 || k == 7) ? static_cast<double>(std::stol(text))
                           : static_cast<double>(std::strtof(text.c_str(), nullptr));
  }
  return site;
}

struct TaxaFile {
  std::vector<std::string> names;
  std::vector<std::string> ids;
  std::vector<std::vector<double>> values;  // [site 0..128][taxon]
};

TaxaFile ParseTaxa(const std::string& text, int taxon_count) {
  auto lines = FileLines(text);
  TaxaFile file;
  // The first two headings belong to the leading columns, so taxon j is value 2 + j on the heading
  // and on each site line alike.
  file.names.assign(lines.at(0).begin() + 2, lines.at(0).end());
  for (int site = 1; site <= kSiteCount; ++site) {
    const auto& line = lines.at(static_cast<std::size_t>(site));
    file.ids.push_back(line.at(0));
    std::vector<double> row;
    for (int j = 0; j < taxon_count; ++j) {
      row.push_back(std::strtof(line.at(2 + static_cast<std::size_t>(j)).c_str(), nullptr));
    }
    file.values.push_back(row);
  }
  return file;
}

struct ExampleData {
  Predictors test_site;
  std::vector<Predictors> reference_s;
  std::vector<Predictors> reference_r;
  TaxaFile family;
  TaxaFile genus;
};

std::vector<Predictors> ParseReference(const std::string& text) {
  auto lines = FileLines(text);
  std::vector<Predictors> sites;
  // Starts at 1 to pass over the heading line.
  for (int site = 1; site <= kSiteCount; ++site) {
    sites.push_back(ParsePredictors(lines.at(static_cast<std::size_t>(site)), 2));
  }
  return sites;
}

// Parsed on first use and then shared by all tests in the process, so references into it stay
// valid until the end of the run.
const ExampleData& Examples() {
  static const ExampleData data = [] {
    ExampleData d;
    d.test_site = ParsePredictors(FileLines(ExampleFile("testsitepre.txt")).at(0), 0);
    d.reference_s = ParseReference(ExampleFile("referencepre_S.txt"));
    d.reference_r = ParseReference(ExampleFile("referencepre_R.txt"));
    d.family = ParseTaxa(ExampleFile("referencefamily.txt"), kFamilyCount);
    d.genus = ParseTaxa(ExampleFile("referencegenus.txt"), kGenusCount);
    return d;
  }();
  return data;
}

// Cuts or pads on the right: at width 4, "abcdef" gives "abcd" and "ab" gives "ab" with two
// blanks.
std::string Fitted(const std::string& text, std::size_t width) {
  std::string fitted = text.substr(0, width);
  fitted.resize(width, ' ');
  return fitted;
}

// ---- the model, recomputed ----

struct Program {
  // Names the executable to run and also the test instance, so it may hold only letters, digits
  // and underscores.
  const char* name;
  WeightingMethod method;
  ModelVariant variant;
};

// Each of the three methods with each of the six variants, 18 programs.
const Program kPrograms[] = {
    {"VESK_A_S", WeightingMethod::kVesk, ModelVariant::kA_S},
    {"VESK_A_R", WeightingMethod::kVesk, ModelVariant::kA_R},
    {"VESK_S_S", WeightingMethod::kVesk, ModelVariant::kS_S},
    {"VESK_S_R", WeightingMethod::kVesk, ModelVariant::kS_R},
    {"VESK_B_S", WeightingMethod::kVesk, ModelVariant::kB_S},
    {"VESK_B_R", WeightingMethod::kVesk, ModelVariant::kB_R},
    {"TULM_A_S", WeightingMethod::kTulm, ModelVariant::kA_S},
    {"TULM_A_R", WeightingMethod::kTulm, ModelVariant::kA_R},
    {"TULM_S_S", WeightingMethod::kTulm, ModelVariant::kS_S},
    {"TULM_S_R", WeightingMethod::kTulm, ModelVariant::kS_R},
    {"TULM_B_S", WeightingMethod::kTulm, ModelVariant::kB_S},
    {"TULM_B_R", WeightingMethod::kTulm, ModelVariant::kB_R},
    {"PIRL_A_S", WeightingMethod::kPirl, ModelVariant::kA_S},
    {"PIRL_A_R", WeightingMethod::kPirl, ModelVariant::kA_R},
    {"PIRL_S_S", WeightingMethod::kPirl, ModelVariant::kS_S},
    {"PIRL_S_R", WeightingMethod::kPirl, ModelVariant::kS_R},
    {"PIRL_B_S", WeightingMethod::kPirl, ModelVariant::kB_S},
    {"PIRL_B_R", WeightingMethod::kPirl, ModelVariant::kB_R},
};

// Found by GoogleTest through the argument's namespace; without it a failure would print the
// parameter as raw bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

bool ReadsRFile(const Program& program) {
  return program.variant == ModelVariant::kA_R || program.variant == ModelVariant::kS_R ||
         program.variant == ModelVariant::kB_R;
}

// A plain running sum in double. The programs keep each score as a 32-bit
// real; rounding to one here as well leaves the recomputed distances within
// a few units in the last place of theirs instead of a score's rounding.
double Score(const model::ScoreFunction& function, const Predictors& site) {
  double sum = 0.0;
  for (int t = 0; t < function.term_count; ++t) {
    const model::ScoreTerm& term = function.terms[t];
    double coefficient = term.coefficient;
    // A constant term adds its coefficient alone. The test must come before the array access,
    // because kConstantTerm marks the term and is not a predictor position.
    sum += term.position == model::kConstantTerm
               ? coefficient
               : site.x[static_cast<std::size_t>(term.position)] * coefficient;
  }
  return static_cast<float>(sum);
}

// Euclidean distance between each reference site and the test site in the space of the three
// scores: differences of 1, 2 and 2 give 3. The result keeps the order of the reference file,
// which the callers rely on to match sites by index.
std::vector<double> Distances(const Program& program, TaxonLevel level) {
  const ExampleData& data = Examples();
  const auto& reference = ReadsRFile(program) ? data.reference_r : data.reference_s;
  std::array<double, 3> test{};
  for (int axis = 1; axis <= 3; ++axis) {
    test[static_cast<std::size_t>(axis - 1)] =
        Score(model::VariantScoreFunction(program.method, program.variant, level, axis),
              data.test_site);
  }
  std::vector<double> distances;
  for (const Predictors& site : reference) {
    double squares = 0.0;
    for (int axis = 1; axis <= 3; ++axis) {
      double difference =
          Score(model::VariantScoreFunction(program.method, program.variant, level, axis), site) -
          test[static_cast<std::size_t>(axis - 1)];
      squares += difference * difference;
    }
    distances.push_back(std::sqrt(squares));
  }
  return distances;
}

// The margin grows with the boundary: at a boundary of 2, distances within 0.00002 of it count as
// near.
bool NearBoundary(double distance, double boundary) {
  return std::fabs(distance - boundary) <= kBoundaryMargin * boundary;
}

// Per site: 1 selected, 0 not, -1 too close to a boundary to tell. The
// weights are meaningful only when `clear` (no site and no count in doubt).
struct Selection {
  std::vector<int> flag;
  std::vector<double> weight;
  // Once false, the weighted means are no longer compared; the format of the file and the decided
  // flags still are.
  bool clear = true;
  int inner_count = 0;
  // Set only for the radius methods; the nearest-site selection leaves it at 0.
  double working_radius = 0.0;
  // Counts the flags that are 1; sites in doubt are left out and allowed for separately.
  int selected = 0;
};

// VESK: the k nearest sites, weight 1/sqrt(d).
Selection NearestSites(const std::vector<double>& distances, int k) {
  // Sorts a copy, since the distances themselves must stay in site order for the flags and
  // weights.
  std::vector<double> sorted = distances;
  std::sort(sorted.begin(), sorted.end());
  double cut = sorted.at(static_cast<std::size_t>(k - 1));
  // The nearest site left out. It must exist, so k has to be smaller than the number of sites.
  double next = sorted.at(static_cast<std::size_t>(k));
  // The k-th and the next distance must be clearly apart, or rounding could swap them. With k = 2
  // and distances 1, 2 and 2.00001 there is no gap: the last two are in doubt and the first is
  // still selected.
  bool gap = next - cut > kBoundaryMargin * cut;
  Selection s;
  // A distance of zero would have an infinite weight, so such a selection is not used for means.
  s.clear = gap && sorted.front() > 0.0;
  for (double d : distances) {
    int flag = d <= cut ? 1 : 0;
    if (!gap && d >= cut * (1 - kBoundaryMargin) && d <= next * (1 + kBoundaryMargin)) flag = -1;
    s.flag.push_back(flag);
    s.weight.push_back(flag == 1 ? 1.0 / std::sqrt(d) : 0.0);
    s.selected += flag == 1;
  }
  return s;
}

// Widens in proportion to the sites lacking. With radii 1 and 3, a minimum of 4 and 1 site inside,
// the result is 1 + 2 * 3 / 4 = 2.5; with none inside it is the outer radius. The early return
// also keeps a minimum of zero away from the division.
double WorkingRadius(float inner, float outer, int min_sites, int inner_count) {
  if (min_sites <= inner_count) return inner;
  double widened = (static_cast<double>(outer) - inner) * (min_sites - inner_count) / min_sites;
  return static_cast<float>(widened + inner);
}

// TULM and PIRL: the sites within the working radius, which widens from
// the inner radius when fewer than min_sites lie within that. TULM weighs
// on the scale of its weight radius, PIRL on that of the working radius.
Selection WithinRadius(const std::vector<double>& distances, float inner, float outer,
                       int min_sites, double weight_scale, double exponent) {
  Selection s;
  // Lower and upper limit of the number of sites within the inner radius. They differ by the sites
  // too near that radius to tell, and each such site could change the working radius.
  int surely_inside = 0;
  int maybe_inside = 0;
  for (double d : distances) {
    surely_inside += d <= inner && !NearBoundary(d, inner);
    maybe_inside += d <= inner || NearBoundary(d, inner);
  }
  s.clear = surely_inside == maybe_inside;
  s.inner_count = surely_inside;
  s.working_radius = WorkingRadius(inner, outer, min_sites, surely_inside);
  // One working radius for each count the programs might arrive at. A site is decided only if all
  // of them agree: with radii 1 and 3 and a minimum of 4, counts of 1 and 2 give 2.5 and 2, so a
  // distance of 2.2 stays in doubt.
  std::vector<double> radii;
  for (int count = surely_inside; count <= maybe_inside; ++count) {
    radii.push_back(WorkingRadius(inner, outer, min_sites, count));
  }
  // A weight scale of zero, as passed for PIRL, stands for the working radius.
  double scale = weight_scale > 0.0 ? weight_scale : s.working_radius;
  for (double d : distances) {
    bool inside_all = true;
    bool outside_all = true;
    bool doubtful = false;
    for (double radius : radii) {
      inside_all = inside_all && d <= radius;
      outside_all = outside_all && d > radius;
      doubtful = doubtful || NearBoundary(d, radius);
    }
    int flag = doubtful || !(inside_all || outside_all) ? -1 : inside_all ? 1 : 0;
    s.clear = s.clear && flag != -1;
    s.flag.push_back(flag);
    // The weight falls from 1 at distance zero to 0 at the scale: with scale 2 and exponent 2,
    // distance 1 weighs 0.75. The maximum holds it at 0 for a selected site farther out than the
    // scale, where the formula turns negative.
    s.weight.push_back(flag == 1 ? std::max(0.0, 1.0 - std::pow(d / scale, exponent)) : 0.0);
    s.selected += flag == 1;
  }
  return s;
}

// Coefficients and method parameters are taken from the model's own functions, so this
// recomputation tests the arithmetic and the selection rule, not those numbers.
Selection Select(const Program& program, TaxonLevel level) {
  std::vector<double> distances = Distances(program, level);
  model::MethodParameters p =
      model::BuiltInMethodParameters(program.method, program.variant, level);
  switch (program.method) {
    case WeightingMethod::kVesk:
      return NearestSites(distances, p.vesk.neighbour_count);
    case WeightingMethod::kTulm:
      return WithinRadius(distances, p.tulm.inner_radius, p.tulm.outer_radius, p.tulm.min_sites,
                          p.tulm.weight_radius, p.tulm.weight_exponent);
    case WeightingMethod::kPirl:
      // Leaves the switch for the return below it, so that the function also ends in a return for
      // the compiler.
      break;
  }
  return WithinRadius(distances, p.pirl.inner_radius, p.pirl.outer_radius, p.pirl.min_sites, 0.0,
                      p.pirl.weight_exponent);
}

// ---- checks of the written files ----

// An F5.2 field: five asterisks, or right-justified [-]digits.dd with no
// leading zero and no minus sign on a value written as zero.
bool IsTwoDecimalField(const std::string& field) {
  if (field.size() != 5) return false;
  // Asterisks fill the field when a value is too wide for it, as 123.46 with its six characters
  // would be.
  if (field == "*****") return true;
  std::string number = field.substr(field.find_first_not_of(' '));
  bool negative = number[0] == '-';
  if (negative) number.erase(0, 1);
  std::size_t point = number.find('.');
  // The point and exactly two characters must remain: "12.50" has size 5 and its point at 2.
  // Blanks behind the number would raise the difference and fail here, which enforces the right
  // justification.
  if (point == std::string::npos || number.size() - point != 3) return false;
  // Refuses "0.50" but lets ".50" through, whose point is at 0.
  if (point > 0 && number[0] == '0') return false;
  bool nonzero = false;
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (i == point) continue;
    if (!std::isdigit(static_cast<unsigned char>(number[i]))) return false;
    nonzero = nonzero || number[i] != '0';
  }
  // "-.01" passes and "-.00" does not.
  return nonzero || !negative;
}

void CheckExpectedValueFile(const std::string& file, const std::vector<std::string>& names,
                            std::size_t width, const std::vector<std::vector<double>>& values,
                            const Selection& selection) {
  const std::size_t record = width + 7;
  ASSERT_EQ(file.size(), names.size() * record);
  double weight_sum = 0.0;
  for (double w : selection.weight) weight_sum += w;
  int compared = 0;
  int cut = 0;     // names longer than their field, written cut
  int quoted = 0;  // names with a blank or a slash, which only a quoted value holds
  for (std::size_t j = 0; j < names.size(); ++j) {
    SCOPED_TRACE("taxon " + std::to_string(j + 1) + " " + names[j]);
    std::string line = file.substr(j * record, record);
    EXPECT_EQ(line.substr(0, width), Fitted(names[j], width));
    const std::string written = line.substr(0, width);
    if (names[j].size() > width && written == names[j].substr(0, width)) ++cut;
    if (written.find('/') != std::string::npos ||
        written.find_last_not_of(' ') > written.find(' ')) {
      ++quoted;
    }
    std::string field = line.substr(width, 5);
    EXPECT_TRUE(IsTwoDecimalField(field)) << "«" << field << "»";
    EXPECT_EQ(line.substr(width + 5), "\r\n");
    if (!selection.clear || field == "*****") continue;
    double sum = 0.0;
    for (int site = 0; site < kSiteCount; ++site) {
      sum += selection.weight[static_cast<std::size_t>(site)] *
             values[static_cast<std::size_t>(site)][j];
    }
    double expected = sum / weight_sum;
    double hundredths = expected * 100.0;
    double printed = std::strtod(field.c_str(), nullptr);
    // The programs' 32-bit sums carry relative errors of a few 1e-6, so
    // values that close to a rounding boundary may round either way.
    double from_boundary = std::fabs(hundredths - std::floor(hundredths) - 0.5);
    if (from_boundary < 1e-3 * std::fabs(expected) + 1e-4) {
      EXPECT_NEAR(printed, expected, 0.01);
    } else {
      double rounded = std::round(hundredths);  // halves never get here
      EXPECT_EQ(std::lround(printed * 100.0), static_cast<long>(rounded))
          << "«" << field << "» for " << expected;
      ++compared;
    }
  }
  EXPECT_GT(compared, static_cast<int>(names.size()) * 9 / 10);
  // The example names reach both edges of the name field.
  EXPECT_GE(cut, 3);
  EXPECT_GE(quoted, 1);
}

void CheckFlagFile(const std::string& file, const char* column, const Selection& selection) {
  // A heading of 20 bytes and 129 records of 23: a name of 15, a TAB, a flag of 5 and CR LF.
  ASSERT_EQ(file.size(), 2987u);
  EXPECT_EQ(file.substr(0, 20), std::string(" StationID\t") + column + "\r\n");
  // The genus file's identifiers serve both levels; ExampleData checks that the family file has
  // the same ones in the same order.
  const std::vector<std::string>& ids = Examples().genus.ids;
  int flagged = 0;
  for (int site = 1; site <= kSiteCount; ++site) {
    SCOPED_TRACE("site " + std::to_string(site));
    std::string line = file.substr(20 + static_cast<std::size_t>(site - 1) * 23, 23);
    EXPECT_EQ(line.substr(0, 15), Fitted(ids[static_cast<std::size_t>(site - 1)], 15));
    EXPECT_EQ(line[15], '\t');
    std::string flag = line.substr(16, 5);
    EXPECT_TRUE(flag == "    0" || flag == "    1") << "«" << flag << "»";
    EXPECT_EQ(line.substr(21), "\r\n");
    flagged += flag == "    1";
    int recomputed = selection.flag[static_cast<std::size_t>(site - 1)];
    // A site in doubt may have either flag, but its record must still be well formed.
    if (recomputed != -1) {
      EXPECT_EQ(flag, recomputed == 1 ? "    1" : "    0");
    }
  }
  // Undecided sites may go either way; the decided ones must add up.
  int undecided = static_cast<int>(std::count(selection.flag.begin(), selection.flag.end(), -1));
  // With 8 sites selected and 2 in doubt, between 8 and 10 flags may be set.
  EXPECT_GE(flagged, selection.selected);
  EXPECT_LE(flagged, selection.selected + undecided);
}

// The echo's values, read back from standard output in order: positions 6
// and 7 exact, every other value agreeing with the input to 7 significant
// digits, and the CR LF that ends the run. The records' layout, the same
// for any values, is checked byte for byte by the echo tests.
void CheckEcho(const std::string& output, int echo_count) {
  ASSERT_GE(output.size(), 2u);
  EXPECT_EQ(output.substr(output.size() - 2), "\r\n");
  std::vector<std::string> values;
  for (const auto& line : FileLines(output)) values.insert(values.end(), line.begin(), line.end());
  ASSERT_EQ(values.size(), static_cast<std::size_t>(echo_count)) << output;
  const Predictors& input = Examples().test_site;
  for (int k = 1; k <= echo_count; ++k) {
    const std::string& echoed = values[static_cast<std::size_t>(k - 1)];
    const std::string& given = input.text[static_cast<std::size_t>(k)];
    SCOPED_TRACE("position " + std::to_string(k) + ": «" + echoed + "» for «" + given + "»");
    if (k == 6 || k == 7) {
      EXPECT_EQ(echoed, std::to_string(std::stol(given)));
      continue;
    }
    double in = std::strtod(given.c_str(), nullptr);
    double out = std::strtod(echoed.c_str(), nullptr);
    if (in == 0.0) {
      EXPECT_EQ(out, 0.0);
      continue;
    }
    double seventh_digit = std::pow(10.0, std::floor(std::log10(std::fabs(in))) - 6.0);
    EXPECT_LE(std::fabs(out - in), 0.5 * seventh_digit + 1e-7 * std::fabs(in));
    EXPECT_NE(echoed.find('.'), std::string::npos);
  }
}

// ---- the tests ----

class ExampleRun : public testing::TestWithParam<Program> {};

TEST_P(ExampleRun, CompletesAndAgreesWithRecomputedSelectionAndMeans) {
  const Program& program = GetParam();
  TempDir dir;
  // Each run gets a fresh directory with its own copies, so output files found there afterwards
  // come from this program alone.
  for (const char* name : kInputFiles) WriteFile(dir.File(name), ExampleFile(name));
  ProgramResult result = RunProgram(program.name, dir.path());
  // A failed run ends the test here, before its output files are read.
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");

  // The one program that echoes 22 values and leaves out position 23.
  const bool short_echo = std::string(program.name) == "TULM_B_S";
  {
    SCOPED_TRACE("echo");
    CheckEcho(result.standard_output, short_echo ? 22 : 23);
  }

  const ExampleData& data = Examples();
  struct Level {
    TaxonLevel level;
    const char* bio;
    const char* ref;
    const char* column;
    const TaxaFile& taxa;
    std::size_t width;
  };
  const Level levels[] = {
      {TaxonLevel::kFamily, "fbio.txt", "fref.txt", "F_RefID", data.family, 17},
      {TaxonLevel::kGenus, "gbio.txt", "gref.txt", "G_RefID", data.genus, 23},
  };
  for (const Level& level : levels) {
    SCOPED_TRACE(level.bio);
    Selection selection = Select(program, level.level);
    // The example data is made so that every selection does real work and
    // no site sits on a boundary.
    EXPECT_TRUE(selection.clear);
    // Neither none nor all of the sites may be selected, or a program that ignored the distances
    // could pass.
    EXPECT_GT(selection.selected, 0);
    EXPECT_LT(selection.selected, kSiteCount);
    // Puts the count into the test report, where it can be read even when the test passes.
    RecordProperty(std::string(level.ref) + "_selected", selection.selected);

    CheckFlagFile(ReadFile(dir.File(level.ref)), level.column, selection);
    CheckExpectedValueFile(ReadFile(dir.File(level.bio)), level.taxa.names, level.width,
                           level.taxa.values, selection);
  }
  // The sizes written out as numbers: 124 records of 17 + 7 bytes and 231 of 23 + 7. They hold
  // even if the parsed name lists were wrong.
  EXPECT_EQ(ReadFile(dir.File("fbio.txt")).size(), 2976u);
  EXPECT_EQ(ReadFile(dir.File("gbio.txt")).size(), 6930u);
}

std::string ProgramName(const testing::TestParamInfo<Program>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(AllPrograms, ExampleRun, testing::ValuesIn(kPrograms), ProgramName);

// What a run leaves: the echo on standard output and the four files.
struct RunOutputs {
  ProgramResult result;
  std::string files[4];
};

const char* const kOutputFiles[] = {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"};

RunOutputs RunIn(const TempDir& dir, const char* program) {
  RunOutputs outputs{RunProgram(program, dir.path()), {}};
  for (int f = 0; f < 4; ++f) {
    const std::string path = dir.File(kOutputFiles[f]);
    if (FileExists(path)) outputs.files[f] = ReadFile(path);
  }
  return outputs;
}

// Each program reads the reference predictor file of its variant's second
// letter and no other: without the other survey it writes the same bytes,
// and with its own survey replaced by the other one (whose measurements
// differ) its results change.
TEST(ExampleSurveys, EachProgramReadsTheSurveyOfItsVariant) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const char* own = ReadsRFile(program) ? "referencepre_R.txt" : "referencepre_S.txt";
    const char* other = ReadsRFile(program) ? "referencepre_S.txt" : "referencepre_R.txt";

    TempDir complete;
    for (const char* name : kInputFiles) WriteFile(complete.File(name), ExampleFile(name));
    const RunOutputs expected = RunIn(complete, program.name);
    ASSERT_EQ(expected.result.exit_status, 0) << expected.result.standard_error;

    TempDir without_other;
    for (const char* name : kInputFiles) {
      if (std::string(name) != other) WriteFile(without_other.File(name), ExampleFile(name));
    }
    const RunOutputs alone = RunIn(without_other, program.name);
    EXPECT_EQ(alone.result.exit_status, 0) << alone.result.standard_error;
    EXPECT_EQ(alone.result.standard_output, expected.result.standard_output);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(alone.files[f], expected.files[f]) << kOutputFiles[f];

    TempDir swapped;
    for (const char* name : kInputFiles) WriteFile(swapped.File(name), ExampleFile(name));
    WriteFile(swapped.File(own), ExampleFile(other));
    const RunOutputs changed = RunIn(swapped, program.name);
    EXPECT_EQ(changed.result.exit_status, 0) << changed.result.standard_error;
    bool any_differs = false;
    for (int f = 0; f < 4; ++f) any_differs = any_differs || changed.files[f] != expected.files[f];
    EXPECT_TRUE(any_differs) << "the other survey gives the same results";
  }
}

}  // namespace
}  // namespace model_test
