#include "text/number_syntax.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/test_support.h"

namespace {

using model::ConvertReal;
using model::DecimalReal;
using model::DecimalToDouble;
using model::IntegerResult;
using model::RealResult;
using model::ScanInteger;
using model::ScanReal;
using model_test::Bits;

std::string Hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(bits));
  return text;
}

std::uint64_t DoubleBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Shows NUL and SUB in failure messages.
std::string Visible(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\0') {
      shown += "<NUL>";
    } else if (c == 26) {
      shown += "<SUB>";
    } else {
      shown += c;
    }
  }
  return shown;
}

struct IntegerCase {
  std::string text;
  std::int32_t value;
  int failure;
};

TEST(ScanIntegerTest, ValuesAndFailures) {
  const IntegerCase cases[] = {
      {"+7", 7, 0},
      {"-", 0, 0},
      {"+", 0, 0},
      {"007", 7, 0},
      {"-12", -12, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", -2147483647 - 1, 0},
      {"2147483648", 0, 6100},
      {"-02147483648", 0, 6100},
      {"99999999999x", 0, 6100},  // the overflow comes first in the text
      {"1x99999999999", 0, 6101},
      {"1.0", 0, 6101},
      {"1e3", 0, 6101},
      {"+-1", 0, 6101},
      {"1-", 0, 6101},
      // NUL and SUB complete the number; the rest is not looked at.
      {std::string("12\x1a" "7", 4), 12, 0},
      {std::string("12\0x", 4), 12, 0},
      {std::string("-\0", 2), 0, 0},
      // Base form.
      {"16#1F", 31, 0},
      {"#ff", 255, 0},
      {"0#FF", 255, 0},
      {"-2#101", -5, 0},
      {"36#z", 35, 0},
      {"36#Z", 35, 0},
      {"16#FFFFFFFF", -1, 0},
      {"-16#FFFFFFFF", 1, 0},
      {"16#80000000", -2147483647 - 1, 0},
      {"-16#80000000", -2147483647 - 1, 0},
      {"2#11111111111111111111111111111111", -1, 0},
      {"36#1Z141Z3", -1, 0},
      {"16#", 0, 0},
      {"#", 0, 0},
      {"10#2147483647", 2147483647, 0},
      {"10#2147483648", 0, 6100},
      {"16#100000000", 0, 6100},
      {"36#1Z141Z4", 0, 6100},
      {"37#1", 0, 6303},
      {"1#0", 0, 6303},
      {"37#", 0, 6303},
      {"2#1#0", 0, 6302},
      {"2#102", 0, 6101},
      {"2#2#0", 0, 6101},  // the bad digit comes before the second sign
      {"16#G", 0, 6101},
      {"16#1.5", 0, 6101},
      // In the base form only the end or a NUL ends the digits.
      {std::string("16#1\0zz", 7), 1, 0},
      {std::string("16#1\x1a", 5), 0, 6101},
  };
  for (const IntegerCase& c : cases) {
    const IntegerResult result = ScanInteger(c.text);
    EXPECT_EQ(result.failure, c.failure) << Visible(c.text);
    if (c.failure == 0) {
      EXPECT_EQ(result.value, c.value) << Visible(c.text);
    }
  }
}

struct RealCase {
  std::string text;
  std::uint32_t bits;
  int failure;
};

TEST(ConvertRealTest, ValuesAsBitPatterns) {
  const RealCase cases[] = {
      {"5", 0x40A00000, 0},
      {"5.", 0x40A00000, 0},
      {"5e0", 0x40A00000, 0},
      {"+5", 0x40A00000, 0},
      {".5", 0x3F000000, 0},
      {"-.5e1", 0xC0A00000, 0},
      {"1.5D2", 0x43160000, 0},
      {"1.5d2", 0x43160000, 0},
      {"1.5E+2", 0x43160000, 0},
      {"1.5+2", 0x43160000, 0},
      {"15000e-2", 0x43160000, 0},
      {"2-1", 0x3E4CCCCD, 0},
      {"0.2", 0x3E4CCCCD, 0},
      {"-0", 0x80000000, 0},
      {"0", 0x00000000, 0},
      {"-0.0e5201", 0x80000000, 0},  // a zero mantissa stays zero at any exponent
      {"0e99999999999", 0x00000000, 0},
      {"1e-40", 0x000116C2, 0},
      {"1e-45", 0x00000001, 0},
      {"1e-50", 0x00000000, 0},
      {"-1e-50", 0x80000000, 0},
      {"1e-400", 0x00000000, 0},
      {"-1e-99999", 0x80000000, 0},
      {"3.4028234e38", 0x7F7FFFFF, 0},
      // The bound itself (bits 47EFFFFFE0000001) still rounds to the largest.
      {"3.402823466385289e38", 0x7F7FFFFF, 0},
      {"-3.402823466385289e38", 0xFF7FFFFF, 0},
      // Halfway in double precision between 1 and the next float: even.
      {"1.00000005960464478", 0x3F800000, 0},
      {"1.000000059604644775390625", 0x3F800000, 0},
      // Just above the float halfway point, but its nearest double is the
      // halfway point itself: the double rounding gives 1.0.
      {"1.000000059604644775390625000000000001", 0x3F800000, 0},
      // Clearly above halfway in double precision.
      {"1.000000059604645", 0x3F800001, 0},
      {"00000000000000000000000000000001.5", 0x3FC00000, 0},
      {"0." + std::string(500, '0') + "15e500", 0x3E19999A, 0},
      {"1" + std::string(300, '0') + "e-300", 0x3F800000, 0},
  };
  for (const RealCase& c : cases) {
    const RealResult result = ConvertReal(c.text);
    EXPECT_EQ(result.failure, c.failure) << c.text;
    if (c.failure == 0) {
      EXPECT_EQ(Hex(Bits(result.value)), Hex(c.bits)) << c.text;
    }
  }
}

TEST(ConvertRealTest, FailuresInTheirPrecedence) {
  const RealCase cases[] = {
      {"1e39", 0, 6104},
      {"3.4028235e38", 0, 6104},
      {"3.4028234663852894e38", 0, 6104},  // one double above the bound
      {"-1e39", 0, 6104},
      {"1.7976931348623157e308", 0, 6104},  // the largest double
      {"1.8e308", 0, 6102},
      {"1e400", 0, 6102},
      {"1e6000", 0, 6102},
      {"-1e99999999999999999999", 0, 6102},
      {"1.5e", 0, 6103},
      {"1.5e+", 0, 6103},
      {"1.5+", 0, 6103},
      {"1.5+e2", 0, 6103},
      {"+", 0, 6103},
      {"-", 0, 6103},
      {".", 0, 6103},
      {"", 0, 6103},
      {"abc", 0, 6103},
      {"INF", 0, 6103},
      {"nan", 0, 6103},
      {"0x10", 0, 6103},
      {"1.2.3", 0, 6103},
      {"1,5", 0, 6103},
      {"1e2.5", 0, 6103},
      {std::string("12\x1a", 3), 0, 6103},  // SUB means nothing in a real
      // A malformed text whose valid prefix overflows the double range is a
      // range failure; otherwise it is a syntax failure, even when the
      // value would be beyond the 32-bit range.
      {"1e400x", 0, 6102},
      {"1e999999e", 0, 6102},
      {"1e4x00", 0, 6103},
      {"1e39x", 0, 6103},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(ConvertReal(c.text).failure, c.failure) << Visible(c.text);
  }
}

// The longest text that is a number has 519 characters, for an integer and
// a real alike; each case gives a text of that length and one a character
// longer with the same value. A real's value is the C library's reading of
// the text to the nearest double, then to the nearest 32-bit real.
TEST(NumberSyntaxTest, TextsLongerThan519CharactersAreNoNumbers) {
  std::string many_digits = "0.";
  while (many_digits.size() < 519) many_digits += "142857";
  many_digits.resize(519);
  const struct {
    bool integer;
    std::string longest;
    std::string longer;
    int failure;  // of the longer text
  } cases[] = {
      {true, std::string(518, '0') + "7", std::string(519, '0') + "7", 6101},
      {true, "-" + std::string(516, '0') + "12", "-" + std::string(517, '0') + "12", 6101},
      {false, "1." + std::string(517, '0'), "1." + std::string(518, '0'), 6103},
      {false, many_digits, many_digits + "0", 6103},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longest.substr(0, 24));
    ASSERT_EQ(c.longest.size(), model::kMaxNumberTextLength);
    ASSERT_EQ(c.longer.size(), model::kMaxNumberTextLength + 1);
    if (c.integer) {
      const IntegerResult result = ScanInteger(c.longest);
      EXPECT_EQ(result.failure, 0);
      EXPECT_EQ(result.value, std::strtol(c.longest.c_str(), nullptr, 10));
      EXPECT_EQ(ScanInteger(c.longer).failure, c.failure);
    } else {
      const RealResult result = ConvertReal(c.longest);
      EXPECT_EQ(result.failure, 0);
      const float expected = static_cast<float>(std::strtod(c.longest.c_str(), nullptr));
      EXPECT_EQ(Hex(Bits(result.value)), Hex(Bits(expected)));
      EXPECT_EQ(ConvertReal(c.longer).failure, c.failure);
    }
  }
}

TEST(ScanRealTest, SplitsDigitsAndExponent) {
  char digits[64];
  DecimalReal decimal = ScanReal("-0.00120e3", digits);
  EXPECT_TRUE(decimal.has_prefix);
  EXPECT_TRUE(decimal.whole_text);
  EXPECT_TRUE(decimal.negative);
  ASSERT_EQ(decimal.digit_count, 3u);
  EXPECT_EQ(std::string(digits, 3), "120");
  EXPECT_EQ(decimal.exponent, -2);  // 120e-2 = 0.00120e3

  decimal = ScanReal("12.5e", digits);
  EXPECT_TRUE(decimal.has_prefix);
  EXPECT_FALSE(decimal.whole_text);
  EXPECT_EQ(std::string(digits, decimal.digit_count), "125");
  EXPECT_EQ(decimal.exponent, -1);

  decimal = ScanReal("7e+99999", digits);
  EXPECT_TRUE(decimal.whole_text);
  EXPECT_EQ(decimal.exponent, 5201);
  decimal = ScanReal("7e-99999", digits);
  EXPECT_EQ(decimal.exponent, -5201);

  EXPECT_FALSE(ScanReal("-.e5", digits).has_prefix);
}

TEST(DecimalToDoubleTest, LongMantissasAreRoundedFromTheirFullValue) {
  // 1 + 2^-53 exactly: halfway between 1 and the next double, so even.
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  char digits[600];
  struct Case {
    std::string text;
    std::uint64_t bits;
  };
  const Case cases[] = {
      {halfway, 0x3FF0000000000000},
      {halfway + "000000000000000000000000000001", 0x3FF0000000000001},
      {"1.0000000000000001110223024625156540423631668090820312499999", 0x3FF0000000000000},
      {"-" + halfway + "1", 0xBFF0000000000001},
  };
  for (const Case& c : cases) {
    const DecimalReal decimal = ScanReal(c.text, digits);
    ASSERT_TRUE(decimal.whole_text) << c.text;
    const model::DoubleResult result = DecimalToDouble(decimal, digits);
    EXPECT_FALSE(result.beyond_range) << c.text;
    EXPECT_EQ(DoubleBits(result.value), c.bits) << c.text;
  }
}

TEST(DecimalToDoubleTest, RangeEnds) {
  char digits[64];
  DecimalReal decimal = ScanReal("1.7976931348623158e308", digits);  // rounds to the largest
  EXPECT_FALSE(DecimalToDouble(decimal, digits).beyond_range);
  decimal = ScanReal("1.7976931348623159e308", digits);
  EXPECT_TRUE(DecimalToDouble(decimal, digits).beyond_range);
  decimal = ScanReal("-2.4703282292062328e-324", digits);  // just above half the smallest
  EXPECT_EQ(DoubleBits(DecimalToDouble(decimal, digits).value), 0x8000000000000001u);
  decimal = ScanReal("-2.4703282292062327e-324", digits);
  const model::DoubleResult zero = DecimalToDouble(decimal, digits);
  EXPECT_FALSE(zero.beyond_range);
  EXPECT_EQ(DoubleBits(zero.value), 0x8000000000000000u);
}

}  // namespace
