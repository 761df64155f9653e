// Fixed-field records by a format string of A, I and F descriptors, such as
// "(A17,F5.2)" and "(A15,A1,I5)".
#ifndef TEXT_FORMATTED_WRITER_H_
#define TEXT_FORMATTED_WRITER_H_

#include <cstddef>
#include <cstdint>

#include "text/output_channel.h"

namespace model {

// A format string's field descriptors, read once. Parentheses, commas,
// blanks and any other characters only separate the descriptors; a width or
// a number of decimals is capped so that none can overflow, and descriptors
// beyond the first kMaxDescriptors are dropped.
class RecordFormat {
 public:
  static constexpr std::size_t kMaxDescriptors = 16;

  struct Descriptor {
    char kind;           // 'A', 'I' or 'F'
    std::size_t width;
    int decimals;        // 'F' only
  };

  constexpr RecordFormat() = default;
  constexpr explicit RecordFormat(const char* format) {
    const char* p = format != nullptr ? format : "";
    while (*p != '\0') {
      char kind = *p;
      if (kind >= 'a' && kind <= 'z') kind = static_cast<char>(kind - 'a' + 'A');
      ++p;
      if (kind != 'A' && kind != 'I' && kind != 'F') continue;
      Descriptor descriptor{kind, ReadCount(p), 0};
      if (kind == 'F' && *p == '.') {
        ++p;
        descriptor.decimals = static_cast<int>(ReadCount(p));
      }
      if (count_ < kMaxDescriptors) descriptors_[count_++] = descriptor;
    }
  }

  constexpr std::size_t count() const { return count_; }
  constexpr const Descriptor& operator[](std::size_t i) const { return descriptors_[i]; }

 private:
  // An unsigned decimal number at `p`, capped at 100000 or a little over;
  // moves `p` past its digits.
  static constexpr std::size_t ReadCount(const char*& p) {
    std::size_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      if (number < 100000) number = number * 10 + static_cast<std::size_t>(*p - '0');
    }
    return number;
  }

  Descriptor descriptors_[kMaxDescriptors] = {};
  std::size_t count_ = 0;
};

// One record per write: BeginWrite, one item per descriptor in order,
// EndWrite. A number too long for its field is written as asterisks.
// Items beyond the format's descriptors are dropped; the channel, and a
// format given as a RecordFormat, must outlive the write.
class FormattedWriter {
 public:
  void BeginWrite(OutputChannel& channel, const char* format);
  void BeginWrite(OutputChannel& channel, const RecordFormat& format);
  void AddText(const char* text, std::size_t length);
  void AddInteger(std::int32_t value);
  void AddReal(float value);
  void EndWrite();

 private:
  static constexpr std::size_t kRecordRoom = 256;

  const RecordFormat::Descriptor* NextDescriptor();
  void PutField(const char* text, std::size_t length, std::size_t width);
  void PutNumberField(const char* text, std::size_t length, std::size_t width);

  OutputChannel* channel_ = nullptr;
  const RecordFormat* format_ = nullptr;
  RecordFormat parsed_format_;  // a format given as a string
  std::size_t next_descriptor_ = 0;
  char record_[kRecordRoom];
  std::size_t used_ = 0;
};

}  // namespace model

#endif  // TEXT_FORMATTED_WRITER_H_
