#include "text/number_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace {

using model::FixedForm;
using model::FixedFormTwoDecimals;
using model::kNumberTextRoom;
using model_test::Bits;
using model_test::FromBits;

// The text and length of both forms, which must be identical.
struct BothForms {
  std::string reference;  // FixedForm(value, 2): the digit string, then the cut
  std::string shortcut;   // FixedFormTwoDecimals
};

std::string Text(const char* text, std::size_t length) {
  // The length is the full length, and the zero byte ends what fits.
  return std::string(text) + "/" + std::to_string(length);
}

BothForms Forms(float value) {
  char reference[kNumberTextRoom];
  char shortcut[kNumberTextRoom];
  const std::size_t reference_length = FixedForm(value, 2, reference);
  const std::size_t shortcut_length = FixedFormTwoDecimals(value, shortcut);
  return {Text(reference, reference_length), Text(shortcut, shortcut_length)};
}

// Checks one bit pattern; false (with a failure) when the forms differ.
bool Agrees(std::uint32_t bits) {
  const BothForms forms = Forms(FromBits(bits));
  if (forms.reference == forms.shortcut) return true;
  ADD_FAILURE() << std::hex << "bits 0x" << bits << std::dec << " ("
                << static_cast<double>(FromBits(bits)) << "): " << forms.shortcut << " expected "
                << forms.reference;
  return false;
}

struct TwoDecimalCase {
  std::uint32_t bits;
  const char* text;
};

// clang-format off
const TwoDecimalCase kEdgeCases[] = {
    {0x00000000u, ".00"},
    {0x80000000u, ".00"},         // -0
    {0x00000001u, ".00"},         // the smallest subnormal
    {0x807fffffu, ".00"},         // the largest subnormal, negative
    {0x3a83126fu, ".00"},         // 0.001: the first value with a digit at the thousandths
    {0x3ba3d70au, ".00"},         // 0.005, stored 0.00499999988...
    {0x3ba3d70bu, ".01"},         // the next float, 0.00500000035...
    {0xbba3d70bu, "-.01"},
    {0x3c23d70au, ".01"},         // 0.01
    {0x3e000000u, ".13"},         // 0.125, an exact half
    {0xbe000000u, "-.13"},
    {0x3f200000u, ".63"},         // 0.625, an exact half
    {0x3f900000u, "1.13"},        // 1.125, an exact half
    {0x402b3333u, "2.67"},        // 2.675, stored 2.67499995...
    {0x3f7eb852u, "1.00"},        // 0.995 carries to a new integer digit
    {0x411feb85u, "9.99"},        // 9.995, stored 9.99499988...
    {0x411feb86u, "10.00"},       // the next float carries to 10.00
    {0xc11feb86u, "-10.00"},      // six characters
    {0x42c7fae1u, "99.99"},       // 99.99
    {0x42c7fd70u, "99.99"},       // 99.9949951...
    {0x42c7fd71u, "100.00"},      // 99.995, stored 99.9950027...
    {0x42c7ffffu, "100.00"},      // the largest float below 100
    {0xc2c7ffffu, "-100.00"},
    {0x42c80000u, "100.00"},      // 100 and beyond: the digit string's own form
    {0x4b189680u, "10000000.00"},
};
// clang-format on

TEST(FixedFormTwoDecimalsTest, EdgesGiveTheDigitStringsText) {
  for (const TwoDecimalCase& c : kEdgeCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "bits 0x" << c.bits);
    const BothForms forms = Forms(FromBits(c.bits));
    const std::string expected = std::string(c.text) + "/" + std::to_string(std::strlen(c.text));
    EXPECT_EQ(forms.reference, expected);
    EXPECT_EQ(forms.shortcut, expected);
  }
}

// The text changes only where the value crosses a halfway point x.xx5 (the
// last digit, the carries into new digits, the asterisks of a field), and
// where the digit string's exponent changes, at the powers of ten. Every
// float within 64 units of the last place of each of them, both signs.
TEST(FixedFormTwoDecimalsTest, AgreesAroundEveryHalfwayPointAndPowerOfTen) {
  std::vector<double> points;
  for (int k = 0; k < 10000; ++k) points.push_back((2.0 * k + 1.0) / 200.0);
  for (double power : {1e-3, 1e-2, 1e-1, 1.0, 1e1, 1e2}) points.push_back(power);
  int mismatches = 0;
  for (double point : points) {
    const std::uint32_t nearest = Bits(static_cast<float>(point));
    for (std::uint32_t bits = nearest - 64; bits <= nearest + 64 && mismatches < 10; ++bits) {
      for (std::uint32_t sign : {0u, 0x80000000u}) {
        if (!Agrees(bits | sign)) ++mismatches;
      }
    }
  }
}

TEST(FixedFormTwoDecimalsTest, AgreesAcrossTheRangeAndOnRandomPatterns) {
  int mismatches = 0;
  // Every magnitude below 100, with the subnormals, at a stride.
  for (std::uint32_t bits = 0; bits < 0x42c80000u && mismatches < 10; bits += 4093) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      if (!Agrees(bits | sign)) ++mismatches;
    }
  }
  // Any pattern, 100 and beyond, infinities and NaNs included.
  std::mt19937 random(20240601u);
  for (int i = 0; i < 200000 && mismatches < 10; ++i) {
    if (!Agrees(static_cast<std::uint32_t>(random()))) ++mismatches;
  }
}

// Every float of magnitude below 100, both signs: about 2.2 billion values,
// about a minute on 15 threads. Run it with --gtest_also_run_disabled_tests
// after any change to either form.
TEST(FixedFormTwoDecimalsTest, DISABLED_AgreesOnEveryFloatBelowAHundred) {
  constexpr std::uint64_t kEnd = 0x42c80000u;
  const unsigned thread_count = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::uint64_t> mismatches{0};
  std::atomic<std::uint64_t> first_mismatch{~std::uint64_t{0}};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < thread_count; ++t) {
    threads.emplace_back([&, t] {
      const std::uint64_t begin = kEnd * t / thread_count;
      const std::uint64_t end = kEnd * (t + 1) / thread_count;
      char reference[kNumberTextRoom];
      char shortcut[kNumberTextRoom];
      for (std::uint64_t magnitude = begin; magnitude < end; ++magnitude) {
        for (std::uint32_t sign : {0u, 0x80000000u}) {
          const std::uint32_t bits = static_cast<std::uint32_t>(magnitude) | sign;
          const float value = FromBits(bits);
          const std::size_t reference_length = FixedForm(value, 2, reference);
          const std::size_t shortcut_length = FixedFormTwoDecimals(value, shortcut);
          if (reference_length != shortcut_length ||
              std::string_view(reference) != std::string_view(shortcut)) {
            ++mismatches;
            std::uint64_t seen = first_mismatch.load();
            while (bits < seen && !first_mismatch.compare_exchange_weak(seen, bits)) {
            }
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0u) << std::hex << "first at bits 0x" << first_mismatch.load();
}

}  // namespace
