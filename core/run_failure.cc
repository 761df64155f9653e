/*
 * Builds the failure value that ends a run and throws it. WithCondition looks the number up in a
 * table and starts the condition line; FileFailure then adds the file name and the system's
 * reason. Additions to the line go through AppendCondition, which bounds its length, so the number
 * and value forms need no check of their own. The shorthands at the end build and throw in one
 * step.
 */
#include "core/run_failure.h"

#include <strings.h>

#include <cstring>

namespace model {
namespace {

// Letter and number are the key together: 6101, 6103 and 6104 stand under both F and M with
// different texts.
struct ConditionEntry {
  char letter;
  int number;
  const char* text;
};

// The condition line of each failure the programs can meet.
constexpr ConditionEntry kConditions[] = {
    {'F', 6100, "integer value out of range"},
    {'F', 6101, "invalid integer"},
    {'F', 6102, "real value beyond the double-precision range"},
    {'F', 6103, "invalid real"},
    {'F', 6104, "real value beyond the single-precision range"},
    {'F', 6302, "second number sign in an integer"},
    {'F', 6303, "base of an integer outside 2 to 36"},
    {'F', 6412, "open rejected as invalid"},
    {'F', 6413, "file already open under another name"},
    {'F', 6414, "access denied"},
    {'F', 6415, "file created by another program meanwhile"},
    {'F', 6416, "file not found"},
    {'F', 6417, "too many open files"},
    {'F', 6421, "write refused"},
    {'F', 6422, "no space left on device"},
    {'F', 6500, "read refused by the operating system"},
    {'F', 6501, "end of file"},
    {'F', 6502, "repeat count zero or missing"},
    {'F', 6503, "second repeat count in one value"},
    {'F', 6504, "quoted or parenthesised value for a number"},
    {'F', 6700, "out of memory for an open file"},
    {'F', 6763, "out of memory for the column sums"},
    {'F', 6773, "out of memory for the work arrays"},
    {'M', 6101, "floating-point error: invalid"},
    {'M', 6103, "floating-point error: divide by zero"},
    {'M', 6104, "floating-point error: overflow"},
};

}  // namespace

// An unlisted pair gets a general text, never null, so callers can append the result unchecked.
// The texts are literals, so the pointer stays valid.
const char* ConditionText(char letter, int number) {
  for (const ConditionEntry& entry : kConditions) {
    if (entry.letter == letter && entry.number == number) return entry.text;
  }
  return "run-time failure";
}

namespace {

// The empty braces zero both arrays; AppendCondition needs that, since it finds the end of the
// line with strlen.
RunFailure WithCondition(char letter, int number, Statement statement) {
  RunFailure failure{letter, number, statement, {}, {}};
  AppendCondition(failure, ConditionText(letter, number));
  return failure;
}

// How many bytes of a value the condition line shows at most.
constexpr std::size_t kShownValueBytes = 40;

}  // namespace

void AppendCondition(RunFailure& failure, std::string_view text) {
  std::size_t used = std::strlen(failure.condition);
  for (char c : text) {
    // Keeps the last byte for the zero: with 255 characters in place, 256 >= 256 stops the loop.
    if (used + 1 >= kConditionRoom) break;
    failure.condition[used++] = c;
  }
  failure.condition[used] = '\0';
}

void AppendConditionNumber(RunFailure& failure, long long number) {
  char digits[24];
  std::size_t count = 0;
  // Negating as unsigned gives the right magnitude even for the lowest long long, whose negative
  // does not fit the signed type.
  unsigned long long magnitude =
      number < 0 ? 0ull - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
  // Runs at least once, so 0 gives "0". Digits come lowest first: -45 is stored as 5, 4, - and
  // turned round below.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (number < 0) digits[count++] = '-';
  char text[24];
  for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  AppendCondition(failure, std::string_view(text, count));
}

void AppendConditionValue(RunFailure& failure, std::string_view value, long long length) {
  const long long whole = length > static_cast<long long>(value.size())
                              ? length
                              : static_cast<long long>(value.size());
  constexpr char kHex[] = "0123456789ABCDEF";
  AppendCondition(failure, "\"");
  const std::size_t shown = value.size() < kShownValueBytes ? value.size() : kShownValueBytes;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    // The unsigned byte keeps values from 0x80 up positive for the range test and the table index;
    // a newline, 0x0A, becomes \x0A.
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
      const char c = static_cast<char>(byte);
      AppendCondition(failure, std::string_view(&c, 1));
    } else {
      const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      AppendCondition(failure, std::string_view(escaped, 4));
    }
  }
  AppendCondition(failure, "\"");
  // A value of 100 bytes shows its first 40, then (cut; 100 characters).
  if (static_cast<long long>(shown) < whole) {
    AppendCondition(failure, " (cut; ");
    AppendConditionNumber(failure, whole);
    AppendCondition(failure, " characters)");
  }
}

RunFailure FileFailure(int number, Statement statement, const char* file_name, int error_code) {
  RunFailure failure = WithCondition('F', number, statement);
  if (file_name != nullptr) {
    std::size_t length = std::strlen(file_name);
    // A longer name keeps its first 259 bytes. memcpy brings no terminator; the zeroed array
    // already has it.
    if (length >= kFileNameRoom) length = kFileNameRoom - 1;
    std::memcpy(failure.file_name, file_name, length);
  }
  if (error_code != 0) {
    // The system's own words for the cause, in English whatever the locale,
    // from a table that needs no memory.
    const char* reason = strerrordesc_np(error_code);
    if (reason == nullptr) {
      AppendCondition(failure, ": error ");
      AppendConditionNumber(failure, error_code);
    } else if (strcasecmp(reason, failure.condition) != 0) {
      // Where the system's words are the condition's own, once is enough.
      AppendCondition(failure, ": ");
      AppendCondition(failure, reason);
    }
  }
  return failure;
}

// The throw copies the failure, so the reference may be to a temporary, as in the calls below.
void RaiseRunFailure(const RunFailure& failure) { throw failure; }

void RaiseFileFailure(int number, Statement statement, const char* file_name, int error_code) {
  RaiseRunFailure(FileFailure(number, statement, file_name, error_code));
}

void RaiseMathFailure(int number) { RaiseRunFailure(WithCondition('M', number, Statement::kMath)); }

void RaiseMemoryFailure(int number) {
  RaiseRunFailure(WithCondition('F', number, Statement::kNone));
}

}  // namespace model
