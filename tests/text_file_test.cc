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

// Pins the edge of the 1024-byte output block: byte 1024 fills it without a write to the file,
// byte 1025 pushes the full block out, and the close writes the one byte left over. ReadFile opens
// the path afresh each time, so it sees only what has left the block.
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

// Both files are opened with the same status, and only one is written to. The open alone must
// therefore leave the old bytes in place, since a run may open a file and never write it.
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
  // One call completes one file, so the two opened above need two calls before the list is empty.
  // This is also what brings "new" out of the block, as neither file is closed by name here.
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
  // The refused open must leave nothing behind, or the second open below would find a file and not
  // show that it creates one.
  EXPECT_FALSE(FileExists(path));
  model::TextFile& file = model::OpenTextFile(files, path.c_str(), OpenStatus::kCreateIfMissing);
  EXPECT_EQ(model::ReadByte(file), -1);
  model::CloseTextFile(files, file);
  // ReadFile throws for a missing file, so this checks that the file was created as well as that
  // it is empty.
  EXPECT_EQ(ReadFile(path), "");
}

TEST(TextFile, ReadsEveryByteInOrderAcrossBufferRefills) {
  TempDir dir;
  model::OpenFiles files;
  std::string content;
  // 7 has no factor in common with 256, so each run of 256 bytes holds every value once. That
  // includes 0 and, at i = 73 (511 % 256), 255, which would look like the end mark -1 if ReadByte
  // returned it as a signed char.
  for (int i = 0; i < 100000; ++i) content += static_cast<char>((i * 7) % 256);
  std::string path = dir.File("in.txt");
  WriteFile(path, content);
  model::TextFile& file = model::OpenTextFile(files, path.c_str(), OpenStatus::kMustExist);
  std::string read;
  for (int byte = model::ReadByte(file); byte >= 0; byte = model::ReadByte(file)) {
    read += static_cast<char>(byte);
  }
  // The end is not a one-time signal: asking again after it gives -1 again.
  EXPECT_EQ(model::ReadByte(file), -1);
  model::CloseTextFile(files, file);
  EXPECT_EQ(read, content);
}

TEST(TextFile, InputFileMustBeARegularFile) {
  TempDir dir;
  model::OpenFiles files;
  std::string fifo = dir.File("fifo.txt");
  // No process has the other end of this FIFO open, so an open for reading that waited for a
  // writer would hang the test instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  try {
    model::OpenInputFile(files, fifo.c_str(), OpenStatus::kMustExist);
    FAIL() << "no failure";
  } catch (const model::RunFailure& failure) {
    EXPECT_EQ(failure.number, 6412);
    EXPECT_EQ(failure.statement, model::Statement::kOpen);
    EXPECT_STREQ(failure.condition, "open rejected as invalid: a FIFO, not a regular file");
  }
  // A rejected file must be neither in the list of open files nor among the remembered inputs.
  EXPECT_EQ(files.first, nullptr);
  EXPECT_EQ(files.input_count, 0u);

  // A regular file is read as ever, to its end (not waiting changes
  // nothing for it).
  std::string plain = dir.File("plain.txt");
  WriteFile(plain, std::string(100000, '1'));
  model::TextFile& file = model::OpenInputFile(files, plain.c_str(), OpenStatus::kMustExist);
  std::size_t count = 0;
  while (model::ReadByte(file) == '1') ++count;
  EXPECT_EQ(count, 100000u);
  model::CloseTextFile(files, file);
}

// The run's files share one input buffer: a file that reads takes it over,
// and the one that held it goes on where it stood when it reads again.
TEST(TextFile, FilesReadInTurnShareOneBufferAndKeepTheirPlaces) {
  TempDir dir;
  model::OpenFiles files;
  std::string one_text, other_text;
  // One text has only letters and the other only digits, so a byte served from the wrong file's
  // part of the buffer shows up in the comparison.
  for (int i = 0; i < 70000; ++i) {
    one_text += static_cast<char>('a' + i % 26);
    other_text += static_cast<char>('0' + i % 10);
  }
  WriteFile(dir.File("one.txt"), one_text);
  WriteFile(dir.File("other.txt"), other_text);
  model::TextFile& one = model::OpenInputFile(files, dir.File("one.txt").c_str(), OpenStatus::kMustExist);
  model::TextFile& other =
      model::OpenInputFile(files, dir.File("other.txt").c_str(), OpenStatus::kMustExist);
  std::string one_read, other_read;
  // Turns of different lengths, so that each takeover finds bytes not yet
  // taken in the other file's part of the buffer.
  for (std::size_t turn = 0; turn < 100; ++turn) {
    // The turn lengths cycle through 7 and 5 sizes, which keeps the two files out of step. The
    // first file takes 51317 bytes in seven turns and ends in turn 10, the second ends in turn 13
    // (turns count from 0), and the later turns check that both stay at their end.
    for (std::size_t k = 0; k < 5000 + 777 * (turn % 7); ++k) {
      const int byte = model::ReadByte(one);
      if (byte < 0) break;
      one_read += static_cast<char>(byte);
    }
    for (std::size_t k = 0; k < 3000 + 1234 * (turn % 5); ++k) {
      const int byte = model::ReadByte(other);
      if (byte < 0) break;
      other_read += static_cast<char>(byte);
    }
  }
  EXPECT_EQ(one_read, one_text);
  EXPECT_EQ(other_read, other_text);
  model::CloseTextFile(files, one);
  model::CloseTextFile(files, other);
}

TEST(TextFile, InputFilesStayKnownAfterTheirClose) {
  TempDir dir;
  model::OpenFiles files;
  std::string input = dir.File("input.txt");
  std::string other_name = dir.File("other.txt");
  WriteFile(input, "kept\n");
  // A hard link gives the same file a second name, so the refusal below cannot come from comparing
  // names.
  ASSERT_EQ(link(input.c_str(), other_name.c_str()), 0);
  model::CloseTextFile(files, model::OpenInputFile(files, input.c_str(), OpenStatus::kMustExist));
  ASSERT_EQ(files.input_count, 1u);

  // Another input may be the same file; an output may not.
  model::CloseTextFile(files, model::OpenInputFile(files, other_name.c_str(), OpenStatus::kMustExist));
  try {
    // Both inputs are closed by now, so only the record kept in files can tell that this output
    // would overwrite one of them.
    model::OpenTextFile(files, other_name.c_str(), OpenStatus::kCreateIfMissing);
    FAIL() << "no failure";
  } catch (const model::RunFailure& failure) {
    EXPECT_EQ(failure.number, 6413);
    EXPECT_EQ(failure.file_name, other_name);
  }
  EXPECT_EQ(files.first, nullptr);
  // Read through the first name, the content shows that the refused open did not cut the shared
  // file.
  EXPECT_EQ(ReadFile(input), "kept\n");
}

TEST(TextFile, NoMemoryForTheEntryIsF6700) {
  TempDir dir;
  model::OpenFiles files;
  std::string path = dir.File("in.txt");
  WriteFile(path, "1\n");
  // Set up only after the directory, the path and the input file are ready, so that their own
  // allocations come before it and the open is what meets the failure.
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
