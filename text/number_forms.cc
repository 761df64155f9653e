#include "text/number_forms.h"

#include "text/digit_string.h"

namespace model {
namespace {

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
  if (decimals < 0) decimals = 0;
  TextOut out{text, 0};
  DigitString digits = RealDigitString(value);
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

std::size_t ExponentForm(float value, char text[kNumberTextRoom]) {
  TextOut out{text, 0};
  DigitString digits = RealDigitString(value);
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
