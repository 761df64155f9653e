// Free-form reading: values separated by blanks, TABs, commas or line ends,
// taken in order into text fields, 32-bit integers and 32-bit reals.
#ifndef TEXT_FREE_FORM_READER_H_
#define TEXT_FREE_FORM_READER_H_

#include <cstddef>
#include <cstdint>

#include "text/text_file.h"

namespace model {

// One read statement at a time: BeginRead, one item operation per item in
// order, EndRead. An item that receives no value (a null, or an item after
// a slash) keeps its content. Every failure is raised as a READ failure of
// the file (F6100 to F6504) and ends the run.
class FreeFormReader {
 public:
  void BeginRead(TextFile& file);
  void ReadText(char* field, int width);
  void ReadInteger(std::int32_t& target);
  void ReadReal(float& target);
  // `count` real items in order, into first[0], first[stride], ...: the
  // same as that many ReadReal calls. A failing item leaves the earlier
  // ones stored and the later ones untouched.
  void ReadReals(float* first, std::ptrdiff_t stride, int count);
  // `count` real items into first[0], first[1], ...: the same as ReadReals
  // into places that all hold +0 before the read, so that an item that
  // receives no value is +0, whatever its place held.
  void ReadRealsOrZero(float* first, int count);
  void EndRead();

  // Which item of the read (1 for the first) is being read or was read
  // last; 0 before the first. Lets the caller say where a failure stands.
  int ItemNumber() const { return item_number_; }

 private:
  enum class Separator : unsigned char { kComma, kBlank, kSlash };
  // Whether the places of the items after those taken must keep their bits.
  enum class LaterPlaces : unsigned char { kKeep, kOverwrite };
  enum class ValueForm : unsigned char { kNull, kPlain, kQuoted, kParenthesised };

  // A plain or parenthesised value keeps its first kValueRoom characters;
  // the rest is taken and dropped.
  static constexpr int kValueRoom = 520;

  // Takes the item's value: the pending repeat, or a new value from the
  // file. False when the item receives nothing. A quoted value for a text
  // item is written straight into `field`; *written_directly says so.
  bool TakeItemValue(char* field, int width, bool* written_directly);
  // Takes items `done` onwards of a ReadReals straight from the input
  // buffer while they are plain decimals; returns how many items are done.
  // With kOverwrite the places of the items not taken may be written too.
  int TakePlainRealsFromBuffer(float* first, std::ptrdiff_t stride, int done, int count,
                               LaterPlaces later_places);
  // Items `done` onwards of a ReadReals, the first of them through the
  // general reading.
  void ReadRemainingReals(float* first, std::ptrdiff_t stride, int done, int count);
  void ReadRealValue(float& target);
  // Whether the input buffer holds a line feed between `next` and `end`
  // (within a bounded reach); keeps one found by a search in
  // line_feed_ahead_.
  bool FindLineFeedAhead(const unsigned char* next, const unsigned char* end);
  void TakeNewValue(char* field, int width);
  // Takes a plain value that stands whole in the input buffer, with what
  // ends it, as the general reading would; false, with nothing taken, for
  // any other value.
  bool TakePlainValueFromBuffer();
  // The same, leaving the value's characters where they stand: returns
  // their first, or nullptr with nothing taken; *characters says how many.
  const unsigned char* TakePlainValueInPlace(std::size_t* characters);
  // What one character does to the value being taken: true while the
  // value goes on, false when the character has ended it.
  bool TakeValueCharacter(int c, char* field, int width);
  bool TakeLineEnd(int c);
  bool TakeBlank();
  bool TakeComma();
  bool TakeSlash();
  bool TakeRepeatCount();
  bool TakeQuote(int quote, char* field, int width);
  bool TakeOpeningParenthesis();
  bool TakeClosingParenthesis();
  bool TakeOrdinary(int c);
  // Up to the closing parenthesis, blanks and line ends are dropped and a
  // comma after the value's first character is one of its characters.
  bool InParentheses() const { return form_ == ValueForm::kParenthesised; }
  // A character or a repeat count has been taken for the value; before
  // that, blanks and line ends only separate it from the previous one.
  bool ValueStarted() const { return length_ > 0 || repeat_count_read_; }
  void TakeQuotedValue(int quote, char* field, int width);
  void TakeOrdinaryCharacters();
  void StartRepeat();
  int NextChar();
  void SkipRestOfRecord();
  void DropBufferedBytesBeforeLineFeed();
  void Append(int c);
  void StartValueAt(int c);
  // Raises the READ failure `number`; `subject` names what the value was
  // read as where the number's own text does not ("repeat count"), and a
  // failure of a value shows the value and its line.
  [[noreturn]] void Fail(int number, const char* subject = nullptr);

  TextFile* file_ = nullptr;

  // The read state, from BeginRead to EndRead.
  Separator previous_separator_ = Separator::kComma;
  bool slash_seen_ = false;
  bool line_end_consumed_ = false;
  // Pending repeat: further items to receive the value; -1 for all the
  // remaining items of the read (a negative count).
  std::int64_t repeat_pending_ = 0;

  // Where the file stands: at the start of a record, the end of the file
  // is no line end but the end of the values. A line feed left in place
  // after a closing quote is taken again.
  bool at_record_start_ = true;
  bool line_feed_left_ = false;

  // The value most recently taken, kept for its repeats.
  ValueForm form_ = ValueForm::kNull;
  bool repeat_count_read_ = false;
  std::int32_t repeat_count_ = 0;
  int length_ = 0;
  char value_[kValueRoom] = {};
  // For reports: every character of the value, also those dropped, the
  // line the value began on, and the item being read.
  std::int64_t value_characters_ = 0;
  long long value_line_ = 0;
  int item_number_ = 0;

  // Where in the input buffer a line feed was found last; checked again
  // before each use, since the buffer is refilled and shared by the files.
  // Kept from read to read: one search serves many records.
  std::size_t line_feed_ahead_ = 0;
};

}  // namespace model

#endif  // TEXT_FREE_FORM_READER_H_
