// The failure that ends a run, its error report, and the end of every run.
#ifndef CORE_RUN_FAILURE_H_
#define CORE_RUN_FAILURE_H_

namespace model {

// The statement part of an error report. kNone is a failure of memory.
enum class Statement { kNone, kOpen, kRead, kWrite, kClose, kMath };

struct RunFailure {
  char letter;             // 'F' for files and memory, 'M' for floating point
  int number;              // four decimal digits
  Statement statement;
  const char* file_name;   // for failures of a file; "CON" for standard output
  const char* condition;   // one line of plain text naming the cause
};

// Writes the three-line error report straight to standard error, piece by
// piece, without buffering and without obtaining memory. A failed write to
// standard error is ignored.
void WriteErrorReport(const RunFailure& failure);

// Writes the report, then ends the run through FinishRun with status 1.
[[noreturn]] void RaiseRunFailure(const RunFailure& failure);

// Shorthands that fill in the letter and the condition text of the number.
[[noreturn]] void RaiseFileFailure(int number, Statement statement,
                                   const char* file_name);
[[noreturn]] void RaiseMathFailure(int number);    // 6101, 6103 or 6104
[[noreturn]] void RaiseMemoryFailure(int number);  // 6700, 6773 or 6763

// The condition text of an F or M failure number.
const char* ConditionText(char letter, int number);

// Completes and closes every open file in the order of opening, ends the
// console's last line and exits with the status (1 if completing failed).
[[noreturn]] void FinishRun(int exit_status);

// Tests only: when set, RaiseRunFailure hands the failure to this function
// instead of reporting it and ending the process. It must not return
// (a test throws from it).
using FailureInterceptor = void (*)(const RunFailure& failure);
void SetFailureInterceptorForTesting(FailureInterceptor interceptor);

}  // namespace model

#endif  // CORE_RUN_FAILURE_H_
