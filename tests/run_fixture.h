// A working directory of the four input files, built from values a test
// chooses, for running the real programs.
#ifndef TESTS_RUN_FIXTURE_H_
#define TESTS_RUN_FIXTURE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace model_test {

// Predictor values of one site by position 1 to 23 (index 0 unused);
// positions 6 and 7 are written as integers.
struct Predictors {
  std::array<double, 24> value{};
};

struct RunFixture {
  RunFixture();

  Predictors test_site;
  std::vector<std::string> ids;             // 129 identifiers (genus file)
  std::vector<Predictors> reference;        // 129 sites
  std::vector<std::vector<double>> family;  // [site 0..128][taxon 0..123]
  std::vector<std::vector<double>> genus;   // [site 0..128][taxon 0..230]
  std::vector<std::string> family_names;    // 124
  std::vector<std::string> genus_names;     // 231

  // The texts of the five input files, values separated by blanks, LF line
  // ends, reals in their shortest exact form.
  std::string TestSiteText() const;
  std::string ReferencePredictorText() const;
  std::string FamilyText() const;
  std::string GenusText() const;

  // Writes all five input files (both reference predictor files alike).
  void WriteTo(const std::string& directory) const;
};

// Every reference site at the test site's place, taxon 1 present at every
// site and no other: every program completes, with the expected values
// 1.00 for taxon 1 and .00 for the rest.
RunFixture SameSiteFixture();

// A real as the shortest text that reads back to the same float.
std::string RealText(double value);

}  // namespace model_test

#endif  // TESTS_RUN_FIXTURE_H_
