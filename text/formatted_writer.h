// Fixed-field records by a format string of A, I and F descriptors, such as
// "(A17,F5.2)" and "(A15,A1,I5)".
#ifndef TEXT_FORMATTED_WRITER_H_
#define TEXT_FORMATTED_WRITER_H_

#include <cstddef>
#include <cstdint>

#include "text/output_channel.h"

namespace model {

// One record per write: BeginWrite, one item per descriptor in order,
// EndWrite. A number too long for its field is written as asterisks.
// Items beyond the format's descriptors are dropped; the channel must
// outlive the write.
class FormattedWriter {
 public:
  void BeginWrite(OutputChannel& channel, const char* format);
  void AddText(const char* text, std::size_t length);
  void AddInteger(std::int32_t value);
  void AddReal(float value);
  void EndWrite();

 private:
  static constexpr std::size_t kMaxDescriptors = 16;
  static constexpr std::size_t kRecordRoom = 256;

  struct Descriptor {
    char kind;              // 'A', 'I' or 'F'
    std::size_t width;
    int decimals;           // 'F' only
  };

  const Descriptor* NextDescriptor();
  void PutNumberField(const char* text, std::size_t length, std::size_t width);
  void Put(char c);

  OutputChannel* channel_ = nullptr;
  Descriptor descriptors_[kMaxDescriptors] = {};
  std::size_t descriptor_count_ = 0;
  std::size_t next_descriptor_ = 0;
  char record_[kRecordRoom] = {};
  std::size_t used_ = 0;
};

}  // namespace model

#endif  // TEXT_FORMATTED_WRITER_H_
