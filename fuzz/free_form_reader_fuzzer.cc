// Fuzz target of the free-form reader. The first four input bytes choose
// the item kinds of a sequence of read statements; the rest is the file.
// The reads go on until a failure is raised (caught as an exception and
// checked) or the sequence is used up; then the file is closed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "text/free_form_reader.h"
#include "text/text_file.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kSelectorBytes = 4;

// The real reads hold at most 233 items; a read of every remaining item
// (a negative repeat count, or a slash) must still end.
constexpr int kMostItemsPerRead = 300;
constexpr int kMostItems = 20000;

enum class Item { kText1, kText15, kText17, kText23, kInteger, kReal, kReals, kEndRead };

// A ReadReals takes this many items, every second place of its array.
constexpr int kRealsPerRun = 23;
constexpr int kRealsStride = 2;

// Three bits of the selector per item, the selector read as a ring, so the
// kinds repeat with a period of 32 items.
constexpr Item kItemOfBits[8] = {Item::kText1,   Item::kText15, Item::kText17, Item::kText23,
                                 Item::kInteger, Item::kReal,   Item::kReals,  Item::kEndRead};

Item ItemAt(std::uint32_t selector, int index) {
  const int shift = (3 * index) % 32;
  const std::uint32_t ring = (selector >> shift) | (shift == 0 ? 0 : selector << (32 - shift));
  return kItemOfBits[ring & 7u];
}

struct Fields {
  // Exactly as wide as the item, so a write past the width is caught.
  std::unique_ptr<char[]> text1{new char[1]};
  std::unique_ptr<char[]> text15{new char[15]};
  std::unique_ptr<char[]> text17{new char[17]};
  std::unique_ptr<char[]> text23{new char[23]};
  std::int32_t integer = 0;
  float real = 0.0f;
  // Exactly as long as a run's last place needs.
  std::unique_ptr<float[]> reals{new float[(kRealsPerRun - 1) * kRealsStride + 1]};
};

std::string* g_path = nullptr;

void RunReads(model::TextFile& file, std::uint32_t selector, Fields& fields) {
  model::FreeFormReader reader;
  int item_index = 0;
  while (item_index < kMostItems) {
    reader.BeginRead(file);
    for (int in_read = 0; in_read < kMostItemsPerRead && item_index < kMostItems; ++in_read) {
      const Item item = ItemAt(selector, item_index++);
      if (item == Item::kEndRead) break;
      switch (item) {
        case Item::kText1: reader.ReadText(fields.text1.get(), 1); break;
        case Item::kText15: reader.ReadText(fields.text15.get(), 15); break;
        case Item::kText17: reader.ReadText(fields.text17.get(), 17); break;
        case Item::kText23: reader.ReadText(fields.text23.get(), 23); break;
        case Item::kInteger: reader.ReadInteger(fields.integer); break;
        case Item::kReal: reader.ReadReal(fields.real); break;
        case Item::kReals:
          reader.ReadReals(fields.reals.get(), kRealsStride, kRealsPerRun);
          break;
        case Item::kEndRead: break;
      }
    }
    reader.EndRead();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = new std::string(model_fuzz::MakeScratchDirectory("reader") + "/input.txt");
  model_fuzz::AllowFileNameForChecks(*g_path);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t selector = 0;
  const std::size_t selector_size = size < kSelectorBytes ? size : kSelectorBytes;
  for (std::size_t i = 0; i < selector_size; ++i) selector |= std::uint32_t{data[i]} << (8 * i);
  const std::string_view text(reinterpret_cast<const char*>(data) + selector_size,
                              size - selector_size);
  model_fuzz::WriteWholeFile(*g_path, text);

  static Fields fields;
  model::OpenFiles files;
  model::TextFile* file = nullptr;
  try {
    file = &model::OpenTextFile(files, g_path->c_str(), model::OpenStatus::kMustExist);
  } catch (const model::RunFailure& failure) {
    model_fuzz::Finding("the scratch file cannot be opened: " +
                        std::to_string(failure.number));
  }
  try {
    RunReads(*file, selector, fields);
  } catch (const model::RunFailure& failure) {
    const std::string problem = model_fuzz::CheckFailure(failure);
    if (!problem.empty()) model_fuzz::Finding(problem, text);
    if (failure.statement != model::Statement::kRead) {
      model_fuzz::Finding("a read raised a failure of another statement", text);
    }
  }
  try {
    model::CloseTextFile(files, *file);
  } catch (const model::RunFailure& failure) {
    model_fuzz::Finding("closing an input file failed: " + std::to_string(failure.number));
  }
  return 0;
}
