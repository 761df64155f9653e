// The echo of the test site: which record each predictor value goes to and
// how wide its field is, held once here and checked on the free-form writer
// itself and, end to end, on standard output of every program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "text/free_form_writer.h"
#include "text/output_channel.h"
#include "text/text_file.h"
#include "variants/program_definitions.h"

namespace model_test {
namespace {

// The 23 predictor values of the test site, as written in its file and as
// their number texts in the echo.
struct EchoValue {
  const char* input;
  const char* text;
};

const EchoValue kValues[23] = {
    {"1.5", "1.500000"},          {"0.25", "2.500000E-01"},      {"12", "12.000000"},
    {"100", "100.000000"},        {"0", "0.000000E+00"},         {"86400", "86400"},
    {"1250000", "1250000"},       {"2.5", "2.500000"},           {"-3.75", "-3.750000"},
    {"1", "1.000000"},            {"-1", "-1.000000"},           {"0.1", "1.000000E-01"},
    {"1e7", "1.000000E+07"},      {"9999999", "9999999.000000"}, {"16777216", "1.677722E+07"},
    {"0.99999994", "9.999999E-01"}, {"1000000.5", "1000001.000000"}, {"-0.5", "-5.000000E-01"},
    {"123.456", "123.456000"},    {"12345.678", "12345.680000"}, {"-0.0025", "-2.500000E-03"},
    {"2", "2.000000"},            {"3", "3.000000"},
};

// The records of the echo: the positions each holds and its length on a
// file, leading blank included (the last one holds 16 characters when it
// has position 22 alone).
struct EchoRecord {
  int first, last;
  std::size_t length;
};

const EchoRecord kRecords[] = {
    {1, 4, 64}, {5, 9, 72}, {10, 13, 64}, {14, 17, 64}, {18, 21, 64}, {22, 23, 32},
};

bool IsInteger(int position) { return position == 6 || position == 7; }

// A value's field: 11 characters for an integer, 15 for a real, one more
// (the separating blank) for every value but the first of the write; the
// number right-justified in it.
std::string Field(int position) {
  const std::string text = kValues[position - 1].text;
  const std::size_t width = (IsInteger(position) ? 11u : 15u) + (position > 1 ? 1u : 0u);
  return std::string(width - text.size(), ' ') + text;
}

// The records of an echo of `count` values, as a file receives them (each
// without its CR LF): the first begins with the write's leading blank, every
// later one with its first field's blanks.
std::vector<std::string> EchoRecords(int count) {
  std::vector<std::string> records;
  for (const EchoRecord& layout : kRecords) {
    if (layout.first > count) break;
    std::string record = layout.first == 1 ? " " : "";
    for (int k = layout.first; k <= layout.last && k <= count; ++k) record += Field(k);
    records.push_back(record);
  }
  return records;
}

// The echo on standard output: each record without its first character,
// separated by CR LF, and the CR LF that ends the run.
std::string ConsoleEcho(int count) {
  std::string output;
  for (const std::string& record : EchoRecords(count)) {
    if (!output.empty()) output += "\r\n";
    output += record.substr(1);
  }
  return output + "\r\n";
}

std::string TestSiteText() {
  std::string text;
  for (const EchoValue& value : kValues) text += std::string(text.empty() ? "" : " ") + value.input;
  return text + "\n";
}

// The free-form writer itself, on a file: the echo's items make exactly
// these records.
TEST(Echo, FreeFormWriteOfTheValuesMakesTheRecords) {
  for (int count : {23, 22}) {
    SCOPED_TRACE(count);
    TempDir directory;
    const std::string path = directory.File("echo.txt");
    model::OpenFiles files;
    model::TextFile& file =
        model::OpenTextFile(files, path.c_str(), model::OpenStatus::kCreateIfMissing);
    model::OutputChannel channel = model::FileChannel(file);
    model::FreeFormWriter writer;
    writer.BeginWrite(channel);
    for (int k = 1; k <= count; ++k) {
      const char* input = kValues[k - 1].input;
      if (IsInteger(k)) {
        writer.AddInteger(static_cast<std::int32_t>(std::strtol(input, nullptr, 10)));
      } else {
        writer.AddReal(std::strtof(input, nullptr));
      }
    }
    writer.EndWrite();
    model::CloseTextFile(files, file);

    std::string expected;
    for (const std::string& record : EchoRecords(count)) expected += record + "\r\n";
    const std::string written = ReadFile(path);
    EXPECT_EQ(written, expected);
    // Record by record, the lengths that the layout gives.
    std::size_t start = 0;
    for (std::size_t r = 0; r < std::size(kRecords); ++r) {
      const std::size_t end = written.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << "record " << r + 1;
      const std::size_t length = count == 22 && r == 5 ? 16u : kRecords[r].length;
      EXPECT_EQ(end - start, length) << "record " << r + 1;
      start = end + 2;
    }
    EXPECT_EQ(start, written.size());
  }
}

TEST(Echo, EveryProgramEchoesItsCountThenTheEndOfRunLineEnd) {
  for (const model::ProgramDefinition& program : model::kProgramDefinitions) {
    SCOPED_TRACE(program.name);
    TempDir dir;
    WriteFile(dir.File("testsitepre.txt"), TestSiteText());
    ProgramResult result = RunProgram(program.name, dir.path());
    EXPECT_EQ(result.exit_status, 1);  // no reference predictor file
    // TULM_B_S alone echoes 22 values.
    const int count = std::string(program.name) == "TULM_B_S" ? 22 : 23;
    EXPECT_EQ(result.standard_output, ConsoleEcho(count));
  }
}

TEST(Echo, ValuesAfterTheTwentyThirdAndFurtherLinesAreNotRead) {
  TempDir dir;
  std::string site = TestSiteText();
  site.insert(site.size() - 1, " 77 x/y 'unread'");
  WriteFile(dir.File("testsitepre.txt"), site + "this line is never read\n");
  ProgramResult result = RunProgram("VESK_S_R", dir.path());
  EXPECT_EQ(result.standard_output, ConsoleEcho(23));
}

}  // namespace
}  // namespace model_test
