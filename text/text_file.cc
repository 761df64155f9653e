#include "text/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <new>

namespace model {
namespace {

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

bool IsOpenUnderAnotherName(const OpenFiles& files, const char* name) {
  struct stat info;
  if (stat(name, &info) != 0) return false;
  for (TextFile* file = files.first; file != nullptr; file = file->next_open) {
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

void Unlink(OpenFiles& files, TextFile& file) {
  for (TextFile** link = &files.first; *link != nullptr; link = &(*link)->next_open) {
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
  delete[] file.block;
  delete[] file.input;
  delete &file;
}

// An open that fails: the entry goes, and the failure names the file as
// given.
[[noreturn]] void FailOpen(TextFile& file, int number) {
  const RunFailure failure = FileFailure(number, Statement::kOpen, file.name);
  Release(file);
  RaiseRunFailure(failure);
}

// Hands over the block and closes the file, removing it from `files`.
// False when the hand-over failed, with its failure (statement "CLOSE") in
// *failure.
bool CompleteAndClose(OpenFiles& files, TextFile& file, RunFailure* failure) {
  const int error_code = HandOverBlock(file);
  if (error_code != 0) {
    *failure = FileFailure(WriteFailureNumber(error_code), Statement::kClose, file.name);
  }
  Unlink(files, file);
  Release(file);
  return error_code == 0;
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

TextFile& OpenTextFile(OpenFiles& files, const char* given_name, OpenStatus status) {
  auto* file = new (std::nothrow) TextFile{};
  auto* block = new (std::nothrow) unsigned char[kOutputBlockSize];
  auto* input = new (std::nothrow) unsigned char[kInputBufferSize];
  if (file == nullptr || block == nullptr || input == nullptr) {
    delete file;
    delete[] block;
    delete[] input;
    RaiseMemoryFailure(6700);
  }
  CopyTrimmedName(given_name, file->name);
  file->descriptor = -1;
  file->block = block;
  file->input = input;

  if (IsOpenUnderAnotherName(files, file->name)) FailOpen(*file, 6413);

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
  TextFile** end = &files.first;
  while (*end != nullptr) end = &(*end)->next_open;
  *end = file;
  return *file;
}

void CloseTextFile(OpenFiles& files, TextFile& file) {
  RunFailure failure;
  if (!CompleteAndClose(files, file, &failure)) RaiseRunFailure(failure);
}

int RefillAndReadByte(TextFile& file) {
  if (file.input_exhausted) return -1;
  ssize_t count;
  do {
    count = read(file.descriptor, file.input, kInputBufferSize);
  } while (count < 0 && errno == EINTR);
  if (count < 0) RaiseFileFailure(6500, Statement::kRead, file.name, errno);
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

bool CompleteEarliestFile(OpenFiles& files, RunFailure* failure) {
  return CompleteAndClose(files, *files.first, failure);
}

}  // namespace model
