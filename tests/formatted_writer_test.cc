#include "text/formatted_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "text/digit_string.h"
#include "text/number_forms.h"
#include "text/output_channel.h"
#include "text/text_file.h"
#include "tests/test_support.h"

namespace {

using model::FormattedWriter;
using model::OutputChannel;
using model_test::FromBits;

class FormattedWriterTest : public ::testing::Test {
 protected:
  std::string Written(const std::function<void(FormattedWriter&, OutputChannel&)>& write) {
    std::string path = directory_.File("out.txt");
    model::TextFile& file = model::OpenTextFile(files_, path.c_str(), model::OpenStatus::kCreateIfMissing);
    OutputChannel channel = model::FileChannel(file);
    FormattedWriter writer;
    write(writer, channel);
    model::CloseTextFile(files_, file);
    return model_test::ReadFile(path);
  }

  // One expected-value record of the family level.
  std::string FamilyRecord(const std::string& name, float value) {
    return Written([&](FormattedWriter& w, OutputChannel& ch) {
      w.BeginWrite(ch, "(A17,F5.2)");
      w.AddText(name.data(), name.size());
      w.AddReal(value);
      w.EndWrite();
    });
  }

  // One flag record.
  std::string FlagRecord(const std::string& id, std::int32_t flag) {
    return Written([&](FormattedWriter& w, OutputChannel& ch) {
      w.BeginWrite(ch, "(A15,A1,I5)");
      w.AddText(id.data(), id.size());
      w.AddText("\t", 1);
      w.AddInteger(flag);
      w.EndWrite();
    });
  }

  model_test::TempDir directory_;
  model::OpenFiles files_;
};

// Every real written with two decimals, once: the fixed-form text that its
// digit string gives, and the "F5.2" field of an expected-value record,
// which is that text right-justified, or five asterisks when it is longer.
struct TwoDecimalCase {
  std::uint32_t bits;
  const char* text;   // the fixed form with 2 decimals
  const char* field;  // 5 characters
};

// clang-format off
const TwoDecimalCase kTwoDecimalCases[] = {
    {0x00000000u, ".00", "  .00"},
    {0x80000000u, ".00", "  .00"},               // -0
    {0x3f800000u, "1.00", " 1.00"},
    {0x3f000000u, ".50", "  .50"},
    {0xbf000000u, "-.50", " -.50"},
    {0x3e800000u, ".25", "  .25"},
    {0x42f6e979u, "123.46", "*****"},            // 123.456
    {0x4b189680u, "10000000.00", "*****"},       // 10 000 000
    {0xbb23d70au, ".00", "  .00"},               // -0.0025 stored just under: n = 0, digit 2
    {0x4640e6b6u, "12345.68", "*****"},          // 12345.678
    {0x49742408u, "1000001.00", "*****"},        // 1000000.5: seven digits, half up
    {0x3dcccccdu, ".10", "  .10"},               // 0.1
    {0x3ba3d70au, ".00", "  .00"},               // 0.005, stored 0.00499...
    {0x3ba3d70bu, ".01", "  .01"},               // 0.005000000353: n = 0 and a 5
    {0x3c75c28fu, ".01", "  .01"},               // 0.015, stored 0.01499...
    {0x3e000000u, ".13", "  .13"},               // 0.125, exact half
    {0x3ec00000u, ".38", "  .38"},               // 0.375, exact half
    {0xbe000000u, "-.13", " -.13"},              // -0.125: away from zero
    {0x3f7eb852u, "1.00", " 1.00"},              // 0.995, stored 0.99500000476...
    {0x411feb85u, "9.99", " 9.99"},              // 9.995, stored 9.99499988...
    {0x402b3333u, "2.67", " 2.67"},              // 2.675, stored 2.67499995...
    {0x42c7fae1u, "99.99", "99.99"},             // 99.99
    {0x42c7fd71u, "100.00", "*****"},            // 99.995 carries to 100.00
    {0xbb83126fu, ".00", "  .00"},               // -0.004: no minus sign
    {0xb9d1b717u, ".00", "  .00"},               // -0.0004: first digit beyond the last decimal
    {0xbba71de7u, "-.01", " -.01"},              // -0.0051
    {0xc11fd70au, "-9.99", "-9.99"},             // -9.99
    {0xc1200000u, "-10.00", "*****"},            // -10
    // The largest floats: 39 integer digits, 7 of them significant.
    {0x7f7fffffu, "340282300000000000000000000000000000000.00", "*****"},
    {0xff7fffffu, "-340282300000000000000000000000000000000.00", "*****"},
};
// clang-format on

TEST(TwoDecimalsTest, FixedFormCutsTheDigitStringNotTheStoredValue) {
  for (const TwoDecimalCase& c : kTwoDecimalCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "bits 0x" << c.bits);
    char text[model::kNumberTextRoom];
    const std::size_t length = model::FixedForm(FromBits(c.bits), 2, text);
    const std::string expected = c.text;
    // A text longer than the room is measured in full and written cut.
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::string(text), expected.substr(0, model::kNumberTextRoom - 1));
  }
}

TEST_F(FormattedWriterTest, ExpectedValueFieldsRoundTheDigitStringHalfUp) {
  for (const TwoDecimalCase& c : kTwoDecimalCases) {
    EXPECT_EQ(FamilyRecord("FamilyA          ", FromBits(c.bits)),
              std::string("FamilyA          ") + c.field + "\r\n")
        << std::hex << "bits 0x" << c.bits;
  }
}

TEST_F(FormattedWriterTest, GenusRecordIsThirtyBytes) {
  const std::string name = "GenusB                 ";
  std::string bytes = Written([&](FormattedWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch, "(A23,F5.2)");
    w.AddText(name.data(), name.size());
    w.AddReal(1.0f);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, "GenusB                  1.00\r\n");
  EXPECT_EQ(bytes.size(), 30u);
}

TEST_F(FormattedWriterTest, NamesOfZeroBytesAreWrittenAsStored) {
  // The length travels with the pointer, so the zero bytes neither end the name early nor turn
  // into blanks.
  const std::string name(17, '\0');
  EXPECT_EQ(FamilyRecord(name, 0.25f), name + "  .25\r\n");
}

// The sign counts towards the width: -1234 just fits, while -12345 needs six characters and
// becomes asterisks like 123456.
TEST_F(FormattedWriterTest, FlagFieldsRightJustifyTheIntegerInFive) {
  const struct {
    std::int32_t value;
    const char* field;
  } cases[] = {{0, "    0"},     {1, "    1"},     {-1, "   -1"},
               {12345, "12345"}, {-1234, "-1234"}, {123456, "*****"},
               {-12345, "*****"}, {-2147483647 - 1, "*****"}};
  const std::string id = "ST001          ";
  for (const auto& c : cases) {
    EXPECT_EQ(FlagRecord(id, c.value), id + "\t" + c.field + "\r\n") << c.value;
  }
  EXPECT_EQ(FlagRecord(id, 1).size(), 23u);
}

TEST_F(FormattedWriterTest, TextFieldsArePaddedOnTheLeftOrCut) {
  // Shorter than the width: blanks first. Longer: the first w characters.
  EXPECT_EQ(FlagRecord("AB", 0), std::string(13, ' ') + "AB\t    0\r\n");
  // Seventeen letters in A15 lose the last two, P and Q, and the TAB and the flag keep their
  // columns.
  EXPECT_EQ(FlagRecord("ABCDEFGHIJKLMNOPQ", 0), "ABCDEFGHIJKLMNO\t    0\r\n");
  std::string bytes = Written([](FormattedWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch, "(A5)");
    w.AddText("ABCDEFG", 7);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, "ABCDE\r\n");
}

TEST_F(FormattedWriterTest, ItemsBeyondTheFormatAreDropped) {
  std::string bytes = Written([](FormattedWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch, "(A1,I5)");
    w.AddText("x", 1);
    w.AddInteger(7);
    // I5 was the last field, so these two items neither extend the record nor start a second one.
    w.AddInteger(8);
    w.AddText("more", 4);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, "x    7\r\n");
}

TEST_F(FormattedWriterTest, CompleteExpectedValueFileHasItsFixedSize) {
  // 124 records cross the file's output blocks; every record stays whole.
  std::string bytes = Written([](FormattedWriter& w, OutputChannel& ch) {
    for (int j = 1; j <= 124; ++j) {
      std::string name = "Family" + std::to_string(j);
      // Padding on the right here hands A17 exactly 17 characters; a shorter name would be padded
      // on the left instead.
      name.resize(17, ' ');
      w.BeginWrite(ch, "(A17,F5.2)");
      w.AddText(name.data(), name.size());
      w.AddReal(static_cast<float>(j) * 0.5f);
      w.EndWrite();
    }
  });
  // 124 records of 17 + 5 + 2 = 24 bytes.
  ASSERT_EQ(bytes.size(), 2976u);
  EXPECT_EQ(bytes.substr(0, 24), "Family1            .50\r\n");
  EXPECT_EQ(bytes.substr(2976 - 24), "Family124        62.00\r\n");
}

// The run's formats are read when the program is compiled.
constexpr model::RecordFormat kFlagFormat("(A15,A1,I5)");
static_assert(kFlagFormat.count() == 3);
static_assert(kFlagFormat[0].kind == 'A' && kFlagFormat[0].width == 15);
static_assert(kFlagFormat[1].kind == 'A' && kFlagFormat[1].width == 1);
static_assert(kFlagFormat[2].kind == 'I' && kFlagFormat[2].width == 5);
constexpr model::RecordFormat kValueFormat("(a23, f5.2)");
static_assert(kValueFormat.count() == 2 && kValueFormat[1].kind == 'F');
static_assert(kValueFormat[1].width == 5 && kValueFormat[1].decimals == 2);

TEST_F(FormattedWriterTest, AFormatReadOnceServesEveryRecord) {
  std::string bytes = Written([](FormattedWriter& w, OutputChannel& ch) {
    for (std::int32_t flag : {1, 0, -7}) {
      w.BeginWrite(ch, kFlagFormat);
      w.AddText("ST001", 5);
      w.AddText("\t", 1);
      w.AddInteger(flag);
      w.EndWrite();
    }
  });
  const std::string id = "          ST001\t";
  EXPECT_EQ(bytes, id + "    1\r\n" + id + "    0\r\n" + id + "   -7\r\n");
}

TEST_F(FormattedWriterTest, RecordLongerThanItsRoomIsCutThere) {
  // 256 bytes: a text field of 250, then the first 6 of a 10-wide number
  // field (its blanks and the first digit), and nothing of the last field.
  const std::string text(250, 'x');
  std::string bytes = Written([&](FormattedWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch, "(A250,F10.2,A3)");
    w.AddText(text.data(), text.size());
    w.AddReal(12.5f);
    w.AddText("abc", 3);
    w.EndWrite();
  });
  EXPECT_EQ(bytes, text + "     1\r\n");
  bytes = Written([&](FormattedWriter& w, OutputChannel& ch) {
    w.BeginWrite(ch, "(A252,I9)");
    w.AddText(text.data(), text.size());
    w.AddInteger(1234567890);  // too long: asterisks, cut as well
    w.EndWrite();
  });
  EXPECT_EQ(bytes, "  " + text + "****\r\n");
}

}  // namespace
