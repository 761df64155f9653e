// The failure that ends a run, carried as a value from wherever it is raised
// to the one place where a run ends (RunProgram), which reports it.
#ifndef CORE_RUN_FAILURE_H_
#define CORE_RUN_FAILURE_H_

#include <cstddef>
#include <string_view>

namespace model {

// Room for a file name as the run uses it, with its terminating zero byte.
constexpr std::size_t kFileNameRoom = 260;

// Room for the condition line, with its terminating zero byte: what does not
// fit is cut, so the line stays bounded.
constexpr std::size_t kConditionRoom = 256;

// The statement part of an error report. kNone is a failure of memory.
enum class Statement { kNone, kOpen, kRead, kWrite, kClose, kMath };

struct RunFailure {
  char letter;             // 'F' for files and memory, 'M' for floating point
  int number;              // four decimal digits
  Statement statement;
  char file_name[kFileNameRoom];  // for failures of a file; "CON" for standard output
  char condition[kConditionRoom];  // one line of printable ASCII naming the cause
};

// The failure of a file: the letter F, the number's condition text and a
// copy of the name, so that the value outlives the file's entry. With an
// error code of the operating system, its reason follows the condition.
RunFailure FileFailure(int number, Statement statement, const char* file_name,
                       int error_code = 0);

// Ends the computation where it stands: throws the failure, which unwinds
// to RunProgram (work arrays are released on the way).
[[noreturn]] void RaiseRunFailure(const RunFailure& failure);

// Shorthands that fill in the letter and the condition text of the number.
[[noreturn]] void RaiseFileFailure(int number, Statement statement, const char* file_name,
                                   int error_code = 0);
[[noreturn]] void RaiseMathFailure(int number);    // 6101, 6103 or 6104
[[noreturn]] void RaiseMemoryFailure(int number);  // 6700, 6773 or 6763

// The condition text of an F or M failure number.
const char* ConditionText(char letter, int number);

// Additions to a failure's condition line, each cut where the room ends.
// Text is added as it is; a value is added between double quotes with every
// byte outside printable ASCII (and the quote and backslash) as \xNN, and a
// value longer than the line can show is cut with a mark that says so.
void AppendCondition(RunFailure& failure, std::string_view text);
void AppendConditionNumber(RunFailure& failure, long long number);
// `length` is the value's whole length when `value` holds only its start.
void AppendConditionValue(RunFailure& failure, std::string_view value, long long length = -1);

}  // namespace model

#endif  // CORE_RUN_FAILURE_H_
