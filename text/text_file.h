// Files opened by name: the run's OpenFiles, buffered reading, and each
// output file's block of 1024 bytes.
#ifndef TEXT_TEXT_FILE_H_
#define TEXT_TEXT_FILE_H_

#include <cstddef>

#include "core/run_failure.h"

namespace model {

enum class OpenStatus {
  kMustExist,        // a missing file is the failure F6416
  kCreateIfMissing,  // a missing file is created empty; an existing one is
                     // kept until its first write cuts it to zero length
};

enum class FileAccess { kReadWrite, kReadOnly, kWriteOnly };

constexpr std::size_t kOutputBlockSize = 1024;
constexpr std::size_t kInputBufferSize = 32768;

// A file's identity: the same under every name that reaches it.
struct FileIdentity {
  unsigned long long device;
  unsigned long long inode;
};

struct TextFile;

// The input buffer of a run's files. A run reads its input files one after
// the other, so one buffer serves them all: a file that reads takes it
// over, and the file that held it gives back what it had not yet taken.
//
// A read fills at most kInputBufferSize bytes; the few after them are
// never filled, so that the reader may look at up to 15 bytes after a line
// feed that ends the buffer without reaching past the array.
constexpr std::size_t kInputBufferSlack = 16;
struct InputBuffer {
  unsigned char bytes[kInputBufferSize + kInputBufferSlack];
  TextFile* holder = nullptr;
};

struct TextFile {
  char name[kFileNameRoom];  // as given to OpenTextFile, blanks trimmed
  int descriptor;
  FileAccess access;
  bool written;              // a record has been written since the open
  bool created;              // this open created the file, empty
  unsigned char block[kOutputBlockSize];  // the output block
  std::size_t block_used;
  unsigned long long complete_length;  // the file's length after its cut and
                                       // the blocks handed over whole
  InputBuffer* shared_input;  // the run's input buffer
  unsigned char* input;      // its bytes; this file's only while it holds it
  std::size_t input_next;    // what this file has buffered: input[next, end)
  std::size_t input_end;
  bool input_exhausted;      // the operating system reported the end
  long long line_feeds;      // line feeds the reading has taken, for reports
  FileIdentity identity;     // to recognise another name of an open file
  TextFile* next_open;       // OpenFiles, in the order of opening
};

// Room for the identities of the input files of a run, which opens four.
constexpr std::size_t kInputFileRoom = 4;

// The files a run has open, in the order of opening, and the input files it
// has opened, closed ones included. The run owns it.
struct OpenFiles {
  TextFile* first = nullptr;
  FileIdentity inputs[kInputFileRoom] = {};
  std::size_t input_count = 0;
  InputBuffer input;
};

// Opens a file by its name, relative to the working directory, and adds it
// to the end of `files`. Raises the OPEN failures (F6412 to F6417), F6413
// also for a file that is one of the input files of `files` (an output must
// never overwrite an input), or F6700 when the file's entry and buffers
// cannot be obtained.
TextFile& OpenTextFile(OpenFiles& files, const char* name, OpenStatus status);

// Opens an input file as OpenTextFile does, except that a FIFO, a socket or
// a device is refused with F6412, its condition text naming what it is,
// before anything could wait for it or read from it; and that the file
// joins the input files of `files` (the first kInputFileRoom of them) and
// may be the same file as an input opened before.
TextFile& OpenInputFile(OpenFiles& files, const char* name, OpenStatus status);

// Hands over what the output block holds, closes the file and removes it
// from `files`; then raises F6421/F6422 with "CLOSE" if the hand-over failed.
void CloseTextFile(OpenFiles& files, TextFile& file);

// Refills the input buffer, taking it over from the file that held it;
// returns the next byte or -1 at the end of the file. Raises F6500 (READ)
// when the operating system refuses the read.
int RefillAndReadByte(TextFile& file);

// The next byte of the file (0 to 255), or -1 when none is left.
inline int ReadByte(TextFile& file) {
  if (file.input_next < file.input_end) return file.input[file.input_next++];
  return RefillAndReadByte(file);
}

// The next byte if the input buffer holds one (not taken), else -1; never
// asks the operating system.
inline int PeekBufferedByte(const TextFile& file) {
  return file.input_next < file.input_end ? file.input[file.input_next] : -1;
}

// Appends bytes to the file's output block. The first write since the open
// cuts the file to zero length first. A full block is handed to the
// operating system when the next byte arrives. Raises F6421/F6422 "WRITE".
void WriteBytes(TextFile& file, const char* bytes, std::size_t count);

// The end of a run, one file at a time: hands over what the block of the
// earliest open file holds, closes it and removes it from `files`. Returns
// false when the hand-over failed, with that failure (statement "CLOSE") in
// *failure; the file is closed either way.
bool CompleteEarliestFile(OpenFiles& files, RunFailure* failure);

// Writes all bytes to a descriptor, retrying short writes; returns 0 or the
// error code of the write that failed.
int WriteAllBytes(int descriptor, const char* bytes, std::size_t count);

// The failure number of an operating system error code: the one place where
// error codes become the failures of opening (F64xx) and writing (F642x).
int OpenFailureNumber(int error_code);
int WriteFailureNumber(int error_code);

}  // namespace model

#endif  // TEXT_TEXT_FILE_H_
