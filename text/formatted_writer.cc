/*
 * Builds one output record in a fixed buffer, field by field, and passes it to the channel in one
 * call when the write ends. Each added item claims the next descriptor, becomes text and is placed
 * right-justified at the fill position, which then moves on by the field's width. Outside an open
 * write, or once the descriptors run out, an added item is ignored.
 */
#include "text/formatted_writer.h"

#include <cstring>

#include "text/number_forms.h"

namespace model {

void FormattedWriter::BeginWrite(OutputChannel& channel, const char* format) {
  // Stored in the writer itself, because the write holds only a pointer to its format.
  parsed_format_ = RecordFormat(format);
  BeginWrite(channel, parsed_format_);
}

void FormattedWriter::BeginWrite(OutputChannel& channel, const RecordFormat& format) {
  channel_ = &channel;
  format_ = &format;
  next_descriptor_ = 0;
  used_ = 0;
}

void FormattedWriter::AddText(const char* text, std::size_t length) {
  const RecordFormat::Descriptor* descriptor = NextDescriptor();
  if (descriptor == nullptr) return;
  // A text as long as its field or longer gives its first w characters.
  PutField(text, length < descriptor->width ? length : descriptor->width, descriptor->width);
}

void FormattedWriter::AddInteger(std::int32_t value) {
  const RecordFormat::Descriptor* descriptor = NextDescriptor();
  if (descriptor == nullptr) return;
  char text[kNumberTextRoom];
  std::size_t length = IntegerText(value, text);
  PutNumberField(text, length, descriptor->width);
}

void FormattedWriter::AddReal(float value) {
  const RecordFormat::Descriptor* descriptor = NextDescriptor();
  if (descriptor == nullptr) return;
  char text[kNumberTextRoom];
  std::size_t length = descriptor->decimals == 2 ? FixedFormTwoDecimals(value, text)
                                                 : FixedForm(value, descriptor->decimals, text);
  PutNumberField(text, length, descriptor->width);
}

void FormattedWriter::EndWrite() {
  if (channel_ == nullptr) return;
  EndRecord(*channel_, record_, used_);
  // Marks the write as closed, so a second EndWrite sends no second record.
  channel_ = nullptr;
}

// The descriptor's kind is not checked here: the Add method called decides the form, and the
// format gives only width and decimals.
const RecordFormat::Descriptor* FormattedWriter::NextDescriptor() {
  if (channel_ == nullptr || next_descriptor_ >= format_->count()) return nullptr;
  return &(*format_)[next_descriptor_++];
}

void FormattedWriter::PutField(const char* text, std::size_t length, std::size_t width) {
  // The field is width - length blanks and the text (length <= width).
  char* field = record_ + used_;
  const std::size_t room = kRecordRoom - used_;
  std::size_t blanks = width - length;
  if (width > room) {
    // A record longer than its room is cut there; the system's formats
    // make records of at most 28 bytes.
    if (blanks > room) blanks = room;
    // With 250 bytes used, a field of 10 and a text of 4, room and blanks are both 6, so length
    // becomes 0 and only blanks are stored.
    if (length > room - blanks) length = room - blanks;
    width = blanks + length;
  }
  for (std::size_t i = 0; i < blanks; ++i) field[i] = ' ';
  std::memcpy(field + blanks, text, length);
  used_ += width;
}

void FormattedWriter::PutNumberField(const char* text, std::size_t length, std::size_t width) {
  // A number is not shortened to fit: 6 characters in a field of 5 give five asterisks, while
  // exactly 5 still fit.
  if (length > width) {
    const std::size_t room = kRecordRoom - used_;
    const std::size_t count = width < room ? width : room;
    std::memset(record_ + used_, '*', count);
    used_ += count;
    return;
  }
  PutField(text, length, width);
}

}  // namespace model
