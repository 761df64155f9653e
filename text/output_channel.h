// Where the writers' records go: an open output file, or standard output
// with its console line control.
#ifndef TEXT_OUTPUT_CHANNEL_H_
#define TEXT_OUTPUT_CHANNEL_H_

#include <cstddef>

#include "text/text_file.h"

namespace model {

// The console's state for the run: whether a record has ended there.
struct Console {
  bool ended_record = false;
};

struct OutputChannel {
  TextFile* file;    // nullptr: standard output
  Console* console;  // standard output's state
};

inline OutputChannel FileChannel(TextFile& file) { return OutputChannel{&file, nullptr}; }
inline OutputChannel ConsoleChannel(Console& console) { return OutputChannel{nullptr, &console}; }

// Ends one record of `count` bytes. On a file: the bytes, then CR LF, into
// the file's block. On standard output: CR LF first when a record has
// already ended there in this run, then the bytes without the first one,
// written out at once (F6421/F6422 "WRITE" with the file name "CON").
void EndRecord(OutputChannel& channel, const char* bytes, std::size_t count);

// The end of the run's console output: one CR LF on standard output when
// any record ended there. False when that write failed, with the failure
// (statement "WRITE", file "CON") in *failure.
bool EndConsoleOutput(Console& console, RunFailure* failure);

}  // namespace model

#endif  // TEXT_OUTPUT_CHANNEL_H_
