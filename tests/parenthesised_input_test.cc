// End to end: values in parentheses in the input files, read by a real
// program. Inside parentheses an opening one is an ordinary character.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_fixture.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

const char* const kOutputs[] = {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"};

// The genus expected-value file of that fixture: each name cut or padded
// to 23 characters, then its value.
std::string GenusExpectedValues(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t taxon = 0; taxon < names.size(); ++taxon) {
    std::string name = names[taxon];
    name.resize(23, ' ');
    text += name + (taxon == 0 ? " 1.00" : "  .00") + "\r\n";
  }
  return text;
}

TEST(ParenthesisedInput, GenusNameBeginningWithAnOpeningParenthesis) {
  TempDir dir;
  RunFixture fixture = SameSiteFixture();
  fixture.genus_names[1] = "((Gen us)";
  fixture.WriteTo(dir.path());

  ProgramResult result = RunProgram("VESK_A_S", dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_error, "");
  std::vector<std::string> names = fixture.genus_names;
  names[1] = "(Genus";
  EXPECT_EQ(ReadFile(dir.File("gbio.txt")), GenusExpectedValues(names));
}

TEST(ParenthesisedInput, OpeningParenthesisInParenthesesForAnIntegerPredictor) {
  TempDir dir;
  RunFixture fixture = SameSiteFixture();
  fixture.WriteTo(dir.path());
  // Predictor 6 is an integer item: "(()" is the parenthesised value "(".
  std::string test_site = fixture.TestSiteText();
  std::size_t sixth = 0;
  for (int blanks = 0; blanks < 5; ++blanks) sixth = test_site.find(' ', sixth) + 1;
  test_site.replace(sixth, test_site.find(' ', sixth) - sixth, "(()");
  ASSERT_EQ(test_site.substr(0, 24), "0.5 1 1.5 2 2.5 (() 1250");
  WriteFile(dir.File("testsitepre.txt"), test_site);

  ProgramResult result = RunProgram("VESK_A_S", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error,
            "\r\nrun-time error F6504: READ(testsitepre.txt)\r\n"
            "- quoted or parenthesised value for an integer \"(\" at line 1 (test site, predictor 6)\r\n");
  for (const char* name : kOutputs) EXPECT_FALSE(FileExists(dir.File(name))) << name;
}

}  // namespace
}  // namespace model_test
