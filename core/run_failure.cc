#include "core/run_failure.h"

#include <cstring>

namespace model {
namespace {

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

const char* ConditionText(char letter, int number) {
  for (const ConditionEntry& entry : kConditions) {
    if (entry.letter == letter && entry.number == number) return entry.text;
  }
  return "run-time failure";
}

RunFailure FileFailure(int number, Statement statement, const char* file_name) {
  RunFailure failure{'F', number, statement, {}, ConditionText('F', number)};
  if (file_name != nullptr) {
    std::size_t length = std::strlen(file_name);
    if (length >= kFileNameRoom) length = kFileNameRoom - 1;
    std::memcpy(failure.file_name, file_name, length);
  }
  return failure;
}

void RaiseRunFailure(const RunFailure& failure) { throw failure; }

void RaiseFileFailure(int number, Statement statement, const char* file_name) {
  RaiseRunFailure(FileFailure(number, statement, file_name));
}

void RaiseMathFailure(int number) {
  RaiseRunFailure(RunFailure{'M', number, Statement::kMath, {}, ConditionText('M', number)});
}

void RaiseMemoryFailure(int number) {
  RaiseRunFailure(RunFailure{'F', number, Statement::kNone, {}, ConditionText('F', number)});
}

}  // namespace model
