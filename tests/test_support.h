// Helpers shared by the tests: temporary working directories, files as
// bytes, and running a program.
#ifndef TESTS_TEST_SUPPORT_H_
#define TESTS_TEST_SUPPORT_H_

#include <cstdint>
#include <cstring>
#include <string>


namespace model_test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);  // throws if it cannot be read
bool FileExists(const std::string& path);

struct ProgramResult {
  int exit_status;  // -1 when the program did not exit normally
  std::string standard_output;
  std::string standard_error;
};

// Runs a built program (by name, e.g. "VESK_A_S") in `directory` with the
// given arguments and no standard input; captures both output streams.
ProgramResult RunProgram(const std::string& program, const std::string& directory,
                         const std::string& arguments = "");

// The same, with a shell command prefix (such as "setpriv ... " or
// "ulimit -f 2;") and extra redirections after the captured ones (such as
// "2>&-"). A closed stream captures as empty.
ProgramResult RunProgramWith(const std::string& program, const std::string& directory,
                             const std::string& prefix, const std::string& redirections);

// The full path of a built program.
std::string ProgramPath(const std::string& program);

inline std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline float FromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace model_test

#endif  // TESTS_TEST_SUPPORT_H_
