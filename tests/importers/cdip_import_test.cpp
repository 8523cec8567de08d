/*
 * Runs the importer on small netCDF fixtures and checks its summary, the gauge file it writes and
 * its refusals. The expected values mostly come from a second path: the test reads the same netCDF
 * file through the importer's own netCDF reader and compares it with what the gauge reader finds
 * in the output. The parameterised tests run once per netCDF kind and write into a folder
 * belonging to the test, while the window order and time conversion tests need no kind. Many
 * counts rest on the cdip_64 fixture, whose three records start at 00:00, 00:30 (flagged 4) and
 * 01:00.
 */
#include "importers/cdip_import.h"

#include <cmath>
#include <limits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cdip/cdip_gauge_reader.h"
#include "support/expect_fatal.h"
#include "support/files.h"
#include "importers/cdip_netcdf.h"
#include "importers/cdip_netcdf_reader.h"
#include "tests/importers/cdip_fixtures.h"

namespace quellan {
namespace {

using cdip_fixtures::Fixture;

class CdipImportTest : public testing::TestWithParam<const char*> {
 protected:
  // The window keeps its defaults, which take in all records of the fixtures; tests that need a
  // narrower one set start and end afterwards. Each call within a test gives the same output path,
  // so a later import replaces the file of an earlier one.
  CdipImportJob Job(const char* fixture) const {
    CdipImportJob job;
    job.input = Fixture(fixture, GetParam());
    job.output = (folder_ / "sp041.txt").string();
    return job;
  }
  // Reads until the reader reports the end of the file. One record is reused for each read, and
  // the vector keeps a copy.
  std::vector<CdipRecord> ReadGauge(const std::string& name) const {
    std::vector<CdipRecord> records;
    CdipGaugeReader reader = OpenCdipGaugeReader(name);
    CdipRecord record;
    while (ReadCdipRecord(reader, record)) records.push_back(record);
    return records;
  }
  test::TempFolder folder_;
};

TEST_P(CdipImportTest, SummaryCountsWrittenFlaggedAndZeroed) {
  const CdipImportJob job = Job("cdip_64");
  CollectedNotices notices;
  const CdipImportSummary summary = ImportCdip(job, notices);
  EXPECT_TRUE(notices.lines().empty());
  EXPECT_EQ(summary.records_in_file, 3);
  EXPECT_EQ(summary.records_written, 2);
  // The map goes from flag value to number of records, so this also shows that good records are
  // not entered under their own flag.
  EXPECT_EQ(summary.skipped_by_flag, (std::map<int, long>{{4, 1}}));
  EXPECT_EQ(summary.zeroed_bands, 3);
  const std::vector<std::string> lines = CdipImportSummaryLines(summary);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], job.input + ": 3 records, 64 bands written band for band");
  EXPECT_EQ(lines[1], job.output + ": 2 records written, sample starts 2019-02-06 00:00 to 2019-02-06 01:00 UTC");
  EXPECT_EQ(lines[2], "skipped by flag: 1 with flag 4 (bad)");
  EXPECT_EQ(lines[3], "written as zero: 3 bands with a band flag or a missing value");
  // The import must leave no temporary file beside its output after a success; the failing import
  // further down checks the same.
  EXPECT_TRUE(test::TemporaryFilesIn(std::filesystem::path(job.output).parent_path()).empty());
}

// netCDF -> gauge file -> the converter's reader gives the netCDF values back to
// the precision of the gauge file's fields.
TEST_P(CdipImportTest, TheGaugeReaderGetsTheNetcdfValuesBack) {
  const CdipImportJob job = Job("cdip_64");
  NoNotices notices;
  (void)ImportCdip(job, notices);
  const std::vector<CdipRecord> gauge = ReadGauge(job.output);
  // Must stop the test here on a mismatch, because the loop indexes the two-element arrays below
  // by gauge record.
  ASSERT_EQ(gauge.size(), 2u);

  CdipNetcdfSource source = OpenCdipNetcdf(job.input);
  // Gauge records and netCDF records are numbered differently: record 1 is flagged and skipped, so
  // gauge[1] is compared with netCDF record 2, an hour after the first.
  const size_t good_records[] = {0, 2};
  const int hours[] = {0, 1};
  for (size_t r = 0; r < gauge.size(); ++r) {
    SCOPED_TRACE(r);
    CdipNetcdfRecord from;
    ReadCdipNetcdfRecord(source, good_records[r], from);
    const CdipRecord& read = gauge[r];
    EXPECT_EQ(TimeStampOf(read), 19020600 + hours[r]);
    EXPECT_EQ(read.mi, 0);
    EXPECT_EQ(read.latitude_degrees, 28);
    // Decimal degrees are split into whole degrees and minutes: 28.878 gives 28 degrees and 0.878
    // · 60 = 52.68 minutes.
    EXPECT_NEAR(read.latitude_minutes, 0.878f * 60.0f, 0.5e-3f);
    EXPECT_EQ(read.latitude_hemisphere, 'N');
    EXPECT_EQ(read.longitude_degrees, 78);
    EXPECT_NEAR(read.longitude_minutes, 0.485f * 60.0f, 0.5e-3f);
    EXPECT_EQ(read.longitude_hemisphere, 'W');
    EXPECT_NEAR(read.depth, 872.6f, 0.5e-3f);
    // Columns 8-14 hold a blank and d.dddd, 22-28 and 52-58 likewise, 39-45 dd.ddd.
    EXPECT_NEAR(read.Hs, *from.Hs, 0.5e-4f);
    EXPECT_NEAR(read.Tp, *from.Tp, 0.5e-4f);
    EXPECT_NEAR(read.Ta, *from.Ta, 0.5e-4f);
    EXPECT_NEAR(read.Dp, *from.Dp, 0.5e-3f);
    for (size_t b = 0; b < from.bands.size(); ++b) {
      SCOPED_TRACE(b);
      // The density tolerance is relative, so where the source density is 0 it is 0 too, and the
      // band must read back as exactly zero.
      cdip_fixtures::ExpectBandReadBack(read.bands[b], from.bands[b]);
    }
  }
}

// The energy of each record, summed over the file's 100 bands, is what the
// gauge file's 64 bands hold, and so is the height 4·sqrt(m0) near waveHs.
TEST_P(CdipImportTest, TheFinerLayoutKeepsEachRecordsEnergy) {
  const CdipImportJob job = Job("cdip_100");
  NoNotices notices;
  const CdipImportSummary summary = ImportCdip(job, notices);
  EXPECT_EQ(CdipImportSummaryLines(summary)[0], job.input + ": 2 records, 100 bands redistributed onto the gauge file's 64 bands");
  const std::vector<CdipRecord> gauge = ReadGauge(job.output);
  ASSERT_EQ(gauge.size(), 2u);
  CdipNetcdfSource source = OpenCdipNetcdf(job.input);
  for (size_t r = 0; r < gauge.size(); ++r) {
    SCOPED_TRACE(r);
    CdipNetcdfRecord from;
    // Both records of this fixture are written, so the same index serves the gauge file and the
    // netCDF file here.
    ReadCdipNetcdfRecord(source, r, from);
    double source_m0 = 0.0, gauge_m0 = 0.0;
    // Energy is density times width summed over the bands. The densities themselves cannot be
    // compared, because the two layouts have different bands.
    for (const CdipBand& band : from.bands) source_m0 += static_cast<double>(band.E * band.bandwidth);
    for (const CdipBand& band : gauge[r].bands) gauge_m0 += static_cast<double>(band.E * band.bandwidth);
    EXPECT_NEAR(gauge_m0 / source_m0, 1.0, 1e-5);
    // One part in a thousand: for a height of 2 m the two may differ by 2 mm.
    EXPECT_NEAR(4.0 * std::sqrt(gauge_m0), static_cast<double>(gauge[r].Hs), 1e-3 * static_cast<double>(gauge[r].Hs));
  }
}

TEST_P(CdipImportTest, TheWindowTakesSampleStartsByTheHour) {
  struct Case {
    long long start, end;
    long written, outside, flagged;
  };
  // Both ends of the window are inclusive yyyymmddhh hours. The window is applied before the flag:
  // in the last row the flagged 00:30 record counts as outside and not as flagged. Each record
  // falls under one count, so every row adds up to 3, as in 1 + 2 + 0.
  const Case cases[] = {
      {0, 9999123123, 2, 0, 1},
      {2019020600, 2019020600, 1, 1, 1},  // 00:00 and the flagged 00:30
      {2019020601, 2019020601, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CdipImportJob job = Job("cdip_64");
    job.start = c.start;
    job.end = c.end;
    NoNotices notices;
    CdipImportSummary summary = ImportCdip(job, notices);
    EXPECT_EQ(summary.records_written, c.written);
    EXPECT_EQ(summary.outside_window, c.outside);
    // Indexing the map yields 0 where flag 4 was never entered, as in the last row; this needs a
    // summary that is not const.
    EXPECT_EQ(summary.skipped_by_flag[4], c.flagged);
    EXPECT_EQ(ReadGauge(job.output).size(), static_cast<size_t>(c.written));
  }
  // A window that keeps no record writes nothing, as the NDBC importer does.
  CdipImportJob empty = Job("cdip_64");
  empty.start = 2019020602;
  // The cases above left a gauge file at this path, which would make the final check for a missing
  // file fail.
  std::filesystem::remove(empty.output);
  NoNotices notices;
  EXPECT_FATAL((void)ImportCdip(empty, notices),
               empty.output + ": no record to write: of the 3 records of " + empty.input +
                   ", 3 lie outside the window and 0 are flagged (waveFlagPrimary not 1)");
  EXPECT_FALSE(std::filesystem::exists(empty.output));
}

// The refusal comes from the band layout, and a file already at the output path must keep its
// text, so a failed run does not cost the user an earlier result.
TEST_P(CdipImportTest, AFailedImportLeavesTheOutputAsItWas) {
  CdipImportJob job = Job("cdip_9band");
  test::WriteText(job.output, "earlier gauge file\n");
  NoNotices notices;
  EXPECT_FATAL((void)ImportCdip(job, notices),
               job.input + ": variable waveFrequency: 9 frequency bands: only the 64-band and the 100-band "
                           "layouts can be written as a gauge file");
  EXPECT_EQ(test::ReadText(job.output), "earlier gauge file\n");
  EXPECT_TRUE(test::TemporaryFilesIn(std::filesystem::path(job.output).parent_path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CdipImportTest, cdip_fixtures::Kinds());

// The two stamps are one hour apart, the smallest step a window can express. A window of a single
// hour, with equal start and end, is valid, as the window test shows.
TEST(CdipImportJobTest, RefusesAWindowThatEndsBeforeItStarts) {
  NoNotices notices;
  CdipImportJob backwards;
  backwards.input = Fixture("cdip_64", "nc3");
  backwards.output = "unused.txt";
  backwards.start = 2019020602;
  backwards.end = 2019020601;
  EXPECT_FATAL((void)ImportCdip(backwards, notices),
               backwards.input + ": the window starts at 2019020602, after its end 2019020601");
}

// A time beyond the two-digit years (or beyond any calendar: the int64 maximum,
// which the minutes would overflow) is refused before it is turned into a stamp.
TEST(CdipSampleTimeTest, OnlyTheYears1900To2099AreTimes) {
  EXPECT_TRUE(IsNetcdfTimeInRange(-2208988800.0));
  EXPECT_FALSE(IsNetcdfTimeInRange(-2208988801.0));
  EXPECT_TRUE(IsNetcdfTimeInRange(4102444799.0));
  EXPECT_FALSE(IsNetcdfTimeInRange(4102444800.0));
  EXPECT_FALSE(IsNetcdfTimeInRange(static_cast<double>(std::numeric_limits<long long>::max())));
  EXPECT_FALSE(IsNetcdfTimeInRange(std::nan("")));
}

// The expected texts follow from adding 30 seconds and rounding down to a whole minute: 1799 + 30
// = 1829 gives minute 30, and -31 + 30 = -1 falls into the minute before. Times before 1970 must
// round down as well, not towards zero. The 2000-02-29 case covers the leap day of a century year
// divisible by 400.
TEST(CdipSampleTimeTest, RoundsToTheMinute) {
  struct Case {
    long long seconds;
    const char* text;
  };
  const Case cases[] = {
      {1549411200, "2019-02-06 00:00"},
      {1549411200 + 1799, "2019-02-06 00:30"},  // 00:29:59
      {1549411200 - 31, "2019-02-05 23:59"},
      {1549411200 - 30, "2019-02-06 00:00"},  // half a minute rounds up
      {951782400, "2000-02-29 00:00"},
      {-60, "1969-12-31 23:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(CdipSampleTimeText(c.seconds), c.text);
  }
}

}  // namespace
}  // namespace quellan
