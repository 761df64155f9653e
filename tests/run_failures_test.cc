// End to end: each failure produced for real, with its exact report, exit
// status, and what the run leaves in the working directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tests/run_fixture.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

// Builds the exact console text, including the line break before it. For 6416, OPEN and
// testsitepre.txt it gives "run-time error F6416: OPEN(testsitepre.txt)" and then "- " with the
// condition. Reports of several failures are expected back to back, so tests simply join the
// results.
std::string FileReport(const std::string& number, const std::string& statement,
                       const std::string& file, const std::string& condition) {
  return "\r\nrun-time error F" + number + ": " + statement + "(" + file + ")\r\n- " + condition +
         "\r\n";
}

// Arithmetic failures carry the letter M and name no file, so FileReport cannot build them.
const std::string kInvalidReport = "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n";

// Sorted because a directory iterator gives its entries in no defined order, and two listings are
// compared as whole vectors.
std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every entry of a directory as it stands: a regular file by its bytes and
// its number of names, a link by its target, anything else by its kind.
// Equal snapshots: nothing in the directory changed.
std::map<std::string, std::string> Snapshot(const std::string& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string path = entry.path().string();
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) continue;
    std::string& seen = entries[entry.path().filename().string()];
    if (S_ISREG(info.st_mode)) {
      seen = "file of " + std::to_string(info.st_nlink) + " names: " + ReadFile(path);
    } else if (S_ISLNK(info.st_mode)) {
      seen = "link to " + std::filesystem::read_symlink(path).string();
    } else {
      seen = "kind " + std::to_string(info.st_mode & S_IFMT);
    }
  }
  return entries;
}

// A socket bound to a name in the file system while it lives.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : descriptor_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bound_ = descriptor_ >= 0 && path.size() < sizeof address.sun_path;
    if (bound_) {
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      bound_ = bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
  }
  ~BoundSocket() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  bool bound() const { return bound_; }

 private:
  int descriptor_;
  bool bound_ = false;
};

const char* const kInputs[] = {"testsitepre.txt", "referencepre_S.txt", "referencefamily.txt",
                               "referencegenus.txt"};
const char* const kOutputs[] = {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"};

// Each file holds its own name, so a later check notices an emptied, rewritten or swapped file.
void WriteOldOutputs(const TempDir& dir) {
  for (const char* name : kOutputs) WriteFile(dir.File(name), std::string("old ") + name);
}

void ExpectOldOutputs(const TempDir& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    EXPECT_EQ(ReadFile(dir.File(name)), std::string("old ") + name) << name;
  }
}

TEST(RunFailures, MissingTestSiteFileReportsOpenAndTouchesNothing) {
  TempDir dir;
  RunFixture fixture = SameSiteFixture();
  fixture.WriteTo(dir.path());
  std::filesystem::remove(dir.File("testsitepre.txt"));
  std::vector<std::string> before = Listing(dir.path());

  ProgramResult result = RunProgram("VESK_A_S", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, FileReport("6416", "OPEN", "testsitepre.txt", "file not found: No such file or directory"));
  EXPECT_EQ(Listing(dir.path()), before);
}

TEST(RunFailures, MissingReferencePredictorFileComesAfterTheEcho) {
  // The second letter of the variant chooses the file.
  struct Case {
    const char* program;
    const char* missing;
  } cases[] = {{"VESK_A_S", "referencepre_S.txt"}, {"VESK_S_R", "referencepre_R.txt"},
               {"TULM_B_R", "referencepre_R.txt"}, {"PIRL_S_S", "referencepre_S.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    SameSiteFixture().WriteTo(dir.path());
    std::filesystem::remove(dir.File(c.missing));
    ProgramResult result = RunProgram(c.program, dir.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, FileReport("6416", "OPEN", c.missing, "file not found: No such file or directory"));
    ASSERT_GE(result.standard_output.size(), 2u);
    EXPECT_EQ(result.standard_output.substr(result.standard_output.size() - 2), "\r\n");
    for (const char* name : kOutputs) EXPECT_FALSE(FileExists(dir.File(name))) << name;
  }
}

TEST(RunFailures, MissingTaxaFileIsCreatedEmptyAndEndsAtItsFirstRead) {
  struct Case {
    const char* missing;
    const char* values;  // the header's values: two, then the taxon names
  };
  for (const Case& c : {Case{"referencefamily.txt", "126"}, Case{"referencegenus.txt", "233"}}) {
    const char* missing = c.missing;
    SCOPED_TRACE(missing);
    TempDir dir;
    SameSiteFixture().WriteTo(dir.path());
    std::filesystem::remove(dir.File(missing));
    ProgramResult result = RunProgram("VESK_B_R", dir.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error,
              FileReport("6501", "READ", missing,
                         std::string("end of file: the file is empty (header: ") + c.values +
                             " of its " + c.values + " values still wanted)"));
    ASSERT_TRUE(FileExists(dir.File(missing)));
    EXPECT_EQ(ReadFile(dir.File(missing)), "");
    for (const char* name : kOutputs) EXPECT_FALSE(FileExists(dir.File(name))) << name;
  }
}

TEST(RunFailures, MalformedInputNamesNumberStatementAndFile) {
  struct Case {
    const char* name;
    const char* file;
    std::string content;
    const char* number;
    const char* condition;
  };
  RunFixture fixture = SameSiteFixture();
  std::string predictors = fixture.ReferencePredictorText();
  std::string short_predictors = predictors.substr(0, predictors.rfind('\n', predictors.size() - 2) + 1);
  std::string genus = fixture.GenusText();
  std::string bad_genus = genus;
  bad_genus.replace(bad_genus.find(" 1 1 0 0"), 8, " 1 1 x 0");
  Case cases[] = {
      {"column names in the test site file", "testsitepre.txt",
       "x1 x2 x3\n" + fixture.TestSiteText(), "6103",
       "invalid real \"x1\" at line 1 (test site, predictor 1)"},
      {"a decimal point at position 6", "testsitepre.txt",
       "1 2 3 4 5 6.0 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23\n", "6101",
       "invalid integer \"6.0\" at line 1 (test site, predictor 6)"},
      {"too few values", "testsitepre.txt", "1 2 3\n", "6501",
       "end of file after line 1 (test site: 20 of its 23 values still wanted)"},
      {"128 reference records", "referencepre_S.txt", short_predictors, "6501",
       "end of file after line 129 (reference site 129: 25 of its 25 values still wanted)"},
      {"a letter among the genus values", "referencegenus.txt", bad_genus, "6103",
       "invalid real \"x\" at line 2 (reference site 1, value 4: genus 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fixture.WriteTo(dir.path());
    WriteOldOutputs(dir);
    WriteFile(dir.File(c.file), c.content);
    ProgramResult result = RunProgram("VESK_S_S", dir.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, FileReport(c.number, "READ", c.file, c.condition));
    ExpectOldOutputs(dir, {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"});
  }
}

TEST(RunFailures, DirectoryInPlaceOfAnOutputFile) {
  TempDir dir;
  SameSiteFixture().WriteTo(dir.path());
  std::filesystem::create_directory(dir.File("fbio.txt"));
  ProgramResult result = RunProgram("VESK_A_R", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error, FileReport("6414", "OPEN", "fbio.txt", "access denied: Is a directory"));
  EXPECT_FALSE(FileExists(dir.File("fref.txt")));
}

TEST(RunFailures, OutputNameLinkedToAnOpenInputFile) {
  TempDir dir;
  RunFixture fixture = SameSiteFixture();
  fixture.WriteTo(dir.path());
  std::string family = ReadFile(dir.File("referencefamily.txt"));
  // The link makes an output name lead to an input that the run still holds open. Writing through
  // it would destroy the reference data, so the open must recognise the same file under two names.
  ASSERT_EQ(symlink("referencefamily.txt", dir.File("fref.txt").c_str()), 0);
  ProgramResult result = RunProgram("VESK_A_S", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error,
            FileReport("6413", "OPEN", "fref.txt", "file already open under another name"));
  EXPECT_EQ(ReadFile(dir.File("referencefamily.txt")), family);
  // "fbio.txt" was opened before and never written: created, and empty.
  EXPECT_EQ(ReadFile(dir.File("fbio.txt")), "");
}

// Adds to a snapshot the outputs that a run ending at the open of
// kOutputs[failing] leaves, none of them there before: a level's two files
// are written once both are open, as in a normal run (in `normal_dir`); a
// file opened and not written exists empty.
void AddOutputsOpenedBefore(std::map<std::string, std::string>& snapshot, std::size_t failing,
                            const TempDir& normal_dir) {
  for (std::size_t earlier = 0; earlier < failing; ++earlier) {
    const std::string output = kOutputs[earlier];
    const bool written = failing >= (earlier < 2 ? 2u : 4u);
    snapshot[output] = "file of 1 names: " + (written ? ReadFile(normal_dir.File(output)) : "");
  }
}

TEST(RunFailures, OutputNameThatReachesAnInputFileOfTheRun) {
  // "testsitepre.txt" and the reference predictor file are closed before
  // any output is opened; no output may overwrite them all the same. Links
  // between outputs are refused as before.
  struct Case {
    const char* program;
    const char* target;  // an input of the program's run, or an output
  } cases[] = {{"VESK_A_S", "testsitepre.txt"}, {"VESK_A_S", "referencepre_S.txt"},
               {"VESK_A_R", "referencepre_R.txt"}, {"VESK_A_S", "fbio.txt"}};
  RunFixture fixture = SameSiteFixture();
  for (const Case& c : cases) {
    TempDir normal_dir;
    fixture.WriteTo(normal_dir.path());
    ProgramResult normal = RunProgram(c.program, normal_dir.path());
    ASSERT_EQ(normal.exit_status, 0);
    for (bool hard : {true, false}) {
      for (std::size_t linked = 0; linked < 4; ++linked) {
        const std::string target = c.target;
        const std::string name = kOutputs[linked];
        // "fbio.txt" is created by the run: only a symbolic link of a later
        // output can reach it.
        if (target == "fbio.txt" && (hard || linked == 0)) continue;
        SCOPED_TRACE(std::string(c.program) + ": " + name + (hard ? " linked to " : " a symbolic link to ") +
                     target);
        TempDir dir;
        fixture.WriteTo(dir.path());
        if (hard) {
          ASSERT_EQ(link(dir.File(target).c_str(), dir.File(name).c_str()), 0);
        } else {
          ASSERT_EQ(symlink(target.c_str(), dir.File(name).c_str()), 0);
        }
        auto expected = Snapshot(dir.path());
        ProgramResult result = RunProgram(c.program, dir.path());
        EXPECT_EQ(result.exit_status, 1);
        const bool to_an_input = target.rfind("fbio", 0) != 0;
        EXPECT_EQ(result.standard_error,
                  FileReport("6413", "OPEN", name,
                             to_an_input ? "an input file of this run under another name"
                                         : "file already open under another name"));
        EXPECT_EQ(result.standard_output, normal.standard_output);
        AddOutputsOpenedBefore(expected, linked, normal_dir);
        EXPECT_EQ(Snapshot(dir.path()), expected);
      }
    }
  }
}

// Permission bits do not stop root, so those faults run the program as an
// unprivileged user. Empty when that cannot be done here.
std::string UnprivilegedPrefix() {
  // A single space, not an empty string: callers take an empty result as "cannot be done" and
  // skip, while a space in front of the command changes nothing.
  if (geteuid() != 0) return " ";
  const char* prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  // Tries the switch on a harmless command first, so that a system without the tool or the right
  // leads to a skip, not to a failed test.
  if (std::system((std::string(prefix) + " true").c_str()) != 0) return "";
  return prefix;
}

TEST(RunFailures, ReadOnlyOutputFileRefusesItsFirstWrite) {
  std::string prefix = UnprivilegedPrefix();
  if (prefix.empty()) GTEST_SKIP() << "setpriv cannot drop to an unprivileged user here";
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  SameSiteFixture().WriteTo(dir.path());
  WriteFile(dir.File("fbio.txt"), "old fbio.txt");
  chmod(dir.File("fbio.txt").c_str(), 0444);
  WriteFile(dir.File("fref.txt"), "old fref.txt");
  chmod(dir.File("fref.txt").c_str(), 0666);

  ProgramResult result = RunProgramWith("VESK_B_S", dir.path(), prefix, "");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error, FileReport("6421", "WRITE", "fbio.txt", "write refused: the file could be opened for reading only"));
  EXPECT_EQ(ReadFile(dir.File("fbio.txt")), "old fbio.txt");
  EXPECT_EQ(ReadFile(dir.File("fref.txt")), "old fref.txt");
}

TEST(RunFailures, InputFilesThatCannotBeRead) {
  std::string prefix = UnprivilegedPrefix();
  if (prefix.empty()) GTEST_SKIP() << "setpriv cannot drop to an unprivileged user here";
  struct Case {
    mode_t mode;
    std::string report;
  } cases[] = {
      // No access at all: every access mode is refused at the open.
      {0000, FileReport("6414", "OPEN", "testsitepre.txt", "access denied: Permission denied")},
      // Write permission only: opened write-only, and the read is refused.
      {0222, FileReport("6500", "READ", "testsitepre.txt",
                      "read refused by the operating system: Bad file descriptor (test site, "
                      "predictor 1)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    SameSiteFixture().WriteTo(dir.path());
    std::string before = ReadFile(dir.File("testsitepre.txt"));
    chmod(dir.File("testsitepre.txt").c_str(), c.mode);
    ProgramResult result = RunProgramWith("VESK_B_S", dir.path(), prefix, "");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, c.report);
    EXPECT_EQ(result.standard_output, "");
    chmod(dir.File("testsitepre.txt").c_str(), 0644);
    EXPECT_EQ(ReadFile(dir.File("testsitepre.txt")), before);
  }
}

TEST(RunFailures, OpenRefusedForOtherCauses) {
  TempDir socket_dir, link_dir, limit_dir;
  for (const TempDir* dir : {&socket_dir, &link_dir, &limit_dir}) SameSiteFixture().WriteTo(dir->path());

  // A socket is no file: the system rejects its open as invalid.
  int server = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socket_path = socket_dir.File("fbio.txt");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ProgramResult socket_result = RunProgram("VESK_A_S", socket_dir.path());
  close(server);
  EXPECT_EQ(socket_result.exit_status, 1);
  EXPECT_EQ(socket_result.standard_error, FileReport("6412", "OPEN", "fbio.txt", 
            "open rejected as invalid: No such device or address"));

  // A dangling link: the name looks missing, yet the creation finds it there.
  ASSERT_EQ(symlink("nowhere/at/all", link_dir.File("fref.txt").c_str()), 0);
  ProgramResult link_result = RunProgram("VESK_A_S", link_dir.path());
  EXPECT_EQ(link_result.exit_status, 1);
  EXPECT_EQ(link_result.standard_error,
            FileReport("6415", "OPEN", "fref.txt", "file created by another program meanwhile: File exists"));

  // Five descriptors: the three standard ones and the two taxa files.
  ProgramResult limit_result = RunProgramWith("VESK_A_S", limit_dir.path(), "prlimit --nofile=5", "");
  EXPECT_EQ(limit_result.exit_status, 1);
  EXPECT_EQ(limit_result.standard_error, FileReport("6417", "OPEN", "fbio.txt", "too many open files"));
  EXPECT_FALSE(FileExists(limit_dir.File("fbio.txt")));
}

// A block device this process may open, or "" when there is none. The
// last loop device, the one least likely to be set up meanwhile (a mount of
// an image takes the first free one).
std::string OpenableBlockDevice() {
  for (int n = 7; n >= 0; --n) {
    std::string path = "/dev/loop" + std::to_string(n);
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && access(path.c_str(), R_OK) == 0) {
      return path;
    }
  }
  return "";
}

TEST(RunFailures, InputFileThatIsNoRegularFileIsRefusedAtItsOpen) {
  // Each used to hang the run: a FIFO is opened read-write first, so the run
  // is its own writer and the file never ends; "/dev/zero" never ends.
  enum class Kind { kFifo, kFifoWithWriter, kSocket, kZeroDevice, kBlockDevice };
  struct KindCase {
    Kind kind;
    const char* condition;
  } kinds[] = {
      {Kind::kFifo, "open rejected as invalid: a FIFO, not a regular file"},
      {Kind::kFifoWithWriter, "open rejected as invalid: a FIFO, not a regular file"},
      {Kind::kSocket, "open rejected as invalid: a socket, not a regular file"},
      {Kind::kZeroDevice, "open rejected as invalid: a character device, not a regular file"},
      {Kind::kBlockDevice, "open rejected as invalid: a block device, not a regular file"},
  };
  const std::string block_device = OpenableBlockDevice();
  RunFixture fixture = SameSiteFixture();
  TempDir normal_dir;
  fixture.WriteTo(normal_dir.path());
  const std::string echo = RunProgram("VESK_A_S", normal_dir.path()).standard_output;
  ASSERT_FALSE(echo.empty());
  const std::string pending = "1 2 3\n";

  for (const char* input : kInputs) {
    for (const KindCase& k : kinds) {
      if (k.kind == Kind::kBlockDevice && block_device.empty()) continue;
      SCOPED_TRACE(std::string(input) + ": " + k.condition);
      TempDir dir;
      fixture.WriteTo(dir.path());
      const std::string path = dir.File(input);
      std::filesystem::remove(path);
      int writer = -1;
      std::unique_ptr<BoundSocket> socket_file;
      switch (k.kind) {
        case Kind::kFifo:
          ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
          break;
        case Kind::kFifoWithWriter:
          // Another process holds it open and has written into it.
          ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
          writer = open(path.c_str(), O_RDWR | O_NONBLOCK);
          ASSERT_GE(writer, 0);
          ASSERT_EQ(write(writer, pending.data(), pending.size()), static_cast<ssize_t>(pending.size()));
          break;
        case Kind::kSocket:
          socket_file = std::make_unique<BoundSocket>(path);
          ASSERT_TRUE(socket_file->bound());
          break;
        case Kind::kZeroDevice:
          ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
          break;
        case Kind::kBlockDevice:
          ASSERT_EQ(symlink(block_device.c_str(), path.c_str()), 0);
          break;
      }
      const auto before = Snapshot(dir.path());

      const auto start = std::chrono::steady_clock::now();
      ProgramResult result = RunProgramWith("VESK_A_S", dir.path(), "timeout 10", "");
      const auto elapsed = std::chrono::steady_clock::now() - start;

      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.standard_error, FileReport("6412", "OPEN", input, k.condition));
      EXPECT_EQ(result.standard_output, std::string(input) == "testsitepre.txt" ? "" : echo);
      EXPECT_LT(elapsed, std::chrono::seconds(1));
      EXPECT_EQ(Snapshot(dir.path()), before);
      if (writer >= 0) {
        // Nothing was taken from the FIFO.
        char left[16];
        const ssize_t count = read(writer, left, sizeof left);
        EXPECT_EQ(std::string(left, count > 0 ? static_cast<std::size_t>(count) : 0), pending);
        close(writer);
      }
    }
  }
}

// Whether the programs carry AddressSanitizer, whose runtime needs
// descriptors of its own to start.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(RunFailures, DescriptorLimitWithStandardInputClosed) {
  // With standard input closed, a file opens on descriptor 0 and cannot be
  // moved above the standard ones: the same failure, and the same files
  // left, as with the streams open.
  struct Case {
    int limit;
    const char* file;
    std::size_t outputs_opened;  // before the failing open
  } cases[] = {{3, "testsitepre.txt", 0}, {4, "referencegenus.txt", 0}, {5, "fbio.txt", 0},
               {6, "fref.txt", 1},        {7, "gbio.txt", 2},           {8, "gref.txt", 3}};
  RunFixture fixture = SameSiteFixture();
  TempDir normal_dir;
  fixture.WriteTo(normal_dir.path());
  const ProgramResult normal = RunProgram("VESK_A_S", normal_dir.path());
  for (const Case& c : cases) {
    if (kSanitized && c.limit == 3) continue;  // no descriptor left for the runtime
    for (const char* redirections : {"", "0<&-"}) {
      SCOPED_TRACE("limit " + std::to_string(c.limit) + " " + redirections);
      TempDir dir;
      fixture.WriteTo(dir.path());
      auto expected = Snapshot(dir.path());
      AddOutputsOpenedBefore(expected, c.outputs_opened, normal_dir);
      ProgramResult result = RunProgramWith(
          "VESK_A_S", dir.path(), "timeout 10 prlimit --nofile=" + std::to_string(c.limit), redirections);
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.standard_error, FileReport("6417", "OPEN", c.file, "too many open files"));
      EXPECT_EQ(result.standard_output, c.limit == 3 ? "" : normal.standard_output);
      EXPECT_EQ(Snapshot(dir.path()), expected);
    }
  }
}

TEST(RunFailures, WritesRefusedAtTheSizeLimitAreReportedAndOtherFilesCompleted) {
  // With files limited to 2048 bytes, "gbio.txt" fails while it is written;
  // then completing "fbio.txt" and "fref.txt" fails for their last blocks.
  TempDir dir;
  SameSiteFixture().WriteTo(dir.path());
  WriteOldOutputs(dir);
  ProgramResult result = RunProgramWith("VESK_A_S", dir.path(), "prlimit --fsize=2048", "");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error, FileReport("6421", "WRITE", "gbio.txt", "write refused: File too large") +
                                       FileReport("6421", "CLOSE", "fbio.txt", "write refused: File too large") +
                                       FileReport("6421", "CLOSE", "fref.txt", "write refused: File too large"));
  EXPECT_EQ(ReadFile(dir.File("fbio.txt")).size(), 2048u);
  EXPECT_EQ(ReadFile(dir.File("fref.txt")).size(), 2048u);
  EXPECT_EQ(ReadFile(dir.File("gbio.txt")).size(), 2048u);
  ExpectOldOutputs(dir, {"gref.txt"});
}

TEST(RunFailures, BlockTakenInPartAtTheSizeLimitIsCutOffAgain) {
  // A file whose write failed ends with its last whole block; a limit
  // within a block used to leave that block's first bytes in the file.
  constexpr long kOld = -1;    // opened and not written, or not opened
  constexpr long kWhole = -2;  // complete
  struct Case {
    int limit;
    std::string report;
    long kept[4];  // bytes of each output, in kOutputs order
  } cases[] = {
      {1000, FileReport("6421", "WRITE", "fbio.txt", "write refused: File too large"), {0, kOld, kOld, kOld}},
      {1500, FileReport("6421", "WRITE", "fbio.txt", "write refused: File too large"), {1024, kOld, kOld, kOld}},
      {2500,
       FileReport("6421", "WRITE", "gbio.txt", "write refused: File too large") +
           FileReport("6421", "CLOSE", "fbio.txt", "write refused: File too large") +
           FileReport("6421", "CLOSE", "fref.txt", "write refused: File too large"),
       {2048, 2048, 2048, kOld}},
      {5000, FileReport("6421", "WRITE", "gbio.txt", "write refused: File too large"), {kWhole, kWhole, 4096, kOld}},
  };
  RunFixture fixture = SameSiteFixture();
  TempDir normal_dir;
  fixture.WriteTo(normal_dir.path());
  const ProgramResult normal = RunProgram("VESK_A_S", normal_dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    TempDir dir;
    fixture.WriteTo(dir.path());
    WriteOldOutputs(dir);
    auto expected = Snapshot(dir.path());
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string whole = ReadFile(normal_dir.File(kOutputs[i]));
      if (c.kept[i] == kWhole) {
        expected[kOutputs[i]] = "file of 1 names: " + whole;
      } else if (c.kept[i] != kOld) {
        expected[kOutputs[i]] = "file of 1 names: " + whole.substr(0, static_cast<std::size_t>(c.kept[i]));
      }
    }
    ProgramResult result =
        RunProgramWith("VESK_A_S", dir.path(), "prlimit --fsize=" + std::to_string(c.limit), "");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, c.report);
    EXPECT_EQ(result.standard_output, normal.standard_output);
    EXPECT_EQ(Snapshot(dir.path()), expected);
  }
}

// A small file system of 1024-byte blocks, mounted for one test.
class SmallDisk {
 public:
  // The image has 2048 blocks and asks for as many inodes, so filling it with one-block files runs
  // out of blocks first. No blocks are reserved for root, so the free count is what the program
  // can really use. The commands are chained, so mounted_ is true only if creating, formatting and
  // mounting all succeeded.
  SmallDisk() {
    image_ = holder_.File("disk.img");
    mount_point_ = holder_.File("mnt");
    std::filesystem::create_directory(mount_point_);
    std::string command = "truncate -s 2M '" + image_ + "' && mkfs.ext2 -q -b 1024 -m 0 -N 2048 -F '" +
                          image_ + "' >/dev/null 2>&1 && mount -o loop '" + image_ + "' '" +
                          mount_point_ + "' 2>/dev/null";
    mounted_ = std::system(command.c_str()) == 0;
  }
  // The members are destroyed after this body, so the disk is unmounted before holder_ goes.
  ~SmallDisk() {
    if (mounted_) {
      int ignored = std::system(("umount '" + mount_point_ + "'").c_str());
      (void)ignored;
    }
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return mount_point_; }
  // Counts blocks of 1024 bytes, the unit in which the tests plan how much of each file will fit.
  unsigned long FreeBlocks() const {
    struct statvfs info;
    statvfs(mount_point_.c_str(), &info);
    return static_cast<unsigned long>(info.f_bfree);
  }

 private:
  // Declared first because both paths lie inside it.
  TempDir holder_;
  std::string image_;
  std::string mount_point_;
  bool mounted_ = false;
};

// Fills the disk to exactly `keep` free blocks: files of one block until
// the disk is full, then `keep` of them removed again, each of which frees
// its one block. No count of free blocks is trusted on the way: on a busy
// machine the file system's count can lag behind its allocations.
bool FillDisk(const SmallDisk& disk, unsigned long keep) {
  const std::string fill = disk.path() + "/fill";
  std::filesystem::create_directory(fill);
  const std::string block(1024, 'f');
  std::vector<std::string> written;
  for (int n = 0;; ++n) {
    if (n > 100000) return false;
    const std::string name = fill + "/" + std::to_string(n);
    FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) break;  // not even the file's entry fits
    bool whole = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    whole = whole && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    whole = std::fclose(file) == 0 && whole;
    if (!whole) {
      std::filesystem::remove(name);
      break;
    }
    written.push_back(name);
  }
  if (written.size() < keep) return false;
  for (unsigned long k = 0; k < keep; ++k) {
    std::filesystem::remove(written.back());
    written.pop_back();
  }
  return true;
}

TEST(RunFailures, FullDiskWhileGenusValuesAreWritten) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root and loop devices)";
  TempDir inputs;
  SameSiteFixture().WriteTo(inputs.path());
  for (const char* name : {"testsitepre.txt", "referencepre_S.txt", "referencepre_R.txt",
                           "referencefamily.txt", "referencegenus.txt"}) {
    // The inputs stay on another disk and only links to them are placed here. These are made
    // before the disk is filled, as they need directory space.
    ASSERT_EQ(symlink(inputs.File(name).c_str(), (disk.path() + "/" + name).c_str()), 0);
  }
  // Also written before filling, so that its block is not taken from the four left for the run.
  WriteFile(disk.path() + "/gref.txt", "old gref.txt");
  // Room for two blocks of "fbio.txt" and two of "fref.txt", and no more.
  ASSERT_TRUE(FillDisk(disk, 4));

  ProgramResult result = RunProgram("VESK_A_S", disk.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error,
            FileReport("6422", "WRITE", "gbio.txt", "no space left on device") +
                FileReport("6422", "CLOSE", "fbio.txt", "no space left on device") +
                FileReport("6422", "CLOSE", "fref.txt", "no space left on device"));
  EXPECT_EQ(ReadFile(disk.path() + "/fbio.txt").size(), 2048u);
  EXPECT_EQ(ReadFile(disk.path() + "/fref.txt").size(), 2048u);
  // The first block of "gbio.txt" already finds no space: the file exists, but holds nothing.
  EXPECT_EQ(ReadFile(disk.path() + "/gbio.txt").size(), 0u);
  EXPECT_EQ(ReadFile(disk.path() + "/gref.txt"), "old gref.txt");
}

TEST(RunFailures, WriteFailingWhileTheRunCompletesItsFiles) {
  // "fbio.txt" lives on a disk with room for two of its three blocks: the
  // run goes through, and only completing that file at its end fails.
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root and loop devices)";
  TempDir dir;
  SameSiteFixture().WriteTo(dir.path());
  ASSERT_EQ(symlink((disk.path() + "/fbio.txt").c_str(), dir.File("fbio.txt").c_str()), 0);
  // The target must exist before the run: a dangling link would be reported as 6415 at the open,
  // and the test would never reach the close.
  WriteFile(disk.path() + "/fbio.txt", "");
  ASSERT_TRUE(FillDisk(disk, 2));

  ProgramResult result = RunProgram("VESK_B_R", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error, FileReport("6422", "CLOSE", "fbio.txt", "no space left on device"));
  EXPECT_EQ(ReadFile(disk.path() + "/fbio.txt").size(), 2048u);
  // A 20-byte header and 129 records of 23 bytes make 2987, so the flag files are complete
  // although "fbio.txt" is not.
  EXPECT_EQ(ReadFile(dir.File("fref.txt")).size(), 2987u);
  EXPECT_EQ(ReadFile(dir.File("gbio.txt")).size(), 6930u);
  EXPECT_EQ(ReadFile(dir.File("gref.txt")).size(), 2987u);
  // The console's last line is still ended.
  ASSERT_GE(result.standard_output.size(), 2u);
  EXPECT_EQ(result.standard_output.substr(result.standard_output.size() - 2), "\r\n");
}

// A newly opened file gets the lowest free descriptor. With standard error closed that could be
// number 2, and a report sent there would overwrite a taxa file.
TEST(RunFailures, ClosedStandardErrorLosesOnlyTheReport) {
  // Failures before and after the taxa files are open: with standard error
  // closed, no report may land in a file the run holds open.
  struct Case {
    const char* name;
    const char* redirections;
    // Chooses the failure: true blocks "fbio.txt", which is opened when the taxa files are already
    // open; false removes a predictor file, which fails earlier.
    bool directory_for_fbio;
  } cases[] = {
      {"missing reference predictor file", "2>&-", false},
      {"output name that is a directory", "2>&-", true},
      {"standard input and error closed", "<&- 2>&-", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SameSiteFixture().WriteTo(dir.path());
    if (c.directory_for_fbio) {
      std::filesystem::create_directory(dir.File("fbio.txt"));
    } else {
      std::filesystem::remove(dir.File("referencepre_S.txt"));
    }
    std::string family = ReadFile(dir.File("referencefamily.txt"));
    std::string genus = ReadFile(dir.File("referencegenus.txt"));
    ProgramResult result = RunProgramWith("VESK_A_S", dir.path(), "", c.redirections);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, "");
    ASSERT_GE(result.standard_output.size(), 2u);
    EXPECT_EQ(result.standard_output.substr(result.standard_output.size() - 2), "\r\n");
    // Both taxa files are compared in full, since a stray report could have landed in either of
    // them.
    EXPECT_EQ(ReadFile(dir.File("referencefamily.txt")), family);
    EXPECT_EQ(ReadFile(dir.File("referencegenus.txt")), genus);
  }
}

TEST(RunFailures, ClosedStandardOutputIsAWriteFailureOfTheConsole) {
  TempDir dir;
  SameSiteFixture().WriteTo(dir.path());
  ProgramResult result = RunProgramWith("VESK_A_S", dir.path(), "", ">&-");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error, FileReport("6421", "WRITE", "CON", "write refused: Bad file descriptor"));
  for (const char* name : kOutputs) EXPECT_FALSE(FileExists(dir.File(name))) << name;
}

TEST(RunFailures, EveryWeightZeroEndsTheRunBeforeTheLevelsFiles) {
  struct Case {
    const char* level;
    // Counts from 1, as the predictors do, and is used directly as the index into value.
    int position;   // moved far for every reference site
    double value;
    bool family_files_written;
  } cases[] = {
      // x17 enters family axis 1 of A_S: no output file is opened at all.
      {"family", 17, 1000, false},
      // x3 enters only genus axis 1 of A_S: the family files are complete.
      {"genus", 3, 10000, true},
  };
  for (const Case& c : cases) {
    for (const char* program : {"TULM_A_S", "PIRL_A_S"}) {
      SCOPED_TRACE(std::string(program) + " " + c.level);
      TempDir dir;
      RunFixture fixture = SameSiteFixture();
      // Only the reference sites move. The test site keeps its old value, so all 129 distances
      // grow together and no site is left with a positive weight.
      for (auto& site : fixture.reference) site.value[static_cast<std::size_t>(c.position)] = c.value;
      fixture.WriteTo(dir.path());
      WriteOldOutputs(dir);
      ProgramResult result = RunProgram(program, dir.path());
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.standard_error, kInvalidReport);
      if (c.family_files_written) {
        // The family level was finished and its files written in full before the genus level
        // failed.
        EXPECT_EQ(ReadFile(dir.File("fbio.txt")).size(), 2976u);
        EXPECT_EQ(ReadFile(dir.File("fref.txt")).size(), 2987u);
      } else {
        ExpectOldOutputs(dir, {"fbio.txt", "fref.txt"});
      }
      ExpectOldOutputs(dir, {"gbio.txt", "gref.txt"});
    }
  }
}

TEST(RunFailures, ScoreOverflowAtTheGenusLevel) {
  // x2 = -3.4e38 and x19 = 3.4e38 pass the family level of VESK_A_S and
  // overflow its genus axis 3 score.
  TempDir dir;
  RunFixture fixture = SameSiteFixture();
  // Everything else is zero, so the two large values are the only source of the overflow.
  fixture.test_site = Predictors{};
  for (auto& site : fixture.reference) site = Predictors{};
  // Index 9 is the tenth site, counted from 0, while the predictor index counts from 1. Each value
  // still fits a float, whose limit is near 3.4028e38, so reading succeeds and only the arithmetic
  // overflows.
  fixture.reference[9].value[2] = -3.4e38;
  fixture.reference[9].value[19] = 3.4e38;
  fixture.WriteTo(dir.path());
  WriteOldOutputs(dir);
  ProgramResult result = RunProgram("VESK_A_S", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_error,
            "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n");
  EXPECT_EQ(ReadFile(dir.File("fbio.txt")).size(), 2976u);
  ExpectOldOutputs(dir, {"gbio.txt", "gref.txt"});
}

// A level's weighing fails before its taxa file is read (every weight
// zero in the family level, a score overflow in the genus level), but the
// run reads both taxa files first: a read failure there is what it
// reports, and no output file is touched.
TEST(RunFailures, WeighingFailuresWaitForTheTaxaFiles) {
  struct Case {
    const char* name;
    const char* program;
    void (*prepare)(RunFixture&);
  };
  const Case cases[] = {
      {"every family weight zero", "TULM_A_S",
       [](RunFixture& fixture) {
         for (auto& site : fixture.reference) site.value[17] = 1000;
       }},
      {"genus score overflow", "VESK_A_S",
       [](RunFixture& fixture) {
         fixture.test_site = Predictors{};
         for (auto& site : fixture.reference) site = Predictors{};
         fixture.reference[9].value[2] = -3.4e38;
         fixture.reference[9].value[19] = 3.4e38;
       }},
  };
  for (const Case& c : cases) {
    for (bool genus_file_empty : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (genus_file_empty ? ", genus file empty" : ""));
      TempDir dir;
      RunFixture fixture = SameSiteFixture();
      c.prepare(fixture);
      fixture.WriteTo(dir.path());
      if (genus_file_empty) WriteFile(dir.File("referencegenus.txt"), "");
      WriteOldOutputs(dir);
      ProgramResult result = RunProgram(c.program, dir.path());
      EXPECT_EQ(result.exit_status, 1);
      if (genus_file_empty) {
        EXPECT_EQ(result.standard_error,
                  FileReport("6501", "READ", "referencegenus.txt",
                             "end of file: the file is empty (header: 233 of its 233 values "
                             "still wanted)"));
        ExpectOldOutputs(dir, {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"});
      } else {
        EXPECT_NE(result.standard_error.find(" M610"), std::string::npos)
            << result.standard_error;
      }
    }
  }
}

}  // namespace
}  // namespace model_test
