// End to end: the console echo of the test site, byte for byte, as
// standard output redirected to a file receives it.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace model_test {
namespace {

std::string Right(const std::string& text, std::size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

// A line as the console shows it: the record's first blank is not shown,
// so the first field of a line appears 15 (or 11) wide, the others 16 (12).
std::string Line(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) line += field;
  return line;
}

const char kTestSite[] =
    "1.5 0.25 12 100 0 86400 1250000 2.5 -3.75 1 -1 0.1 1e7 9999999 16777216 0.99999994 "
    "1000000.5 -0.5 123.456 12345.678 -0.0025 2 3\n";

std::string EchoLines(bool with_position_23) {
  std::string echo =
      "       1.500000    2.500000E-01       12.000000      100.000000\r\n"
      "   0.000000E+00       86400     1250000        2.500000       -3.750000\r\n" +
      Line({Right("1.000000", 15), Right("-1.000000", 16), Right("1.000000E-01", 16),
            Right("1.000000E+07", 16)}) +
      "\r\n" +
      Line({Right("9999999.000000", 15), Right("1.677722E+07", 16), Right("9.999999E-01", 16),
            Right("1000001.000000", 16)}) +
      "\r\n" +
      Line({Right("-5.000000E-01", 15), Right("123.456000", 16), Right("12345.680000", 16),
            Right("-2.500000E-03", 16)}) +
      "\r\n" + Right("2.000000", 15) + (with_position_23 ? Right("3.000000", 16) : "");
  return echo + "\r\n";
}

TEST(Echo, TwentyThreeValuesInSixLinesThenTheEndOfRunLineEnd) {
  for (const char* program : {"VESK_A_S", "TULM_A_S", "PIRL_B_R", "TULM_B_R"}) {
    SCOPED_TRACE(program);
    TempDir dir;
    WriteFile(dir.File("testsitepre.txt"), kTestSite);
    ProgramResult result = RunProgram(program, dir.path());
    EXPECT_EQ(result.exit_status, 1);  // no reference predictor file
    EXPECT_EQ(result.standard_output, EchoLines(true));
  }
}

TEST(Echo, TulmBSEchoesTwentyTwoValues) {
  TempDir dir;
  WriteFile(dir.File("testsitepre.txt"), kTestSite);
  ProgramResult result = RunProgram("TULM_B_S", dir.path());
  EXPECT_EQ(result.standard_output, EchoLines(false));
}

TEST(Echo, ValuesAfterTheTwentyThirdAndFurtherLinesAreNotRead) {
  TempDir dir;
  std::string site = kTestSite;
  site.insert(site.size() - 1, " 77 x/y 'unread'");
  WriteFile(dir.File("testsitepre.txt"), site + "this line is never read\n");
  ProgramResult result = RunProgram("VESK_S_R", dir.path());
  EXPECT_EQ(result.standard_output, EchoLines(true));
}

}  // namespace
}  // namespace model_test
