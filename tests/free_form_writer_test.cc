/*
 * Checks the free-form writer byte for byte, line ends included. Each test adds items between
 * BeginWrite and EndWrite on an output channel; Written does this on a file, closes it and returns
 * its contents, and the last test sends standard output to a file instead. The expected strings
 * fix the layout: a blank at the start, reals 15 wide and integers 11 wide, a separator between
 * numbers, and at most 80 characters before the next record begins.
 */
#include "text/free_form_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

#include "core/run_failure.h"
#include "text/output_channel.h"
#include "text/text_file.h"
#include "tests/test_support.h"

namespace {

using model::FreeFormWriter;
using model::OutputChannel;
using model_test::FromBits;

// Runs `write` on a fresh file channel and returns the file's bytes.
class FreeFormWriterTest : public ::testing::Test {
 protected:
  // The file is closed before it is read back, so the comparison sees what reached the file. A
  // test may call this twice: the path is the same, and the second result must hold the second
  // write alone.
  std::string Written(const std::function<void(FreeFormWriter&, OutputChannel&)>& write) {
    std::string path = directory_.File("out.txt");
    model::TextFile& file = model::OpenTextFile(files_, path.c_str(), model::OpenStatus::kCreateIfMissing);
    OutputChannel channel = model::FileChannel(file);
    FreeFormWriter writer;
    write(writer, channel);
    model::CloseTextFile(files_, file);
    return model_test::ReadFile(path);
  }

  // The records of a file, each without its CR LF.
  static std::vector<std::string> Records(const std::string& bytes) {
    std::vector<std::string> records;
    std::size_t start = 0;
    // Each round continues two characters further on, behind the CR LF just found. A lone CR or LF
    // does not split a record.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
      records.push_back(bytes.substr(start, end - start));
    }
    // Catches an unfinished last record: in "ab\r\nc" the start stops at 4 while the size is 5.
    EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
    return records;
  }

  model_test::TempDir directory_;
  model::OpenFiles files_;
};

struct RealField {
  std::uint32_t bits;
  const char* field;  // 15 characters
};

// From 1 up to, but not including, 10 000 000 in magnitude the fixed form is used, and the
// exponent form for zero and everything else. Both carry seven significant digits: 12345.678 is
// rounded to 12345.68 and filled with zeros to six decimals. The blank put before each field is
// the one that starts the record.
TEST_F(FreeFormWriterTest, RealFieldsChooseFixedOrExponentForm) {
  const RealField cases[] = {
      {0x00000000u, "   0.000000E+00"},  {0x80000000u, "   0.000000E+00"},  // -0
      {0x3f800000u, "       1.000000"},  {0x3f000000u, "   5.000000E-01"},
      {0xbf000000u, "  -5.000000E-01"},  {0x42f6e979u, "     123.456000"},  // 123.456
      {0x4b189680u, "   1.000000E+07"},  // 10 000 000
      {0xbb23d70au, "  -2.500000E-03"},  // -0.0025
      {0x4640e6b6u, "   12345.680000"},  // 12345.678
      {0x49742408u, " 1000001.000000"},  // 1000000.5, half rounds up
      {0xc9742408u, "-1000001.000000"},  // and away from zero
      {0x3dcccccdu, "   1.000000E-01"},  // 0.1
      {0x4b18967fu, " 9999999.000000"},  // 9999999, largest fixed form
      {0x4b800000u, "   1.677722E+07"},  // 16777216
      {0x3f7fffffu, "   9.999999E-01"},  // 0.99999994, just under 1
      {0xbf800000u, "      -1.000000"},
  };
  for (const RealField& c : cases) {
    std::string bytes = Written([&](FreeFormWriter& w, OutputChannel& ch) {
      w.BeginWrite(ch);
      w.AddReal(FromBits(c.bits));
      w.EndWrite();
    });
    EXPECT_EQ(bytes, std::string(" ") + c.field + "\r\n") << std::hex << "bits 0x" << c.bits;
  }
}

// Eleven characters are exactly what the lowest integer needs with its sign, so that field has no
// blank of its own.
TEST_F(FreeFormWriterTest, IntegerFieldsAreElevenWide) {
  const struct {
    std::int32_t value;
    const char* field;
  } cases[] = {{0, "          0"},
               {86400, "      86400"},
               {-1, "         -1"},
               {2147483647, " 2147483647"},
               {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases) {
    std::string bytes = Written([&](FreeFormWriter& w, OutputChannel& ch) {
      w.BeginWrite(ch);
      w.AddInteger(c.value);
      w.EndWrite();
    });
    EXPECT_EQ(bytes, std::string(" ") + c.field + "\r\n") << c.value;
  }
}

// The columns add up as 1 + 15 for the first real, 1 + 11 for the integer, 1 + 15 for the second
// real, 1 for the X and 15 for the last real, which gets no separator because it follows text: 60
// in all.
TEST_F(FreeFormWriterTest, SeparatorBeforeEveryNumberButTheFirstAndThoseAfterText) {
  std::string bytes = Written([](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.AddReal(1.5f);
    w.AddInteger(7);
    w.AddReal(0.5f);
    w.AddText("X", 1);
    w.AddReal(2.0f);
    w.EndWrite();
  });
  const std::string record =
      "        1.500000           7    5.000000E-01X       2.000000";
  ASSERT_EQ(record.size(), 60u);
  EXPECT_EQ(bytes, record + "\r\n");
}

// Texts get neither separator nor padding: 1 + 9 + 1 + 7 characters and the CR LF make the 20
// bytes.
TEST_F(FreeFormWriterTest, FlagHeaderIsThreeTextsInOneRecord) {
  std::string bytes = Written([](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.AddText("StationID", 9);
    w.AddText("\t", 1);
    w.AddText("F_RefID", 7);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, " StationID\tF_RefID\r\n");
  EXPECT_EQ(bytes.size(), 20u);
}

TEST_F(FreeFormWriterTest, WriteWithoutItemsIsOneBlank) {
  std::string bytes = Written([](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, " \r\n");
}

// The blank and 70 characters leave room for nine more. The other 11 go into a second record,
// which begins with a blank of its own.
TEST_F(FreeFormWriterTest, TextSplitsWhereTheRecordIsFull) {
  const std::string first(70, 'a');
  const std::string second = "BCDEFGHIJklmnopqrstu";  // 20 characters
  std::string bytes = Written([&](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.AddText(first.data(), first.size());
    w.AddText(second.data(), second.size());
    w.EndWrite();
  });
  std::vector<std::string> records = Records(bytes);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], " " + first + "BCDEFGHIJ");
  EXPECT_EQ(records[0].size(), 80u);
  EXPECT_EQ(records[1], " klmnopqrstu");
}

TEST_F(FreeFormWriterTest, TextExactlyFillingTheRoomEndsTheRecord) {
  // The text must be shorter than the room to stay in the record, so 79
  // characters fill it and the end of the write makes a record of a blank.
  const std::string text(79, 'z');
  std::string bytes = Written([&](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.AddText(text.data(), text.size());
    w.EndWrite();
  });
  EXPECT_EQ(bytes, " " + text + "\r\n \r\n");
}

// A CR LF inside a text does not start a new record. The length is passed along, so the NUL does
// not cut the text short.
TEST_F(FreeFormWriterTest, TextAndBinaryBytesPassUnchanged) {
  const char text[] = {'a', '\0', '\t', '\r', '\n', '\xff'};
  std::string bytes = Written([&](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.AddText(text, sizeof text);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, " " + std::string(text, sizeof text) + "\r\n");
}

TEST_F(FreeFormWriterTest, NumberThatExactlyFillsTheRoomStartsTheNextRecord) {
  // 64 characters of text leave a room of 15: a real field of 15 after text
  // is not less than that, so it opens the next record with its own blanks.
  const std::string text(64, 't');
  std::string bytes = Written([&](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.AddText(text.data(), text.size());
    w.AddReal(1.0f);
    w.AddInteger(3);
    w.EndWrite();
  });
  std::vector<std::string> records = Records(bytes);
  // The field that opens the second record gets no extra blank in front: the record has 15
  // characters for the real and 1 + 11 for the integer.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], " " + text);
  EXPECT_EQ(records[1], "       1.000000           3");
  // One less character of text: the field fits with one character to spare.
  bytes = Written([&](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.AddText(text.data(), 63);
    w.AddReal(1.0f);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, " " + text.substr(0, 63) + "       1.000000\r\n");
}

// The echo's records (5 reals, 2 integers, then reals) are tested with the
// echo itself, on this writer and end to end.

TEST_F(FreeFormWriterTest, EachWriteStartsAfresh) {
  // The same writer is used twice, so the 2 must be treated as the first number of its record,
  // without a separator left over from the 1.
  std::string bytes = Written([](FreeFormWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch);
    w.AddInteger(1);
    w.EndWrite();
    w.BeginWrite(ch);
    w.AddInteger(2);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, "           1\r\n           2\r\n");
}

// Standard output shows each record without its first character; the
// record handed over must therefore still carry the leading blank.
TEST(FreeFormWriterConsoleTest, ConsoleLinesDropTheLeadingBlank) {
  model_test::TempDir directory;
  std::string path = directory.File("stdout.txt");
  // Text still waiting in the stdio buffer would otherwise come out after the switch and land in
  // the test's file.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int target = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Checked before the switch, so a failure here leaves standard output as it was.
  ASSERT_GE(saved, 0);
  ASSERT_GE(target, 0);
  dup2(target, STDOUT_FILENO);
  close(target);

  model::Console console_state;
  OutputChannel console = model::ConsoleChannel(console_state);
  FreeFormWriter w;
  w.BeginWrite(console);
  w.AddReal(1.5f);
  w.AddReal(0.25f);
  w.AddReal(12.0f);
  w.AddReal(100.0f);
  // Four reals take 64 characters and leave 16. The fifth needs exactly 16 with its separator,
  // which is not less than the room, so it goes to the next record together with that separator;
  // without its first character 15 remain.
  w.AddReal(0.0f);
  w.EndWrite();
  w.BeginWrite(console);
  w.EndWrite();
  model::RunFailure failure;
  // Has to come before standard output is switched back, so that anything still held goes to the
  // file.
  bool ended = model::EndConsoleOutput(console_state, &failure);

  // Restored before the results are checked, so that messages about a failed check reach the real
  // output.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_TRUE(ended);
  EXPECT_EQ(model_test::ReadFile(path),
            "       1.500000    2.500000E-01       12.000000      100.000000\r\n"
            "   0.000000E+00\r\n"
            "\r\n");
}

}  // namespace
