// Writes the seed corpora of the two fuzz targets, and on request a whole
// valid working directory of made-up data.
//
//   make_seed_corpus READER_DIR RUN_DIR [EXAMPLES_DIR]
//   make_seed_corpus --working-directory DIR
//
// Reader seeds: four selector bytes (the item kinds, see
// free_form_reader_fuzzer.cc) and a small record text for one edge of the
// reader. Run seeds: a program byte and the four input files joined by
// 0x01 (see run_fuzzer.cc): a compact valid directory for every program,
// the example directory when one is given and complete, a full-size
// made-up directory, and the reader seeds as test-site files.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kReferenceSites = 129;
constexpr int kFamilies = 124;
constexpr int kGenera = 231;
constexpr int kPredictors = 23;

const char* const kProgramNames[18] = {
    "VESK_A_S", "VESK_A_R", "VESK_S_S", "VESK_S_R", "VESK_B_S", "VESK_B_R",
    "TULM_A_S", "TULM_A_R", "TULM_S_S", "TULM_S_R", "TULM_B_S", "TULM_B_R",
    "PIRL_A_S", "PIRL_A_R", "PIRL_S_S", "PIRL_S_R", "PIRL_B_S", "PIRL_B_R"};

bool ReadsReferenceS(int program) { return kProgramNames[program][7] == 'S'; }

// Item kinds by letter: a b c d texts of 1, 15, 17, 23; I integer; R real;
// E the end of a read statement. The first ten items take bits 0 to 29 of
// the selector, each three bits, so any ten kinds can be chosen; the kinds
// string is repeated to ten.
std::string Selector(const std::string& kinds) {
  std::uint32_t selector = 0;
  for (int i = 0; i < 10; ++i) {
    std::uint32_t bits = 0;
    switch (kinds[static_cast<std::size_t>(i) % kinds.size()]) {
      case 'a': bits = 0; break;
      case 'b': bits = 1; break;
      case 'c': bits = 2; break;
      case 'd': bits = 3; break;
      case 'I': bits = 4; break;
      case 'R': bits = 5; break;
      case 'E': bits = 7; break;
      default: std::fprintf(stderr, "bad kind in %s\n", kinds.c_str()); std::exit(2);
    }
    selector |= bits << (3 * i);
  }
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(selector >> (8 * i));
  return bytes;
}

struct ReaderSeed {
  const char* kinds;
  std::string text;
};

std::vector<ReaderSeed> ReaderSeeds() {
  const std::string long_plain(600, 'x');
  const std::string long_digits = "1." + std::string(600, '3');
  const std::string long_quoted = "'" + std::string(700, 'q') + "' 1\n";
  return {
      {"RRRE", "1.5 2,3\n"},
      {"RRE", "1.5 , 2\n"},
      {"RRRE", "1.5,,2\n"},
      {"RRE", ",2\n"},
      {"RRE", "  ,2\n"},
      {"RRE", "1,\n2\n"},
      {"RRRE", "1,\n,3\n"},
      {"RRRRE", "3*0.5 7\n"},
      {"RRRE", "2* 7\n"},
      {"RRRE", "2*,7\n"},
      {"RRRRE", "1 2/ 3\n4\n"},
      {"bE", "12/05 x\n"},
      {"bE", "a*b\n"},
      {"baIE", "'site''s edge' X 12\n"},
      {"bE", "ABCDEFGHIJKLMNOPQR\n"},
      {"baE", "2*abcdef\n"},
      {"bbE", "2*'ab'\n"},
      {"RRRE", "1 2 3 4 5\n6\n"},
      {"RRRE", "1 2\n\n   \n3 4\n5\n"},
      {"baRE", "A1\tB\t1.0\n"},
      {"baRE", "A1\t\tB\t1.0\n"},
      {"RRRE", "1 2\r3 4\n5\n"},
      {"RRRE", "1 2\r\n3 4\r\n5\r\n"},
      {"RRRE", "1 2\r3 4\r5\r"},
      {"RRRE", "1 2 3"},
      {"bbE", "(a b, c)x\n"},
      {"bbE", "( , a\n b)/\n"},
      {"bRE", "'' 5\n"},
      {"bbE", "'ab'cd ef\n"},
      {"bbbE", "'ab'\t,x\n"},
      {"bbE", "\"say \"\"hi\"\"\" 'it''s'/\n"},
      {"bbE", "'ab\ncd' x\n"},
      {"bbE", "'ab\r\ncd' x\n"},
      {"IRE", "2*7\n"},
      {"RIE", "2*1.5\n"},
      {"RE", "*5\n"},
      {"RE", "0*5\n"},
      {"RE", "2*3*5\n"},
      {"RE", "1*2*5\n"},
      {"RE", "x*5\n"},
      {"RE", "1.5*2\n"},
      {"RE", "'1.5'\n"},
      {"RE", "(1.5)\n"},
      {"IE", "(7)\n"},
      {"RRRE", "3*\n4\n"},
      {"RRRRRRRRE", "-2*5\n"},
      {"IIIIIIIIII", "+7 - + 007 16#1F #ff 0#FF -2#101 36#z 16#FFFFFFFF\n"},
      {"IIIE", "16# 2147483647 -2147483648\n"},
      {"IE", "2147483648\n"},
      {"IE", "-02147483648\n"},
      {"IE", "16#100000000\n"},
      {"IE", "10#2147483648\n"},
      {"IE", "1.0\n"},
      {"IE", "1e3\n"},
      {"IE", "37#1\n"},
      {"IE", "1#0\n"},
      {"IE", "2#1#0\n"},
      {"IE", "2#102\n"},
      {"IE", std::string("12\x1a") + "7\n"},
      {"IE", std::string("12\0", 3) + "7\n"},
      {"RRRRRRRRRR", "5 5. 5e0 .5 -.5e1 1.5D2 1.5d2 1.5+2 2-1 -0\n"},
      {"RRRRE", "1e-40 1e-50 3.4028234e38 1.00000005960464478\n"},
      {"RE", "1e39\n"},
      {"RE", "3.4028235e38\n"},
      {"RE", "-3.4028235e38\n"},
      {"RE", "1e400\n"},
      {"RE", "1e6000\n"},
      {"RE", "1e-6000\n"},
      {"RE", "1.5e\n"},
      {"RE", "1.5e+\n"},
      {"RE", "+\n"},
      {"RE", ".\n"},
      {"RE", "abc\n"},
      {"RE", "0x10\n"},
      {"RE", "1.2.3\n"},
      {"RE", "INF\n"},
      {"RE", "0.000000000000000000000000000012345678901234567890123456789e30\n"},
      {"RE", "123456789012345678901234567890\n"},
      {"E", ""},
      {"EE", "a\nb\n"},
      {"RRRE", "1 2\n"},
      {"bRE", long_plain + " 1\n"},
      {"RE", long_digits + "\n"},
      {"bRE", long_quoted},
      {"baccccE", "StationID X Fam_one 'Fam two' Fam/three\n"},
      {"baRRRRE", "S001\tx\t1\t2\t3\t4\r\n"},
  };
}

// A small deterministic generator, so the seeds never change.
struct Generator {
  std::uint32_t state = 12345u;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // A value with two decimals in [low, high).
  std::string Decimal(double low, double high) {
    const double unit = static_cast<double>(Next() % 100000u) / 100000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", low + (high - low) * unit);
    return text;
  }
};

struct Directory {
  std::string test_site;
  std::string reference;  // the reference predictor file
  std::string family;
  std::string genus;
};

std::string SiteName(int site) {
  char text[16];
  std::snprintf(text, sizeof text, "S%03d", site);
  return text;
}

// Predictor values of one site: reals but for positions 6 and 7. Sites 1 to
// 5 equal the test site (site 0), so every weighting finds sites at
// distance 0 and no level ends with a zero sum of weights.
std::vector<std::string> Predictors(Generator& random, int site) {
  static std::vector<std::string> test_site;
  std::vector<std::string> values;
  if (site >= 1 && site <= 5) return test_site;
  for (int position = 1; position <= kPredictors; ++position) {
    if (position == 6 || position == 7) {
      values.push_back(std::to_string(static_cast<int>(random.Next() % 40u)));
    } else {
      values.push_back(random.Decimal(0.0, 10.0));
    }
  }
  if (site == 0) test_site = values;
  return values;
}

// Full size: every value written out, TABs between the fields, CR LF.
Directory FullDirectory() {
  Generator random;
  Directory d;
  const std::string end = "\r\n";
  for (const std::string& value : Predictors(random, 0)) d.test_site += value + "\t";
  d.test_site.back() = '\r';
  d.test_site += "\n";

  d.reference = "StationID\tSpare";
  for (int position = 1; position <= kPredictors; ++position) {
    d.reference += "\tP" + std::to_string(position);
  }
  d.reference += end;
  for (int site = 1; site <= kReferenceSites; ++site) {
    d.reference += SiteName(site) + "\tR";
    for (const std::string& value : Predictors(random, site)) {
      d.reference += '\t';
      d.reference += value;
    }
    d.reference += end;
  }

  auto taxa = [&](int count, const char* prefix) {
    std::string text = "StationID\tSpare";
    for (int taxon = 1; taxon <= count; ++taxon) {
      char name[32];
      std::snprintf(name, sizeof name, "\t%saceae_%03d", prefix, taxon);
      text += name;
    }
    text += end;
    for (int site = 1; site <= kReferenceSites; ++site) {
      text += SiteName(site) + "\tT";
      for (int taxon = 1; taxon <= count; ++taxon) {
        text += '\t';
        if (random.Next() % 3u == 0) {
          text += '0';
        } else {
          text += random.Decimal(0.0, 50.0);
        }
      }
      text += end;
    }
    return text;
  };
  d.family = taxa(kFamilies, "Fam");
  d.genus = taxa(kGenera, "Gen");
  return d;
}

// Compact: the same kind of data with repeat counts, blanks and LF, small
// enough for the fuzzer to mutate quickly.
Directory CompactDirectory() {
  Generator random;
  Directory d;
  for (const std::string& value : Predictors(random, 0)) d.test_site += value + " ";
  d.test_site += "\n";
  d.reference = "header line\n";
  for (int site = 1; site <= kReferenceSites; ++site) {
    d.reference += SiteName(site) + " r";
    for (const std::string& value : Predictors(random, site)) {
      d.reference += ' ';
      d.reference += value;
    }
    d.reference += "\n";
  }
  auto taxa = [&](int count, char initial) {
    std::string text = "Site x ";
    text += std::to_string(count - 2) + "*" + initial + "name '" + initial + " two' " + initial +
            "3\n";
    for (int site = 1; site <= kReferenceSites; ++site) {
      const int first = 1 + static_cast<int>(random.Next() % static_cast<std::uint32_t>(count - 1));
      text += SiteName(site) + ",t," + std::to_string(first) + "*" + random.Decimal(0.0, 20.0) +
              " " + std::to_string(count - first) + "*" + random.Decimal(0.0, 20.0) + "\n";
    }
    return text;
  };
  d.family = taxa(kFamilies, 'F');
  d.genus = taxa(kGenera, 'G');
  return d;
}

std::string RunSeed(int program, const Directory& d) {
  std::string seed(1, static_cast<char>(program));
  seed += d.test_site + '\x01' + d.reference + '\x01' + d.family + '\x01' + d.genus;
  return seed;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

bool ReadBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  bytes = content.str();
  return true;
}

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      std::fprintf(stderr, "cannot make %s\n", path.c_str());
      std::exit(1);
    }
  }
}

std::string SeedName(const char* prefix, int index) {
  char name[64];
  std::snprintf(name, sizeof name, "%s-%03d", prefix, index);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--working-directory") {
    const std::string dir = argv[2];
    MakeDirectory(dir);
    const Directory d = FullDirectory();
    WriteBytes(dir + "/testsitepre.txt", d.test_site);
    WriteBytes(dir + "/referencepre_S.txt", d.reference);
    WriteBytes(dir + "/referencepre_R.txt", d.reference);
    WriteBytes(dir + "/referencefamily.txt", d.family);
    WriteBytes(dir + "/referencegenus.txt", d.genus);
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: %s READER_DIR RUN_DIR [EXAMPLES_DIR]\n"
                 "       %s --working-directory DIR\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::string reader_dir = argv[1];
  const std::string run_dir = argv[2];
  MakeDirectory(reader_dir);
  MakeDirectory(run_dir);

  const std::vector<ReaderSeed> reader_seeds = ReaderSeeds();
  int index = 0;
  for (const ReaderSeed& seed : reader_seeds) {
    WriteBytes(reader_dir + "/" + SeedName("reader", index++), Selector(seed.kinds) + seed.text);
  }

  index = 0;
  const Directory compact = CompactDirectory();
  for (int program = 0; program < 18; ++program) {
    WriteBytes(run_dir + "/" + SeedName("compact", index++), RunSeed(program, compact));
  }
  // The full-size directory once per weighting method.
  const Directory full = FullDirectory();
  for (int program : {0, 9, 16}) {
    WriteBytes(run_dir + "/" + SeedName("full", program), RunSeed(program, full));
  }
  if (argc == 4) {
    const std::string examples = argv[3];
    Directory e;
    std::string reference_s, reference_r;
    const bool complete = ReadBytes(examples + "/testsitepre.txt", e.test_site) &&
                          ReadBytes(examples + "/referencepre_S.txt", reference_s) &&
                          ReadBytes(examples + "/referencepre_R.txt", reference_r) &&
                          ReadBytes(examples + "/referencefamily.txt", e.family) &&
                          ReadBytes(examples + "/referencegenus.txt", e.genus);
    if (complete) {
      for (int program : {1, 4, 7, 10, 13, 17}) {
        e.reference = ReadsReferenceS(program) ? reference_s : reference_r;
        WriteBytes(run_dir + "/" + SeedName("example", program), RunSeed(program, e));
      }
    } else {
      std::fprintf(stderr, "make_seed_corpus: %s is not a complete working directory; skipped\n",
                   examples.c_str());
    }
  }
  // Each reader seed as the test-site file of a compact directory, and with
  // the other files missing.
  index = 0;
  for (const ReaderSeed& seed : reader_seeds) {
    Directory d = compact;
    d.test_site = seed.text;
    WriteBytes(run_dir + "/" + SeedName("reader-test-site", index), RunSeed(index % 18, d));
    WriteBytes(run_dir + "/" + SeedName("reader-alone", index),
               std::string(1, static_cast<char>(index % 18)) + seed.text);
    ++index;
  }
  return 0;
}
