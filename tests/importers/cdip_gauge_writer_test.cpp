/*
 * Builds one sample record with a distinct value in most fields, has the writer turn it into the
 * text of a gauge block, and checks that text from three sides. One test compares whole lines so
 * that the columns stay fixed, another passes two blocks through a file to the gauge reader and
 * compares each field, and the last spoils one value at a time and expects a message with the text
 * left alone. The tests start from the same sample, so a change to it also changes the literal
 * lines and tolerances expected further down.
 */
#include "importers/cdip_gauge_writer.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "tests/importers/cdip_fixtures.h"

namespace quellan {
namespace {

CdipRecord SampleRecord() {
  CdipRecord record;
  record.yy = 5;
  record.mo = 12;
  record.dd = 31;
  record.hh = 23;
  record.mi = 30;
  record.latitude_degrees = 32;
  record.latitude_minutes = 57.33f;
  record.latitude_hemisphere = 'N';
  record.longitude_degrees = 117;
  record.longitude_minutes = 6.08f;
  record.longitude_hemisphere = 'W';
  record.depth = 550.25f;
  record.Hs = 1.52f;
  record.Tp = 12.5f;
  record.Dp = 262.0f;
  record.Ta = 7.85f;
  for (int b = 0; b < kCdipBands; ++b) {
    CdipBand& band = record.bands[static_cast<size_t>(b)];
    const float x = static_cast<float>(b);
    band.frequency = 0.025f + 0.01f * x;
    band.bandwidth = 0.005f;
    band.E = 1.2345e-3f * std::pow(7.0f, x / 8.0f);  // 1.2e-3 to 5.4e0: every exponent between
    // Steps of 37 degrees wrap at 360, so band index 10 gets 370 - 360 = 10. No two of the 64
    // bands share a direction, and a band read from the wrong line shows up.
    band.mean_direction = (b * 37) % 360;
    // Runs from -0.1359 to 0.9351 and changes sign between indexes 7 and 8, so the minus sign's
    // column is tried both filled and blank.
    band.a1 = -0.1359f + 0.017f * x;
    band.b1 = -0.7554f;
    band.a2 = 0.4696f - 0.0123f * x;
    band.b2 = 0.1746f;
    band.check = 1.02f;
  }
  // Index 15 would otherwise get 0.175 Hz and 0.005 Hz. These values need all five decimals of the
  // frequency and all four of the width.
  record.bands[15].frequency = 0.10125f;
  record.bands[15].bandwidth = 0.0075f;
  return record;
}

// An empty result from the writer means success. The check is an EXPECT because gtest's ASSERT
// macros return without a value and do not compile in a function that returns a string.
std::string BlockOf(const CdipRecord& record) {
  std::string text;
  EXPECT_FALSE(AppendCdipGaugeBlock(text, record, {"test gauge", "Source: a test"}));
  return text;
}

TEST(CdipGaugeWriterTest, LinesKeepTheReadersColumns) {
  const std::vector<std::string> lines = test::SplitLines(BlockOf(SampleRecord()));
  // Ten header lines and 64 band lines. Band index b is therefore at lines[10 + b], and lines[25]
  // below is index 15.
  ASSERT_EQ(lines.size(), 74u);
  EXPECT_EQ(lines[0], "Sample time (UTC):  0512312330");
  EXPECT_EQ(lines[1], "Station: test gauge");
  EXPECT_EQ(lines[2], "Position  32 57.330N 117 6.0800W");
  EXPECT_EQ(lines[3], "Water depth(m): 550.25");
  EXPECT_EQ(lines[5], "Sample length(s)       0  Sample rate (Hz):    0.0000");
  EXPECT_EQ(lines[6], "Hs(m):  1.5200 Tp(s): 12.500 Dp(deg):  262.00Ta(s): 7.8500");
  EXPECT_EQ(lines[25], "0.10125 0.0075    0.04743   195   0.11910 -0.75540  0.28510  0.17460  1.020");
}

// Every field read back by the gauge reader, to half a unit of its last decimal.
TEST(CdipGaugeWriterTest, TheGaugeReaderReadsEveryFieldBack) {
  const CdipRecord written = SampleRecord();
  test::TempFolder folder;
  const std::string name = (folder / "gauge.txt").string();
  // Two blocks in a row show that the reader stops exactly at the end of the first; a line too
  // many or too few would spoil the second.
  test::WriteText(name, BlockOf(written) + BlockOf(written));
  CdipGaugeReader reader = OpenCdipGaugeReader(name);
  CdipRecord read;
  for (int block = 0; block < 2; ++block) {
    SCOPED_TRACE(block);
    ASSERT_TRUE(ReadCdipRecord(reader, read));
    // The stamp is yymmddhh without its leading zero: 23:30 on 05-12-31 gives hour 24 of the same
    // day, with no carry into the next year.
    EXPECT_EQ(TimeStampOf(read), 5123124);
    EXPECT_EQ(read.mi, 30);
    EXPECT_EQ(read.latitude_degrees, 32);
    EXPECT_NEAR(read.latitude_minutes, 57.33f, 0.5e-3f);
    EXPECT_EQ(read.longitude_hemisphere, 'W');
    EXPECT_NEAR(read.longitude_minutes, 6.08f, 0.5e-4f);
    EXPECT_NEAR(read.depth, 550.25f, 0.5e-2f);
    EXPECT_NEAR(read.Hs, 1.52f, 0.5e-4f);
    EXPECT_NEAR(read.Tp, 12.5f, 0.5e-3f);
    EXPECT_NEAR(read.Dp, 262.0f, 0.5e-2f);
    EXPECT_NEAR(read.Ta, 7.85f, 0.5e-4f);
    for (int b = 0; b < kCdipBands; ++b) {
      SCOPED_TRACE(b);
      cdip_fixtures::ExpectBandReadBack(read.bands[static_cast<size_t>(b)], written.bands[static_cast<size_t>(b)]);
    }
  }
  EXPECT_FALSE(ReadCdipRecord(reader, read));
}

TEST(CdipGaugeWriterTest, AValueTooWideIsReportedAndNothingIsWritten) {
  struct Case {
    const char* name;
    void (*spoil)(CdipRecord&);
    const char* problem;
  };
  const Case cases[] = {
      {"Hs", [](CdipRecord& r) { r.Hs = 1.2e9f; }, "line 7, columns 8-14 (Hs): 1.2e+09 does not fit"},
      {"energy", [](CdipRecord& r) { r.bands[2].E = -1.0f; },
       "line 13, columns 15-25 (energy density): -1.0000E+00 does not fit"},
      {"direction", [](CdipRecord& r) { r.bands[0].mean_direction = 123456; },
       "line 11, columns 27-31 (band direction): 123456 does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CdipRecord record = SampleRecord();
    c.spoil(record);
    std::string out = "before";
    EXPECT_EQ(AppendCdipGaugeBlock(out, record, {}).value_or(""), c.problem);
    EXPECT_EQ(out, "before");
  }
}

}  // namespace
}  // namespace quellan
