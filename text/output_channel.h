// Where the writers' records go: an open output file, or standard output
// with its console line control.
#ifndef TEXT_OUTPUT_CHANNEL_H_
#define TEXT_OUTPUT_CHANNEL_H_

#include <cstddef>

#include "text/text_file.h"

namespace model {

struct OutputChannel {
  TextFile* file;  // nullptr: standard output
};

inline OutputChannel FileChannel(TextFile& file) { return OutputChannel{&file}; }
inline OutputChannel ConsoleChannel() { return OutputChannel{nullptr}; }

// Ends one record of `count` bytes. On a file: the bytes, then CR LF, into
// the file's block. On standard output: CR LF first when a record has
// already ended there in this run, then the bytes without the first one,
// written out at once (F6421/F6422 "WRITE" with the file name "CON").
void EndRecord(OutputChannel& channel, const char* bytes, std::size_t count);

// FinishRun's step: one CR LF on standard output when any record ended
// there. Returns false when that write failed (the failure is reported).
bool EndConsoleOutput();

}  // namespace model

#endif  // TEXT_OUTPUT_CHANNEL_H_
