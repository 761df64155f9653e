// The floor of a run: the system calls a program makes on one working
// directory, in the same order and with the same flags and buffer sizes,
// and nothing else. It parses nothing and computes nothing, so a program's
// time over this one's is what its reading, computing and formatting cost.
//
//   floor_run S|R [FBIO FREF GBIO GREF]
//
// S or R names the reference predictor file read (referencepre_S.txt or
// referencepre_R.txt); the four numbers are the byte counts written to
// fbio.txt, fref.txt, gbio.txt and gref.txt (by default those of the runs
// on examples/). Exits 1 when a file cannot be opened, read or written.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr long kReadBufferSize = 32 * 1024;
constexpr long kBlockSize = 1024;
constexpr long kDefaultOutputBytes[] = {2976, 2987, 6930, 2987};

// The echo of the test site's predictors: six lines, one write each, and
// the closing line end written when the run is over.
constexpr const char* kEchoLines[] = {
    "       6.400000    8.720000E-01      185.000000       23.600000",
    "\r\n       3.800000      438250      287640       34.000000       18.000000",
    "\r\n   0.000000E+00       27.000000       12.000000        9.000000",
    "\r\n      41.000000       11.850000       57.300000       10.620000",
    "\r\n      22.000000        7.410000        9.350000       88.400000",
    "\r\n   52600.000000    31800.000000"};
constexpr const char kEchoEnd[] = "\r\n";

// Static, so the floor's memory is what the job needs: one read buffer and
// one block of output.
char read_buffer[kReadBufferSize];
char block[kBlockSize];

[[noreturn]] void Fail() { std::exit(1); }

void WriteAll(int fd, const char* bytes, long count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, static_cast<size_t>(count));
    if (written <= 0) Fail();
    bytes += written;
    count -= written;
  }
}

// Opens an input as a run does: the status of the name, read-write first
// (without waiting) and read-only when that is refused, then the status of
// the open file.
int OpenInput(const char* name) {
  struct stat status;
  if (stat(name, &status) != 0) Fail();
  int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail();
  fstat(fd, &status);
  return fd;
}

// Reads to the end through the buffer; a short read is the end.
void ReadThrough(int fd) {
  for (;;) {
    const ssize_t got = read(fd, read_buffer, sizeof read_buffer);
    if (got < 0) Fail();
    if (got < kReadBufferSize) return;
  }
}

// An output file as a run has it: its descriptor, and whether it existed
// (and so must be cut when the first block is written).
struct Output {
  int fd;
  bool existed;
};

// Opens an output as a run does: an existing file is kept (and cut when
// the first block is written), a missing one is created.
Output OpenOutput(const char* name) {
  struct stat status;
  const bool exists = stat(name, &status) == 0;
  const int fd = exists ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)
                        : open(name, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) Fail();
  fstat(fd, &status);
  return Output{fd, exists};
}

// Cuts a file that existed and writes every whole block of its bytes.
void WriteBlocks(const Output& output, long bytes) {
  if (output.existed && (lseek(output.fd, 0, SEEK_CUR) < 0 || ftruncate(output.fd, 0) != 0)) {
    Fail();
  }
  for (long i = 0; i < bytes / kBlockSize; ++i) WriteAll(output.fd, block, kBlockSize);
}

// Writes the last, partial block and closes the file.
void Complete(const Output& output, long bytes) {
  WriteAll(output.fd, block, bytes % kBlockSize);
  if (close(output.fd) != 0) Fail();
}

}  // namespace

int main(int argc, char** argv) {
  const bool autumn = argc > 1 && std::strcmp(argv[1], "R") == 0;
  long output_bytes[4];
  for (int i = 0; i < 4; ++i) {
    output_bytes[i] = argc > 2 + i ? std::atol(argv[2 + i]) : kDefaultOutputBytes[i];
  }
  std::memset(block, ' ', sizeof block);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  int fd = OpenInput("testsitepre.txt");
  ReadThrough(fd);
  close(fd);
  for (const char* line : kEchoLines) WriteAll(1, line, static_cast<long>(std::strlen(line)));

  fd = OpenInput(autumn ? "referencepre_R.txt" : "referencepre_S.txt");
  ReadThrough(fd);
  close(fd);
  const int family = OpenInput("referencefamily.txt");
  ReadThrough(family);
  const int genus = OpenInput("referencegenus.txt");
  ReadThrough(genus);

  const Output fbio = OpenOutput("fbio.txt");
  const Output fref = OpenOutput("fref.txt");
  WriteBlocks(fbio, output_bytes[0]);
  WriteBlocks(fref, output_bytes[1]);
  const Output gbio = OpenOutput("gbio.txt");
  const Output gref = OpenOutput("gref.txt");
  WriteBlocks(gbio, output_bytes[2]);
  WriteBlocks(gref, output_bytes[3]);

  close(family);
  close(genus);
  Complete(fbio, output_bytes[0]);
  Complete(fref, output_bytes[1]);
  Complete(gbio, output_bytes[2]);
  Complete(gref, output_bytes[3]);
  WriteAll(1, kEchoEnd, 2);
  return 0;
}
