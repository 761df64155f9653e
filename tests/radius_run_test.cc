// End to end: the radius methods select per level, and one flag vector
// serves both levels in turn.
#include <gtest/gtest.h>

#include <string>

#include "tests/run_fixture.h"
#include "tests/test_support.h"

namespace model_test {
namespace {

char FlagOf(const std::string& flag_file, int site) {
  // A 20-byte header, then 23-byte records whose flag digit is byte 21.
  return flag_file.at(20 + static_cast<std::size_t>(site - 1) * 23 + 20);
}

TEST(RadiusRun, SiteFlaggedAtTheFamilyLevelOnly) {
  for (const char* program : {"TULM_A_S", "PIRL_A_S"}) {
    SCOPED_TRACE(program);
    RunFixture fixture;
    for (int position = 1; position <= 23; ++position) {
      fixture.test_site.value[static_cast<std::size_t>(position)] = 20.0 + position;
    }
    for (auto& site : fixture.reference) site = fixture.test_site;
    // Site 5 moves only along x3, which enters genus axis 1 of A_S alone:
    // at the test site's place for families, far away for genera.
    fixture.reference[4].value[3] += 10000;
    for (std::size_t site = 0; site < 129; ++site) {
      fixture.family[site][0] = site == 4 ? 129.0 : 1.0;
      fixture.genus[site][0] = site == 4 ? 100.0 : 1.0;
    }
    TempDir dir;
    fixture.WriteTo(dir.path());
    ProgramResult result = RunProgram(program, dir.path());
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;

    std::string fref = ReadFile(dir.File("fref.txt"));
    std::string gref = ReadFile(dir.File("gref.txt"));
    for (int site = 1; site <= 129; ++site) {
      EXPECT_EQ(FlagOf(fref, site), '1') << site;
      EXPECT_EQ(FlagOf(gref, site), site == 5 ? '0' : '1') << site;
    }
    // Family: every site weighs 1, so (128 + 129) / 129 = 1.992...
    EXPECT_EQ(ReadFile(dir.File("fbio.txt")).substr(17, 5), " 1.99");
    // Genus: site 5 weighs nothing, the others hold 1.
    EXPECT_EQ(ReadFile(dir.File("gbio.txt")).substr(23, 5), " 1.00");
  }
}

TEST(RadiusRun, EveryRadiusProgramCompletesWhenSitesLieAtTheTestSite) {
  const char* programs[] = {"TULM_A_S", "TULM_A_R", "TULM_S_S", "TULM_S_R", "TULM_B_S", "TULM_B_R",
                            "PIRL_A_S", "PIRL_A_R", "PIRL_S_S", "PIRL_S_R", "PIRL_B_S", "PIRL_B_R"};
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    RunFixture fixture;
    for (int position = 1; position <= 23; ++position) {
      fixture.test_site.value[static_cast<std::size_t>(position)] = 3.0 * position;
    }
    for (auto& site : fixture.reference) site = fixture.test_site;
    for (auto& row : fixture.family) row[7] = 0.5;
    TempDir dir;
    fixture.WriteTo(dir.path());
    ProgramResult result = RunProgram(program, dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    // Distance 0 everywhere: weight 1 and flag 1 for every site.
    std::string fbio = ReadFile(dir.File("fbio.txt"));
    ASSERT_EQ(fbio.size(), 2976u);
    EXPECT_EQ(fbio.substr(7 * 24 + 17, 5), "  .50");
    std::string gref = ReadFile(dir.File("gref.txt"));
    for (int site = 1; site <= 129; ++site) EXPECT_EQ(FlagOf(gref, site), '1') << site;
  }
}

}  // namespace
}  // namespace model_test
