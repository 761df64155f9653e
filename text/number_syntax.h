// The number texts of free-form input: integers (with the base form) and
// reals, each scanned into a result or the number of its READ failure.
#ifndef TEXT_NUMBER_SYNTAX_H_
#define TEXT_NUMBER_SYNTAX_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace model {

// The longest text that can be a number or a repeat count; a longer one is
// not in the syntax (F6101 for an integer, F6103 for a real).
constexpr std::size_t kMaxNumberTextLength = 519;

// failure is 0 (value set) or 6100, 6101, 6302, 6303.
struct IntegerResult {
  std::int32_t value;
  int failure;
};

// An integer text: "-2147483648", or an optional sign, decimal digits ended
// early by NUL or SUB, and an optional base form "base#digits".
IntegerResult ScanInteger(std::string_view text);

// The decimal value of a real text: (negative ? -1 : 1) * D * 10^exponent,
// D being the significant digits (no leading zeros; none for a zero).
// An exponent written above 5200 in magnitude counts as 5201.
struct DecimalReal {
  bool negative;
  bool has_prefix;   // some leading part of the text is in real syntax
  bool whole_text;   // the whole text is; the digits are of the longest prefix
  std::size_t digit_count;
  int exponent;
};

// Scans the longest prefix of the text in real syntax. `digits` receives the
// significant digits and needs room for text.size() characters.
DecimalReal ScanReal(std::string_view text, char* digits);

// The decimal value rounded to the nearest double; beyond_range when it is
// beyond the double range (a value too small for it is a signed zero).
struct DoubleResult {
  double value;
  bool beyond_range;
};
DoubleResult DecimalToDouble(const DecimalReal& decimal, const char* digits);

// failure is 0 (value set) or 6102, 6103, 6104, in that precedence.
struct RealResult {
  float value;
  int failure;
};

// A real text converted to the nearest double, then to the nearest 32-bit
// real, ties to even.
RealResult ConvertReal(std::string_view text);

// The whole text in the plain decimal shape (text/plain_decimal.h),
// converted to the nearest double into *value; false (and *value untouched)
// for any other text.
bool ConvertPlainDecimal(std::string_view text, double* value);

}  // namespace model

#endif  // TEXT_NUMBER_SYNTAX_H_
