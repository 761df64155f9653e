/*
 * Gives the tests scratch directories, byte-exact file access and a way to run a built program and
 * see what it printed. RunProgram and RunProgramWith differ only in the shell words they pass to
 * RunCommand, which makes two capture files in a TempDir of its own, sends the program's streams
 * there and reads them back before that directory goes. A directory that cannot be made or a file
 * that cannot be opened raises std::runtime_error.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace model_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "model-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp replaces the six X's in place, so it needs a writable buffer with a closing NUL, which
  // the string's range leaves out.
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Permission changes made by a test must not keep the tree alive.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // The iterator enters a directory only when it moves on from that entry, so a subdirectory
    // with mode 000 has its owner bits back before it is opened.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

namespace {

// A program starts with standard input, output and error only, whatever
// descriptors the test runner left open.
void KeepOnlyStandardDescriptorsForChildren() {
  std::error_code ignored;
  std::vector<int> descriptors;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    descriptors.push_back(std::atoi(entry.path().filename().c_str()));
  }
  for (int descriptor : descriptors) {
    // The flag leaves the descriptor open here and closes it when the shell is executed. The
    // directory iterator's own descriptor is in the list too, but it is closed by now and fcntl
    // merely fails on it.
    if (descriptor > 2) fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  }
}

}  // namespace

std::string ProgramPath(const std::string& program) {
  return std::string(MODEL_PROGRAM_DIR) + "/" + program;
}

namespace {

ProgramResult RunCommand(const std::string& program, const std::string& directory,
                         const std::string& prefix, const std::string& arguments,
                         const std::string& redirections) {
  TempDir capture;
  std::string out_path = capture.File("stdout");
  std::string err_path = capture.File("stderr");
  WriteFile(out_path, "");
  WriteFile(err_path, "");
  // An unprivileged program must be able to write its captured streams.
  chmod(out_path.c_str(), 0666);
  chmod(err_path.c_str(), 0666);
  chmod(capture.path().c_str(), 0755);
  // The paths stand in single quotes and so must not contain one. The shell applies redirections
  // from left to right, so a trailing 2>&- takes effect after the capture file was opened, and
  // that file remains to be read as empty.
  std::string command = "cd '" + directory + "' && " + prefix + " '" + ProgramPath(program) +
                        "' " + arguments + " </dev/null >'" + out_path + "' 2>'" + err_path +
                        "' " + redirections;
  KeepOnlyStandardDescriptorsForChildren();
  int status = std::system(command.c_str());
  ProgramResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standard_output = ReadFile(out_path);
  result.standard_error = ReadFile(err_path);
  return result;
}

}  // namespace

ProgramResult RunProgramWith(const std::string& program, const std::string& directory,
                             const std::string& prefix, const std::string& redirections) {
  return RunCommand(program, directory, prefix, "", redirections);
}

ProgramResult RunProgram(const std::string& program, const std::string& directory,
                         const std::string& arguments) {
  // exec replaces the shell, so a program killed by a signal gives -1 and not a status made up by
  // the shell. If cd fails, && keeps the program from starting.
  return RunCommand(program, directory, "exec", arguments, "");
}

}  // namespace model_test
