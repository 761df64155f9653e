// Decimal digits of 32-bit reals, exactly, and the text forms built on them.
#ifndef TEXT_DIGIT_STRING_H_
#define TEXT_DIGIT_STRING_H_

#include <cstddef>
#include <cstdint>

namespace model {

// value = (negative ? -1 : 1) * 0.d1d2...dn * 10^exponent, with at most 17
// significant digits and no trailing zeros. Zero is "0", exponent 0, and no
// sign, for either sign of zero.
struct DigitString {
  bool negative;
  int exponent;
  int count;
  char digits[18];  // '0' to '9'; digits[count] is '\0'
};

// The exact decimal expansion of the value widened to double, rounded to 17
// significant digits half up, trailing zeros dropped.
DigitString RealDigitString(float value);

// Cuts the string to n digits, half up (carrying into a new leading digit
// raises the exponent); a minus sign is dropped when no non-zero digit stays.
void CutDigitString(DigitString& digits, int n);

// Room for any text below (fixed form of up to 7 digits with 6 decimals,
// or the exponent form), with its terminating zero byte.
constexpr std::size_t kNumberTextRoom = 32;

// The texts below write at most kNumberTextRoom - 1 characters and a zero
// byte, and return the full length of the text, so a text that would need
// more room is still known to be too long for any field.

// "F"-style fixed form with `decimals` decimals (0.5 with 2 gives ".50").
std::size_t FixedForm(float value, int decimals, char text[kNumberTextRoom]);

// Exponent form, "d.ddddddE+xx" with a leading minus when the value keeps it.
std::size_t ExponentForm(float value, char text[kNumberTextRoom]);

// Decimal text of a 32-bit integer, "-" before a negative one, "0" for zero;
// at most 11 characters.
std::size_t IntegerText(std::int32_t value, char text[kNumberTextRoom]);

}  // namespace model

#endif  // TEXT_DIGIT_STRING_H_
