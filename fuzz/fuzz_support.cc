/*
 * Judges whether failures and printed error reports are well formed, and manages the scratch files
 * of the fuzz targets. CheckErrorReports parses report bytes back into RunFailure values and hands
 * them to CheckFailure, so a caught exception and a printed report meet the same rules, held in
 * the tables below. Both checks return a problem text and leave it to the caller to pass it to
 * Finding, which ends the process. A target that reads a scratch file must register its name with
 * AllowFileNameForChecks before checking a failure.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace model_fuzz {
namespace {

using model::RunFailure;
using model::Statement;

// Which statement words a failure number may carry.
enum class Allowed { kRead, kOpen, kWriteOrClose, kNone, kMath };

// Letter and number together form the key: F 6103 belongs to a READ, while M 6103 is a math
// failure with a fixed text. A null condition accepts any plain line.
struct KnownFailure {
  char letter;
  int number;
  Allowed statements;
  const char* condition;  // exact text where the report's bytes are fixed
};

constexpr KnownFailure kKnownFailures[] = {
    {'F', 6100, Allowed::kRead, nullptr},         {'F', 6101, Allowed::kRead, nullptr},
    {'F', 6102, Allowed::kRead, nullptr},         {'F', 6103, Allowed::kRead, nullptr},
    {'F', 6104, Allowed::kRead, nullptr},         {'F', 6302, Allowed::kRead, nullptr},
    {'F', 6303, Allowed::kRead, nullptr},         {'F', 6500, Allowed::kRead, nullptr},
    {'F', 6501, Allowed::kRead, nullptr},         {'F', 6502, Allowed::kRead, nullptr},
    {'F', 6503, Allowed::kRead, nullptr},         {'F', 6504, Allowed::kRead, nullptr},
    {'F', 6412, Allowed::kOpen, nullptr},         {'F', 6413, Allowed::kOpen, nullptr},
    {'F', 6414, Allowed::kOpen, nullptr},         {'F', 6415, Allowed::kOpen, nullptr},
    {'F', 6416, Allowed::kOpen, nullptr},         {'F', 6417, Allowed::kOpen, nullptr},
    {'F', 6421, Allowed::kWriteOrClose, nullptr}, {'F', 6422, Allowed::kWriteOrClose, nullptr},
    {'F', 6700, Allowed::kNone, nullptr},         {'F', 6763, Allowed::kNone, nullptr},
    {'F', 6773, Allowed::kNone, nullptr},
    {'M', 6101, Allowed::kMath, "floating-point error: invalid"},
    {'M', 6103, Allowed::kMath, "floating-point error: divide by zero"},
    {'M', 6104, Allowed::kMath, "floating-point error: overflow"},
};

constexpr const char* kInputFiles[] = {"testsitepre.txt", "referencepre_S.txt",
                                       "referencepre_R.txt", "referencefamily.txt",
                                       "referencegenus.txt"};
constexpr const char* kOutputFiles[] = {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"};

// Taking the array by reference lets N be deduced, so the lists of five and of four names share
// this code without a terminator entry.
template <std::size_t N>
bool OneOf(std::string_view name, const char* const (&names)[N]) {
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// Maps a table entry's class to the statement words it permits. A class may cover two words: 6421
// and 6422 pass with either WRITE or CLOSE.
bool StatementAllowed(Allowed allowed, Statement statement) {
  switch (allowed) {
    case Allowed::kRead: return statement == Statement::kRead;
    case Allowed::kOpen: return statement == Statement::kOpen;
    case Allowed::kWriteOrClose:
      return statement == Statement::kWrite || statement == Statement::kClose;
    case Allowed::kNone: return statement == Statement::kNone;
    case Allowed::kMath: return statement == Statement::kMath;
  }
  return false;
}

// Accepts printable ASCII, 32 to 126, so a tab, a line break or a byte above 126 fails, as does an
// empty text.
bool IsPlainLine(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) return false;
  }
  return true;
}

// Empty means that no extra name is allowed. It holds one name, so a later call replaces the
// earlier one.
std::string g_extra_file_name;

// Scratch directories, removed when the fuzzer ends normally.
std::vector<std::string>* g_scratch_directories = nullptr;

void RemoveScratchDirectories() {
  for (const std::string& path : *g_scratch_directories) {
    // The directory has to be emptied first, because rmdir refuses one that still has entries.
    EmptyDirectory(path);
    rmdir(path.c_str());
  }
}

}  // namespace

void AllowFileNameForChecks(const std::string& name) { g_extra_file_name = name; }

std::string CheckFailure(const RunFailure& failure) {
  const KnownFailure* known = nullptr;
  for (const KnownFailure& entry : kKnownFailures) {
    // No letter and number pair occurs twice in the table, so running on after a match cannot
    // change the result.
    if (entry.letter == failure.letter && entry.number == failure.number) known = &entry;
  }
  if (known == nullptr) {
    return std::string("unknown failure ") + failure.letter + std::to_string(failure.number);
  }
  // This must follow the null check above. For example, M 6104 carrying a READ statement is known
  // but stops here.
  if (!StatementAllowed(known->statements, failure.statement)) {
    return "wrong statement word for " + std::to_string(failure.number);
  }
  if (!IsPlainLine(failure.condition)) {
    return "condition text missing or not one plain line";
  }
  if (known->condition != nullptr && std::strcmp(known->condition, failure.condition) != 0) {
    return std::string("wrong condition text: ") + failure.condition;
  }
  // Math failures and those without a statement word concern no file, so their file name is not
  // looked at.
  const bool of_a_file = failure.statement != Statement::kMath &&
                         failure.statement != Statement::kNone;
  if (!of_a_file) return {};
  if (failure.file_name[0] == '\0') return "file failure without a file name";
  const std::string_view name = failure.file_name;
  const bool extra = !g_extra_file_name.empty() && name == g_extra_file_name;
  switch (failure.statement) {
    case Statement::kRead:
      if (!extra && !OneOf(name, kInputFiles)) return "READ of a file no run reads";
      break;
    case Statement::kOpen:
      if (!extra && !OneOf(name, kInputFiles) && !OneOf(name, kOutputFiles)) {
        return "OPEN of a file no run opens";
      }
      break;
    // WRITE and CLOSE arrive here, since the earlier tests returned for the words without a file.
    // CON is accepted besides the output files.
    default:
      if (!extra && name != "CON" && !OneOf(name, kOutputFiles)) {
        return "WRITE or CLOSE of a file no run writes";
      }
      break;
  }
  return {};
}

// Walks the bytes with one cursor, `at`. In CR LF "run-time error F6412: OPEN(fref.txt)" CR LF "-
// text" CR LF, it takes the fixed start, then F, then 6412, then the opening ": OPEN(", the name
// up to its closing sequence, and the text up to CR LF. The next report must start right there.
std::string CheckErrorReports(std::string_view bytes) {
  if (bytes.empty()) return "no report";
  std::size_t at = 0;
  // Moves the cursor on a match and leaves it alone otherwise, so alternatives can be tried in
  // turn. Near the end substr yields a shorter piece, which does not match.
  auto take = [&](std::string_view expected) {
    if (bytes.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
  };
  while (at < bytes.size()) {
    const std::string where = " (report at byte " + std::to_string(at) + ")";
    if (!take("\r\nrun-time error ")) return "report does not begin with its two lines" + where;
    // Covers the letter and four digits, which are then read by index without further bounds
    // checks.
    if (at + 5 > bytes.size()) return "report cut short" + where;
    const char letter = bytes[at++];
    int number = 0;
    for (int i = 0; i < 4; ++i) {
      const char digit = bytes[at++];
      if (digit < '0' || digit > '9') return "failure number is not four digits" + where;
      number = number * 10 + (digit - '0');
    }
    Statement statement = Statement::kNone;
    std::string file_name;
    struct Opening {
      const char* text;
      Statement statement;
    };
    constexpr Opening kOpenings[] = {{": OPEN(", Statement::kOpen},
                                     {": READ(", Statement::kRead},
                                     {": WRITE(", Statement::kWrite},
                                     {": CLOSE(", Statement::kClose}};
    bool found = false;
    for (const Opening& opening : kOpenings) {
      if (take(opening.text)) {
        // Searching for the whole sequence up to the condition's dash lets a file name contain a
        // closing parenthesis.
        const std::size_t end = bytes.find(")\r\n- ", at);
        if (end == std::string_view::npos) return "file name not closed" + where;
        file_name = std::string(bytes.substr(at, end - at));
        // The search may have run on into a later report; a line break inside the name reveals
        // that.
        if (file_name.find_first_of("\r\n") != std::string::npos) {
          return "file name spans lines" + where;
        }
        // Skips the five bytes of the closing sequence: parenthesis, CR, LF, dash and blank.
        at = end + 5;
        statement = opening.statement;
        found = true;
        break;
      }
    }
    if (!found) {
      if (take(": MATH\r\n- ")) {
        // When neither this nor a file word matches, the bare condition line leaves the statement
        // at kNone.
        statement = Statement::kMath;
      } else if (!take("\r\n- ")) {
        return "no statement word and no condition line" + where;
      }
    }
    const std::size_t line_end = bytes.find("\r\n", at);
    if (line_end == std::string_view::npos) return "condition line not ended" + where;
    const std::string condition(bytes.substr(at, line_end - at));
    at = line_end + 2;
    RunFailure failure = model::FileFailure(number, statement, file_name.c_str());
    failure.letter = letter;
    // Cleared so that the condition compared later is the text from the report alone.
    failure.condition[0] = '\0';
    model::AppendCondition(failure, condition);
    // Tested before CheckFailure, so an overlong line is reported as such whatever else is wrong
    // with it.
    if (condition.size() >= model::kConditionRoom) return "condition line too long" + where;
    std::string problem = CheckFailure(failure);
    if (!problem.empty()) return problem + where;
  }
  return {};
}

void Finding(const std::string& what, std::string_view bytes) {
  std::fprintf(stderr, "\n*** FINDING: %s\n", what.c_str());
  if (!bytes.empty()) {
    std::fprintf(stderr, "*** bytes (%zu): \"", bytes.size());
    for (char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      // Quotes and backslashes are escaped as well, so a bare quote marks the end of the dump and
      // a backslash starts an escape. A line feed prints as \x0A.
      if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\') {
        std::fputc(byte, stderr);
      } else {
        std::fprintf(stderr, "\\x%02X", byte);
      }
    }
    std::fprintf(stderr, "\"\n");
  }
  std::fflush(stderr);
  // abort does not run atexit handlers, so the scratch directories stay on disk after a finding.
  std::abort();
}

std::string MakeScratchDirectory(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/model-fuzz-" + tag + "-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends in a
  // null byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) Finding("cannot make a scratch directory");
  // The first call creates the list and registers the cleanup once. The list is never deleted, so
  // it still exists when the handler runs at exit.
  if (g_scratch_directories == nullptr) {
    g_scratch_directories = new std::vector<std::string>;
    std::atexit(RemoveScratchDirectories);
  }
  g_scratch_directories->push_back(buffer.data());
  return buffer.data();
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) Finding("cannot write " + path);
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // write may accept fewer bytes than asked, so the loop advances by what was taken until
    // nothing is left.
    const ssize_t done = write(descriptor, next, left);
    if (done <= 0) Finding("cannot write " + path);
    next += done;
    left -= static_cast<std::size_t>(done);
  }
  close(descriptor);
}

std::string ReadWholeFile(const std::string& path) {
  std::string content;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened gives the same result as an empty one, so callers cannot tell
  // them apart.
  if (descriptor < 0) return content;
  char buffer[65536];
  for (;;) {
    const ssize_t done = read(descriptor, buffer, sizeof buffer);
    if (done <= 0) break;
    content.append(buffer, static_cast<std::size_t>(done));
  }
  close(descriptor);
  return content;
}

void EmptyDirectory(const std::string& path) {
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return;
  // Names are gathered before anything is unlinked, so the directory does not change while readdir
  // is scanning it.
  std::vector<std::string> names;
  while (dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  for (const std::string& name : names) unlink((path + "/" + name).c_str());
}

}  // namespace model_fuzz
