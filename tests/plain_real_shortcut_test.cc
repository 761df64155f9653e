// The shortcut that takes plain decimal reals whole from the input buffer
// must leave exactly what reading character by character leaves: the same
// values, the same failures, the same place in the file.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/run_failure.h"
#include "text/free_form_reader.h"
#include "text/text_file.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

// Reads the file with reads of `items_per_read` items of the given kinds
// until a failure, and writes down everything each item received.
std::vector<std::string> ReadEverything(const std::string& path, const std::string& kinds,
                                        bool shortcut) {
  model::SetPlainRealShortcutForTesting(shortcut);
  std::vector<std::string> seen;
  model::OpenFiles files;
  model::TextFile& file = model::OpenTextFile(files, path.c_str(), model::OpenStatus::kMustExist);
  try {
    for (int read = 0; read < 1000; ++read) {
      model::FreeFormReader reader;
      reader.BeginRead(file);
      for (char kind : kinds) {
        if (kind == 'r') {
          float value = -7.0f;
          reader.ReadReal(value);
          seen.push_back("r" + std::to_string(Bits(value)));
        } else if (kind == 'i') {
          std::int32_t value = -7;
          reader.ReadInteger(value);
          seen.push_back("i" + std::to_string(value));
        } else {
          char text[6];
          std::memset(text, '#', sizeof text);
          reader.ReadText(text, 5);
          seen.push_back("t" + std::string(text, 5));
        }
      }
      reader.EndRead();
      seen.push_back("|");
    }
  } catch (const model::RunFailure& failure) {
    seen.push_back("F" + std::to_string(failure.number));
  }
  model::CloseTextFile(files, file);
  model::SetPlainRealShortcutForTesting(true);
  return seen;
}

TEST(PlainRealShortcut, SameResultsAsReadingCharacterByCharacter) {
  const char* const pieces[] = {"1.5", "-0", "007", "12.", ".25", "-.5", "+3", "1e3", "2-1",
                                "1.5.5", "abc", "", "'q'", "(4)", "3*", "2*7", "x/y", "-",
                                "123456789012345", "1234567890123456", "0.000000000000001"};
  const char* const separators[] = {" ", "  ", "\t", ",", " , ", ",,", "\n", "\r\n", "\r", "/",
                                    "\t\t", " \n "};
  std::mt19937 random(4242);
  TempDir dir;
  std::string path = dir.File("values.txt");
  const std::string kinds_choices[] = {"rrr", "rrrrrrr", "trr", "rir", "r", "rrrrt"};
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      text += pieces[random() % (random() % 4 == 0 ? std::size(pieces) : 8)];
      text += separators[random() % (random() % 3 == 0 ? std::size(separators) : 4)];
    }
    if (random() % 2 == 0 && !text.empty()) text.pop_back();  // a last record without line end
    WriteFile(path, text);
    const std::string& kinds = kinds_choices[random() % std::size(kinds_choices)];
    ASSERT_EQ(ReadEverything(path, kinds, true), ReadEverything(path, kinds, false))
        << "text: " << text << " kinds: " << kinds;
  }
}

TEST(PlainRealShortcut, ValuesAcrossTheEndOfTheInputBuffer) {
  // A long file of plain values: many of them straddle a refill of the
  // buffer, where the shortcut must step aside.
  TempDir dir;
  std::string path = dir.File("long.txt");
  std::string text;
  std::mt19937 random(17);
  for (int i = 0; i < 40000; ++i) {
    text += std::to_string(random() % 100000) + "." + std::to_string(random() % 1000);
    text += (i % 23 == 22) ? "\n" : (i % 2 ? "\t" : " ");
  }
  WriteFile(path, text);
  EXPECT_EQ(ReadEverything(path, "rrrrrrrrrrrrrrrrrrrrrrr", true),
            ReadEverything(path, "rrrrrrrrrrrrrrrrrrrrrrr", false));
}

}  // namespace
}  // namespace model_test
