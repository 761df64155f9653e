// End to end: a malformed value in each input file gives a report that
// names what was expected, the value as read, its line, and where it
// stands in its record; one case per read failure and then some.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/run_fixture.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

// The text with value `value` (from 1) of line `line` (from 1) replaced;
// the fixture's values are separated by single blanks.
std::string ReplaceValue(const std::string& text, int line, int value, const std::string& by) {
  // Starts at the first byte of the text and moves to just past a line feed for each line skipped.
  // The text must have at least `line` lines, because a search that finds nothing gives npos, and
  // npos + 1 wraps to 0, the top of the text.
  std::size_t start = 0;
  for (int l = 1; l < line; ++l) start = text.find('\n', start) + 1;
  // Each blank passed is one value, so value 7 lies behind six blanks. Two blanks in a row would
  // count an empty value, and a number beyond the line's last value would run on into the next
  // line.
  for (int v = 1; v < value; ++v) start = text.find(' ', start) + 1;
  // The blank or line feed that ends the old value is kept, so the values after it keep their
  // numbers. One of the two must follow the value, even the last of the text, since substr throws
  // when given npos.
  const std::size_t end = text.find_first_of(" \n", start);
  return text.substr(0, start) + by + text.substr(end);
}

// The first `lines` lines of the text.
std::string FirstLines(const std::string& text, int lines) {
  // Ends one past the last line feed kept, so the shortened text still closes its last line and
  // the cut falls between records.
  std::size_t end = 0;
  for (int l = 0; l < lines; ++l) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// The complete standard error of a failed run, with CR LF line ends and an empty line in front.
std::string Report(const std::string& number, const std::string& file,
                   const std::string& condition) {
  return "\r\nrun-time error F" + number + ": READ(" + file + ")\r\n- " + condition + "\r\n";
}

// Each case damages one input file of an otherwise valid set, so the report can only come from
// that file.
TEST(ReadFailureReports, NameTheValueItsLineAndItsPlace) {
  RunFixture fixture;
  for (int position = 1; position <= 23; ++position) {
    fixture.test_site.value[static_cast<std::size_t>(position)] = position;
  }
  for (auto& site : fixture.reference) site = fixture.test_site;
  // The intact texts are made once. ReplaceValue and FirstLines return changed copies, so no case
  // sees the damage of another.
  const std::string test_site = fixture.TestSiteText();
  const std::string predictors = fixture.ReferencePredictorText();
  const std::string family = fixture.FamilyText();
  const std::string genus = fixture.GenusText();

  struct Case {
    const char* what;
    const char* file;
    std::string content;
    std::string report;
  } cases[] = {
      {"an integer beyond 32 bits", "testsitepre.txt", ReplaceValue(test_site, 1, 7, "2147483648"),
       Report("6100", "testsitepre.txt",
              "integer value out of range \"2147483648\" at line 1 (test site, predictor 7)")},
      {"a decimal point in a whole-number column", "referencepre_S.txt",
       ReplaceValue(predictors, 3, 8, "6.5"),
       Report("6101", "referencepre_S.txt",
              "invalid integer \"6.5\" at line 3 (reference site 2, value 8: predictor 6)")},
      {"a real beyond doubles", "referencefamily.txt", ReplaceValue(family, 10, 5, "1e400"),
       Report("6102", "referencefamily.txt",
              "real value beyond the double-precision range \"1e400\" at line 10 (reference site "
              "9, value 5: family 3)")},
      {"NA for a missing value", "referencegenus.txt", ReplaceValue(genus, 58, 12, "NA"),
       Report("6103", "referencegenus.txt",
              "invalid real \"NA\" at line 58 (reference site 57, value 12: genus 10)")},
      {"a real beyond 32 bits", "testsitepre.txt", ReplaceValue(test_site, 1, 1, "1e39"),
       Report("6104", "testsitepre.txt",
              "real value beyond the single-precision range \"1e39\" at line 1 (test site, "
              "predictor 1)")},
      {"two number signs", "testsitepre.txt", ReplaceValue(test_site, 1, 6, "2#1#0"),
       Report("6302", "testsitepre.txt",
              "second number sign in an integer \"2#1#0\" at line 1 (test site, predictor 6)")},
      {"a base beyond 36", "referencepre_S.txt", ReplaceValue(predictors, 130, 9, "37#1"),
       Report("6303", "referencepre_S.txt",
              "base of an integer outside 2 to 36 \"37#1\" at line 130 (reference site 129, value "
              "9: predictor 7)")},
      {"a file cut short", "referencegenus.txt", FirstLines(genus, 100),
       Report("6501", "referencegenus.txt",
              "end of file after line 100 (reference site 100: 233 of its 233 values still "
              "wanted)")},
      {"a record cut short", "testsitepre.txt", "1 2 3 4 5 6 7 8 9 10",
       Report("6501", "testsitepre.txt",
              "end of file after line 1 (test site: 13 of its 23 values still wanted)")},
      {"a repeat count of zero", "referencefamily.txt", ReplaceValue(family, 2, 3, "0*5"),
       Report("6502", "referencefamily.txt",
              "repeat count zero or missing \"0\" at line 2 (reference site 1, value 3: family 1)")},
      {"two repeat counts", "referencegenus.txt", ReplaceValue(genus, 5, 20, "2*3*5"),
       Report("6503", "referencegenus.txt",
              "second repeat count in one value \"3\" at line 5 (reference site 4, value 20: "
              "genus 18)")},
      {"a quoted real", "testsitepre.txt", ReplaceValue(test_site, 1, 2, "'1.5'"),
       Report("6504", "testsitepre.txt",
              "quoted or parenthesised value for a real \"1.5\" at line 1 (test site, predictor "
              "2)")},
      {"an asterisk in an identifier", "referencefamily.txt", ReplaceValue(family, 5, 1, "a*b"),
       Report("6101", "referencefamily.txt",
              "invalid repeat count \"a\" at line 5 (reference site 4, value 1: identifier)")},
      {"a byte-order mark", "testsitepre.txt", "\xEF\xBB\xBF" + test_site,
       Report("6103", "testsitepre.txt",
              "invalid real \"\\xEF\\xBB\\xBF1\" at line 1 (test site, predictor 1)")},
      {"a value too long to show", "referencepre_S.txt",
       ReplaceValue(predictors, 2, 3, std::string(60, '7') + "x"),
       Report("6103", "referencepre_S.txt",
              "invalid real \"" + std::string(40, '7') +
                  "\" (cut; 61 characters) at line 2 (reference site 1, value 3: predictor 1)")},
      {"a value spread over lines", "referencepre_S.txt",
       ReplaceValue(predictors, 4, 25, "\n\n  x"),
       Report("6103", "referencepre_S.txt",
              "invalid real \"x\" at line 6 (reference site 3, value 25: predictor 23)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for every case, so that a damaged file cannot reach the next one.
    TempDir dir;
    fixture.WriteTo(dir.path());
    // Must come after WriteTo, which would otherwise put the intact file back.
    WriteFile(dir.File(c.file), c.content);
    const ProgramResult result = RunProgram("VESK_A_S", dir.path());
    // EXPECT rather than ASSERT, so that one wrong report does not keep the remaining cases from
    // running.
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, c.report);
  }
}

}  // namespace
}  // namespace model_test
