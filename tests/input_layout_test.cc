// End to end: the same data in different legal text layouts gives the same
// output bytes; the layouts that shift values fail as they must.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_fixture.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

// Reference sites scattered around the test site, with varied values.
RunFixture ScatteredFixture() {
  RunFixture fixture;
  // The seed is fixed, so every call builds the same data; the exact text "15.166351" expected in
  // the last test depends on that.
  std::uint32_t state = 12345;
  auto next = [&state]() {
    // Unsigned 32-bit arithmetic wraps modulo 2^32, so the sequence is well defined. The shift and
    // mask below take bits 8 to 23, and dividing by 65536 gives a value from 0 up to but not
    // including 1.
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 8) & 0xffff) / 65536.0;
  };
  for (int position = 1; position <= 23; ++position) {
    fixture.test_site.value[static_cast<std::size_t>(position)] = 10.0 + position;
  }
  // Position 6 is read as an integer, as the message in the last test shows, so it must stay a
  // whole number.
  fixture.test_site.value[6] = 86400;
  fixture.test_site.value[7] = 1250000;
  for (auto& site : fixture.reference) {
    site = fixture.test_site;
    // Positions 1, 7, 10, 14 and 16 keep the test site's value. The listed ones move by -0.5 up to
    // just under 0.5, so position 5 stays near 15.
    for (int position : {2, 3, 4, 5, 8, 9, 11, 12, 13, 15, 17, 18, 19, 20, 21, 22, 23}) {
      site.value[static_cast<std::size_t>(position)] += next() - 0.5;
    }
    // The cast drops the fraction and adds a whole number from 0 to 999.
    site.value[6] += static_cast<int>(next() * 1000);
  }
  for (std::size_t site = 0; site < 129; ++site) {
    for (std::size_t taxon = 0; taxon < 124; ++taxon) {
      // A zero cell draws no number, so changing the zero pattern also changes every value drawn
      // after it.
      fixture.family[site][taxon] = (site + taxon) % 3 == 0 ? 0.0 : next() * 10;
    }
    for (std::size_t taxon = 0; taxon < 231; ++taxon) {
      // The product is a multiple of 4 for all taxa at sites 0, 4, 8 and so on. Those rows are 231
      // equal values in a run, which gives the repeat count layout long runs to fold.
      fixture.genus[site][taxon] = (site * taxon) % 4 == 0 ? 0.0 : (next() < 0.5 ? 1.0 : 0.0);
    }
  }
  return fixture;
}

struct Layout {
  const char* name;
  // Takes the whole text of one input file and returns it in the new layout; the flag tells
  // whether the first line is a header.
  std::function<std::string(const std::string&, bool has_header_line)> transform;
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so replacing "\n" by "\r\n" does not match its own
  // result. An empty `from` would match everywhere and never end the loop.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Applies `change` to every line but a skipped header line.
std::string EachLine(const std::string& text, bool has_header_line,
                     const std::function<std::string(const std::string&)>& change) {
  std::istringstream lines(text);
  std::string line, result;
  bool first = true;
  while (std::getline(lines, line)) {
    result += (first && has_header_line) ? line : change(line);
    // getline drops the line end, so one is put back, even after a last line that had none.
    result += "\n";
    first = false;
  }
  return result;
}

std::vector<std::string> Words(const std::string& line) {
  // Splits at white space only, so a comma stays part of its word.
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Runs of equal values after the first two words become repeat counts.
std::string WithRepeatCounts(const std::string& line) {
  std::vector<std::string> words = Words(line);
  std::string result;
  for (std::size_t i = 0; i < words.size();) {
    // "ST001 1 0 0 0 5" becomes "ST001 1 3*0 5": at i = 2 the run grows to 3 and i moves on to 5.
    // Words are compared as text.
    std::size_t run = 1;
    while (i >= 2 && i + run < words.size() && words[i + run] == words[i]) ++run;
    if (!result.empty()) result += ' ';
    if (run > 1) result += std::to_string(run) + '*';
    result += words[i];
    i += run;
  }
  return result;
}

// Identifiers and names begin with a letter; numbers are never quoted.
std::string QuotedFirstWord(const std::string& line) {
  std::size_t blank = line.find(' ');
  // An empty line has no blank, so the first test returns before line[0] is looked at. The cast is
  // needed because isalpha is undefined for negative char values.
  if (blank == std::string::npos || !std::isalpha(static_cast<unsigned char>(line[0]))) return line;
  return "'" + line.substr(0, blank) + "'" + line.substr(blank);
}

// Layouts that ignore the flag rewrite the header too, but keep it on one line. The one without a
// last line end relies on the text ending in exactly one "\n" character.
const Layout kLayouts[] = {
    {"CR LF line ends", [](const std::string& t, bool) { return ReplaceAll(t, "\n", "\r\n"); }},
    {"TAB separators", [](const std::string& t, bool) { return ReplaceAll(t, " ", "\t"); }},
    {"comma separators", [](const std::string& t, bool) { return ReplaceAll(t, " ", ","); }},
    {"blanks around commas", [](const std::string& t, bool) { return ReplaceAll(t, " ", "  ,  "); }},
    {"one value per line",
     [](const std::string& t, bool h) {
       // Splitting the header as well would leave pieces of it where the first record is expected.
       return EachLine(t, h, [](const std::string& l) { return ReplaceAll(l, " ", "\n"); });
     }},
    {"extra values after each record",
     [](const std::string& t, bool h) {
       return EachLine(t, h, [](const std::string& l) { return l + " 99 x 'y'"; });
     }},
    {"no line end after the last record",
     [](const std::string& t, bool) { return t.substr(0, t.size() - 1); }},
    {"repeat counts", [](const std::string& t, bool h) { return EachLine(t, h, WithRepeatCounts); }},
    {"quoted first words", [](const std::string& t, bool h) { return EachLine(t, h, QuotedFirstWord); }},
    {"leading blanks and empty lines inside records",
     [](const std::string& t, bool h) {
       return EachLine(t, h, [](const std::string& l) {
         std::string spread = "   " + l;
         // Finds the first blank in the second half. "ST001 1 2" becomes 12 characters with its
         // leading blanks, the search starts at 6 and finds the blank at 8, so the record breaks
         // after "ST001".
         std::size_t middle = spread.find(' ', spread.size() / 2);
         if (middle != std::string::npos) spread.replace(middle, 1, "\n\n   \n");
         return spread;
       });
     }},
};

const char* const kOutputs[] = {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"};

TEST(InputLayout, LegalLayoutsGiveTheSameOutputBytes) {
  RunFixture fixture = ScatteredFixture();
  TempDir plain;
  fixture.WriteTo(plain.path());
  ProgramResult expected = RunProgram("VESK_S_S", plain.path());
  // Without a good plain run there is nothing to compare the layouts with, so the test stops here.
  ASSERT_EQ(expected.exit_status, 0) << expected.standard_error;

  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    // A new directory for each layout keeps one run's output files from being taken for the next
    // one's.
    TempDir dir;
    // The test site file has no header line; the three reference files have one.
    WriteFile(dir.File("testsitepre.txt"), layout.transform(fixture.TestSiteText(), false));
    WriteFile(dir.File("referencepre_S.txt"), layout.transform(fixture.ReferencePredictorText(), true));
    WriteFile(dir.File("referencefamily.txt"), layout.transform(fixture.FamilyText(), true));
    WriteFile(dir.File("referencegenus.txt"), layout.transform(fixture.GenusText(), true));
    ProgramResult result = RunProgram("VESK_S_S", dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(result.standard_output, expected.standard_output);
    for (const char* name : kOutputs) {
      EXPECT_EQ(ReadFile(dir.File(name)), ReadFile(plain.File(name))) << name;
    }
  }
}

TEST(InputLayout, EmptyColumnIsANullWithCommasAndNothingWithTabs) {
  RunFixture fixture = ScatteredFixture();
  std::string genus = fixture.GenusText();
  auto with_empty_column = [&genus](const std::string& separator) {
    // Every record: identifier, an empty column in place of the spare
    // value, then the values.
    std::string result = genus.substr(0, genus.find('\n') + 1);
    std::istringstream lines(genus.substr(genus.find('\n') + 1));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> words = Words(line);
      // With "," the words ST001, 1, 0, 5 become "ST001,,0,5": this separator and the one put
      // before the first value enclose the empty column.
      std::string record = words[0] + separator;
      for (std::size_t i = 2; i < words.size(); ++i) record += separator + words[i];
      result += record + "\n";
    }
    return result;
  };

  TempDir plain, commas, tabs;
  fixture.WriteTo(plain.path());
  // The complete input set is written first, then only the genus file is replaced below.
  fixture.WriteTo(commas.path());
  fixture.WriteTo(tabs.path());
  WriteFile(commas.File("referencegenus.txt"), with_empty_column(","));
  WriteFile(tabs.File("referencegenus.txt"), with_empty_column("\t"));

  ProgramResult expected = RunProgram("VESK_A_S", plain.path());
  ProgramResult comma_result = RunProgram("VESK_A_S", commas.path());
  EXPECT_EQ(comma_result.exit_status, 0);
  for (const char* name : kOutputs) {
    EXPECT_EQ(ReadFile(commas.File(name)), ReadFile(plain.File(name))) << name;
  }
  // With TABs the values shift by one, and the read of the first record
  // reaches the next record's identifier for its last value.
  ProgramResult tab_result = RunProgram("VESK_A_S", tabs.path());
  EXPECT_EQ(tab_result.exit_status, 1);
  EXPECT_EQ(tab_result.standard_error,
            "\r\nrun-time error F6103: READ(referencegenus.txt)\r\n- invalid real \"ST002\" at line 3 "
            "(reference site 1, value 233: genus 231)\r\n");
}

TEST(InputLayout, IdentifierWithABlankMustBeQuoted) {
  RunFixture fixture = ScatteredFixture();
  fixture.ids[0] = "ST 001";
  TempDir quoted, unquoted;
  fixture.WriteTo(unquoted.path());
  auto quote = [](std::string text) {
    // Only the first match is quoted, which is enough because one identifier has a blank. The text
    // must contain it: replace throws when find returns npos.
    text.replace(text.find("ST 001"), 6, "\"ST 001\"");
    return text;
  };
  WriteFile(quoted.File("testsitepre.txt"), fixture.TestSiteText());
  WriteFile(quoted.File("referencepre_R.txt"), quote(fixture.ReferencePredictorText()));
  WriteFile(quoted.File("referencefamily.txt"), quote(fixture.FamilyText()));
  WriteFile(quoted.File("referencegenus.txt"), quote(fixture.GenusText()));

  ProgramResult quoted_result = RunProgram("VESK_A_R", quoted.path());
  EXPECT_EQ(quoted_result.exit_status, 0);
  std::string fref = ReadFile(quoted.File("fref.txt"));
  // The identifier fills 15 characters, padded with blanks and without its quotes, and a TAB
  // follows.
  EXPECT_EQ(fref.substr(20, 16), "ST 001         \t");
  // Unquoted, "001" goes to the spare value and every value shifts by one:
  // the real at predictor position 5 lands at the integer position 6.
  ProgramResult unquoted_result = RunProgram("VESK_A_R", unquoted.path());
  EXPECT_EQ(unquoted_result.exit_status, 1);
  // Value 8 is predictor 6 because the identifier and the spare value come first. Split in two,
  // the identifier pushes predictor 5 into that place.
  EXPECT_EQ(unquoted_result.standard_error,
            "\r\nrun-time error F6101: READ(referencepre_R.txt)\r\n- invalid integer \"15.166351\" at "
            "line 2 (reference site 1, value 8: predictor 6)\r\n");
}

}  // namespace
}  // namespace model_test
