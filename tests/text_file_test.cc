// Files by name: the output block, the cut at the first write, and
// buffered reading.
#include "text/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/run_failure.h"
#include "tests/allocation_failures.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

using model::OpenStatus;
using model_test::AllocationFailure;

TEST(TextFile, BlockIsHandedOverWhenFullAndTheNextByteArrives) {
  TempDir dir;
  model::OpenFiles files;
  std::string path = dir.File("out.txt");
  model::TextFile& file = model::OpenTextFile(files, path.c_str(), OpenStatus::kCreateIfMissing);
  std::string block(1024, 'a');
  model::WriteBytes(file, block.data(), block.size());
  EXPECT_EQ(ReadFile(path).size(), 0u);  // full, but kept until more arrives
  model::WriteBytes(file, "b", 1);
  EXPECT_EQ(ReadFile(path), block);
  model::CloseTextFile(files, file);
  EXPECT_EQ(ReadFile(path), block + "b");
}

TEST(TextFile, ExistingFileIsCutOnlyAtItsFirstWrite) {
  TempDir dir;
  model::OpenFiles files;
  std::string kept = dir.File("kept.txt");
  std::string cut = dir.File("cut.txt");
  WriteFile(kept, "old content");
  WriteFile(cut, "old content, longer than the new");
  model::TextFile& unwritten = model::OpenTextFile(files, kept.c_str(), OpenStatus::kCreateIfMissing);
  model::TextFile& written = model::OpenTextFile(files, cut.c_str(), OpenStatus::kCreateIfMissing);
  model::WriteBytes(written, "new", 3);
  EXPECT_EQ(ReadFile(cut), "");  // cut at once, the bytes still in the block
  model::RunFailure failure;
  ASSERT_TRUE(model::CompleteEarliestFile(files, &failure));
  ASSERT_TRUE(model::CompleteEarliestFile(files, &failure));
  EXPECT_EQ(files.first, nullptr);
  EXPECT_EQ(ReadFile(kept), "old content");
  EXPECT_EQ(ReadFile(cut), "new");
  (void)unwritten;
}

TEST(TextFile, MissingFileIsCreatedOnlyWhenAllowed) {
  TempDir dir;
  model::OpenFiles files;
  std::string path = dir.File("absent.txt");
  try {
    model::OpenTextFile(files, path.c_str(), OpenStatus::kMustExist);
    FAIL() << "no failure";
  } catch (const model::RunFailure& failure) {
    EXPECT_EQ(failure.number, 6416);
    EXPECT_EQ(failure.statement, model::Statement::kOpen);
    EXPECT_EQ(failure.file_name, path);
  }
  EXPECT_FALSE(FileExists(path));
  model::TextFile& file = model::OpenTextFile(files, path.c_str(), OpenStatus::kCreateIfMissing);
  EXPECT_EQ(model::ReadByte(file), -1);
  model::CloseTextFile(files, file);
  EXPECT_EQ(ReadFile(path), "");
}

TEST(TextFile, ReadsEveryByteInOrderAcrossBufferRefills) {
  TempDir dir;
  model::OpenFiles files;
  std::string content;
  for (int i = 0; i < 100000; ++i) content += static_cast<char>((i * 7) % 256);
  std::string path = dir.File("in.txt");
  WriteFile(path, content);
  model::TextFile& file = model::OpenTextFile(files, path.c_str(), OpenStatus::kMustExist);
  std::string read;
  for (int byte = model::ReadByte(file); byte >= 0; byte = model::ReadByte(file)) {
    read += static_cast<char>(byte);
  }
  EXPECT_EQ(model::ReadByte(file), -1);
  model::CloseTextFile(files, file);
  EXPECT_EQ(read, content);
}

TEST(TextFile, InputFileMustBeARegularFile) {
  TempDir dir;
  model::OpenFiles files;
  std::string fifo = dir.File("fifo.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  try {
    model::OpenInputFile(files, fifo.c_str(), OpenStatus::kMustExist);
    FAIL() << "no failure";
  } catch (const model::RunFailure& failure) {
    EXPECT_EQ(failure.number, 6412);
    EXPECT_EQ(failure.statement, model::Statement::kOpen);
    EXPECT_STREQ(failure.condition, "open rejected as invalid: a FIFO, not a regular file");
  }
  EXPECT_EQ(files.first, nullptr);
  EXPECT_EQ(files.input_count, 0u);

  // A regular file is read as ever: its descriptor waits as any other.
  std::string plain = dir.File("plain.txt");
  WriteFile(plain, "1\n");
  model::TextFile& file = model::OpenInputFile(files, plain.c_str(), OpenStatus::kMustExist);
  EXPECT_EQ(fcntl(file.descriptor, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(model::ReadByte(file), '1');
  model::CloseTextFile(files, file);
}

TEST(TextFile, InputFilesStayKnownAfterTheirClose) {
  TempDir dir;
  model::OpenFiles files;
  std::string input = dir.File("input.txt");
  std::string other_name = dir.File("other.txt");
  WriteFile(input, "kept\n");
  ASSERT_EQ(link(input.c_str(), other_name.c_str()), 0);
  model::CloseTextFile(files, model::OpenInputFile(files, input.c_str(), OpenStatus::kMustExist));
  ASSERT_EQ(files.input_count, 1u);

  // Another input may be the same file; an output may not.
  model::CloseTextFile(files, model::OpenInputFile(files, other_name.c_str(), OpenStatus::kMustExist));
  try {
    model::OpenTextFile(files, other_name.c_str(), OpenStatus::kCreateIfMissing);
    FAIL() << "no failure";
  } catch (const model::RunFailure& failure) {
    EXPECT_EQ(failure.number, 6413);
    EXPECT_EQ(failure.file_name, other_name);
  }
  EXPECT_EQ(files.first, nullptr);
  EXPECT_EQ(ReadFile(input), "kept\n");
}

TEST(TextFile, NoMemoryForTheEntryIsF6700) {
  TempDir dir;
  model::OpenFiles files;
  std::string path = dir.File("in.txt");
  WriteFile(path, "1\n");
  AllocationFailure no_memory(1);
  try {
    model::OpenTextFile(files, path.c_str(), OpenStatus::kMustExist);
    FAIL() << "no failure";
  } catch (const model::RunFailure& failure) {
    EXPECT_EQ(failure.letter, 'F');
    EXPECT_EQ(failure.number, 6700);
    EXPECT_EQ(failure.statement, model::Statement::kNone);
  }
}

}  // namespace
}  // namespace model_test
