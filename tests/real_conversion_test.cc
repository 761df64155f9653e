// Real texts against the C library's correctly rounded conversion, over the
// short values that fill every input file and the long ones that do not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "text/number_syntax.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

// The expected value: strtod gives the nearest double, then the nearest
// float (the required double rounding).
float Expected(const std::string& text) {
  return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

void ExpectSameBits(const std::string& text) {
  model::RealResult result = model::ConvertReal(text);
  double nearest = std::strtod(text.c_str(), nullptr);
  if (nearest > 0x1.fffffe0000001p127 || nearest < -0x1.fffffe0000001p127) {
    EXPECT_EQ(result.failure, 6104) << text;
    return;
  }
  ASSERT_EQ(result.failure, 0) << text;
  ASSERT_EQ(Bits(result.value), Bits(Expected(text))) << text << std::hex << " got "
                                                       << Bits(result.value) << " want "
                                                       << Bits(Expected(text));
}

std::string RandomDigits(std::mt19937_64& random, int count) {
  std::string digits;
  for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

// The double step alone, bit for bit: a conversion one unit off in double
// precision rarely shows in the float, so it is checked before that rounding.
void ExpectSameDouble(const std::string& text) {
  char digits[model::kMaxNumberTextLength];
  model::DecimalReal decimal = model::ScanReal(text, digits);
  ASSERT_TRUE(decimal.whole_text) << text;
  model::DoubleResult result = model::DecimalToDouble(decimal, digits);
  double nearest = std::strtod(text.c_str(), nullptr);
  std::uint64_t got, want;
  std::memcpy(&got, &result.value, sizeof got);
  std::memcpy(&want, &nearest, sizeof want);
  ASSERT_EQ(got, want) << text << std::hex << " got " << got << " want " << want;
}

TEST(RealConversion, DoubleStepIsCorrectlyRounded) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 200000; ++i) {
    std::string text = RandomDigits(random, 1 + static_cast<int>(random() % 20));
    text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    ExpectSameDouble(text);
  }
}

TEST(RealConversion, ShortDecimalsAsInDataFiles) {
  std::mt19937_64 random(20261221);
  for (int i = 0; i < 200000; ++i) {
    int digits = 1 + static_cast<int>(random() % 15);
    std::string mantissa = RandomDigits(random, digits);
    int point = static_cast<int>(random() % (digits + 1));
    std::string text = (random() % 4 == 0 ? "-" : "") + mantissa.substr(0, point) + "." +
                       mantissa.substr(point);
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    ExpectSameBits(text);
  }
}

TEST(RealConversion, LongMantissasAndLargeExponentsTakeTheFullConversion) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text = RandomDigits(random, 16 + static_cast<int>(random() % 40));
    text += "e" + std::to_string(static_cast<int>(random() % 120) - 90);
    ExpectSameBits(text);
  }
  // Exact halfway values between two floats, written out in full.
  for (const char* text : {"1.00000005960464477539062500", "0.1000000014901161193847656250",
                           "16777217", "3.4028234e38", "1e-40", "7.7", "1e22", "1e23", "123456789012345"}) {
    ExpectSameBits(text);
  }
}

}  // namespace
}  // namespace model_test
