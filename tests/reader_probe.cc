// Reads text files with the free-form reader and prints, one line per
// read, what every item holds after it and where the next read starts; a
// read that fails prints its failure instead, and the file ends there.
// Built twice, with the reader's shortcuts through the input buffer and
// without them, so that a test can compare the two on the same files.
//
// Usage: reader_probe LIST. Each line of the file LIST names an input file
// and the items of every read on it, for example "values.txt r i t5 R3 C8":
// a real, an integer, a text of width 5, three reals read by one ReadReals
// into every second place and eight into places side by side ("Z8": the
// same through ReadRealsOrZero). Each file is read with such reads until one fails (at the
// latest at its end, with F6501); the line of that read shows what its
// items hold, the item the reader names and the failure's condition line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_failure.h"
#include "text/free_form_reader.h"
#include "text/text_file.h"
#include "tests/test_support.h"

namespace {

// What an item holds before the read: a read that gives it nothing leaves
// these, so they show in the line like any value.
constexpr std::uint32_t kRealBefore = 0x7FC0DEAD;
constexpr std::int32_t kIntegerBefore = -123456789;
// Places after a run of reals read side by side, more than one block of
// values that the reader may store at once.
constexpr std::size_t kPlacesAfterRun = 16;

// Every read of a file stops at its end, so this only bounds a reader that
// has lost its way.
constexpr int kMostReads = 1000000;

// A byte that is not plain visible text is shown as \xHH.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c > ' ' && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

// The byte offset of the next byte the reader will take from the file.
long long NextOffset(const model::TextFile& file) {
  const off_t position = lseek(file.descriptor, 0, SEEK_CUR);
  const std::size_t buffered = file.input_end - file.input_next;
  return static_cast<long long>(position) - static_cast<long long>(buffered);
}

std::string RealShown(float value) {
  char shown[12];
  std::snprintf(shown, sizeof shown, "%08X", model_test::Bits(value));
  return shown;
}

// One read of the items; returns the line that shows what they received,
// and for a read that fails, which item the reader names and the failure.
// *failed tells which it was.
std::string Read(model::FreeFormReader& reader, model::TextFile& file,
                 const std::vector<std::string>& kinds, bool* failed) {
  const float before = model_test::FromBits(kRealBefore);
  std::vector<float> reals(kinds.size(), before);
  // The items of an "R" ReadReals stand at every second place, so that a
  // wrong step shows; the places between must stay as they were. Those of
  // a "C" stand side by side, with places after them that must stay.
  std::vector<std::vector<float>> runs(kinds.size());
  std::vector<std::int32_t> integers(kinds.size(), kIntegerBefore);
  std::vector<std::string> texts(kinds.size());
  std::string failure;
  *failed = false;
  try {
    reader.BeginRead(file);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (kinds[k] == "r") {
        reader.ReadReal(reals[k]);
      } else if (kinds[k] == "i") {
        reader.ReadInteger(integers[k]);
      } else if (kinds[k][0] == 'R') {
        const int count = std::stoi(kinds[k].substr(1));
        runs[k].assign(2 * static_cast<std::size_t>(count), before);
        reader.ReadReals(runs[k].data(), 2, count);
      } else if (kinds[k][0] == 'C' || kinds[k][0] == 'Z') {
        const int count = std::stoi(kinds[k].substr(1));
        runs[k].assign(static_cast<std::size_t>(count) + kPlacesAfterRun, before);
        if (kinds[k][0] == 'C') {
          reader.ReadReals(runs[k].data(), 1, count);
        } else {
          reader.ReadRealsOrZero(runs[k].data(), count);
        }
      } else {
        texts[k].assign(std::stoul(kinds[k].substr(1)), '\0');
        reader.ReadText(texts[k].data(), static_cast<int>(texts[k].size()));
      }
    }
    reader.EndRead();
  } catch (const model::RunFailure& raised) {
    failure = raised.letter + std::to_string(raised.number) + " item " +
              std::to_string(reader.ItemNumber()) + ": " + raised.condition;
    *failed = true;
  }
  std::string line;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == "r") {
      line += "r:" + RealShown(reals[k]);
    } else if (kinds[k] == "i") {
      line += "i:" + std::to_string(integers[k]);
    } else if (kinds[k][0] == 'R') {
      line += "R:";
      for (std::size_t place = 0; place < runs[k].size(); ++place) {
        if (place % 2 == 0) {
          line += (place == 0 ? "" : ",") + RealShown(runs[k][place]);
        } else if (model_test::Bits(runs[k][place]) != kRealBefore) {
          line += ",(stray " + RealShown(runs[k][place]) + ")";
        }
      }
    } else if (kinds[k][0] == 'C' || kinds[k][0] == 'Z') {
      line += kinds[k].substr(0, 1) + ":";
      const std::size_t count = runs[k].size() - kPlacesAfterRun;
      for (std::size_t place = 0; place < runs[k].size(); ++place) {
        if (place < count) {
          line += (place == 0 ? "" : ",") + RealShown(runs[k][place]);
        } else if (model_test::Bits(runs[k][place]) != kRealBefore) {
          line += ",(stray " + RealShown(runs[k][place]) + ")";
        }
      }
    } else {
      line += "t:" + Visible(texts[k]);
    }
    line += ' ';
  }
  if (*failed) return line + failure;
  // The line feeds taken count the lines of every later report.
  return line + "next " + std::to_string(NextOffset(file)) + " lines " +
         std::to_string(file.line_feeds);
}

void ReadFile(const std::string& path, const std::vector<std::string>& kinds) {
  model::OpenFiles files;
  model::TextFile& file = model::OpenTextFile(files, path.c_str(), model::OpenStatus::kMustExist);
  model::FreeFormReader reader;
  bool failed = false;
  for (int read = 0; read < kMostReads && !failed; ++read) {
    std::cout << path << ' ' << read << ": " << Read(reader, file, kinds, &failed) << '\n';
  }
  model::CloseTextFile(files, file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: reader_probe LIST\n";
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::cerr << "cannot read " << argv[1] << '\n';
    return 2;
  }
  for (std::string entry; std::getline(list, entry);) {
    std::istringstream words(entry);
    std::string path;
    if (!(words >> path)) continue;
    std::vector<std::string> kinds;
    for (std::string kind; words >> kind;) kinds.push_back(kind);
    ReadFile(path, kinds);
  }
  return 0;
}
