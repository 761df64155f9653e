#include "text/digit_string.h"
#include "text/number_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/test_support.h"

namespace {

using model::CutDigitString;
using model::DigitString;
using model::ExponentForm;
using model::FixedForm;
using model::IntegerText;
using model::kNumberTextRoom;
using model::RealDigitString;
using model_test::FromBits;

// The value reads as 0.DIGITS times ten to the exponent, so 1.0 is "+0.1E1" and 0.5 is "+0.5E0".
// Digits are taken by count and not up to the terminator, which is why the tests check the
// terminator separately.
std::string Describe(const DigitString& d) {
  return std::string(d.negative ? "-" : "+") + "0." + std::string(d.digits, d.count) + "E" +
         std::to_string(d.exponent);
}

// Copies one byte more than the count so that the terminator comes along. The digits must fit
// d.digits, as the length is not checked here.
DigitString Make(bool negative, int exponent, const char* digits) {
  DigitString d;
  d.negative = negative;
  d.exponent = exponent;
  d.count = static_cast<int>(std::strlen(digits));
  std::memcpy(d.digits, digits, static_cast<std::size_t>(d.count) + 1);
  return d;
}

struct DigitCase {
  std::uint32_t bits;
  const char* expected;  // as Describe writes it
};

TEST(RealDigitStringTest, ExactExpansionRoundedToSeventeenDigitsHalfUp) {
  const DigitCase cases[] = {
      {0x00000000u, "+0.0E0"},
      {0x80000000u, "+0.0E0"},  // negative zero has no sign
      {0x3f800000u, "+0.1E1"},
      {0x3f000000u, "+0.5E0"},
      {0xbf000000u, "-0.5E0"},
      {0x4b189680u, "+0.1E8"},                     // 10 000 000
      {0x4b18967fu, "+0.9999999E7"},               // 9 999 999
      {0x4b800000u, "+0.16777216E8"},              // 2^24
      {0x4640e6b6u, "+0.12345677734375E5"},        // 12345.677734375
      {0x49742408u, "+0.10000005E7"},              // 1000000.5
      {0xc9742408u, "-0.10000005E7"},
      // 0.100000001490116119384765625: digit 18 is 9, carries into 17.
      {0x3dcccccdu, "+0.10000000149011612E0"},
      // 123.45600128173828125: exactly 17 digits, nothing to round.
      {0x42f6e979u, "+0.12345600128173828E3"},
      // 144.453887939453125: digit 18 is an exact half after an even digit;
      // half up gives ...313 where ties-to-even would give ...312.
      {0x43107432u, "+0.14445388793945313E3"},
      // 0.999999940395355224609375: digit 18 is 2, cut down.
      {0x3f7fffffu, "+0.99999994039535522E0"},
      // -0.0024999999441206455230712890625
      {0xbb23d70au, "-0.24999999441206455E-2"},
      // The largest float, 340282346638528859811704183484516925440.
      {0x7f7fffffu, "+0.34028234663852886E39"},
      // The smallest subnormal, 1.40129846432481707092...E-45.
      {0x00000001u, "+0.14012984643248171E-44"},
      // The largest subnormal, 1.17549421069244107548...E-38.
      {0x007fffffu, "+0.11754942106924411E-37"},
  };
  for (const DigitCase& c : cases) {
    DigitString d = RealDigitString(FromBits(c.bits));
    EXPECT_EQ(Describe(d), c.expected) << std::hex << "bits 0x" << c.bits;
    EXPECT_EQ(d.digits[d.count], '\0') << std::hex << "bits 0x" << c.bits;
  }
}

// An independent oracle: the C library prints the double's exact expansion
// when asked for enough digits (a float needs at most 112); the half-up
// rounding to 17 digits is then done on that text.
std::string OracleDigits(float value) {
  // The longest text is a sign, a digit, the point, 119 digits, and an exponent of "e", sign and
  // two digits: 126 characters and the terminator.
  char text[160];
  std::snprintf(text, sizeof text, "%.119e", static_cast<double>(value));
  std::string s(text);
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  // Joins the digit before the point to the 119 after it. The point thereby moves in front of the
  // first digit, which the 1 added to the exponent makes up for: 1.5e+00 becomes 0.15E1.
  std::string mantissa = s.substr(0, 1) + s.substr(2, 119);
  int exponent = std::stoi(s.substr(s.find('e') + 1)) + 1;
  // Zero returns before the sign is used, so negative zero gives the same text as zero.
  if (mantissa.find_first_not_of('0') == std::string::npos) return "+0.0E0";
  std::string kept = mantissa.substr(0, 17);
  // Half up needs only digit 18: from 5 upwards the dropped part is at least a half, whatever
  // follows.
  if (mantissa[17] >= '5') {
    // The carry turns trailing 9s into 0s and raises the digit before them. If all 17 are 9 no
    // such digit exists, so 0.99...9E0 becomes 0.1E1.
    int i = 16;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i < 0) {
      kept = "1";
      ++exponent;
    } else {
      ++kept[i];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  return std::string(negative ? "-" : "+") + "0." + kept + "E" + std::to_string(exponent);
}

TEST(RealDigitStringTest, AgreesWithTheExactExpansionAcrossTheWholeRange) {
  int mismatches = 0;
  // Steps through the finite values from zero to just below infinity, about 261 000 patterns, each
  // with both signs. The odd step makes the low mantissa bits vary too. The sweep stops after ten
  // mismatches, or eleven when both signs of the last pattern fail, so that a broken conversion
  // does not flood the log.
  for (std::uint64_t bits = 0; bits < 0x7f800000u && mismatches < 10; bits += 8191) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      float value = FromBits(static_cast<std::uint32_t>(bits) | sign);
      std::string expected = OracleDigits(value);
      std::string got = Describe(RealDigitString(value));
      if (got != expected) {
        ++mismatches;
        ADD_FAILURE() << std::hex << "bits 0x" << (bits | sign) << ": " << got << " expected "
                      << expected;
      }
    }
  }
}

struct CutCase {
  const char* before;
  bool negative;
  int exponent;
  // Number of leading digits to keep, counted from the first digit and not from the decimal point.
  int n;
  const char* expected;
};

TEST(CutDigitStringTest, HalvesRoundAwayFromZeroAndCarriesRaiseTheExponent) {
  const CutCase cases[] = {
      {"125", false, 0, 2, "+0.13E0"},      // exact half rounds up
      {"125", true, 0, 2, "-0.13E0"},       // and away from zero when negative
      {"124999", false, 0, 2, "+0.12E0"},   // just under the half rounds down
      {"125", false, 0, 3, "+0.125E0"},     // as many digits as kept: unchanged
      {"125", false, 0, 5, "+0.125E0"},
      {"1299", false, 2, 3, "+0.13E2"},     // a run of 9s carries, zeros dropped
      {"9996", false, 3, 3, "+0.1E4"},      // all kept digits 9: new leading digit
      {"5", false, -2, 0, "+0.1E-1"},       // n = 0 and a 5: one unit of the place
      {"9", true, -2, 0, "-0.1E-1"},
      {"49999998", false, -2, 0, "+0.0E0"},  // n = 0 and a 4: nothing remains
      {"4", true, -2, 0, "+0.0E0"},          // the minus sign goes with it
      {"1000001", true, 7, 7, "-0.1000001E7"},
  };
  for (const CutCase& c : cases) {
    DigitString d = Make(c.negative, c.exponent, c.before);
    // Cuts in place. With n = 0 the result can still be nonzero: 0.5E-2, which is 0.005, becomes
    // 0.1E-1, which is 0.01.
    CutDigitString(d, c.n);
    EXPECT_EQ(Describe(d), c.expected) << c.before << " cut to " << c.n;
    EXPECT_EQ(d.digits[d.count], '\0') << c.before << " cut to " << c.n;
  }
}

struct FormCase {
  std::uint32_t bits;
  const char* expected;
};

// Use only with values whose text fits the room. The returned length is that of the full text, so
// for a longer one the string built from it would read past the buffer.
std::string Fixed(float value, int decimals) {
  char text[kNumberTextRoom];
  std::size_t length = FixedForm(value, decimals, text);
  EXPECT_EQ(length, std::strlen(text));
  return std::string(text, length);
}

std::string Exponent(float value) {
  char text[kNumberTextRoom];
  std::size_t length = ExponentForm(value, text);
  EXPECT_EQ(length, std::strlen(text));
  return std::string(text, length);
}

// Two decimals: the table of the "F5.2" fields (formatted writer tests)
// checks the fixed form and the field from one list of values.

TEST(FixedFormTest, SixDecimalsKeepSevenSignificantDigits) {
  const FormCase cases[] = {
      {0x3f800000u, "1.000000"},
      {0x42f6e979u, "123.456000"},
      {0x4640e6b6u, "12345.680000"},
      {0x49742408u, "1000001.000000"},
      {0xc9742408u, "-1000001.000000"},
      {0x4b18967fu, "9999999.000000"},
      {0x40490fdbu, "3.141593"},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(Fixed(FromBits(c.bits), 6), c.expected) << std::hex << "bits 0x" << c.bits;
  }
}

TEST(FixedFormTest, TextLongerThanTheRoomIsMeasuredButNotOverrun) {
  struct {
    char text[kNumberTextRoom];
    // Sits directly behind the text, since char arrays need no padding, so the first byte written
    // too far changes a 'g'.
    char guard[8];
  } buffer;
  std::memset(&buffer, 'g', sizeof buffer);
  // 3.4028235E38 with two decimals: 39 integer digits, the point and 2.
  std::size_t length = FixedForm(FromBits(0xff7fffffu), 2, buffer.text);
  // The minus sign is the 43rd character. The full length is returned although the buffer holds
  // only the start of the text and a terminator in its last place.
  EXPECT_EQ(length, 43u);
  EXPECT_EQ(buffer.text[kNumberTextRoom - 1], '\0');
  EXPECT_EQ(std::string(buffer.text, 8), "-3402823");
  EXPECT_EQ(std::string(buffer.guard, 8), "gggggggg");
}

TEST(ExponentFormTest, SevenDigitsAndATwoDigitExponent) {
  const FormCase cases[] = {
      {0x00000000u, "0.000000E+00"},  {0x80000000u, "0.000000E+00"},
      {0x3f000000u, "5.000000E-01"},  {0xbf000000u, "-5.000000E-01"},
      {0x4b189680u, "1.000000E+07"},  {0xbb23d70au, "-2.500000E-03"},
      {0x3dcccccdu, "1.000000E-01"},  {0x4b800000u, "1.677722E+07"},
      {0x3f7fffffu, "9.999999E-01"},  {0x3e800000u, "2.500000E-01"},
      {0x7f7fffffu, "3.402823E+38"},  {0x00000001u, "1.401298E-45"},
      {0x3f800000u, "1.000000E+00"},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(Exponent(FromBits(c.bits)), c.expected) << std::hex << "bits 0x" << c.bits;
  }
}

TEST(IntegerTextTest, SignAndDigits) {
  // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit int.
  // For the same reason its magnitude cannot be had by negating it in 32 bits.
  const struct {
    std::int32_t value;
    const char* expected;
  } cases[] = {{0, "0"}, {1, "1"}, {-1, "-1"}, {86400, "86400"},
               {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases) {
    char text[kNumberTextRoom];
    std::size_t length = IntegerText(c.value, text);
    EXPECT_EQ(std::string(text, length), c.expected);
    EXPECT_EQ(text[length], '\0');
  }
}

}  // namespace
