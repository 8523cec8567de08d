// `quellan import cdip` through the real executable, and the gauge file it writes
// converted by menu item 2.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "tests/importers/cdip_fixtures.h"

namespace quellan::e2e {
namespace {

using cdip_fixtures::Fixture;

// A Fortran format fills a field with asterisks when the number is too wide for it. The search
// covers the whole text, so a title or name containing "nan" or an asterisk would fail as well.
bool HasNoNumberFaults(const std::string& text) {
  return text.find('*') == std::string::npos && text.find("nan") == std::string::npos &&
         text.find("NaN") == std::string::npos;
}

// The parameter is the netCDF kind of the fixture; both kinds must give the same console text and
// heights.
class CdipImportE2eTest : public testing::TestWithParam<const char*> {};

// The x-axis at 241 degrees Cartesian points where the waves from about 29
// degrees travel, and a boundary as deep as the buoy (872.6 m) gives no depth
// factor, so the half plane holds nearly all of each record's energy.
TEST_P(CdipImportE2eTest, TheImportedFileConvertsToHeightsNearWaveHs) {
  // The copy gets the same short name for either kind, so the expected messages hold no build path
  // and no kind.
  TempFolder folder;
  CopyInto(folder, Fixture("cdip_64", GetParam()), "041p1_d01.nc");
  const RunResult import = RunQuellan(folder, "", {"import", "cdip", "041p1_d01.nc", "-o", "sp041.txt"});
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err, "");
  EXPECT_EQ(import.out,
            "041p1_d01.nc: 3 records, 64 bands written band for band\n"
            "sp041.txt: 2 records written, sample starts 2019-02-06 00:00 to 2019-02-06 01:00 UTC\n"
            "skipped by flag: 1 with flag 4 (bad)\n"
            "written as zero: 3 bands with a band flag or a missing value\n");

  // One answer per line, in the order the program asks. A question added or dropped shifts all
  // later answers, and the empty line before the 9 counts as input too.
  const std::string answers = "2\nsp041.txt\n0\n99999999\n1\n2\n0\nbound.eng\n241\n872.6\n3\n\n9\n";
  const RunResult convert = RunQuellan(folder, answers);
  ASSERT_EQ(convert.status, 0) << convert.err;
  // The answers name only bound.eng; the other three outputs are expected beside it under the same
  // stem.
  for (const char* name : {"bound.eng", "bound.txt", "bound.dat", "bound.out"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(HasNoNumberFaults(ReadText(folder / name)));
  }

  // waveHs of the two good records, as cdip_64.cdl holds them.
  const float wave_Hs[] = {1.91907f, 1.75252f};
  const std::vector<std::string> full_plane = SplitLines(ReadText(folder / "bound.out"));
  const std::vector<std::string> half_plane = SplitLines(ReadText(folder / "bound.dat"));
  ASSERT_EQ(full_plane.size(), 2u);
  ASSERT_EQ(half_plane.size(), 2u);
  for (size_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    // The hour is in columns 15-16 and the height in columns 19-23. Hours 0 and 1 also show that
    // the flagged 00:30 record did not reach the converter.
    EXPECT_EQ(std::stoi(half_plane[r].substr(14, 2)), static_cast<int>(r));  // hours 0 and 1
    // The full plane must match to half a unit of the second decimal. The half plane may lose a
    // little energy, so it gets 5 percent, about 0.096 m for the first record.
    EXPECT_NEAR(std::stof(full_plane[r].substr(18, 5)), wave_Hs[r], 0.005f);
    EXPECT_NEAR(std::stof(half_plane[r].substr(18, 5)), wave_Hs[r], 0.05f * wave_Hs[r]);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CdipImportE2eTest, cdip_fixtures::Kinds());

// Status 1 stands for an input that cannot be imported, status 2 for a faulty command line, whose
// message also ends with the pointer to --help. By the ranges in its message, 2019023124 fails on
// hour 24, since day 31 is within 1-31. In none of the cases may an output file appear.
TEST(CdipImportCommandTest, FailuresAndUsageErrorsEndWithTheirStatus) {
  TempFolder folder;
  CopyInto(folder, Fixture("cdip_stations", "nc4"), "latest_3day.nc");
  CopyInto(folder, Fixture("cdip_64", "nc3"), "041p1_d01.nc");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {{"import", "cdip", "latest_3day.nc", "-o", "sp.txt"},
       1,
       "quellan: latest_3day.nc: holds several stations (dimension station): extract one station into a file of "
       "its own first\n"},
      {{"import", "cdip", "041p1_d01.nc", "-o", "sp.txt", "--start", "2019021300", "--end", "2019020100"},
       2,
       "quellan: --start 2019021300 is after --end 2019020100\nRun with --help for more information.\n"},
      {{"import", "cdip", "041p1_d01.nc", "-o", "sp.txt", "--end", "2019023124"},
       2,
       "--end: \"2019023124\" is no time stamp: month 1-12, day 1-31 and hour 0-23 in yymmddhh or yyyymmddhh\n"
       "Run with --help for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult run = RunQuellan(folder, "", c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(folder / "sp.txt"));
  }
}

}  // namespace
}  // namespace quellan::e2e
