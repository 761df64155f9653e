// End to end: a program whose address space is really too small. At every
// limit the run either cannot start at all (and touches nothing), or ends
// with the memory failure's exact report, or runs to the end with the
// same bytes as an unlimited run. The run obtains only a few kilobytes
// beyond its static storage, so on this machine a limit that lets it start
// lets it finish; the memory failures themselves are produced in-process by
// the tests' allocation seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/run_fixture.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

const char* const kOutputs[] = {"fbio.txt", "fref.txt", "gbio.txt", "gref.txt"};

[[maybe_unused]] std::string Outputs(const TempDir& dir) {
  std::string all;
  for (const char* name : kOutputs) {
    all += std::string(name) + ":" + (FileExists(dir.File(name)) ? ReadFile(dir.File(name)) : "-") + "\n";
  }
  return all;
}

TEST(MemoryLimit, EveryLimitGivesTheReportOrTheWholeRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own reservations need more address space than any limit here";
#else
  if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
  RunFixture fixture;
  for (int position = 1; position <= 23; ++position) {
    fixture.test_site.value[static_cast<std::size_t>(position)] = position;
  }
  for (int site = 0; site < 129; ++site) {
    fixture.reference[static_cast<std::size_t>(site)] = fixture.test_site;
    fixture.reference[static_cast<std::size_t>(site)].value[1] = site;
    fixture.family[static_cast<std::size_t>(site)][0] = site;
    fixture.genus[static_cast<std::size_t>(site)][0] = site;
  }
  TempDir unlimited;
  fixture.WriteTo(unlimited.path());
  const ProgramResult whole = RunProgram("VESK_A_S", unlimited.path());
  ASSERT_EQ(whole.exit_status, 0);
  const std::string whole_outputs = Outputs(unlimited);

  const std::string report = "\r\nrun-time error F6700\r\n- out of memory for an open file\r\n";
  int memory_failures = 0;
  int whole_runs = 0;
  // From too little to start, through the opens, to enough for the run.
  for (int kib = 1024; kib <= 4096; kib += 16) {
    SCOPED_TRACE(kib);
    TempDir dir;
    fixture.WriteTo(dir.path());
    const ProgramResult result = RunProgramWith(
        "VESK_A_S", dir.path(), "prlimit --as=" + std::to_string(kib * 1024), "");
    if (result.exit_status == 0) {
      ++whole_runs;
      EXPECT_EQ(result.standard_output, whole.standard_output);
      EXPECT_EQ(result.standard_error, "");
      EXPECT_EQ(Outputs(dir), whole_outputs);
    } else if (result.exit_status == 1) {
      ++memory_failures;
      EXPECT_EQ(result.standard_error, report);
      // The run ran short while it opened a file: each output file is as
      // the run left it at that open, absent, opened but not yet written
      // (empty), or complete.
      for (const char* name : kOutputs) {
        if (!FileExists(dir.File(name))) continue;
        const std::string bytes = ReadFile(dir.File(name));
        if (!bytes.empty()) {
          EXPECT_EQ(bytes, ReadFile(unlimited.File(name))) << name;
        }
      }
    } else {
      // Too little memory to start: nothing of the run has happened.
      EXPECT_EQ(result.standard_output, "");
      for (const char* name : kOutputs) EXPECT_FALSE(FileExists(dir.File(name))) << name;
    }
  }
  EXPECT_GT(whole_runs, 0);
  EXPECT_LT(whole_runs + memory_failures, 193) << "some limit must be too small to start";
#endif
}

}  // namespace
}  // namespace model_test
