#include "text/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/run_failure.h"

namespace model {
namespace {

// OpenFiles, in the order of opening.
TextFile* g_first_open = nullptr;

int g_entry_failure_countdown = 0;

bool EntryFailureDue() {
  if (g_entry_failure_countdown == 0) return false;
  return --g_entry_failure_countdown == 0;
}

// An open refused for a reason of its own, not an errno of the system.
constexpr int kRefusedAsDirectory = EISDIR;

void CopyTrimmedName(const char* name, char* target) {
  const char* begin = name;
  while (*begin == ' ') ++begin;
  std::size_t length = std::strlen(begin);
  while (length > 0 && begin[length - 1] == ' ') --length;
  if (length >= kFileNameRoom) length = kFileNameRoom - 1;
  std::memcpy(target, begin, length);
  target[length] = '\0';
}

bool IsOpenUnderAnotherName(const char* name) {
  struct stat info;
  if (stat(name, &info) != 0) return false;
  for (TextFile* file = g_first_open; file != nullptr; file = file->next_open) {
    if (file->device == static_cast<unsigned long long>(info.st_dev) &&
        file->inode == static_cast<unsigned long long>(info.st_ino)) {
      return true;
    }
  }
  return false;
}

// One attempt with one access mode; returns the descriptor or -1 with errno
// set. A directory opened for reading is refused like one opened for
// writing: it is no text file.
int TryOpen(const char* name, int access_flags, int creation_flags) {
  int descriptor;
  do {
    descriptor = open(name, access_flags | creation_flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  struct stat info;
  if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(descriptor);
    errno = kRefusedAsDirectory;
    return -1;
  }
  if (descriptor <= STDERR_FILENO) {
    // A closed standard stream leaves its number free; a file must not take
    // it, or the echo or an error report would land in that file.
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved_errno = errno;
    close(descriptor);
    errno = saved_errno;
    return moved;
  }
  return descriptor;
}

// Hands the block to the system. It counts as written before the system is
// asked, so a block whose write fails is not written again. Returns 0 or the
// errno of the failure.
int HandOverBlock(TextFile& file) {
  std::size_t count = file.block_used;
  file.block_used = 0;
  if (count == 0) return 0;
  return WriteAllBytes(file.descriptor, reinterpret_cast<const char*>(file.block), count);
}

void Unlink(TextFile& file) {
  for (TextFile** link = &g_first_open; *link != nullptr; link = &(*link)->next_open) {
    if (*link == &file) {
      *link = file.next_open;
      return;
    }
  }
}

void Release(TextFile& file) {
  if (file.descriptor >= 0) {
    int ignored = close(file.descriptor);
    (void)ignored;  // closing never fails in a way the run reports
  }
  std::free(file.block);
  std::free(file.input);
  std::free(&file);
}

// An open that fails: the entry goes before the report, which names the
// file as given, ends the run.
[[noreturn]] void FailOpen(TextFile& file, int number) {
  static char reported_name[kFileNameRoom];
  std::memcpy(reported_name, file.name, kFileNameRoom);
  Release(file);
  RaiseFileFailure(number, Statement::kOpen, reported_name);
}

}  // namespace

int WriteAllBytes(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t done = write(descriptor, bytes, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (done == 0) return ENOSPC;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return 0;
}

int OpenFailureNumber(int error_code) {
  switch (error_code) {
    case ENOENT:
      return 6416;
    case EEXIST:
      return 6415;
    case EMFILE:
    case ENFILE:
      return 6417;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EAGAIN:
    case ENOSPC:
    case EDQUOT:
      return 6414;
    default:
      return 6412;
  }
}

int WriteFailureNumber(int error_code) {
  return (error_code == ENOSPC || error_code == EDQUOT) ? 6422 : 6421;
}

TextFile& OpenTextFile(const char* given_name, OpenStatus status) {
  auto* file = static_cast<TextFile*>(std::calloc(1, sizeof(TextFile)));
  auto* block = static_cast<unsigned char*>(std::malloc(kOutputBlockSize));
  auto* input = static_cast<unsigned char*>(std::malloc(kInputBufferSize));
  if (file == nullptr || block == nullptr || input == nullptr || EntryFailureDue()) {
    std::free(file);
    std::free(block);
    std::free(input);
    RaiseMemoryFailure(6700);
  }
  CopyTrimmedName(given_name, file->name);
  file->descriptor = -1;
  file->block = block;
  file->input = input;

  if (IsOpenUnderAnotherName(file->name)) FailOpen(*file, 6413);

  int creation_flags = 0;
  if (status == OpenStatus::kCreateIfMissing) {
    struct stat info;
    if (stat(file->name, &info) != 0 && errno == ENOENT) creation_flags = O_CREAT | O_EXCL;
  }

  constexpr struct {
    int flags;
    FileAccess access;
  } kAccessOrder[] = {{O_RDWR, FileAccess::kReadWrite},
                      {O_RDONLY, FileAccess::kReadOnly},
                      {O_WRONLY, FileAccess::kWriteOnly}};
  int descriptor = -1;
  int last_error = 0;
  for (const auto& mode : kAccessOrder) {
    descriptor = TryOpen(file->name, mode.flags, creation_flags);
    if (descriptor >= 0) {
      file->access = mode.access;
      break;
    }
    last_error = errno;
  }
  if (descriptor < 0) FailOpen(*file, OpenFailureNumber(last_error));

  file->descriptor = descriptor;
  struct stat info;
  if (fstat(descriptor, &info) == 0) {
    file->device = static_cast<unsigned long long>(info.st_dev);
    file->inode = static_cast<unsigned long long>(info.st_ino);
  }
  TextFile** end = &g_first_open;
  while (*end != nullptr) end = &(*end)->next_open;
  *end = file;
  return *file;
}

void CloseTextFile(TextFile& file) {
  int error_code = HandOverBlock(file);
  if (error_code != 0) {
    RaiseFileFailure(WriteFailureNumber(error_code), Statement::kClose, file.name);
  }
  Unlink(file);
  Release(file);
}

int RefillAndReadByte(TextFile& file) {
  if (file.input_exhausted) return -1;
  ssize_t count;
  do {
    count = read(file.descriptor, file.input, kInputBufferSize);
  } while (count < 0 && errno == EINTR);
  if (count < 0) RaiseFileFailure(6500, Statement::kRead, file.name);
  if (count == 0) {
    file.input_exhausted = true;
    return -1;
  }
  file.input_next = 1;
  file.input_end = static_cast<std::size_t>(count);
  return file.input[0];
}

void WriteBytes(TextFile& file, const char* bytes, std::size_t count) {
  if (!file.written) {
    // The first record since the open cuts the file at its position, its
    // start, so nothing of an earlier run remains.
    off_t position = lseek(file.descriptor, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file.descriptor, position) != 0) {
      RaiseFileFailure(6421, Statement::kWrite, file.name);
    }
    file.written = true;
  }
  while (count > 0) {
    if (file.block_used == kOutputBlockSize) {
      int error_code = HandOverBlock(file);
      if (error_code != 0) {
        RaiseFileFailure(WriteFailureNumber(error_code), Statement::kWrite, file.name);
      }
    }
    std::size_t room = kOutputBlockSize - file.block_used;
    std::size_t part = count < room ? count : room;
    std::memcpy(file.block + file.block_used, bytes, part);
    file.block_used += part;
    bytes += part;
    count -= part;
  }
}

void FailFileEntryForTesting(int countdown) { g_entry_failure_countdown = countdown; }

bool CompleteOpenFiles() {
  bool all_written = true;
  while (g_first_open != nullptr) {
    TextFile& file = *g_first_open;
    int error_code = HandOverBlock(file);
    if (error_code != 0) {
      int number = WriteFailureNumber(error_code);
      WriteErrorReport(
          RunFailure{'F', number, Statement::kClose, file.name, ConditionText('F', number)});
      all_written = false;
    }
    g_first_open = file.next_open;
    Release(file);
  }
  return all_written;
}

}  // namespace model
