// The reader's shortcuts through the input buffer must leave exactly what
// taking every byte on its own leaves: the same values to the bit, the same
// failures, the same place in the file for the next read. Two builds of
// reader_probe, the programs' reader and one without the shortcuts, read
// the same files, and their lines are compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "text/text_file.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

struct ProbeFile {
  std::string text;
  // Of every read: "r" real, "i" integer, "tw" text of width w, "Rn" n reals
  // read by one ReadReals into every second place, "Cn" into places side by
  // side, "Zn" the same through ReadRealsOrZero.
  std::string items;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string Shown(const std::string& bytes) {
  if (bytes.size() > 2000) return "(" + std::to_string(bytes.size()) + " bytes)";
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= ' ' && c < 127) {
      shown += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

// Both probes' lines for the files, in the order of the files.
struct ProbeLines {
  std::vector<std::string> with_shortcuts;
  std::vector<std::string> without_shortcuts;
};

ProbeLines RunBothProbes(const std::vector<ProbeFile>& files) {
  TempDir dir;
  std::string list;
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string name = "f" + std::to_string(k) + ".txt";
    WriteFile(dir.File(name), files[k].text);
    list += name + " " + files[k].items + "\n";
  }
  WriteFile(dir.File("list"), list);
  ProbeLines lines;
  for (const char* probe : {"reader_probe", "reader_probe_without_shortcuts"}) {
    ProgramResult result = RunProgram(probe, dir.path(), "list");
    EXPECT_EQ(result.exit_status, 0) << probe << ": " << result.standard_error;
    EXPECT_EQ(result.standard_error, "") << probe;
    (lines.with_shortcuts.empty() ? lines.with_shortcuts : lines.without_shortcuts) =
        Lines(result.standard_output);
  }
  return lines;
}

// Shows the first difference with the text of its file.
void ExpectSameReads(const std::vector<ProbeFile>& files) {
  const ProbeLines lines = RunBothProbes(files);
  // Every file gives one line at least: its last read fails.
  ASSERT_GE(lines.with_shortcuts.size(), files.size());
  const std::size_t common = std::min(lines.with_shortcuts.size(), lines.without_shortcuts.size());
  for (std::size_t k = 0; k < common; ++k) {
    const std::string& with = lines.with_shortcuts[k];
    const std::string& without = lines.without_shortcuts[k];
    if (with == without) continue;
    const std::size_t file = std::stoul(with.substr(1, with.find('.') - 1));
    ADD_FAILURE() << "with shortcuts:    " << with << "\nwithout shortcuts: " << without
                  << "\nitems: " << files[file].items << "\ntext: " << Shown(files[file].text);
    return;
  }
  EXPECT_EQ(lines.with_shortcuts.size(), lines.without_shortcuts.size());
}

// Values the shortcut takes whole (at most 15 digits, a sign, a point) ...
const char* const kPlainValues[] = {"1.5", "-0",  "007", "12.", ".25", "-.5", "+3", "42", "0",
                                    "123456789012345", "12345678901234.5", "-.123456789012345",
                                    "-2147483648", "99999", "5.", ".5", "-5.", "+.5", "-0.0",
                                    "000000000000001", "0.00000000000001", "999999999999999"};
// ... and values it must leave to the general reading.
const char* const kOtherValues[] = {
    "1234567890123456", "0.000000000000001", "1e3", "1E-3", "2.5d2", "1.5+2", "2-1", "1e",
    "1.5.5", ".", "-", "+", "abc", "0x10", "1.5x", "16#FF", "'q'", "'1.5'", "''", "\"a b\"",
    "'x'y", "(4)", "(1 .5)", "()", "3*", "2*7", "2*1.5", "*", "0*1", "x/y", "/", "1.5/", "",
    "0000000000000001", "9999999999999999", "-+1", "1-", ".e1", "5.e2", "(1,5)", "1'", "2(3"};
const char* const kSeparators[] = {" ",  "\t",   ",",   "\n",     "  ",   " , ", ",,",
                                   "\r\n", "\r", "\t\t", " \n ", "\t,", "/"};
const char* const kItems[] = {"r",  "r",  "r",   "r",  "r",  "i",   "t1", "t5",
                              "t17", "t9", "t23", "t40", "R2", "R5", "R23", "C2", "C9",
                              "C23", "Z3", "Z23"};

template <std::size_t n>
const char* Pick(std::mt19937& random, const char* const (&choices)[n], std::size_t first = n) {
  return choices[random() % (first < n ? first : n)];
}

// A decimal of any length: short and long digit runs, sign, point, exponent.
std::string RandomNumber(std::mt19937& random) {
  std::string text;
  const unsigned sign = random() % 4;
  if (sign == 1) text += '-';
  if (sign == 2) text += '+';
  const unsigned before = random() % 3 == 0 ? random() % 20 : random() % 6;
  for (unsigned k = 0; k < before; ++k) text += static_cast<char>('0' + random() % 10);
  if (random() % 2 == 0) {
    text += '.';
    const unsigned after = random() % 3 == 0 ? random() % 20 : random() % 6;
    for (unsigned k = 0; k < after; ++k) text += static_cast<char>('0' + random() % 10);
  }
  if (random() % 6 == 0) {
    text += "eEdD+-"[random() % 6];
    if (random() % 3 == 0) text += "+-"[random() % 2];
    const unsigned digits = random() % 4;
    for (unsigned k = 0; k < digits; ++k) text += static_cast<char>('0' + random() % 10);
  }
  return text;
}

std::string RandomValue(std::mt19937& random) {
  switch (random() % 6) {
    case 0:
    case 1:
      return Pick(random, kPlainValues);
    case 2:
    case 3:
      return RandomNumber(random);
    default:
      return Pick(random, kOtherValues);
  }
}

// Values and separators, mostly the common ones; the last separator is
// sometimes dropped, so the file ends without a line end.
std::string RandomText(std::mt19937& random, int values) {
  std::string text;
  for (int k = 0; k < values; ++k) {
    text += RandomValue(random);
    text += Pick(random, kSeparators, random() % 3 == 0 ? std::size(kSeparators) : 4);
  }
  if (random() % 3 == 0 && !text.empty()) text.pop_back();
  return text;
}

std::string RandomItems(std::mt19937& random) {
  std::string items;
  const unsigned count = 1 + random() % 8;
  for (unsigned k = 0; k < count; ++k) {
    items += std::string(k == 0 ? "" : " ") + Pick(random, kItems);
  }
  return items;
}

// One record of `size` bytes (at least 9): four whole numbers, then the
// filler, so that what follows starts at that offset of the file. A filler
// of blanks leaves blanks in the buffer where a later, shorter refill ends.
std::string Record(std::size_t size, char filler) {
  return "1 2 3 4 " + std::string(size - 9, filler) + "\n";
}

const char* const kRecordItems[] = {"r r r r", "r i r t5", "t1 r r i", "r r r r t1 r r r r",
                                    "R4 R9", "R2 i R6 t3", "R40"};

TEST(ReaderShortcuts, BothProbesReadAsTheReaderDoes) {
  // The probes themselves: a known text gives known lines in both builds,
  // with the line feeds taken, and a failing read shows the items stored
  // before it, the item named and the condition line.
  const ProbeLines lines = RunBothProbes({{"1.5 2\n,7\n", "r r"},
                                          {"'ab' 7\n", "t3 i"},
                                          {"0 -0\t5.,\n.5 1x 2\n", "R2 R4"}});
  const std::vector<std::string> expected = {
      "f0.txt 0: r:3FC00000 r:40000000 next 6 lines 1",
      "f0.txt 1: r:7FC0DEAD r:40E00000 next 9 lines 2",
      "f0.txt 2: r:7FC0DEAD r:7FC0DEAD F6501 item 1: end of file after line 2",
      "f1.txt 0: t:ab\\x20 i:7 next 7 lines 1",
      "f1.txt 1: t:\\x00\\x00\\x00 i:-123456789 F6501 item 1: end of file after line 1",
      "f2.txt 0: R:00000000,80000000 R:40A00000,3F000000,7FC0DEAD,7FC0DEAD F6103 item 5: "
      "invalid real \"1x\" at line 2"};
  EXPECT_EQ(lines.with_shortcuts, expected);
  EXPECT_EQ(lines.without_shortcuts, expected);
}

TEST(ReaderShortcuts, RandomValuesAndSeparators) {
  std::mt19937 random(4242);
  std::vector<ProbeFile> files;
  for (int k = 0; k < 3000; ++k) {
    files.push_back({RandomText(random, 1 + static_cast<int>(random() % 40)), RandomItems(random)});
  }
  ExpectSameReads(files);
}

TEST(ReaderShortcuts, ValuesAcrossTheEndOfTheInputBuffer) {
  // The buffer holds the first kInputBufferSize bytes: a value or its
  // separator that starts just before that offset is split by a refill,
  // and a file may end exactly there.
  std::mt19937 random(17);
  std::vector<ProbeFile> files;
  for (std::size_t before_end = 0; before_end <= 24; ++before_end) {
    for (int k = 0; k < 12; ++k) {
      files.push_back({Record(model::kInputBufferSize - before_end, k % 2 ? 'x' : ' ') +
                           RandomText(random, 1 + static_cast<int>(random() % 6)),
                       Pick(random, kRecordItems)});
    }
  }
  for (const char* value : kPlainValues) {
    const std::size_t length = std::string(value).size();
    for (std::size_t end : {model::kInputBufferSize, model::kInputBufferSize + 1,
                            2 * model::kInputBufferSize - 1}) {
      for (char filler : {' ', 'x'}) {
        files.push_back({Record(end - length, filler) + value, "r"});
        files.push_back({Record(end - length - 1, filler) + value + "\n", "r"});
        files.push_back({Record(end - length - 1, filler) + value + ",", "r"});
        files.push_back({Record(end - length - 1, filler) + " " + value, "r"});
      }
    }
  }
  ExpectSameReads(files);
}

// Records of plain values with every kind of separator between them, the
// text and integer items a data file's records begin with, and a CR LF
// and a last record without its line feed now and then.
std::string PlainRecords(std::mt19937& random, int records) {
  const char* const separators[] = {" ", "\t", ",", "  ", " ,\t", "\t\t", ", ", "\t, \t"};
  std::string text;
  for (int record = 0; record < records; ++record) {
    text += "RS00" + std::to_string(record) + "\tSpring";
    const unsigned values = 2 + random() % 12;
    for (unsigned k = 0; k < values; ++k) {
      text += Pick(random, separators, random() % 4 == 0 ? std::size(separators) : 2);
      text += random() % 3 == 0 ? RandomNumber(random) : Pick(random, kPlainValues);
    }
    if (random() % 5 == 0) text += Pick(random, separators);
    text += random() % 4 == 0 ? "\r\n" : "\n";
  }
  if (random() % 4 == 0) text.pop_back();
  return text;
}

const char* const kPlainRecordItems[] = {"t5 t1 R12",     "t5 t1 R3 i i R4", "t5 R2 t1 R30",
                                         "t5 t1 R2 r R2", "t15 t1 R5",      "t5 t1 C12",
                                         "t5 t1 C3 i C20"};

// The characters the shortcuts hand over at, or that change what a value
// is, with some that only belong to a value.
const char kHandOver[] = {'\'', '"', '/', '*', ',', '\r', '(', ')', '\n', ' ', '\t',
                          'x',  'e', 'd', '+', '-', '.',  '0', '\0', '#'};

// Each of kHandOver put in place of each byte of the records and before it,
// each file read with one of the item lists.
template <std::size_t n>
std::vector<ProbeFile> WithEveryHandOverCharacter(const std::string& records,
                                                  const char* const (&items)[n]) {
  std::vector<ProbeFile> files;
  for (std::size_t place = 0; place <= records.size(); ++place) {
    for (std::size_t k = 0; k < std::size(kHandOver); ++k) {
      const char* const read_items = items[(place + k) % n];
      std::string inserted = records;
      inserted.insert(place, 1, kHandOver[k]);
      files.push_back({inserted, read_items});
      if (place == records.size()) continue;
      std::string replaced = records;
      replaced[place] = kHandOver[k];
      files.push_back({replaced, read_items});
    }
  }
  return files;
}

TEST(ReaderShortcuts, EveryCharacterThatEndsTheShortcutAtEveryPlace) {
  // Each character that the record-level shortcut hands over at, put in
  // place of each byte of two records of plain values and before it: the
  // values up to it must be taken as the general reading takes them, and
  // that reading must go on from exactly there.
  ExpectSameReads(WithEveryHandOverCharacter(
      "RS001\tSpring\t0.5\t12\t-3\t,.5 7.\t0\n1 -0 3,4 5.25 6 7 8\n", kPlainRecordItems));
  // The same with CR LF line ends, which end a value as a line feed does.
  ExpectSameReads(WithEveryHandOverCharacter("RS001\tSpring\t0.5\t12\r\n1 -0 3,4 5.25 6\r\n",
                                             kPlainRecordItems));
}

// Text and integer items among reals, read from records of identifiers,
// names, integers and words.
const char* const kTextRecordItems[] = {"t5 t1 t17 i i t2", "t15 t1 t3 i t23 i i t1",
                                        "i t6 t1 t11 t1 i", "t5 t1 R2 i t3", "t1 r t5 i"};

TEST(ReaderShortcuts, EveryCharacterThatEndsATextValueAtEveryPlace) {
  // A plain value for a text or integer item is taken whole from the input
  // buffer; each character that ends it otherwise, or makes it no plain
  // value, must leave it to the general reading from its first byte.
  ExpectSameReads(WithEveryHandOverCharacter(
      "RS001\tSpring Renhummidae,7 -12\t0x\n+3  abc\r\nq)z\t16#1F 2\n", kTextRecordItems));
  ExpectSameReads(WithEveryHandOverCharacter("  ab ,c\t\t303028, 5\r\n\n \t x y\n",
                                             kTextRecordItems));
}

TEST(ReaderShortcuts, ValuesAfterTheLineFeedLeftByAQuote) {
  // The line feed after a closing quote stays to be taken again by the next
  // value, before the bytes after it: a value taken from the buffer behind
  // it would leave it for the end of the read, which would then skip
  // nothing.
  ExpectSameReads({{"'a'\n7,8\n9\n", "t1 i"},
                   {"'a'\nbc,8\n9\n", "t1 t2"},
                   {"''\n1.5 8\n9\n", "r r"},
                   {"\"a\"\n7\r\n8\n9\n", "t1 i i"},
                   {"'a'\n 7\t8\n9\n", "t1 R1"}});
}

TEST(ReaderShortcuts, TextValuesAcrossTheEndOfTheInputBuffer) {
  // A plain value, and each kind of byte that may end it, placed so that
  // the end of the first buffer falls before it, inside it, on its
  // separator or between a CR and its line feed; or the file ends there.
  // A value longer than the value buffer is cut, and its report counts
  // every character.
  const std::string texts[] = {"RS001", "x", "Renhummidae", "303028", "-7", "ab'c", "a(b)",
                               std::string(530, 'w'), std::string(600, '7')};
  const char* const ends[] = {" ", "\t", ",", "\n", "\r\n", "\r", "/", "*", " ,", "\t\n", "\r\r\n"};
  const char* const items[] = {"t5 t1 t3", "i t3 i", "t17 R2", "t1 i"};
  std::vector<ProbeFile> files;
  std::size_t pick = 0;
  for (const std::string& text : texts) {
    for (const char* value_end : ends) {
      const std::string value = text + value_end;
      for (std::size_t before_end = 0; before_end <= value.size() + 1; ++before_end) {
        // Of a long value only the places near its ends.
        if (before_end > 12 && before_end + 3 < value.size()) continue;
        const std::string text_file =
            Record(model::kInputBufferSize - before_end, ' ') + value + "7 8\n";
        // Also cut where the buffer ends, so that the file ends there.
        for (const std::string& cut : {text_file, text_file.substr(0, model::kInputBufferSize)}) {
          files.push_back({cut, items[pick++ % std::size(items)]});
        }
      }
    }
  }
  ExpectSameReads(files);
}

TEST(ReaderShortcuts, RandomRecordsOfPlainValues) {
  std::mt19937 random(2024);
  std::vector<ProbeFile> files;
  for (int k = 0; k < 1500; ++k) {
    files.push_back({PlainRecords(random, 1 + static_cast<int>(random() % 6)),
                     Pick(random, kPlainRecordItems)});
  }
  ExpectSameReads(files);
}

TEST(ReaderShortcuts, RunsOfRealsAcrossTheEndOfTheInputBuffer) {
  // A ReadReals whose values run past the end of the buffer: the refill
  // falls inside a value, inside a separator run, between a CR and its LF,
  // or just after a line feed; or the file ends there.
  std::mt19937 random(99);
  const char* const runs[] = {"12.5  \t ,  -0\t\t7.25,  .5 5. 123456789012345\n",
                              "1\t2\t3\t4\t5\t6\t7\t8\t9\r\n1 2\n",
                              "0,0,0,0 , 0 ,0\t,\t0,0,0\n", "-1.5 +2.5 3. .25 1e2 7 8 9 10\n"};
  std::vector<ProbeFile> files;
  for (std::size_t before_end = 0; before_end <= 48; ++before_end) {
    for (const char* run : runs) {
      for (const char* items : {"R4 R9", "R13", "R2 i R8"}) {
        const std::string text = Record(model::kInputBufferSize - before_end, ' ') + run;
        files.push_back({text, items});
        files.push_back({text.substr(0, model::kInputBufferSize), items});
      }
    }
    files.push_back({Record(model::kInputBufferSize - before_end, 'x') + PlainRecords(random, 3),
                     Pick(random, kPlainRecordItems)});
  }
  ExpectSameReads(files);
}

TEST(ReaderShortcuts, RestOfRecordSkipped) {
  // What a read leaves of its last record is dropped up to the line feed,
  // which is taken and counted; at the end of the file the last record
  // needs none. A read of no items drops a whole record. The rest may run
  // past the end of the buffer, once or more, or hold a CR or a quote.
  const std::string long_rest(2 * model::kInputBufferSize + 3, 'y');
  const std::string rests[] = {"", " ", "xyz", "\t1 2 3", "'a b' c", "\r", "\rjunk\r", "'q'",
                               long_rest};
  const char* const ends[] = {"\n", "\r\n", ""};
  const char* const items[] = {"", "r", "R2", "t3", "r r r", "R3 t1", "t5 R1"};
  std::vector<ProbeFile> files;
  for (std::size_t before_end : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5},
                                 model::kInputBufferSize}) {
    // "1 2 " and the rest; the rest starts `before_end` bytes before the end
    // of the first buffer, or at the file's start.
    const std::string lead =
        before_end == model::kInputBufferSize
            ? "1 2 "
            : Record(model::kInputBufferSize - before_end - 4, ' ') + "1 2 ";
    for (const std::string& rest : rests) {
      for (const char* end : ends) {
        for (const char* following : {"", "5 6\n"}) {
          for (const char* read_items : items) {
            files.push_back({lead + rest + end + following, read_items});
          }
        }
      }
    }
  }
  ExpectSameReads(files);
}

TEST(ReaderShortcuts, LineFeedFoundBeforeARefill) {
  // A line feed found in one filling of the input buffer says nothing of
  // the next: the same place then holds another byte. Here the first
  // filling holds the only line feed of the file, the second none, and the
  // third, the last, is shorter than a buffer and reaches beyond that
  // place, with the bytes of the second filling after its end. Values run
  // through all three and up to the end of the file.
  const std::size_t line_feed = 29999;
  std::string text;
  while (text.size() < line_feed - 15) text += "1" + std::string(15, ' ');
  text += "1" + std::string(line_feed - text.size() - 1, ' ') + "\n";
  while (text.size() < 2 * model::kInputBufferSize) text += "1" + std::string(15, ' ');
  while (text.size() + 17 < 2 * model::kInputBufferSize + line_feed + 1000) {
    text += "2" + std::string(15, ' ');
  }
  text += "2";
  ASSERT_GT(text.size() - 2 * model::kInputBufferSize, line_feed);
  ExpectSameReads({{text, "R7000"}, {text, "R1875 R3000 R3000"}});
}

TEST(ReaderShortcuts, LongFileOfPlainValues) {
  // Many values straddle a refill of the buffer, where the shortcut must
  // step aside.
  std::mt19937 random(17);
  std::string text;
  for (int k = 0; k < 40000; ++k) {
    text += std::to_string(random() % 100000) + "." + std::to_string(random() % 1000);
    text += (k % 23 == 22) ? "\n" : (k % 2 ? "\t" : " ");
  }
  ExpectSameReads({{text, "r r r r r r r r r r r r r r r r r r r r r r r"},
                   {text, "t15 t1 r r r r r r r r r r r r r r r r r r r r r"},
                   {text, "R23"},
                   {text, "R5 i i R16"},
                   {text, "t15 t1 R21"},
                   {text, "R100"}});
}

// Records as the taxa files hold them: mostly one digit and a TAB, broken
// now and then by some other value or separator, at every place of a block
// of such pairs, read side by side or into every second place; some runs
// are longer than the read, some fail part of the way.
TEST(ReaderShortcuts, RunsOfLoneDigits) {
  const char* const breaks[] = {"12", "0.5", "-1", "7 ", ",", "\t", "x", "'a'", "3*1", "/",
                                "1\r", "(2)", "", "5\n"};
  std::mt19937 random(355);
  std::vector<ProbeFile> files;
  for (int k = 0; k < 1200; ++k) {
    std::string text;
    const int records = 1 + static_cast<int>(random() % 4);
    for (int record = 0; record < records; ++record) {
      text += "RS" + std::to_string(record) + "\tSpring";
      const int values = 1 + static_cast<int>(random() % 60);
      for (int value = 0; value < values; ++value) {
        text += random() % 4 == 0 ? " " : "\t";
        if (random() % 9 == 0) {
          text += Pick(random, breaks);
        } else {
          text += static_cast<char>('0' + random() % 10);
        }
      }
      text += random() % 5 == 0 ? "\r\n" : "\n";
    }
    if (random() % 6 == 0) text.pop_back();
    const std::string count = std::to_string(1 + random() % 64);
    const char* const kind[] = {"t5 t1 R", "t5 t1 C", "t5 t1 Z", "t5 t1 Z"};
    files.push_back({text, kind[random() % 4] + count});
  }
  // Long runs of pairs that reach the end of the buffer at every place.
  for (std::size_t before_end = 1; before_end <= 40; ++before_end) {
    std::string run;
    for (int value = 0; value < 30; ++value) run += std::string(1, static_cast<char>('0' + value % 10)) + "\t";
    const std::string text = Record(model::kInputBufferSize - before_end, ' ') + run + "\n";
    files.push_back({text, "t1 C30"});
    files.push_back({text.substr(0, model::kInputBufferSize), "t1 C30"});
  }
  ExpectSameReads(files);
}

}  // namespace
}  // namespace model_test
