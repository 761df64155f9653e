// Free-form writing: a leading blank, text as it is, integers in fields of
// 11 and reals in fields of 15 characters, records of at most 80.
#ifndef TEXT_FREE_FORM_WRITER_H_
#define TEXT_FREE_FORM_WRITER_H_

#include <cstddef>
#include <cstdint>

#include "text/output_channel.h"

namespace model {

// One write at a time: BeginWrite, the items in order, EndWrite. Records
// are ended on the channel as they fill. The channel must outlive the write;
// items added while no write is open are dropped.
class FreeFormWriter {
 public:
  void BeginWrite(OutputChannel& channel);
  void AddText(const char* text, std::size_t length);
  void AddInteger(std::int32_t value);
  void AddReal(float value);
  void EndWrite();

 private:
  static constexpr std::size_t kRecordRoom = 79;  // after the leading blank
  static constexpr std::size_t kRecordLimit = kRecordRoom + 1;

  void AddNumber(const char* text, std::size_t length, std::size_t field_width);
  void Put(const char* bytes, std::size_t count);
  void PutPendingBlanks();
  void EndCurrentRecord();

  OutputChannel* channel_ = nullptr;
  char record_[kRecordLimit] = {};
  std::size_t used_ = 0;
  std::size_t room_ = kRecordRoom;
  std::size_t pending_blanks_ = 0;
  bool numeric_written_ = false;
};

}  // namespace model

#endif  // TEXT_FREE_FORM_WRITER_H_
