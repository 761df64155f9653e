#include "text/number_forms.h"

#include <bit>
#include <cstring>

namespace model {
namespace {

constexpr std::uint32_t kHundredBits = std::bit_cast<std::uint32_t>(100.0f);

char DigitAt(const DigitString& digits, int position) {  // 1-based
  return position >= 1 && position <= digits.count ? digits.digits[position - 1] : '0';
}

// Collects the text within the caller's room; the length counts every
// character, so a text longer than the room is still measured right.
struct TextOut {
  char* text;
  std::size_t length;
  void Put(char c) {
    if (length + 1 < kNumberTextRoom) text[length] = c;
    ++length;
  }
  std::size_t Finish() {
    text[length < kNumberTextRoom ? length : kNumberTextRoom - 1] = '\0';
    return length;
  }
};

}  // namespace

std::size_t FixedForm(float value, int decimals, char text[kNumberTextRoom]) {
  return FixedForm(RealDigitString(value), decimals, text);
}

std::size_t FixedForm(DigitString digits, int decimals, char text[kNumberTextRoom]) {
  if (decimals < 0) decimals = 0;
  TextOut out{text, 0};
  bool is_zero = digits.count == 1 && digits.digits[0] == '0';
  if (is_zero || digits.exponent < -decimals) {
    out.Put('.');
    for (int i = 0; i < decimals; ++i) out.Put('0');
    return out.Finish();
  }
  int n = digits.exponent + decimals;
  if (n > 7) n = 7;
  CutDigitString(digits, n);
  int exponent = digits.exponent;
  if (digits.negative) out.Put('-');
  int position = 1;
  for (; position <= exponent; ++position) out.Put(DigitAt(digits, position));
  out.Put('.');
  int after_point = 0;
  for (int i = exponent; i < 0 && after_point < decimals; ++i, ++after_point) out.Put('0');
  for (; after_point < decimals; ++after_point, ++position) out.Put(DigitAt(digits, position));
  return out.Finish();
}

// Why one rounding of the bits gives FixedForm's text. FixedForm rounds the
// exact expansion to 17 significant digits and then cuts it at the
// hundredths, both halves up. Rounding to 17 digits is monotone and keeps
// every halfway point h = (2k+1)/200 (at most 5 significant digits), so the
// two roundings differ from one at the hundredths only for a value below
// some h by at most half a unit of its 17th digit, 0.5 * 10^(E-17), where
// 10^(E-1) <= |value| < 10^E. A float is m * 2^-s with m < 2^24, so
// h - |value| = ((2k+1) * 2^s - 200 * m) / (200 * 2^s) is zero or at least
// 1 / (200 * 2^s) > |value| / (200 * 2^24) >= 10^(E-1) / (200 * 2^24),
// more than 10^(E-11): no float comes that close. Below 0.001 (E < -2)
// FixedForm gives ".00", and so does this, 100 * |value| being below 0.1.
// The cut digit string is then the hundredths N / 100 exactly: the minus
// sign stays when N is not zero, the integer digits are those of N / 100
// (none below 1), and two decimals follow the point.
std::size_t FixedFormTwoDecimals(float value, char text[kNumberTextRoom]) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
  if (magnitude_bits >= kHundredBits) return FixedForm(value, 2, text);
  const std::uint32_t biased = magnitude_bits >> 23;
  const std::uint64_t m = biased == 0 ? magnitude_bits : (magnitude_bits & 0x7FFFFFu) | 0x800000u;
  // |value| = m * 2^-s with s >= 17, as |value| < 2^7.
  const int s = biased == 0 ? 149 : 150 - static_cast<int>(biased);
  // N = floor(100 * m / 2^s + 1/2); from s = 33 on, 100 * m < 2^31 makes
  // the product below 1/4 and N zero.
  const std::uint32_t hundredths =
      s < 40 ? static_cast<std::uint32_t>((100 * m + (std::uint64_t{1} << (s - 1))) >> s) : 0;
  std::size_t length = 0;
  if ((bits >> 31) != 0 && hundredths != 0) text[length++] = '-';
  const std::uint32_t whole = hundredths / 100;  // at most 100
  if (whole >= 100) text[length++] = static_cast<char>('0' + whole / 100);
  if (whole >= 10) text[length++] = static_cast<char>('0' + whole / 10 % 10);
  if (whole >= 1) text[length++] = static_cast<char>('0' + whole % 10);
  const std::uint32_t cents = hundredths % 100;
  text[length++] = '.';
  text[length++] = static_cast<char>('0' + cents / 10);
  text[length++] = static_cast<char>('0' + cents % 10);
  text[length] = '\0';
  return length;
}

std::size_t ExponentForm(float value, char text[kNumberTextRoom]) {
  return ExponentForm(RealDigitString(value), text);
}

std::size_t ExponentForm(DigitString digits, char text[kNumberTextRoom]) {
  TextOut out{text, 0};
  bool is_zero = digits.count == 1 && digits.digits[0] == '0';
  CutDigitString(digits, 7);
  if (digits.negative) out.Put('-');
  out.Put(DigitAt(digits, 1));
  out.Put('.');
  for (int position = 2; position <= 7; ++position) out.Put(DigitAt(digits, position));
  out.Put('E');
  int shown = is_zero ? 0 : digits.exponent - 1;
  out.Put(shown < 0 ? '-' : '+');
  int magnitude = shown < 0 ? -shown : shown;
  if (magnitude >= 100) out.Put(static_cast<char>('0' + magnitude / 100));
  out.Put(static_cast<char>('0' + magnitude / 10 % 10));
  out.Put(static_cast<char>('0' + magnitude % 10));
  return out.Finish();
}

std::size_t IntegerText(std::int32_t value, char text[kNumberTextRoom]) {
  // Widened first, so that -2147483648 has a magnitude.
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  char reversed[12];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (value < 0) text[length++] = '-';
  while (count > 0) text[length++] = reversed[--count];
  text[length] = '\0';
  return length;
}

}  // namespace model
