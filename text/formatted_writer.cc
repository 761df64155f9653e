#include "text/formatted_writer.h"

#include "text/number_forms.h"

namespace model {

namespace {

// Reads an unsigned decimal number at `p`, capped so that no width can
// overflow; moves `p` past its digits.
std::size_t ReadCount(const char*& p) {
  std::size_t number = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (number < 100000) number = number * 10 + static_cast<std::size_t>(*p - '0');
  }
  return number;
}

}  // namespace

void FormattedWriter::BeginWrite(OutputChannel& channel, const char* format) {
  channel_ = &channel;
  descriptor_count_ = 0;
  next_descriptor_ = 0;
  used_ = 0;
  // Parentheses, commas and blanks only separate the descriptors.
  const char* p = format != nullptr ? format : "";
  while (*p != '\0') {
    char kind = *p;
    if (kind >= 'a' && kind <= 'z') kind = static_cast<char>(kind - 'a' + 'A');
    if (kind != 'A' && kind != 'I' && kind != 'F') {
      ++p;
      continue;
    }
    ++p;
    Descriptor descriptor{kind, ReadCount(p), 0};
    if (kind == 'F' && *p == '.') {
      ++p;
      descriptor.decimals = static_cast<int>(ReadCount(p));
    }
    if (descriptor_count_ < kMaxDescriptors) descriptors_[descriptor_count_++] = descriptor;
  }
}

void FormattedWriter::AddText(const char* text, std::size_t length) {
  const Descriptor* descriptor = NextDescriptor();
  if (descriptor == nullptr) return;
  std::size_t width = descriptor->width;
  if (length >= width) {
    for (std::size_t i = 0; i < width; ++i) Put(text[i]);
    return;
  }
  for (std::size_t i = length; i < width; ++i) Put(' ');
  for (std::size_t i = 0; i < length; ++i) Put(text[i]);
}

void FormattedWriter::AddInteger(std::int32_t value) {
  const Descriptor* descriptor = NextDescriptor();
  if (descriptor == nullptr) return;
  char text[kNumberTextRoom];
  std::size_t length = IntegerText(value, text);
  PutNumberField(text, length, descriptor->width);
}

void FormattedWriter::AddReal(float value) {
  const Descriptor* descriptor = NextDescriptor();
  if (descriptor == nullptr) return;
  char text[kNumberTextRoom];
  std::size_t length = FixedForm(value, descriptor->decimals, text);
  PutNumberField(text, length, descriptor->width);
}

void FormattedWriter::EndWrite() {
  if (channel_ == nullptr) return;
  EndRecord(*channel_, record_, used_);
  channel_ = nullptr;
}

const FormattedWriter::Descriptor* FormattedWriter::NextDescriptor() {
  if (channel_ == nullptr || next_descriptor_ >= descriptor_count_) return nullptr;
  return &descriptors_[next_descriptor_++];
}

void FormattedWriter::PutNumberField(const char* text, std::size_t length, std::size_t width) {
  if (length > width) {
    for (std::size_t i = 0; i < width; ++i) Put('*');
    return;
  }
  for (std::size_t i = length; i < width; ++i) Put(' ');
  for (std::size_t i = 0; i < length; ++i) Put(text[i]);
}

void FormattedWriter::Put(char c) {
  // A record longer than its room is cut there; the system's formats make
  // records of at most 28 bytes.
  if (used_ < kRecordRoom) record_[used_++] = c;
}

}  // namespace model
