#include "core/run_failure.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/output_channel.h"
#include "text/text_file.h"

namespace model {
namespace {

FailureInterceptor g_interceptor = nullptr;

// Raw bytes to standard error; a failed or short write loses the report and
// changes nothing else.
void WriteToStandardError(const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t done = write(STDERR_FILENO, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
}

void WriteText(const char* text) { WriteToStandardError(text, std::strlen(text)); }

const char* StatementOpening(Statement statement) {
  switch (statement) {
    case Statement::kOpen: return ": OPEN(";
    case Statement::kRead: return ": READ(";
    case Statement::kWrite: return ": WRITE(";
    case Statement::kClose: return ": CLOSE(";
    case Statement::kMath: return ": MATH";
    case Statement::kNone: return "";
  }
  return "";
}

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

void WriteErrorReport(const RunFailure& failure) {
  // Four digits, built on the stack: the report obtains no memory.
  char number[5];
  int value = failure.number;
  for (int i = 3; i >= 0; --i) {
    number[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  number[4] = '\0';
  char letter[2] = {failure.letter, '\0'};

  WriteText("\r\n");
  WriteText("run-time error ");
  WriteText(letter);
  WriteText(number);
  WriteText(StatementOpening(failure.statement));
  if (failure.statement != Statement::kMath && failure.statement != Statement::kNone) {
    WriteText(failure.file_name != nullptr ? failure.file_name : "");
    WriteText(")");
  }
  WriteText("\r\n- ");
  WriteText(failure.condition != nullptr ? failure.condition : "");
  WriteText("\r\n");
}

void RaiseRunFailure(const RunFailure& failure) {
  if (g_interceptor != nullptr) {
    g_interceptor(failure);
    std::abort();  // an interceptor must not return
  }
  WriteErrorReport(failure);
  FinishRun(1);
}

void RaiseFileFailure(int number, Statement statement, const char* file_name) {
  RaiseRunFailure(RunFailure{'F', number, statement, file_name, ConditionText('F', number)});
}

void RaiseMathFailure(int number) {
  RaiseRunFailure(RunFailure{'M', number, Statement::kMath, nullptr, ConditionText('M', number)});
}

void RaiseMemoryFailure(int number) {
  RaiseRunFailure(RunFailure{'F', number, Statement::kNone, nullptr, ConditionText('F', number)});
}

void FinishRun(int exit_status) {
  // A failure while completing a file is reported there; the next file is
  // still completed and the status becomes 1.
  if (!CompleteOpenFiles()) exit_status = 1;
  if (!EndConsoleOutput()) exit_status = 1;
  std::_Exit(exit_status);
}

void SetFailureInterceptorForTesting(FailureInterceptor interceptor) {
  g_interceptor = interceptor;
}

}  // namespace model
