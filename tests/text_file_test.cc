// Files by name: the output block, the cut at the first write, buffered
// reading, and the error report's bytes.
#include "text/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/run_failure.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

using model::OpenStatus;

// Everything written to standard error while it lives.
class CapturedStandardError {
 public:
  CapturedStandardError() : path_(dir_.File("stderr")) {
    saved_ = dup(STDERR_FILENO);
    int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~CapturedStandardError() { Restore(); }
  std::string Text() {
    Restore();
    return ReadFile(path_);
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }
  TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

TEST(TextFile, BlockIsHandedOverWhenFullAndTheNextByteArrives) {
  TempDir dir;
  std::string path = dir.File("out.txt");
  model::TextFile& file = model::OpenTextFile(path.c_str(), OpenStatus::kCreateIfMissing);
  std::string block(1024, 'a');
  model::WriteBytes(file, block.data(), block.size());
  EXPECT_EQ(ReadFile(path).size(), 0u);  // full, but kept until more arrives
  model::WriteBytes(file, "b", 1);
  EXPECT_EQ(ReadFile(path), block);
  model::CloseTextFile(file);
  EXPECT_EQ(ReadFile(path), block + "b");
}

TEST(TextFile, ExistingFileIsCutOnlyAtItsFirstWrite) {
  TempDir dir;
  std::string kept = dir.File("kept.txt");
  std::string cut = dir.File("cut.txt");
  WriteFile(kept, "old content");
  WriteFile(cut, "old content, longer than the new");
  model::TextFile& unwritten = model::OpenTextFile(kept.c_str(), OpenStatus::kCreateIfMissing);
  model::TextFile& written = model::OpenTextFile(cut.c_str(), OpenStatus::kCreateIfMissing);
  model::WriteBytes(written, "new", 3);
  EXPECT_EQ(ReadFile(cut), "");  // cut at once, the bytes still in the block
  ASSERT_TRUE(model::CompleteOpenFiles());
  EXPECT_EQ(ReadFile(kept), "old content");
  EXPECT_EQ(ReadFile(cut), "new");
  (void)unwritten;
}

TEST(TextFile, MissingFileIsCreatedOnlyWhenAllowed) {
  TempDir dir;
  InterceptFailures intercept;
  std::string path = dir.File("absent.txt");
  try {
    model::OpenTextFile(path.c_str(), OpenStatus::kMustExist);
    FAIL() << "no failure";
  } catch (const CaughtFailure& failure) {
    EXPECT_EQ(failure.number, 6416);
    EXPECT_EQ(failure.statement, model::Statement::kOpen);
    EXPECT_EQ(failure.file_name, path);
  }
  EXPECT_FALSE(FileExists(path));
  model::TextFile& file = model::OpenTextFile(path.c_str(), OpenStatus::kCreateIfMissing);
  EXPECT_EQ(model::ReadByte(file), -1);
  model::CloseTextFile(file);
  EXPECT_EQ(ReadFile(path), "");
}

TEST(TextFile, ReadsEveryByteInOrderAcrossBufferRefills) {
  TempDir dir;
  std::string content;
  for (int i = 0; i < 100000; ++i) content += static_cast<char>((i * 7) % 256);
  std::string path = dir.File("in.txt");
  WriteFile(path, content);
  model::TextFile& file = model::OpenTextFile(path.c_str(), OpenStatus::kMustExist);
  std::string read;
  for (int byte = model::ReadByte(file); byte >= 0; byte = model::ReadByte(file)) {
    read += static_cast<char>(byte);
  }
  EXPECT_EQ(model::ReadByte(file), -1);
  model::CloseTextFile(file);
  EXPECT_EQ(read, content);
}

TEST(TextFile, NoMemoryForTheEntryIsF6700) {
  TempDir dir;
  std::string path = dir.File("in.txt");
  WriteFile(path, "1\n");
  InterceptFailures intercept;
  model::FailFileEntryForTesting(1);
  try {
    model::OpenTextFile(path.c_str(), OpenStatus::kMustExist);
    FAIL() << "no failure";
  } catch (const CaughtFailure& failure) {
    EXPECT_EQ(failure.letter, 'F');
    EXPECT_EQ(failure.number, 6700);
    EXPECT_EQ(failure.statement, model::Statement::kNone);
  }
  model::FailFileEntryForTesting(0);
}

TEST(ErrorReport, BytesOfEachKind) {
  struct Case {
    model::RunFailure failure;
    std::string bytes;
  } cases[] = {
      {{'F', 6416, model::Statement::kOpen, "testsitepre.txt", "file not found"},
       "\r\nrun-time error F6416: OPEN(testsitepre.txt)\r\n- file not found\r\n"},
      {{'F', 6501, model::Statement::kRead, "referencegenus.txt", "end of file"},
       "\r\nrun-time error F6501: READ(referencegenus.txt)\r\n- end of file\r\n"},
      {{'F', 6422, model::Statement::kClose, "fbio.txt", "no space left on device"},
       "\r\nrun-time error F6422: CLOSE(fbio.txt)\r\n- no space left on device\r\n"},
      {{'M', 6101, model::Statement::kMath, nullptr, "floating-point error: invalid"},
       "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
      {{'F', 6773, model::Statement::kNone, nullptr, "out of memory for the work arrays"},
       "\r\nrun-time error F6773\r\n- out of memory for the work arrays\r\n"},
  };
  for (const Case& c : cases) {
    CapturedStandardError captured;
    model::WriteErrorReport(c.failure);
    EXPECT_EQ(captured.Text(), c.bytes);
  }
  // The two lengths the reports are known by.
  EXPECT_EQ(cases[0].bytes.size(), 51u + std::string("file not found").size());
  EXPECT_EQ(cases[3].bytes.size(), 63u);
}

TEST(ErrorReport, ConditionTextsOfTheMathFailures) {
  EXPECT_STREQ(model::ConditionText('M', 6101), "floating-point error: invalid");
  EXPECT_STREQ(model::ConditionText('M', 6103), "floating-point error: divide by zero");
  EXPECT_STREQ(model::ConditionText('M', 6104), "floating-point error: overflow");
}

}  // namespace
}  // namespace model_test
