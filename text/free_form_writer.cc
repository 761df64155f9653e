#include "text/free_form_writer.h"

#include "text/digit_string.h"
#include "text/number_forms.h"

namespace model {

namespace {

constexpr std::size_t kIntegerField = 11;
constexpr std::size_t kRealField = 15;

// The real's text: the fixed form with 6 decimals when 1 <= |value| < 10^7,
// judged by the exponent before any cutting, else the exponent form.
std::size_t RealText(float value, char text[kNumberTextRoom]) {
  const DigitString digits = RealDigitString(value);  // exponent 0 for zero
  if (digits.exponent >= 1 && digits.exponent <= 7) return FixedForm(digits, 6, text);
  return ExponentForm(digits, text);
}

}  // namespace

void FreeFormWriter::BeginWrite(OutputChannel& channel) {
  channel_ = &channel;
  used_ = 0;
  room_ = kRecordRoom;
  pending_blanks_ = 1;
  numeric_written_ = false;
}

void FreeFormWriter::AddText(const char* text, std::size_t length) {
  if (channel_ == nullptr) return;
  numeric_written_ = false;
  for (;;) {
    if (length < room_) {
      PutPendingBlanks();
      Put(text, length);
      room_ -= length;
      return;
    }
    PutPendingBlanks();
    Put(text, room_);
    text += room_;
    length -= room_;
    EndCurrentRecord();
    pending_blanks_ = 1;
    room_ = kRecordRoom;
  }
}

void FreeFormWriter::AddInteger(std::int32_t value) {
  if (channel_ == nullptr) return;
  char text[kNumberTextRoom];
  std::size_t length = IntegerText(value, text);
  AddNumber(text, length, kIntegerField);
}

void FreeFormWriter::AddReal(float value) {
  if (channel_ == nullptr) return;
  char text[kNumberTextRoom];
  std::size_t length = RealText(value, text);
  AddNumber(text, length, kRealField);
}

void FreeFormWriter::EndWrite() {
  if (channel_ == nullptr) return;
  PutPendingBlanks();
  EndCurrentRecord();
  channel_ = nullptr;
}

void FreeFormWriter::AddNumber(const char* text, std::size_t length, std::size_t field_width) {
  std::size_t width = field_width + (numeric_written_ ? 1 : 0);
  numeric_written_ = true;
  if (length < width) pending_blanks_ += width - length;
  // A field never straddles two records: one that does not fit opens a new
  // record, which then begins with the field's own blanks.
  if (width >= room_) {
    EndCurrentRecord();
    room_ = kRecordRoom;
  }
  PutPendingBlanks();
  Put(text, length);
  room_ -= width;
}

void FreeFormWriter::Put(const char* bytes, std::size_t count) {
  // The room rules keep a record within kRecordLimit; the bound only guards
  // against a fault in them.
  for (std::size_t i = 0; i < count && used_ < kRecordLimit; ++i) record_[used_++] = bytes[i];
}

void FreeFormWriter::PutPendingBlanks() {
  for (; pending_blanks_ > 0; --pending_blanks_) {
    if (used_ < kRecordLimit) record_[used_++] = ' ';
  }
}

void FreeFormWriter::EndCurrentRecord() {
  EndRecord(*channel_, record_, used_);
  used_ = 0;
}

}  // namespace model
