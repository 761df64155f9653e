// The common shape of data values, "[sign]digits[.digits]" with at most 15
// digits in all, and its exact conversion: the digits as one exact integer,
// divided once by an exact power of ten. The conversion of a whole real text
// takes it first; the reader's shortcut through the input buffer scans the
// same shape with the same limits and the same division in its own loop,
// so that both give the same double for the same text.
#ifndef TEXT_PLAIN_DECIMAL_H_
#define TEXT_PLAIN_DECIMAL_H_

#include <cstddef>
#include <cstdint>

namespace model {

// The powers of ten that are exact doubles, 10^0 to 10^22.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kLargestExactPower = 22;
inline constexpr std::size_t kExactMantissaDigits = 15;  // below 2^53

// The value in that shape at the start of [begin, end): returns where it
// ends (begin when the text does not start so) and its nearest double.
inline const char* ScanPlainDecimal(const char* begin, const char* end, double* value) {
  const auto more = [end](const char* at) { return at < end; };
  const auto digit_at = [](const char* at) { return static_cast<unsigned>(*at - '0'); };
  const char* at = begin;
  bool negative = false;
  if (more(at) && (*at == '-' || *at == '+')) {
    negative = *at == '-';
    ++at;
  }
  const char* const digits = at;
  // Wraps harmlessly for a long digit run, which is refused below.
  std::uint64_t mantissa = 0;
  for (; more(at) && digit_at(at) <= 9; ++at) mantissa = mantissa * 10 + digit_at(at);
  std::size_t digit_count = static_cast<std::size_t>(at - digits);
  std::size_t fraction_digits = 0;
  if (more(at) && *at == '.') {
    const char* const fraction = ++at;
    for (; more(at) && digit_at(at) <= 9; ++at) mantissa = mantissa * 10 + digit_at(at);
    fraction_digits = static_cast<std::size_t>(at - fraction);
    digit_count += fraction_digits;
  }
  if (digit_count == 0 || digit_count > kExactMantissaDigits) return begin;
  // The digits are an exact double and the one division by an exact power
  // of ten (1 for a whole number, which changes nothing) rounds correctly,
  // as the full conversion would.
  const double magnitude =
      static_cast<double>(static_cast<std::int64_t>(mantissa)) / kExactPowersOfTen[fraction_digits];
  *value = negative ? -magnitude : magnitude;
  return at;
}

}  // namespace model

#endif  // TEXT_PLAIN_DECIMAL_H_
