// The failure that ends a run, carried as a value from wherever it is raised
// to the one place where a run ends (RunProgram), which reports it.
#ifndef CORE_RUN_FAILURE_H_
#define CORE_RUN_FAILURE_H_

#include <cstddef>

namespace model {

// Room for a file name as the run uses it, with its terminating zero byte.
constexpr std::size_t kFileNameRoom = 260;

// The statement part of an error report. kNone is a failure of memory.
enum class Statement { kNone, kOpen, kRead, kWrite, kClose, kMath };

struct RunFailure {
  char letter;             // 'F' for files and memory, 'M' for floating point
  int number;              // four decimal digits
  Statement statement;
  char file_name[kFileNameRoom];  // for failures of a file; "CON" for standard output
  const char* condition;   // one line of plain text naming the cause
};

// The failure of a file: the letter F, the number's condition text and a
// copy of the name, so that the value outlives the file's entry.
RunFailure FileFailure(int number, Statement statement, const char* file_name);

// Ends the computation where it stands: throws the failure, which unwinds
// to RunProgram (work arrays are released on the way).
[[noreturn]] void RaiseRunFailure(const RunFailure& failure);

// Shorthands that fill in the letter and the condition text of the number.
[[noreturn]] void RaiseFileFailure(int number, Statement statement, const char* file_name);
[[noreturn]] void RaiseMathFailure(int number);    // 6101, 6103 or 6104
[[noreturn]] void RaiseMemoryFailure(int number);  // 6700, 6773 or 6763

// The condition text of an F or M failure number.
const char* ConditionText(char letter, int number);

}  // namespace model

#endif  // CORE_RUN_FAILURE_H_
