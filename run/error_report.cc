#include "run/error_report.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace model {
namespace {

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

}  // namespace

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
    WriteText(failure.file_name);
    WriteText(")");
  }
  WriteText("\r\n- ");
  WriteText(failure.condition);
  WriteText("\r\n");
}

}  // namespace model
