// The text forms of numbers that the writers lay into their fields: fixed
// and exponent forms of 32-bit reals, built on their exact digit strings,
// and the decimal text of 32-bit integers.
#ifndef TEXT_NUMBER_FORMS_H_
#define TEXT_NUMBER_FORMS_H_

#include <cstddef>
#include <cstdint>

#include "text/digit_string.h"

namespace model {

// Room for any text below (fixed form of up to 7 digits with 6 decimals,
// or the exponent form), with its terminating zero byte.
constexpr std::size_t kNumberTextRoom = 32;

// The texts below write at most kNumberTextRoom - 1 characters and a zero
// byte, and return the full length of the text, so a text that would need
// more room is still known to be too long for any field.

// "F"-style fixed form with `decimals` decimals (0.5 with 2 gives ".50").
std::size_t FixedForm(float value, int decimals, char text[kNumberTextRoom]);

// The same from the value's digit string (RealDigitString), for a caller
// that has it already.
std::size_t FixedForm(DigitString digits, int decimals, char text[kNumberTextRoom]);

// FixedForm(value, 2, text), the same text and length, without the digit
// string for |value| < 100: the value's bits rounded to hundredths at once.
std::size_t FixedFormTwoDecimals(float value, char text[kNumberTextRoom]);

// Exponent form, "d.ddddddE+xx" with a leading minus when the value keeps it.
std::size_t ExponentForm(float value, char text[kNumberTextRoom]);
std::size_t ExponentForm(DigitString digits, char text[kNumberTextRoom]);

// Decimal text of a 32-bit integer, "-" before a negative one, "0" for zero;
// at most 11 characters.
std::size_t IntegerText(std::int32_t value, char text[kNumberTextRoom]);

}  // namespace model

#endif  // TEXT_NUMBER_FORMS_H_
