#include "text/number_syntax.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "text/plain_decimal.h"

namespace model {
namespace {

constexpr std::int64_t kLargestInteger = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kLargestUnsigned = std::numeric_limits<std::uint32_t>::max();
constexpr char kSub = 26;

// Written exponents beyond this magnitude all count as one more, so that no
// exponent text can overflow; the value is then far outside any range.
constexpr int kExponentCeiling = 5200;

// The largest 32-bit real plus one unit in the last place of a double: a
// double above it (in magnitude) is outside the 32-bit range.
constexpr double kSingleRangeBound = 0x1.fffffe0000001p127;

// Bounds on the decimal magnitude E (the value lies in [10^(E-1), 10^E))
// outside which the result is known without converting: every value with
// E above 310 exceeds the largest double, and every value with E below -330
// lies under half the smallest subnormal double.
constexpr long kOverflowMagnitude = 310;
constexpr long kUnderflowMagnitude = -330;

// The conversion keeps this many leading digits and stands for the rest by
// one non-zero digit when any is non-zero: every boundary between two
// rounding results has fewer significant digits, so the result is exact.
constexpr std::size_t kKeptDigits = 780;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// 0 to 35 for 0-9, A-Z, a-z; -1 for any other character.
int BaseDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

IntegerResult SignedResult(std::uint32_t magnitude_bits, bool negative) {
  // Negation wraps in 32 bits, so "-16#80000000" stays the smallest integer.
  std::uint32_t bits = negative ? 0u - magnitude_bits : magnitude_bits;
  return IntegerResult{static_cast<std::int32_t>(bits), 0};
}

// The digits after the number sign, in `base`; only the end of the text or
// a NUL ends them.
IntegerResult ScanBaseDigits(std::string_view digits, std::int64_t base, bool negative) {
  if (base == 0) base = 16;
  if (base < 2 || base > 36) return IntegerResult{0, 6303};
  // Base 10 keeps the decimal limit; other bases fill all 32 bits, which
  // are then read as a signed integer.
  const std::int64_t limit = base == 10 ? kLargestInteger : kLargestUnsigned;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c == '\0') break;
    if (c == '#') return IntegerResult{0, 6302};
    int digit = BaseDigitValue(c);
    if (digit < 0 || digit >= base) return IntegerResult{0, 6101};
    value = value * base + digit;
    if (value > limit) return IntegerResult{0, 6100};
  }
  return SignedResult(static_cast<std::uint32_t>(value), negative);
}

// Most integers of a data file are a few decimal digits alone. Up to nine
// of them cannot leave the range, so their value needs no other check;
// false for any other text.
bool ScanShortDecimal(std::string_view text, std::int32_t* value) {
  if (text.empty() || text.size() > 9) return false;
  std::int32_t result = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

}  // namespace

IntegerResult ScanInteger(std::string_view text) {
  if (std::int32_t value = 0; ScanShortDecimal(text, &value)) return IntegerResult{value, 0};
  if (text.size() > kMaxNumberTextLength) return IntegerResult{0, 6101};
  // The one value whose magnitude is beyond the positive range.
  if (text == "-2147483648") return IntegerResult{std::numeric_limits<std::int32_t>::min(), 0};
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // NUL and SUB complete the number; what follows is never looked at.
    if (c == '\0' || c == kSub) break;
    if (c == '#') return ScanBaseDigits(text.substr(i + 1), value, negative);
    if (!IsDigit(c)) return IntegerResult{0, 6101};
    value = value * 10 + (c - '0');
    if (value > kLargestInteger) return IntegerResult{0, 6100};
  }
  return SignedResult(static_cast<std::uint32_t>(value), negative);
}

DecimalReal ScanReal(std::string_view text, char* digits) {
  DecimalReal result{false, false, false, 0, 0};
  const std::size_t length = text.size();
  std::size_t i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    result.negative = text[i] == '-';
    ++i;
  }

  std::size_t mantissa_digits = 0;
  std::size_t count = 0;
  bool point_seen = false;
  int fraction_digits = 0;
  for (; i < length; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      ++mantissa_digits;
      if (count > 0 || c != '0') digits[count++] = c;
      if (point_seen) ++fraction_digits;
    } else if (c == '.' && !point_seen) {
      point_seen = true;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return result;  // a sign or a point alone
  result.has_prefix = true;

  // The exponent: a letter, a sign, or both, then at least one digit. When
  // no digit follows, the prefix ends with the mantissa.
  std::size_t j = i;
  bool marked = false;
  if (j < length && IsExponentLetter(text[j])) {
    marked = true;
    ++j;
  }
  bool exponent_negative = false;
  if (j < length && (text[j] == '+' || text[j] == '-')) {
    marked = true;
    exponent_negative = text[j] == '-';
    ++j;
  }
  int written_exponent = 0;
  if (marked && j < length && IsDigit(text[j])) {
    for (; j < length && IsDigit(text[j]); ++j) {
      if (written_exponent <= kExponentCeiling) {
        written_exponent = written_exponent * 10 + (text[j] - '0');
        if (written_exponent > kExponentCeiling) written_exponent = kExponentCeiling + 1;
      }
    }
    i = j;
  }

  result.whole_text = i == length;
  result.digit_count = count;
  if (count > 0) {
    result.exponent = (exponent_negative ? -written_exponent : written_exponent) - fraction_digits;
  }
  return result;
}

DoubleResult DecimalToDouble(const DecimalReal& decimal, const char* digits) {
  const double zero = decimal.negative ? -0.0 : 0.0;
  if (decimal.digit_count == 0) return DoubleResult{zero, false};
  const long magnitude = static_cast<long>(decimal.digit_count) + decimal.exponent;
  if (magnitude > kOverflowMagnitude) return DoubleResult{0.0, true};
  if (magnitude < kUnderflowMagnitude) return DoubleResult{zero, false};

  // Most values have few digits and a small exponent: the digits are then an
  // exact double, and so is the power of ten, and the one product or
  // quotient of the two is the correctly rounded result.
  if (decimal.digit_count <= kExactMantissaDigits && decimal.exponent >= -kLargestExactPower &&
      decimal.exponent <= kLargestExactPower) {
    std::int64_t mantissa = 0;
    for (std::size_t k = 0; k < decimal.digit_count; ++k) mantissa = mantissa * 10 + (digits[k] - '0');
    const double exact_mantissa = static_cast<double>(mantissa);
    const double power = kExactPowersOfTen[decimal.exponent < 0 ? -decimal.exponent : decimal.exponent];
    const double value = decimal.exponent < 0 ? exact_mantissa / power : exact_mantissa * power;
    return DoubleResult{decimal.negative ? -value : value, false};
  }

  // A normalised copy "DDDDe-NN" for a locale-independent, correctly rounded
  // conversion.
  char text[kKeptDigits + 2 + 24];
  std::size_t kept = decimal.digit_count < kKeptDigits ? decimal.digit_count : kKeptDigits;
  long exponent = static_cast<long>(decimal.exponent) +
                  static_cast<long>(decimal.digit_count - kept);
  std::memcpy(text, digits, kept);
  std::size_t used = kept;
  for (std::size_t k = kept; k < decimal.digit_count; ++k) {
    if (digits[k] != '0') {
      text[used++] = '1';
      --exponent;
      break;
    }
  }
  text[used++] = 'e';
  char* end = std::to_chars(text + used, text + sizeof text, exponent).ptr;

  double value = 0.0;
  std::from_chars_result converted = std::from_chars(text, end, value);
  if (converted.ec != std::errc()) {
    // Out of range either way; the magnitude tells overflow from underflow.
    if (magnitude > 0) return DoubleResult{0.0, true};
    return DoubleResult{zero, false};
  }
  return DoubleResult{decimal.negative ? -value : value, false};
}

bool ConvertPlainDecimal(std::string_view text, double* value) {
  double scanned = 0.0;
  const char* const end = text.data() + text.size();
  if (text.empty() || ScanPlainDecimal(text.data(), end, &scanned) != end) return false;
  *value = scanned;
  return true;
}

RealResult ConvertReal(std::string_view text) {
  double plain = 0.0;
  // Rounded twice on purpose, first to double, then to the nearest float.
  if (ConvertPlainDecimal(text, &plain)) return RealResult{static_cast<float>(plain), 0};
  if (text.size() > kMaxNumberTextLength) return RealResult{0.0f, 6103};
  char digits[kMaxNumberTextLength];
  const DecimalReal decimal = ScanReal(text, digits);
  if (!decimal.has_prefix) return RealResult{0.0f, 6103};
  // A malformed text whose valid prefix is already beyond the double range
  // reports the range failure first.
  const DoubleResult converted = DecimalToDouble(decimal, digits);
  if (converted.beyond_range) return RealResult{0.0f, 6102};
  if (!decimal.whole_text) return RealResult{0.0f, 6103};
  if (converted.value > kSingleRangeBound || converted.value < -kSingleRangeBound) {
    return RealResult{0.0f, 6104};
  }
  // Rounded twice on purpose, first to double, then to the nearest float.
  const float value = static_cast<float>(converted.value);
  return RealResult{value, 0};
}

}  // namespace model
