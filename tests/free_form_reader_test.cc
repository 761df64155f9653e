/*
 * Checks what a free-form read leaves in its items by writing small text files, reading them back
 * and comparing the items as strings. Most tests are tables that RunCases works through: it makes
 * one ReaderFile for a case and issues the case's reads in order, so each read has to leave the
 * file at the start of the next record for the following one. ReaderFile::Read turns a list of
 * item codes into calls between BeginRead and EndRead, on items filled beforehand with a marker,
 * which is how an item that got no value is told from one that did. The failure tests expect a
 * RunFailure with a certain number, and the tests with random or very long input build their text
 * in a loop.
 */
#include "text/free_form_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_failure.h"
#include "text/text_file.h"
#include "tests/test_support.h"

namespace {

using model::FreeFormReader;
using model::OpenStatus;
using model::TextFile;
using model_test::Bits;

// An item's content after a read, as text: "r:" and the bit pattern of a
// real, "i:" and an integer, "t:" and a text field; kNone when the read
// left the item untouched (a text field still all zero bytes).
const std::string kNone = "none";
// The bit pattern is a NaN, which no expected value in these tests has. A NaN is unequal even to
// itself, so the marker has to be recognised by its bits and not with == on the floats.
constexpr std::uint32_t kUntouchedReal = 0x7FC0DEAD;
// A read that really delivered this number would be shown as kNone, so no case may use it as
// input.
constexpr std::int32_t kUntouchedInteger = -123456789;

// Comparing bit patterns tells -0 from +0 and shows an error of one unit in the last place, which
// a printed decimal could hide. 1.5 becomes "r:3FC00000": two characters, eight digits and the
// closing zero byte take 11 of the 16 bytes.
std::string R(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "r:%08X", static_cast<unsigned>(Bits(value)));
  return text;
}
// For expectations that are clearer as bits than as a literal, such as negative zero, 0x80000000.
std::string RBits(std::uint32_t bits) { return R(model_test::FromBits(bits)); }
std::string I(std::int32_t value) { return "i:" + std::to_string(value); }
std::string T(const std::string& text) { return "t:" + text; }

// A file of the given bytes, open for the test and closed however the test
// ends, so no failure leaves it in the run's open files.
class ReaderFile {
 public:
  // The bytes have to be on disk before the opening, because kMustExist is asked for. OpenTextFile
  // hands back a reference, and its address is kept so that the destructor can close the same
  // file.
  explicit ReaderFile(const std::string& bytes) {
    path_ = directory_.File("input.txt");
    model_test::WriteFile(path_, bytes);
    file_ = &model::OpenTextFile(files_, path_.c_str(), OpenStatus::kMustExist);
  }
  // The body runs before any member is destroyed, so files_ and the directory are still there
  // while the file is closed.
  ~ReaderFile() { model::CloseTextFile(files_, *file_); }
  // A copy would hold the same file_ pointer and close that file a second time.
  ReaderFile(const ReaderFile&) = delete;
  ReaderFile& operator=(const ReaderFile&) = delete;

  const std::string& path() const { return path_; }

  // One read statement; `items` lists "R" (real), "I" (integer), "Tw"
  // (text of width w) and "Zn" (n reals by ReadRealsOrZero, shown as one
  // string of their bits, with the place after them), separated by blanks;
  // "" is a read without items.
  std::vector<std::string> Read(const std::string& items) {
    // Splitting on blanks makes "" an empty list, so such a read is BeginRead followed directly by
    // EndRead.
    std::vector<std::string> kinds;
    std::istringstream stream(items);
    for (std::string kind; stream >> kind;) kinds.push_back(kind);
    // Each vector has a slot for every item, whatever its kind, so that one index k serves for the
    // code, the value and the result. The slots that do not match an item's kind stay unused.
    std::vector<float> reals(kinds.size(), model_test::FromBits(kUntouchedReal));
    std::vector<std::int32_t> integers(kinds.size(), kUntouchedInteger);
    std::vector<std::string> texts(kinds.size());
    std::vector<std::vector<float>> rows(kinds.size());

    // A RunFailure thrown by any of these calls leaves Read at once: EndRead is skipped, no
    // strings are returned, and the caller decides what the failure means.
    reader_.BeginRead(*file_);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (kinds[k] == "R") {
        reader_.ReadReal(reals[k]);
      } else if (kinds[k][0] == 'Z') {
        const int count = std::stoi(kinds[k].substr(1));
        // The row gets one place more than the reader is told about. It keeps the marker unless
        // the reader writes past the end: "Z3" makes four places and must show three values and
        // then "_".
        rows[k].assign(static_cast<std::size_t>(count) + 1, model_test::FromBits(kUntouchedReal));
        reader_.ReadRealsOrZero(rows[k].data(), count);
      } else if (kinds[k] == "I") {
        reader_.ReadInteger(integers[k]);
      } else {
        // The length of the string is the width passed to the reader, and the zero bytes are the
        // marker: "T15" gives 15 of them. A value shorter than its width is expected to be filled
        // up with blanks, so a text that was set does not stay all zero.
        texts[k].assign(std::stoul(kinds[k].substr(1)), '\0');
        reader_.ReadText(texts[k].data(), static_cast<int>(texts[k].size()));
      }
    }
    // Ending the read gives up what is left of the record. With "1 2 3 4 5" and three items, the 4
    // and 5 are dropped here and the next read begins on the following line.
    reader_.EndRead();

    std::vector<std::string> shown;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (kinds[k] == "R") {
        // The marker is tested before the value is formatted, so an item left alone shows as
        // "none" and not as the marker's bits.
        shown.push_back(Bits(reals[k]) == kUntouchedReal ? kNone : R(reals[k]));
      } else if (kinds[k][0] == 'Z') {
        std::string row = "z:";
        // Every place is followed by a blank, the last one too; the expected rows in RealsOrZero
        // are built to the same pattern.
        for (float value : rows[k]) row += Bits(value) == kUntouchedReal ? "_ " : R(value) + " ";
        shown.push_back(row);
      } else if (kinds[k] == "I") {
        shown.push_back(integers[k] == kUntouchedInteger ? kNone : I(integers[k]));
      } else {
        // One byte other than zero is enough to count as set. A text that consisted of NUL
        // characters alone would be shown as kNone, so the case with a NUL in it has letters
        // around it.
        bool untouched = texts[k].find_first_not_of('\0') == std::string::npos;
        shown.push_back(untouched ? kNone : T(texts[k]));
      }
    }
    return shown;
  }

 private:
  // Members are destroyed in reverse order, so the directory, declared first, goes last, after
  // files_ and the reader.
  model_test::TempDir directory_;
  std::string path_;
  model::OpenFiles files_;
  TextFile* file_ = nullptr;
  // One reader serves all reads of the file, so a repeat count or a slash left over from one read
  // would show in the next. "3*4" read into two items must not hand its third 4 to the read after
  // it.
  FreeFormReader reader_;
};

// One read statement and its outcome, with one expected string for each code in items.
struct ReadStep {
  std::string items;
  std::vector<std::string> expected;
};

// The label is what a failing test prints to identify the case.
struct ReaderCase {
  const char* label;
  std::string bytes;
  std::vector<ReadStep> reads;  // in order, on the same file
};

// A new file and reader for each case keep a failure in one from disturbing the others.
void RunCases(const std::vector<ReaderCase>& cases) {
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.label);
    ReaderFile file(c.bytes);
    for (std::size_t step = 0; step < c.reads.size(); ++step) {
      // An unexpected RunFailure is reported with its number instead of ending the whole test. The
      // remaining reads of the case are given up, since they count on the failed one having
      // finished its record.
      try {
        EXPECT_EQ(file.Read(c.reads[step].items), c.reads[step].expected) << "read " << step;
      } catch (const model::RunFailure& failure) {
        ADD_FAILURE() << "read " << step << " failed with " << failure.number;
        break;
      }
    }
  }
}

// Fills a value of two characters, such as "A1", up to the width of 15.
const std::string kBlanks13(13, ' ');

// Blanks around a comma belong to it, so "1.5 , 2" has one separator, while a second comma with
// nothing before it is a null value. A line end counts as blank: in "1,\n2" it joins the comma,
// whereas in "1,\n,3" the comma on the second line gives a null. A comma that closes the last item
// is used up by that read, so "1,2,\n3\n" read as two items and then one gives 3 and no null.
TEST(FreeFormReaderTest, SeparatorsAndNullValues) {
  RunCases({
      {"blank and comma", "1.5 2,3\n", {{"R R R", {R(1.5f), R(2), R(3)}}}},
      {"blanks around a comma", "1.5 , 2\n", {{"R R", {R(1.5f), R(2)}}}},
      {"two commas", "1.5,,2\n", {{"R R R", {R(1.5f), kNone, R(2)}}}},
      {"leading comma", ",2\n", {{"R R", {kNone, R(2)}}}},
      {"blanks then comma", "  ,2\n", {{"R R", {kNone, R(2)}}}},
      {"comma at line end", "1,\n2\n", {{"R R", {R(1), R(2)}}}},
      {"comma at line end, comma next line", "1,\n,3\n", {{"R R R", {R(1), kNone, R(3)}}}},
      {"TABs", "A1\tB\t1.0\n", {{"T15 T1 R", {T("A1" + kBlanks13), T("B"), R(1)}}}},
      {"two TABs are one separator", "A1\t\tB\t1.0\n",
       {{"T15 T1 R", {T("A1" + kBlanks13), T("B"), R(1)}}}},
      {"empty column between commas", "A1,,1.0\n", {{"T15 T1 R", {T("A1" + kBlanks13), kNone, R(1)}}}},
      {"values after the last item", "1 2 3 4 5\n6\n",
       {{"R R R", {R(1), R(2), R(3)}}, {"R", {R(6)}}}},
      {"comma ends the read's last value", "1,2,\n3\n", {{"R R", {R(1), R(2)}}, {"R", {R(3)}}}},
      {"empty and blank records", "1 2\n\n   \n3 4\n5\n",
       {{"R R R", {R(1), R(2), R(3)}}, {"R", {R(5)}}}},
      {"null keeps the zero bytes", ",x\n", {{"T4 T1", {kNone, T("x")}}}},
      {"read without items", "a\nb\n", {{"", {}}, {"T1", {T("b")}}}},
  });
}

// A slash outside quotes ends the statement: the items still waiting keep what they held, and the
// rest of the record is not looked at. In "12/05 x" the first text is therefore "12", the second
// stays untouched, and the next read starts on the line below.
TEST(FreeFormReaderTest, Slash) {
  RunCases({
      {"slash ends the read", "1 2/ 3\n4\n",
       {{"R R R R", {R(1), R(2), kNone, kNone}}, {"R", {R(4)}}}},
      {"slash inside an identifier", "12/05 x\ny\n",
       {{"T15 T1", {T("12" + kBlanks13), kNone}}, {"T1", {T("y")}}}},
      {"slash alone", "/\n7\n", {{"R", {kNone}}, {"R", {R(7)}}}},
      {"slash after a closing quote", "'ab'/x\nz\n",
       {{"T5 T5", {T("ab   "), kNone}}, {"T1", {T("z")}}}},
      // A pending repeat still fills its items after the slash.
      {"repeat ended by a slash", "3*5/ 9\n", {{"R R R R", {R(5), R(5), R(5), kNone}}}},
      {"slash in quotes", "'12/05' x\n", {{"T5 T1", {T("12/05"), T("x")}}}},
  });
}

// A row read into places that held anything: an item that receives no
// value is +0, every other one its value, and the place after the row stays.
TEST(FreeFormReaderTest, RealsOrZero) {
  // Builds the string that Read shows for a "Zn" item: each value with a blank after it, then "_ "
  // for the place behind the row, which must still hold the marker.
  const auto row = [](const std::vector<std::string>& values) {
    std::string shown = "z:";
    for (const std::string& value : values) shown += value + " ";
    return shown + "_ ";
  };
  // Twenty one-digit values with a TAB after each, to put a long run of plain pairs ahead of the
  // irregular end of the record.
  std::string many;
  std::vector<std::string> many_values;
  for (int k = 0; k < 20; ++k) {
    many += std::to_string(k % 10) + "\t";
    many_values.push_back(R(static_cast<float>(k % 10)));
  }
  // The row has 24 places: 20 digits, then 2.5, then three zeros, because the comma after 2.5 is
  // followed by a slash and no further value arrives.
  auto many_then_nulls = many_values;
  // The TAB and the comma after it are one separator.
  many_then_nulls.insert(many_then_nulls.end(), {R(2.5f), R(0.0f), R(0.0f), R(0.0f)});
  RunCases({
      {"every item a value", "1 2.5 3\n", {{"Z3", {row({R(1), R(2.5f), R(3)})}}}},
      {"null between values", "1.5,,2\n", {{"Z3", {row({R(1.5f), R(0.0f), R(2)})}}}},
      {"slash", "1 2/ 3\n", {{"Z4", {row({R(1), R(2), R(0.0f), R(0.0f)})}}}},
      {"repeated null", "2* 7\n", {{"Z3", {row({R(0.0f), R(0.0f), R(7)})}}}},
      {"negative zero stays negative", "-0 0\n", {{"Z2", {row({RBits(0x80000000), R(0.0f)})}}}},
      {"nulls after a run of pairs", many + ",2.5,/\n", {{"Z24", {row(many_then_nulls)}}}},
      {"identifier before the row", "RS1\tSpring\t4,,6\n",
       {{"T3 T6 Z3", {T("RS1"), T("Spring"), row({R(4), R(0.0f), R(6)})}}}},
  });
}

// A count applies to the items that follow whatever their type or width: "2*7" gives an integer 7
// and a real 7, and "2*abcdef" fills a width of 15 and then a width of 1. With nothing after the
// asterisk the count gives nulls, so "2* 7" skips two items and sets the third. The count itself
// is read as an integer, which admits the base form 16#2 and up to 519 characters; Failures has
// the same count with 520.
TEST(FreeFormReaderTest, RepeatCounts) {
  RunCases({
      {"three times", "3*0.5 7\n", {{"R R R R", {R(0.5f), R(0.5f), R(0.5f), R(7)}}}},
      {"repeated null, blank", "2* 7\n", {{"R R R", {kNone, kNone, R(7)}}}},
      {"repeated null, comma", "2*,7\n", {{"R R R", {kNone, kNone, R(7)}}}},
      {"repeated null, comma after a blank", "1 2*,7\n", {{"R R R R", {R(1), kNone, kNone, R(7)}}}},
      {"repeated null at the line end", "3*\n9\n",
       {{"R R R", {kNone, kNone, kNone}}, {"R", {R(9)}}}},
      {"into texts of two widths", "2*abcdef\n",
       {{"T15 T1", {T("abcdef" + std::string(9, ' ')), T("a")}}}},
      {"repeated quoted value", "2*'ab'\n", {{"T5 T5", {T("ab   "), T("ab   ")}}}},
      {"repeated parenthesised value", "2*(a b)\n", {{"T5 T5", {T("ab   "), T("ab   ")}}}},
      {"integer and real", "2*7\n", {{"I R", {I(7), R(7)}}}},
      {"count in the base form", "16#2*x y\n", {{"T1 T1 T1", {T("x"), T("x"), T("y")}}}},
      {"repeat after a line end", "2*3\n4\n", {{"R R R", {R(3), R(3), R(4)}}}},
      {"repeat dropped at the end of the read", "3*4\n5\n",
       {{"R R", {R(4), R(4)}}, {"R", {R(5)}}}},
      {"negative count fills every remaining item", "-2*4\n5\n",
       {{"R R R R R", {R(4), R(4), R(4), R(4), R(4)}}, {"R", {R(5)}}}},
      {"count of 519 characters", std::string(518, '0') + "2*x y\n",
       {{"T1 T1 T1", {T("x"), T("x"), T("y")}}}},
  });
}

// Either quote character opens a value and the same one closes it; doubled inside, it stands for
// itself, so '''' is a single apostrophe. The character right after the closing quote is taken as
// the separator whatever it is, which is why "'ab'cd ef" loses its c and the second item is "d". A
// value too long for its item or for the buffer is still scanned to its closing quote, so the item
// after it starts in the right place.
TEST(FreeFormReaderTest, QuotedValues) {
  RunCases({
      {"doubled apostrophe", "'site''s edge' X 12\n",
       {{"T15 T1 I", {T("site's edge    "), T("X"), I(12)}}}},
      {"the other quote is a character", "\"a'b\" 'c\"d'\n", {{"T5 T5", {T("a'b  "), T("c\"d  ")}}}},
      {"separators inside quotes", "'a,b/c*d\t(e)'\n", {{"T15", {T("a,b/c*d\t(e)    ")}}}},
      {"empty quoted value is a null", "'' 5\n", {{"T3 R", {kNone, R(5)}}}},
      {"letter after the closing quote", "'ab'cd ef\n", {{"T5 T5", {T("ab   "), T("d    ")}}}},
      {"TAB after the closing quote is a comma", "'ab'\t,x\n",
       {{"T5 T5 T5", {T("ab   "), kNone, T("x    ")}}}},
      {"blank after the closing quote", "'ab' ,x\n", {{"T5 T5", {T("ab   "), T("x    ")}}}},
      {"CR after the closing quote is a separator", "'ab'\rcd\n", {{"T5 T5", {T("ab   "), T("cd   ")}}}},
      {"line feed after the closing quote ends the record", "'ab'\n'cd'\n",
       {{"T5", {T("ab   ")}}, {"T5", {T("cd   ")}}}},
      {"line feed after the closing quote, read goes on", "'ab'\ncd\n",
       {{"T5 T5", {T("ab   "), T("cd   ")}}}},
      // The line feed left after the quote does not make the separator a
      // blank: a comma that starts the next record gives a null.
      {"comma on the record after a quoted value", "'ab'\n,x\n",
       {{"T5 T5 T5", {T("ab   "), kNone, T("x    ")}}}},
      {"cut to the width", "'abcdefgh' z\n", {{"T3 T1", {T("abc"), T("z")}}}},
      {"one quote character", "'''' x\n", {{"T3 T1", {T("'  "), T("x")}}}},
      {"quote inside a plain value", "ab'c d\n", {{"T5 T5", {T("ab'c "), T("d    ")}}}},
      {"quoted value at the end of the file", "'ab'", {{"T5", {T("ab   ")}}}},
      // Open at the end of its record: the value goes on, the line end adds
      // nothing, and the next record's first character is part of it.
      {"goes on over a line feed", "'ab\ncd' x\n", {{"T15 T1", {T("abcd" + std::string(11, ' ')), T("x")}}}},
      {"first character of the next record closes it", "'ab\n' x\n", {{"T5 T1", {T("ab   "), T("x")}}}},
      {"goes on over CR LF", "'ab\r\ncd' x\n", {{"T5 T1", {T("abcd "), T("x")}}}},
      {"CR skips to the line feed inside quotes", "'ab\rjunk\ncd' x\n",
       {{"T5 T1", {T("abcd "), T("x")}}}},
      {"quoted value longer than the value buffer", "'" + std::string(600, 'q') + "z' y\n",
       {{"T2 T1", {T("qq"), T("y")}}}},
  });
}

// Inside parentheses blanks and line ends are dropped and commas are kept, so "(a b, c)" gives
// "ab,c", but a slash still ends the read. Unlike a closing quote, the closing parenthesis does
// not swallow the character after it: in "(a b, c)x" the x is the next value. Parentheses do not
// nest, so in "((a)) x" the first closing one ends the value "(a" and the second is read as a
// value of its own.
TEST(FreeFormReaderTest, ParenthesisedValues) {
  RunCases({
      {"blanks dropped, comma kept", "(a b, c)x\n",
       {{"T15 T15", {T("ab,c" + std::string(11, ' ')), T("x" + std::string(14, ' '))}}}},
      {"line end inside", "(a\nb) z\n", {{"T5 T1", {T("ab   "), T("z")}}}},
      {"comma after the parenthesis joins the blank", "(ab),x\n", {{"T5 T5", {T("ab   "), T("x    ")}}}},
      {"line end after the parenthesis is skipped by the read's end", "(ab)\nx\n",
       {{"T5", {T("ab   ")}}, {"T1", {T("x")}}}},
      {"slash inside", "(a/b) c\nd\n", {{"T5 T5", {T("a    "), kNone}}, {"T1", {T("d")}}}},
      {"empty parentheses are a null", "() x\n", {{"T5 T1", {kNone, T("x")}}}},
      {"quoted value inside", "('a b') x\n", {{"T5 T1", {T("a b  "), T("x")}}}},
      {"parenthesis inside a plain value", "a(b) c\n", {{"T5 T5", {T("a(b) "), T("c    ")}}}},
      // Inside parentheses an opening one is an ordinary character, first
      // or later, and the first closing one ends the value.
      {"opening parenthesis first inside", "((Gen us) x\n",
       {{"T23 T1", {T("(Genus" + std::string(17, ' ')), T("x")}}}},
      {"only an opening parenthesis inside", "(() x\n", {{"T3 T1", {T("(  "), T("x")}}}},
      {"opening parenthesis later inside", "(a(b) x\n", {{"T5 T1", {T("a(b  "), T("x")}}}},
      {"second closing parenthesis is the next value", "((a)) x\n",
       {{"T3 T3 T1", {T("(a "), T(")  "), T("x")}}}},
      // After a repeat count the value is still inside its parentheses.
      {"opening parenthesis after a count inside", "(2*(a b)) x\n",
       {{"T5 T5 T5 T1", {T("(ab  "), T("(ab  "), T(")    "), T("x")}}}},
      // After a count in a plain value, the empty value opens parentheses.
      {"opening parentheses after a plain count", "2*((a)) x\n",
       {{"T3 T3 T3 T1", {T("(a "), T("(a "), T(")  "), T("x")}}}},
  });
}

// A record ends at a line feed or at the end of the file. A carriage return does not end it but
// makes the reader skip to the line feed: in "1 2\r3 4\n5\n" the 3 and 4 are lost and the third
// item is 5.
TEST(FreeFormReaderTest, LineEnds) {
  RunCases({
      {"lone CR skips to the line feed", "1 2\r3 4\n5\n", {{"R R R", {R(1), R(2), R(5)}}}},
      {"CR LF", "1 2\r\n3\r\n", {{"R R", {R(1), R(2)}}, {"R", {R(3)}}}},
      {"last record without line feed", "1 2\n3", {{"R R", {R(1), R(2)}}, {"R", {R(3)}}}},
      {"last record without line feed, blank at its end", "1 2\n3 ", {{"R R", {R(1), R(2)}}, {"R", {R(3)}}}},
      {"CR at the end of the file", "7\r", {{"R", {R(7)}}}},
      {"CR ends a text value", "abc\r\nd\n", {{"T5", {T("abc  ")}}, {"T1", {T("d")}}}},
  });
}

// A text item takes the start of its value and is filled up with blanks. Characters beyond the
// width are dropped and not passed to the next item: "XYZ 1.5" into a width of 1 and a real gives
// "X" and 1.5. Input with a NUL is built with an explicit length, because the plain string
// constructor would stop at it.
TEST(FreeFormReaderTest, TextValues) {
  RunCases({
      {"cut to the width", "ABCDEFGHIJKLMNOPQR\n", {{"T15", {T("ABCDEFGHIJKLMNO")}}}},
      {"one character of a longer value", "XYZ 1.5\n", {{"T1 R", {T("X"), R(1.5f)}}}},
      {"number as text", "1.5e3\n", {{"T8", {T("1.5e3   ")}}}},
      {"value longer than the value buffer", std::string(600, 'a') + " z\n",
       {{"T15 T1", {T(std::string(15, 'a')), T("z")}}}},
      {"bytes of every kind are characters", std::string("\x01\x1a\x80\xff", 4) + "\n",
       {{"T5", {T(std::string("\x01\x1a\x80\xff ", 5))}}}},
      {"NUL is a character", std::string("a\0b c\n", 6), {{"T4 T1", {T(std::string("a\0b ", 4)), T("c")}}}},
  });
}

// "2-1" is an exponent without its letter, 0.2, and 16#FFFFFFFF fills all 32 bits and so reads as
// -1. The double rounding case lies just above the midpoint between 1 and the next float. Its
// nearest double is exactly that midpoint, which then rounds to the even neighbour, 1; a direct
// conversion to float would give 3F800001.
TEST(FreeFormReaderTest, Numbers) {
  // The literal holding \x1a is split before the 7, since a hexadecimal escape takes in every
  // hexadecimal digit that follows. The lowest integer is written as a subtraction because
  // 2147483648 does not fit an int.
  RunCases({
      {"integers", "+7 -2147483648 16#FFFFFFFF -2#101\n",
       {{"I I I I", {I(7), I(-2147483647 - 1), I(-1), I(-5)}}}},
      {"SUB completes an integer", std::string("12\x1a" "7\n", 5), {{"I", {I(12)}}}},
      {"reals", "1.5D2 2-1 -0 1e-40 3.4028234e38\n",
       {{"R R R R R",
         {R(150), RBits(0x3E4CCCCD), RBits(0x80000000), RBits(0x000116C2), RBits(0x7F7FFFFF)}}}},
      {"double rounding", "1.00000005960464478\n", {{"R", {RBits(0x3F800000)}}}},
      {"whole number as a real", "42\n", {{"R", {R(42)}}}},
      {"number of 519 characters", std::string(518, '0') + "3 " + std::string(518, '0') + "3\n",
       {{"I R", {I(3), R(3)}}}},
  });
}

// Reads `count` reals with one ReadReals from the text and returns their
// bit patterns; a failure of the read is a test failure.
std::vector<std::uint32_t> ReadRealBits(const std::string& bytes, std::size_t count) {
  // ReadReals has no item code in ReaderFile::Read, so the file is opened and closed here.
  model_test::TempDir directory;
  const std::string path = directory.File("input.txt");
  model_test::WriteFile(path, bytes);
  model::OpenFiles files;
  TextFile& file = model::OpenTextFile(files, path.c_str(), OpenStatus::kMustExist);
  // A value the reader skipped comes back as 7FC0DEAD and cannot pass for a number from the text.
  std::vector<float> values(count, model_test::FromBits(kUntouchedReal));
  FreeFormReader reader;
  try {
    reader.BeginRead(file);
    reader.ReadReals(values.data(), 1, static_cast<int>(count));
    reader.EndRead();
  } catch (const model::RunFailure& failure) {
    // The failure is recorded and not passed on, so the file is still closed and the caller still
    // gets count values to compare.
    ADD_FAILURE() << "failed with " << failure.number << ": " << failure.condition;
  }
  model::CloseTextFile(files, file);
  std::vector<std::uint32_t> bits;
  for (float value : values) bits.push_back(Bits(value));
  return bits;
}

struct RealBits {
  const char* text;
  std::uint32_t bits;
};

// Floats from 2^24 upwards are two apart, so 16777217 lies midway between 16777216 and 16777218
// and goes to the even one, 4B800000. For the same reason 16777219 goes up to 16777220, 4B800002.
TEST(FreeFormReaderTest, PlainDecimalsAsBitPatterns) {
  // Taken straight from the input buffer up to 15 digits, by the general
  // reading from 16 on; either way the nearest double, then the nearest
  // float.
  const RealBits cases[] = {
      {"0", 0x00000000}, {"-0", 0x80000000}, {"7", 0x40E00000}, {"12.5", 0x41480000},
      {"0.034", 0x3D0B4396}, {"0.1", 0x3DCCCCCD}, {"-.5", 0xBF000000}, {"5.", 0x40A00000},
      {"+3", 0x40400000}, {"007", 0x40E00000}, {"-0.0", 0x80000000},
      {"999999999999999", 0x58635FA9}, {"12345678901234.5", 0x5533A73D},
      {".000000000000001", 0x26901D7D}, {"0.000000000000001", 0x26901D7D},
      // Halfway between two floats, exactly in double precision: even.
      {"16777217", 0x4B800000}, {"16777219", 0x4B800002}, {"-16777217", 0xCB800000},
      // Near the halfway point above 1: below it with 15 digits, above with
      // 16.
      {"1.00000005960464", 0x3F800000}, {"1.000000059604645", 0x3F800001},
      // 16 digits whose integer is no exact double: its nearest double is
      // the halfway point above 9.5, so the float is 9.5 (an integer rounded
      // first, then divided, would be one unit above, 41180001, as the 15
      // digits next to it are).
      {"9.500000476837159", 0x41180000}, {"9.50000047683716", 0x41180001},
  };
  // The cases are joined into one record, so a single ReadReals has to take short, long and signed
  // numbers one after another.
  std::string record;
  std::vector<std::uint32_t> expected;
  for (const RealBits& c : cases) {
    record += std::string(c.text) + "\t";
    expected.push_back(c.bits);
  }
  // Compared as strings, a mismatch prints hexadecimal bits and not decimal integers.
  std::vector<std::string> want;
  for (std::uint32_t bits : expected) want.push_back(RBits(bits));
  for (const char* line_end : {"\n", "\r\n"}) {
    std::string text = record;
    // The TAB after the last number becomes the line feed.
    text.back() = '\n';
    // Puts in whatever line_end has before its line feed: nothing for LF, the CR for CR LF.
    text.insert(text.size() - 1, line_end, std::strlen(line_end) - 1);
    std::vector<std::string> got;
    for (std::uint32_t bits : ReadRealBits(text, std::size(cases))) got.push_back(RBits(bits));
    EXPECT_EQ(got, want) << "line end " << (line_end[0] == '\r' ? "CR LF" : "LF");
  }
}

TEST(FreeFormReaderTest, PlainDecimalsAgainstTheLibraryConversion) {
  // Random decimals of 1 to 17 digits with a sign and a point anywhere,
  // between every kind of separator, read by one ReadReals: each must be
  // strtod's nearest double rounded to the nearest float.
  std::mt19937_64 random(31337);
  // Each entry is a single separator even where it has several characters or crosses a line end,
  // so no nulls arise and values and items stay in step.
  const char* const separators[] = {" ", "\t", ",", "\n", "\r\n", " , ", "\t\t", "  \n"};
  std::string text;
  std::vector<std::string> values;
  for (int k = 0; k < 60000; ++k) {
    // About a quarter of the numbers may have up to 17 digits, which takes them past the 15 where
    // the reading changes; the others have at most 6.
    const int digits = 1 + static_cast<int>(random() % (random() % 4 == 0 ? 17 : 6));
    std::string mantissa;
    for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + random() % 10);
    if (random() % 2 == 0) {
      // The point may land before the first digit, between two digits or after the last: "12" can
      // become ".12", "1.2" or "12.".
      mantissa.insert(random() % (mantissa.size() + 1), 1, '.');
    }
    const char* const sign = random() % 5 == 0 ? "-" : random() % 9 == 0 ? "+" : "";
    values.push_back(sign + mantissa);
    text += values.back() + separators[random() % std::size(separators)];
  }
  const std::vector<std::uint32_t> got = ReadRealBits(text, values.size());
  ASSERT_EQ(got.size(), values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    // The conversion goes through double on purpose. strtof rounds once and could differ from the
    // reader near a midpoint between two floats.
    const float want = static_cast<float>(std::strtod(values[k].c_str(), nullptr));
    // Stops at the first difference, since one value out of step would make the thousands after it
    // fail too.
    ASSERT_EQ(RBits(got[k]), R(want)) << values[k] << " (value " << k << ")";
  }
}

TEST(FreeFormReaderTest, DecimalIntegersAgainstAStraightforwardReading) {
  // Random decimal integers of 1 to 12 digits, some signed, some with
  // leading zeros, each at the start of its record: the value, or F6100
  // beyond the range, as the digits say.
  std::mt19937_64 random(4711);
  std::string in_range_text;
  std::vector<std::vector<std::string>> in_range_values;
  std::vector<std::string> beyond_range;
  // Some endings leave another value on the line. Each read asks for one integer, so EndRead has
  // to drop that value before the next read.
  const char* const ends[] = {"\n", "\r\n", "\t1\n", " x,y\n"};
  for (int k = 0; k < 20000; ++k) {
    const int digits = 1 + static_cast<int>(random() % 12);
    std::string text = random() % 4 == 0 ? "-" : random() % 9 == 0 ? "+" : "";
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    // Random digits would hardly ever hit the limits, so every thousandth number is one of them,
    // the highest and the lowest in turn.
    if (k % 1000 == 0) text = k % 2000 == 0 ? "2147483647" : "-2147483648";
    // At most 12 digits fit easily into a long long, so the expected value is exact even where it
    // is beyond 32 bits.
    long long magnitude = 0;
    for (const char c : text) {
      if (c >= '0' && c <= '9') magnitude = magnitude * 10 + (c - '0');
    }
    // The lowest integer has a magnitude one above the highest, so it is let through by its text.
    if (text != "-2147483648" && magnitude > 2147483647) {
      // Numbers out of range are kept apart, because a failure among the others would break off
      // the sequence of reads. Each needs a file of its own below, hence the limit of 300.
      if (beyond_range.size() < 300) beyond_range.push_back(text);
      continue;
    }
    in_range_text += text + ends[k % std::size(ends)];
    const long long value = text[0] == '-' ? -magnitude : magnitude;
    in_range_values.push_back({I(static_cast<std::int32_t>(value))});
  }
  ReaderFile file(in_range_text);
  for (const std::vector<std::string>& want : in_range_values) ASSERT_EQ(file.Read("I"), want);
  for (const std::string& text : beyond_range) {
    ReaderFile beyond(text + "\n");
    try {
      beyond.Read("I");
      ADD_FAILURE() << text << " read, not refused";
    } catch (const model::RunFailure& failure) {
      EXPECT_EQ(failure.number, 6100) << text;
    }
  }
}

struct FailureCase {
  const char* label;
  std::string bytes;
  std::string items;  // of the read that fails
  int number;
};

// The number tells the kinds of failure apart: 6501 when the input runs out, 6502 and 6503 for a
// missing, zero or second count, 6504 for a quoted or parenthesised value where a number is
// wanted. Where two could apply the table fixes which wins: "1e400x" is malformed as well as too
// large and gives 6102, not 6103. The 520-character cases are one character longer than those that
// other tests read successfully.
TEST(FreeFormReaderTest, Failures) {
  const std::vector<FailureCase> cases = {
      {"not enough values", "1 2\n", "R R R", 6501},
      {"empty file", "", "R", 6501},
      {"read without items on an empty file", "", "", 6501},
      {"lone-CR file holds one record", "1 2\r3 4\r5 6\r", "R R R", 6501},
      {"unclosed quote", "'abc\n", "T5", 6501},
      {"unclosed parenthesis", "(abc\n", "T5", 6501},
      {"asterisk without count", "*5\n", "R", 6502},
      {"count of zero", "0*5\n", "R", 6502},
      {"second count", "2*3*5\n", "R", 6503},
      {"second count of one", "1*2*5\n", "R", 6503},
      {"count not an integer", "x*5\n", "R", 6101},
      {"count with a point", "1.5*2\n", "R", 6101},
      {"asterisk in a name", "a*b\n", "T15", 6101},
      {"count out of range", "99999999999*1\n", "R", 6100},
      {"count in a bad base", "37#1*x\n", "T1", 6303},
      {"count with a second number sign", "2#1#1*x\n", "T1", 6302},
      {"count of 520 characters", std::string(519, '0') + "2*x\n", "T1", 6101},
      {"quoted real", "'1.5'\n", "R", 6504},
      {"parenthesised real", "(1.5)\n", "R", 6504},
      {"quoted integer", "'7'\n", "I", 6504},
      {"parenthesised integer", "(7)\n", "I", 6504},
      {"opening parenthesis in parentheses for an integer", "(()\n", "I", 6504},
      {"opening parenthesis in parentheses for a real", "((1.5)\n", "R", 6504},
      {"repeated real into an integer", "2*1.5\n", "R I", 6101},
      {"point in an integer", "1.0\n", "I", 6101},
      {"integer out of range", "2147483648\n", "I", 6100},
      {"bad base", "1#0\n", "I", 6303},
      {"second number sign", "2#1#0\n", "I", 6302},
      {"real beyond double", "1e400\n", "R", 6102},
      {"malformed and beyond double", "1e400x\n", "R", 6102},
      {"real beyond single", "1e39\n", "R", 6104},
      {"header word", "Temp Depth\n", "R", 6103},
      {"real syntax", "1.2.3\n", "R", 6103},
      {"integer of 520 characters", std::string(519, '0') + "3\n", "I", 6101},
      {"real of 520 characters", std::string(519, '0') + "3\n", "R", 6103},
      {"integer of 600 characters", std::string(599, '0') + "3\n", "I", 6101},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    ReaderFile file(c.bytes);
    try {
      file.Read(c.items);
      // Reached when Read returned normally, which for these inputs is the error.
      ADD_FAILURE() << "no failure";
    } catch (const model::RunFailure& failure) {
      EXPECT_EQ(failure.letter, 'F');
      EXPECT_EQ(failure.number, c.number);
      // Besides its number, the failure must name the statement and the path the file was opened
      // with.
      EXPECT_EQ(failure.statement, model::Statement::kRead);
      EXPECT_EQ(failure.file_name, file.path());
    }
  }
}

TEST(FreeFormReaderTest, EndOfFileAfterTheLastRecord) {
  // The four endings must behave alike: the first read gets both values even where the end of the
  // file closes the record, and no empty record may appear behind it.
  for (const std::string bytes : {"1 2\n", "1 2", "1 2\r\n", "1 2\r"}) {
    SCOPED_TRACE(bytes);
    ReaderFile file(bytes);
    EXPECT_EQ(file.Read("R R"), (std::vector<std::string>{R(1), R(2)}));
    try {
      // A read without items still needs a record to pass over, so it too fails at the end of the
      // file.
      file.Read("");
      ADD_FAILURE() << "no failure";
    } catch (const model::RunFailure& failure) {
      EXPECT_EQ(failure.number, 6501);
    }
  }
}

TEST(FreeFormReaderTest, LastRecordWithoutLineFeedBeyondTheInputBuffer) {
  // More bytes than one input buffer holds, in one record with no line feed.
  const int count = 40000;
  // 20000 pairs of "1.5 " and "-2," and the final 7 make 140001 bytes.
  std::string bytes;
  for (int k = 0; k < count; ++k) bytes += (k % 2 == 0 ? "1.5 " : "-2,");
  bytes += "7";
  // Keeps the test meaningful: with a larger buffer the record would fit and no refill would be
  // tested.
  ASSERT_GT(bytes.size(), model::kInputBufferSize);
  ReaderFile file(bytes);
  std::string items;
  // The loop runs one past count, to 40001 items, so that the last one takes the 7 that ends at
  // the end of the file.
  for (int k = 0; k <= count; ++k) items += "R ";
  std::vector<std::string> values = file.Read(items);
  ASSERT_EQ(values.size(), static_cast<std::size_t>(count + 1));
  for (int k = 0; k < count; ++k) {
    ASSERT_EQ(values[k], R(k % 2 == 0 ? 1.5f : -2.0f)) << k;
  }
  EXPECT_EQ(values[count], R(7));
  EXPECT_THROW(file.Read("R"), model::RunFailure);
}

TEST(FreeFormReaderTest, RefusedReadIsF6500) {
  // The process's own memory, read from offset 0, an address never mapped:
  // the system opens it and refuses the read.
  const char* path = "/proc/self/mem";
  if (access(path, R_OK) != 0) GTEST_SKIP() << path << " cannot be opened here";
  model::OpenFiles files;
  TextFile& file = model::OpenTextFile(files, path, OpenStatus::kMustExist);
  FreeFormReader reader;
  float value = 0.0f;
  // Stays 0 if nothing is thrown, so the comparison at the end also catches a read that succeeded.
  int number = 0;
  std::string file_name;
  try {
    // Both calls are inside the try, so it does not matter which of them first asks the system for
    // bytes.
    reader.BeginRead(file);
    reader.ReadReal(value);
  } catch (const model::RunFailure& failure) {
    number = failure.number;
    file_name = failure.file_name;
  }
  model::CloseTextFile(files, file);
  EXPECT_EQ(number, 6500);
  EXPECT_EQ(file_name, path);
}

}  // namespace
