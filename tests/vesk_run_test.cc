// End to end: a VESK program on a small working directory whose results
// follow from its layout, checked byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_fixture.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

std::string Padded(const std::string& text, std::size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return padded;
}

std::string FlagFile(const char* header, const std::vector<std::string>& ids, int flagged) {
  std::string text = std::string(" StationID\t") + header + "\r\n";
  for (int site = 1; site <= 129; ++site) {
    text += Padded(ids[static_cast<std::size_t>(site - 1)], 15) + "\t    " +
            (site <= flagged ? "1" : "0") + "\r\n";
  }
  return text;
}

// Reference site i lies at x13 = i and the test site at 0, so in variant
// B_S the distances grow with i at both levels (x13 enters family axis 1
// and genus axis 3 only): the k nearest sites are sites 1 to k.
RunFixture GrowingDistanceFixture() {
  RunFixture fixture;
  for (int site = 1; site <= 129; ++site) {
    fixture.reference[static_cast<std::size_t>(site - 1)].value[13] = site;
    auto& family = fixture.family[static_cast<std::size_t>(site - 1)];
    auto& genus = fixture.genus[static_cast<std::size_t>(site - 1)];
    family[0] = 1.0;                       // the same everywhere: mean exactly 1
    family[2] = 4.0;                       // a power of two scales every sum exactly
    family[3] = site > 12 ? 50.0 : 0.0;    // only at sites the cut-off leaves out
    family[4] = -0.5;
    genus[0] = 1.0;
    genus[1] = site > 30 ? 7.0 : 0.0;
    genus[230] = 0.25;
  }
  return fixture;
}

TEST(VeskRun, NearestSitesSelectedAndMeansExact) {
  TempDir dir;
  RunFixture fixture = GrowingDistanceFixture();
  fixture.ids[4] = "A-very-long-identifier";
  fixture.WriteTo(dir.path());

  ProgramResult result = RunProgram("VESK_B_S", dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_error, "");

  std::string fbio = ReadFile(dir.File("fbio.txt"));
  ASSERT_EQ(fbio.size(), 2976u);
  EXPECT_EQ(fbio.substr(0, 24), Padded("Family1", 17) + " 1.00\r\n");
  EXPECT_EQ(fbio.substr(24, 24), Padded("Family2", 17) + "  .00\r\n");
  EXPECT_EQ(fbio.substr(48, 24), Padded("Family3", 17) + " 4.00\r\n");
  EXPECT_EQ(fbio.substr(72, 24), Padded("Family4", 17) + "  .00\r\n");
  EXPECT_EQ(fbio.substr(96, 24), Padded("Family5", 17) + " -.50\r\n");
  EXPECT_EQ(fbio.substr(2952, 24), Padded("Family124", 17) + "  .00\r\n");

  std::string gbio = ReadFile(dir.File("gbio.txt"));
  ASSERT_EQ(gbio.size(), 6930u);
  EXPECT_EQ(gbio.substr(0, 30), Padded("Genus1", 23) + " 1.00\r\n");
  EXPECT_EQ(gbio.substr(30, 30), Padded("Genus2", 23) + "  .00\r\n");
  EXPECT_EQ(gbio.substr(6900, 30), Padded("Genus231", 23) + "  .25\r\n");

  std::vector<std::string> ids = fixture.ids;
  ids[4] = "A-very-long-ide";  // cut to 15 characters
  EXPECT_EQ(ReadFile(dir.File("fref.txt")), FlagFile("F_RefID", ids, 12));
  EXPECT_EQ(ReadFile(dir.File("gref.txt")), FlagFile("G_RefID", ids, 30));
}

TEST(VeskRun, OldLongerOutputFilesAreReplacedWhole) {
  TempDir dir;
  GrowingDistanceFixture().WriteTo(dir.path());
  for (const char* name : {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"}) {
    WriteFile(dir.File(name), std::string(10000, 'x'));
  }
  ProgramResult result = RunProgram("VESK_B_S", dir.path(), "some ignored arguments");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("fbio.txt")).size(), 2976u);
  EXPECT_EQ(ReadFile(dir.File("fref.txt")).size(), 2987u);
  EXPECT_EQ(ReadFile(dir.File("gbio.txt")).size(), 6930u);
  EXPECT_EQ(ReadFile(dir.File("gref.txt")).size(), 2987u);
}

TEST(VeskRun, FlagFilesShowGenusIdentifiers) {
  TempDir dir;
  RunFixture fixture = GrowingDistanceFixture();
  fixture.WriteTo(dir.path());
  // Other identifiers in the family and predictor files change nothing.
  RunFixture other = fixture;
  for (auto& id : other.ids) id = "X" + id;
  WriteFile(dir.File("referencefamily.txt"), other.FamilyText());
  WriteFile(dir.File("referencepre_S.txt"), other.ReferencePredictorText());

  ProgramResult result = RunProgram("VESK_B_S", dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("fref.txt")), FlagFile("F_RefID", fixture.ids, 12));
}

TEST(VeskRun, NameLeftWithoutAValueIsWrittenAsZeroBytes) {
  TempDir dir;
  RunFixture fixture = GrowingDistanceFixture();
  fixture.WriteTo(dir.path());
  // A comma-separated header whose third value is a null: family 1 never
  // receives a name and keeps the zero bytes it started with.
  std::string family = fixture.FamilyText();
  std::string header = "StationID,X,," ;
  for (std::size_t j = 1; j < fixture.family_names.size(); ++j) header += fixture.family_names[j] + ",";
  family.replace(0, family.find('\n'), header);
  WriteFile(dir.File("referencefamily.txt"), family);

  ProgramResult result = RunProgram("VESK_B_S", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  std::string fbio = ReadFile(dir.File("fbio.txt"));
  EXPECT_EQ(fbio.substr(0, 24), std::string(17, '\0') + " 1.00\r\n");
  EXPECT_EQ(fbio.substr(24, 24), Padded("Family2", 17) + "  .00\r\n");
}

TEST(VeskRun, EveryVeskProgramCompletesAndArgumentsChangeNothing) {
  for (const char* program : {"VESK_A_S", "VESK_A_R", "VESK_S_S", "VESK_S_R", "VESK_B_S", "VESK_B_R"}) {
    SCOPED_TRACE(program);
    TempDir plain, with_arguments;
    GrowingDistanceFixture().WriteTo(plain.path());
    GrowingDistanceFixture().WriteTo(with_arguments.path());
    ProgramResult first = RunProgram(program, plain.path());
    ProgramResult second = RunProgram(program, with_arguments.path(), "-x --help 7");
    EXPECT_EQ(first.exit_status, 0);
    EXPECT_EQ(first.standard_error, "");
    EXPECT_EQ(first.standard_output, second.standard_output);
    EXPECT_EQ(second.exit_status, 0);
    for (const char* name : {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"}) {
      EXPECT_EQ(ReadFile(plain.File(name)), ReadFile(with_arguments.File(name))) << name;
    }
  }
}

}  // namespace
}  // namespace model_test
