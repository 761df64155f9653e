// Decimal digits of 32-bit reals, exactly.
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

}  // namespace model

#endif  // TEXT_DIGIT_STRING_H_
