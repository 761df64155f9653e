// Reads text files with the free-form reader and prints, one line per
// read, what every item holds after it and where the next read starts; a
// read that fails prints its failure instead, and the file ends there.
// Built twice, with the reader's shortcuts through the input buffer and
// without them, so that a test can compare the two on the same files.
//
// Usage: reader_probe LIST. Each line of the file LIST names an input file
// and the items of every read on it, for example "values.txt r i t5": a
// real, an integer and a text of width 5. Each file is read with such
// reads until one fails (at the latest at its end, with F6501).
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

// One read of the items; returns the line that shows what they received.
std::string Read(model::FreeFormReader& reader, model::TextFile& file,
                 const std::vector<std::string>& kinds) {
  std::vector<float> reals(kinds.size(), model_test::FromBits(kRealBefore));
  std::vector<std::int32_t> integers(kinds.size(), kIntegerBefore);
  std::vector<std::string> texts(kinds.size());
  reader.BeginRead(file);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == "r") {
      reader.ReadReal(reals[k]);
    } else if (kinds[k] == "i") {
      reader.ReadInteger(integers[k]);
    } else {
      texts[k].assign(std::stoul(kinds[k].substr(1)), '\0');
      reader.ReadText(texts[k].data(), static_cast<int>(texts[k].size()));
    }
  }
  reader.EndRead();
  std::string line;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    char shown[24];
    if (kinds[k] == "r") {
      const unsigned bits = model_test::Bits(reals[k]);
      std::snprintf(shown, sizeof shown, "r:%08X", bits);
      line += shown;
    } else if (kinds[k] == "i") {
      line += "i:" + std::to_string(integers[k]);
    } else {
      line += "t:" + Visible(texts[k]);
    }
    line += ' ';
  }
  return line + "next " + std::to_string(NextOffset(file));
}

void ReadFile(const std::string& path, const std::vector<std::string>& kinds) {
  model::OpenFiles files;
  model::TextFile& file = model::OpenTextFile(files, path.c_str(), model::OpenStatus::kMustExist);
  model::FreeFormReader reader;
  for (int read = 0; read < kMostReads; ++read) {
    std::cout << path << ' ' << read << ": ";
    try {
      std::cout << Read(reader, file, kinds) << '\n';
    } catch (const model::RunFailure& failure) {
      std::cout << failure.letter << failure.number << '\n';
      break;
    }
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
