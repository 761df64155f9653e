#include "text/digit_string.h"

#include <cstdint>
#include <cstring>

namespace model {

namespace {

// A float is m * 2^e with m < 2^24 and -149 <= e <= 104. For e < 0 its
// exact value is m * 5^-e / 10^-e, so the decimal digits are those of the
// integer m * 5^-e (at most 112 digits); for e >= 0 those of m * 2^e (at
// most 39). Both fit in 14 limbs of nine decimal digits.
constexpr int kLimbCount = 14;
constexpr std::uint32_t kLimbBase = 1000000000u;
constexpr int kLimbDigits = 9;
constexpr int kMaxDigits = kLimbCount * kLimbDigits;

constexpr std::uint32_t kFivePower12 = 244140625u;  // 5^12 < kLimbBase
constexpr std::uint32_t kTwoPower29 = 536870912u;   // 2^29 < kLimbBase

struct DecimalInteger {
  std::uint32_t limbs[kLimbCount];  // least significant first
  int used;                         // limbs in use, at least 1
};

void MultiplySmall(DecimalInteger& number, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < number.used; ++i) {
    std::uint64_t product = static_cast<std::uint64_t>(number.limbs[i]) * factor + carry;
    number.limbs[i] = static_cast<std::uint32_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  // The bounds above keep the carry within the limbs; a carry with no limb
  // left would be a fault in those bounds, and is dropped rather than
  // written past the end.
  while (carry != 0 && number.used < kLimbCount) {
    number.limbs[number.used++] = static_cast<std::uint32_t>(carry % kLimbBase);
    carry /= kLimbBase;
  }
}

void MultiplyPower(DecimalInteger& number, std::uint32_t base, std::uint32_t chunk,
                   int chunk_exponent, int exponent) {
  while (exponent >= chunk_exponent) {
    MultiplySmall(number, chunk);
    exponent -= chunk_exponent;
  }
  std::uint32_t rest = 1;
  for (; exponent > 0; --exponent) rest *= base;
  if (rest != 1) MultiplySmall(number, rest);
}

// Writes the integer's decimal digits, most significant first, without
// leading zeros; returns their count.
int DecimalDigits(const DecimalInteger& number, char out[kMaxDigits]) {
  int count = 0;
  std::uint32_t top = number.limbs[number.used - 1];
  char top_digits[kLimbDigits];
  int top_count = 0;
  do {
    top_digits[top_count++] = static_cast<char>('0' + top % 10);
    top /= 10;
  } while (top != 0);
  while (top_count > 0) out[count++] = top_digits[--top_count];
  for (int i = number.used - 2; i >= 0; --i) {
    std::uint32_t limb = number.limbs[i];
    for (int k = kLimbDigits - 1; k >= 0; --k) {
      out[count + k] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    count += kLimbDigits;
  }
  return count;
}

void SetZero(DigitString& digits) {
  digits.negative = false;
  digits.exponent = 0;
  digits.count = 1;
  digits.digits[0] = '0';
  digits.digits[1] = '\0';
}

void DropTrailingZeros(DigitString& digits) {
  while (digits.count > 1 && digits.digits[digits.count - 1] == '0') --digits.count;
  digits.digits[digits.count] = '\0';
}

// Adds one unit in the last of the first `n` digits (n >= 1). A carry out
// of the first digit leaves "1" and raises the exponent.
void RoundUp(DigitString& digits, int n) {
  int i = n - 1;
  while (i >= 0 && digits.digits[i] == '9') {
    digits.digits[i] = '0';
    --i;
  }
  if (i < 0) {
    digits.digits[0] = '1';
    digits.count = 1;
    digits.exponent += 1;
  } else {
    digits.digits[i] = static_cast<char>(digits.digits[i] + 1);
    digits.count = n;
  }
  DropTrailingZeros(digits);
}

}  // namespace

DigitString RealDigitString(float value) {
  DigitString result;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bool negative = (bits >> 31) != 0;
  int biased = static_cast<int>((bits >> 23) & 0xFFu);
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  std::uint32_t m;
  int e;
  if (biased == 0) {
    m = mantissa;
    e = -149;
  } else {
    m = mantissa | 0x800000u;
    e = biased - 150;
  }
  // Infinities and NaNs cannot reach here in a run (the traps end it first);
  // they are taken by their bits as if finite, which stays within bounds.
  if (m == 0) {
    SetZero(result);
    return result;
  }
  while ((m & 1u) == 0 && e < 0) {
    m >>= 1;
    ++e;
  }

  DecimalInteger number;
  for (std::uint32_t& limb : number.limbs) limb = 0;
  number.limbs[0] = m;  // m < 2^24 < kLimbBase
  number.used = 1;
  int scale = 0;  // value = number * 10^-scale
  if (e < 0) {
    MultiplyPower(number, 5, kFivePower12, 12, -e);
    scale = -e;
  } else {
    MultiplyPower(number, 2, kTwoPower29, 29, e);
  }

  char expansion[kMaxDigits];
  int length = DecimalDigits(number, expansion);

  result.negative = negative;
  result.exponent = length - scale;
  int kept = length < 17 ? length : 17;
  std::memcpy(result.digits, expansion, static_cast<std::size_t>(kept));
  result.count = kept;
  result.digits[kept] = '\0';
  // Halves go up: the expansion is exact, so digit 18 alone decides.
  if (length > 17 && expansion[17] >= '5') {
    RoundUp(result, 17);
  } else {
    DropTrailingZeros(result);
  }
  return result;
}

void CutDigitString(DigitString& digits, int n) {
  if (digits.count <= n) return;
  if (n < 0) {
    // The rounding place lies above the first digit: nothing is kept.
    SetZero(digits);
    return;
  }
  if (digits.digits[n] >= '5') {
    if (n == 0) {
      digits.digits[0] = '1';
      digits.count = 1;
      digits.digits[1] = '\0';
      digits.exponent += 1;
      return;
    }
    RoundUp(digits, n);
    return;
  }
  digits.count = n;
  DropTrailingZeros(digits);
  bool any_non_zero = false;
  for (int i = 0; i < digits.count; ++i) any_non_zero = any_non_zero || digits.digits[i] != '0';
  if (digits.count == 0 || !any_non_zero) SetZero(digits);
}

}  // namespace model
