#include "text/output_channel.h"

#include <unistd.h>

#include <cstring>

namespace model {
namespace {

constexpr char kLineEnd[] = "\r\n";

int WriteConsole(const char* bytes, std::size_t count) {
  return WriteAllBytes(STDOUT_FILENO, bytes, count);
}

}  // namespace

void EndRecord(OutputChannel& channel, const char* bytes, std::size_t count) {
  if (TextFile* file = channel.file; file != nullptr) {
    // After the file's first write, which cuts it, a record that fits in
    // the block goes in at once: WriteBytes would not hand the block over
    // for it either.
    if (file->written && count + 2 <= kOutputBlockSize - file->block_used) {
      unsigned char* end = file->block + file->block_used;
      std::memcpy(end, bytes, count);
      end[count] = '\r';
      end[count + 1] = '\n';
      file->block_used += count + 2;
      return;
    }
    WriteBytes(*file, bytes, count);
    WriteBytes(*file, kLineEnd, 2);
    return;
  }
  // The console shows a record without its first character, each record
  // after the first on a line of its own; the line is written out at once.
  char line[2 + 256];
  std::size_t length = 0;
  if (channel.console->ended_record) {
    line[length++] = '\r';
    line[length++] = '\n';
  }
  const char* shown = count > 0 ? bytes + 1 : bytes;
  std::size_t shown_count = count > 0 ? count - 1 : 0;
  int error_code = 0;
  if (shown_count <= sizeof line - length) {
    std::memcpy(line + length, shown, shown_count);
    error_code = WriteConsole(line, length + shown_count);
  } else {
    error_code = WriteConsole(line, length);
    if (error_code == 0) error_code = WriteConsole(shown, shown_count);
  }
  if (error_code != 0) {
    RaiseFileFailure(WriteFailureNumber(error_code), Statement::kWrite, "CON", error_code);
  }
  channel.console->ended_record = true;
}

bool EndConsoleOutput(Console& console, RunFailure* failure) {
  if (!console.ended_record) return true;
  console.ended_record = false;
  const int error_code = WriteConsole(kLineEnd, 2);
  if (error_code == 0) return true;
  *failure = FileFailure(WriteFailureNumber(error_code), Statement::kWrite, "CON", error_code);
  return false;
}

}  // namespace model
