/*
 * Builds synthetic model inputs in memory and turns them into blank-separated text files. The
 * constructor sizes the tables and names their rows and columns, and SameSiteFixture fills them
 * with matching sites. A test may then change the public fields before WriteTo, which formats
 * whatever they hold at that moment. Predictor lines and taxon tables both format reals through
 * RealText.
 */
#include "tests/run_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "tests/test_support.h"

namespace model_test {

RunFixture::RunFixture()
    : ids(129), reference(129), family(129, std::vector<double>(124, 0.0)),
      genus(129, std::vector<double>(231, 0.0)), family_names(124), genus_names(231) {
  // Ids are padded to three digits, ST001 to ST129, so all have the same width.
  for (int i = 0; i < 129; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "ST%03d", i + 1);
    ids[static_cast<std::size_t>(i)] = id;
  }
  for (int j = 0; j < 124; ++j) family_names[static_cast<std::size_t>(j)] = "Family" + std::to_string(j + 1);
  for (int j = 0; j < 231; ++j) genus_names[static_cast<std::size_t>(j)] = "Genus" + std::to_string(j + 1);
}

RunFixture SameSiteFixture() {
  RunFixture fixture;
  for (int position = 1; position <= 23; ++position) {
    fixture.test_site.value[static_cast<std::size_t>(position)] = position * 0.5;
  }
  // Replaces the 3.0 and 3.5 set by the loop; this must come before test_site is copied to the
  // reference sites.
  fixture.test_site.value[6] = 86400;
  fixture.test_site.value[7] = 1250000;
  for (auto& site : fixture.reference) site = fixture.test_site;
  // Column 0 is taxon 1; the other columns keep the constructor's 0.0.
  for (auto& row : fixture.family) row[0] = 1.0;
  for (auto& row : fixture.genus) row[0] = 1.0;
  return fixture;
}

std::string RealText(double value) {
  float stored = static_cast<float>(value);
  char text[64];
  // Nine significant digits identify any finite float, so the loop ends with a matching text. 11.5
  // gives "1e+01", then "12", then "11.5", which matches; 10 stops at once as "1e+01".
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(stored));
    if (std::strtof(text, nullptr) == stored) break;
  }
  return text;
}

namespace {

std::string PredictorValues(const Predictors& site) {
  std::string line;
  for (int position = 1; position <= 23; ++position) {
    if (position > 1) line += ' ';
    if (position == 6 || position == 7) {
      // The cast drops any fraction, so 3.5 would be written as 3.
      line += std::to_string(static_cast<long long>(site.value[static_cast<std::size_t>(position)]));
    } else {
      line += RealText(site.value[static_cast<std::size_t>(position)]);
    }
  }
  return line;
}

std::string TaxaText(const std::vector<std::string>& ids, const std::vector<std::string>& names,
                     const std::vector<std::vector<double>>& values) {
  std::string text = "StationID X";
  for (const std::string& name : names) text += " " + name;
  text += "\n";
  // Rows pair with ids by index, so values needs a row for every id.
  for (std::size_t site = 0; site < ids.size(); ++site) {
    text += ids[site] + " 1";
    for (double value : values[site]) text += " " + RealText(value);
    text += "\n";
  }
  return text;
}

}  // namespace

std::string RunFixture::TestSiteText() const { return PredictorValues(test_site) + "\n"; }

std::string RunFixture::ReferencePredictorText() const {
  std::string text = "StationID Spare x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 x11 x12 x13 x14 x15 x16 x17 x18 x19 x20 x21 x22 x23\n";
  for (std::size_t site = 0; site < reference.size(); ++site) {
    text += ids[site] + " 1 " + PredictorValues(reference[site]) + "\n";
  }
  return text;
}

std::string RunFixture::FamilyText() const { return TaxaText(ids, family_names, family); }
std::string RunFixture::GenusText() const { return TaxaText(ids, genus_names, genus); }

void RunFixture::WriteTo(const std::string& directory) const {
  WriteFile(directory + "/testsitepre.txt", TestSiteText());
  WriteFile(directory + "/referencepre_S.txt", ReferencePredictorText());
  WriteFile(directory + "/referencepre_R.txt", ReferencePredictorText());
  WriteFile(directory + "/referencefamily.txt", FamilyText());
  WriteFile(directory + "/referencegenus.txt", GenusText());
}

}  // namespace model_test
