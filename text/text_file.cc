#include "text/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <new>

namespace model {
namespace {

// Opens refused for a reason of their own, not an errno of the system.
constexpr int kRefusedAsDirectory = EISDIR;
constexpr int kRefusedAsNotRegular = ENXIO;  // an input that is no regular file

enum class FileRole { kInput, kOutput };

// The condition text of an input file refused because it is a FIFO, a
// socket or a device; nullptr for a regular file or a directory.
const char* NotRegularFileCondition(mode_t mode) {
  if (S_ISFIFO(mode)) return "open rejected as invalid: a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "open rejected as invalid: a socket, not a regular file";
  if (S_ISCHR(mode)) return "open rejected as invalid: a character device, not a regular file";
  if (S_ISBLK(mode)) return "open rejected as invalid: a block device, not a regular file";
  return nullptr;
}

void CopyTrimmedName(const char* name, char* target) {
  const char* begin = name;
  while (*begin == ' ') ++begin;
  std::size_t length = std::strlen(begin);
  while (length > 0 && begin[length - 1] == ' ') --length;
  if (length >= kFileNameRoom) length = kFileNameRoom - 1;
  std::memcpy(target, begin, length);
  target[length] = '\0';
}

bool SameFile(const FileIdentity& one, const FileIdentity& other) {
  return one.device == other.device && one.inode == other.inode;
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

// Whether the name reaches a file that is open in `files`, or, for an
// output, one of the run's input files: those are closed once read, and an
// output must never overwrite one. Returns the condition text of the
// refusal, or nullptr.
const char* SameFileAsAnother(const OpenFiles& files, const FileIdentity& identity,
                              FileRole role) {
  for (TextFile* file = files.first; file != nullptr; file = file->next_open) {
    if (SameFile(file->identity, identity)) return ConditionText('F', 6413);
  }
  if (role == FileRole::kOutput) {
    for (std::size_t i = 0; i < files.input_count; ++i) {
      if (SameFile(files.inputs[i], identity)) return "an input file of this run under another name";
    }
  }
  return nullptr;
}

// Removes the file that an open with exclusive creation has just made,
// unless its name has come to another file meanwhile.
void RemoveCreatedFile(const char* name, int descriptor) {
  struct stat created;
  struct stat named;
  if (fstat(descriptor, &created) == 0 && lstat(name, &named) == 0 &&
      SameFile(IdentityOf(created), IdentityOf(named))) {
    unlink(name);
  }
}

// The outcome of one attempt with one access mode.
struct Attempt {
  int descriptor = -1;               // the opened file, or -1
  int error_code = 0;                // why it was refused
  const char* condition = nullptr;   // a condition text of the refusal's own
  bool final = false;                // no further access mode is tried
  FileIdentity identity = {};        // of the opened file
};

// One attempt with one access mode. A directory opened for reading is
// refused like one opened for writing: it is no text file. An input file is
// opened without waiting (a FIFO opened for reading alone would wait for a
// writer) and refused at once unless it is a regular file: a FIFO never
// ends while the run itself holds it open for writing, and a device such as
// "/dev/zero" never ends at all.
Attempt TryOpen(const char* name, int access_flags, int creation_flags, FileRole role) {
  Attempt attempt;
  const int wait_flags = role == FileRole::kInput ? O_NONBLOCK : 0;
  int descriptor;
  do {
    descriptor = open(name, access_flags | creation_flags | wait_flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    attempt.error_code = errno;
    return attempt;
  }
  struct stat info;
  if (fstat(descriptor, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      close(descriptor);
      attempt.error_code = kRefusedAsDirectory;
      return attempt;
    }
    if (role == FileRole::kInput) {
      attempt.condition = NotRegularFileCondition(info.st_mode);
      if (attempt.condition != nullptr) {
        close(descriptor);
        attempt.error_code = kRefusedAsNotRegular;
        attempt.final = true;
        return attempt;
      }
      // Not waiting changes nothing for a regular file, whose reads never
      // wait, so the flag stays.
    }
    attempt.identity = IdentityOf(info);
  }
  if (descriptor <= STDERR_FILENO) {
    // A closed standard stream leaves its number free; a file must not take
    // it, or the echo or an error report would land in that file.
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
      // No number above the standard ones is left: the process can open no
      // more files, whatever the access mode. The open ends as it does with
      // the standard streams open, which leaves no file it created.
      if ((creation_flags & O_CREAT) != 0) RemoveCreatedFile(name, descriptor);
      close(descriptor);
      attempt.error_code = EMFILE;
      attempt.final = true;
      return attempt;
    }
    close(descriptor);
    descriptor = moved;
  }
  attempt.descriptor = descriptor;
  return attempt;
}

// Hands the block to the system. It counts as written before the system is
// asked, so a block whose write fails is not written again; what part of it
// reached the file is cut off again where the system allows it, so that the
// file ends with its last whole block. Returns 0 or the errno of the failure.
int HandOverBlock(TextFile& file) {
  std::size_t count = file.block_used;
  file.block_used = 0;
  if (count == 0) return 0;
  const int error_code = WriteAllBytes(file.descriptor, reinterpret_cast<const char*>(file.block), count);
  if (error_code == 0) {
    file.complete_length += count;
  } else {
    int ignored = ftruncate(file.descriptor, static_cast<off_t>(file.complete_length));
    (void)ignored;  // a file that cannot be cut keeps what reached it
  }
  return error_code;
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
  if (file.shared_input->holder == &file) file.shared_input->holder = nullptr;
  delete &file;
}

// An open that fails: the entry goes, and the failure names the file as
// given, with the number's condition text and the system's reason for the
// refusal, or with a condition text of the open's own.
[[noreturn]] void FailOpen(TextFile& file, int number, int error_code,
                           const char* condition = nullptr) {
  RunFailure failure =
      FileFailure(number, Statement::kOpen, file.name, condition == nullptr ? error_code : 0);
  if (condition != nullptr) {
    failure.condition[0] = '\0';
    AppendCondition(failure, condition);
  }
  Release(file);
  RaiseRunFailure(failure);
}

// Hands over the block and closes the file, removing it from `files`.
// False when the hand-over failed, with its failure (statement "CLOSE") in
// *failure.
bool CompleteAndClose(OpenFiles& files, TextFile& file, RunFailure* failure) {
  const int error_code = HandOverBlock(file);
  if (error_code != 0) {
    *failure = FileFailure(WriteFailureNumber(error_code), Statement::kClose, file.name, error_code);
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

namespace {

TextFile& OpenFile(OpenFiles& files, const char* given_name, OpenStatus status, FileRole role) {
  // The entry holds the file's output block.
  auto* file = new (std::nothrow) TextFile{};
  if (file == nullptr) RaiseMemoryFailure(6700);
  CopyTrimmedName(given_name, file->name);
  file->descriptor = -1;
  file->shared_input = &files.input;
  // Every file reads into the one buffer; only the file that holds it has
  // bytes buffered there.
  file->input = files.input.bytes;

  // One look at the name serves the test for another name of a file of the
  // run and the existence test.
  struct stat named;
  const bool exists = stat(file->name, &named) == 0;
  const bool missing = !exists && errno == ENOENT;
  if (exists) {
    if (const char* same = SameFileAsAnother(files, IdentityOf(named), role)) {
      FailOpen(*file, 6413, 0, same);
    }
  }

  int creation_flags = 0;
  if (status == OpenStatus::kCreateIfMissing && missing) creation_flags = O_CREAT | O_EXCL;

  constexpr struct {
    int flags;
    FileAccess access;
  } kAccessOrder[] = {{O_RDWR, FileAccess::kReadWrite},
                      {O_RDONLY, FileAccess::kReadOnly},
                      {O_WRONLY, FileAccess::kWriteOnly}};
  Attempt attempt;
  for (const auto& mode : kAccessOrder) {
    attempt = TryOpen(file->name, mode.flags, creation_flags, role);
    if (attempt.descriptor >= 0) {
      file->access = mode.access;
      file->created = (creation_flags & O_CREAT) != 0;
      break;
    }
    if (attempt.final) break;
  }
  if (attempt.descriptor < 0) {
    const int number = OpenFailureNumber(attempt.error_code);
    const char* condition = attempt.condition;
    if (condition == nullptr && role == FileRole::kInput && number == 6412) {
      // A socket is refused by every open, so it is recognised by its name.
      struct stat info;
      if (stat(file->name, &info) == 0) condition = NotRegularFileCondition(info.st_mode);
    }
    FailOpen(*file, number, attempt.error_code, condition);
  }

  file->descriptor = attempt.descriptor;
  file->identity = attempt.identity;
  if (role == FileRole::kInput && files.input_count < kInputFileRoom) {
    files.inputs[files.input_count++] = file->identity;
  }
  TextFile** end = &files.first;
  while (*end != nullptr) end = &(*end)->next_open;
  *end = file;
  return *file;
}

}  // namespace

TextFile& OpenTextFile(OpenFiles& files, const char* name, OpenStatus status) {
  return OpenFile(files, name, status, FileRole::kOutput);
}

TextFile& OpenInputFile(OpenFiles& files, const char* name, OpenStatus status) {
  return OpenFile(files, name, status, FileRole::kInput);
}

void CloseTextFile(OpenFiles& files, TextFile& file) {
  RunFailure failure;
  if (!CompleteAndClose(files, file, &failure)) RaiseRunFailure(failure);
}

namespace {

// Gives the run's input buffer to `file`. The file that held it goes back
// in its file by what it had buffered and not yet taken, so that reading it
// again would go on where it stood.
void TakeInputBuffer(TextFile& file) {
  InputBuffer& buffer = *file.shared_input;
  if (TextFile* holder = buffer.holder; holder != nullptr && holder != &file) {
    const std::size_t untaken = holder->input_end - holder->input_next;
    if (untaken > 0) {
      const off_t ignored = lseek(holder->descriptor, -static_cast<off_t>(untaken), SEEK_CUR);
      (void)ignored;  // an input file is a regular file: it can go back
    }
    holder->input_next = 0;
    holder->input_end = 0;
  }
  buffer.holder = &file;
}

}  // namespace

int RefillAndReadByte(TextFile& file) {
  if (file.input_exhausted) return -1;
  if (file.shared_input->holder != &file) TakeInputBuffer(file);
  ssize_t count;
  do {
    count = read(file.descriptor, file.input, kInputBufferSize);
  } while (count < 0 && errno == EINTR);
  if (count < 0) RaiseFileFailure(6500, Statement::kRead, file.name, errno);
  if (count == 0) {
    file.input_exhausted = true;
    file.input_next = 0;
    file.input_end = 0;
    return -1;
  }
  file.input_next = 1;
  file.input_end = static_cast<std::size_t>(count);
  return file.input[0];
}

void WriteBytes(TextFile& file, const char* bytes, std::size_t count) {
  if (!file.written && file.created) {
    // A file this open created is empty: there is nothing to cut.
    file.complete_length = 0;
    file.written = true;
  }
  if (!file.written) {
    // The first record since the open cuts the file at its position, its
    // start, so nothing of an earlier run remains.
    off_t position = lseek(file.descriptor, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file.descriptor, position) != 0) {
      const int error_code = errno;
      if (file.access != FileAccess::kReadOnly) {
        RaiseFileFailure(6421, Statement::kWrite, file.name, error_code);
      }
      // The system's word for a cut of a file open for reading says nothing
      // to the user; the cause is that writing was refused at the open.
      RunFailure failure = FileFailure(6421, Statement::kWrite, file.name);
      AppendCondition(failure, ": the file could be opened for reading only");
      RaiseRunFailure(failure);
    }
    file.complete_length = static_cast<unsigned long long>(position);
    file.written = true;
  }
  while (count > 0) {
    if (file.block_used == kOutputBlockSize) {
      int error_code = HandOverBlock(file);
      if (error_code != 0) {
        RaiseFileFailure(WriteFailureNumber(error_code), Statement::kWrite, file.name, error_code);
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
