/*
 * Tests the reader of CDIP gauge files, whose records are blocks of 74 lines: ten header lines,
 * then 64 band lines with fields at fixed columns. The fixture writes altered blocks to a
 * temporary file and reads them back, checking values, the quick search for the first depth, and
 * the exact file, line and columns named in errors. A last test needs no file: it compares
 * ReadCdipBands with the general field readers on 20000 generated lines.
 */
#include "cdip/cdip_gauge_reader.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/fixed_fields.h"
#include "support/expect_fatal.h"
#include "support/files.h"
#include "tests/cdip/gauge_file_text.h"

namespace quellan {
namespace {

using test::TempFolder;
using test::WriteText;

// Minutes count as sixtieths, so 12:29 is 12.4833 and rounds to 12, while 12:30 is 12.5 and goes
// up to 13; rounding halves to even would give 12. From 23:30 on the hour becomes 24 and the date
// is not carried over: 5, 12, 31 and 24 make 5123124.
TEST(CdipTimeTest, HourRoundsHalvesUpAndCanReach24) {
  struct Case {
    int yy, mo, dd, hh, mi;
    float hour_of_day;
    int rounded, stamp;
  };
  const Case cases[] = {
      {5, 12, 31, 12, 29, 12.483334f, 12, 5123112},
      {5, 12, 31, 12, 30, 12.5f, 13, 5123113},
      {5, 12, 31, 23, 30, 23.5f, 24, 5123124},
      {5, 12, 31, 23, 45, 23.75f, 24, 5123124},  // 31 December 2005, 23:45: yymmddhh without its leading zero
      {95, 1, 2, 0, 0, 0.0f, 0, 95010200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    CdipRecord record;
    record.yy = c.yy;
    record.mo = c.mo;
    record.dd = c.dd;
    record.hh = c.hh;
    record.mi = c.mi;
    EXPECT_FLOAT_EQ(HourOfDay(record), c.hour_of_day);
    EXPECT_EQ(RoundedHour(record), c.rounded);
    EXPECT_EQ(TimeStampOf(record), c.stamp);
  }
}

// Each test gets a fresh fixture and so its own folder. Within a test every Write goes to the same
// gauge.txt, so only the text written last can be read.
class CdipReaderTest : public testing::Test {
 protected:
  std::string Write(const std::string& text) {
    const std::string name = (folder_ / "gauge.txt").string();
    WriteText(name, text);
    return name;
  }
  // Reads to the end of the file and drops the records, so that an error in any block surfaces
  // from one call.
  static void ReadAll(const std::string& name) {
    CdipGaugeReader reader = OpenCdipGaugeReader(name);
    CdipRecord record;
    while (ReadCdipRecord(reader, record)) {
    }
  }
  // An error located in "gauge.txt:..." as the reader names it: with the folder in front.
  std::string InFolder(const std::string& located) const { return (folder_ / located).string(); }
  TempFolder folder_;
};

// The first block carries distinctive values, so a field read from a neighbour's columns would
// show. The plain block behind it proves that reading moves on to the next record.
TEST_F(CdipReaderTest, ReadsEveryFieldFromItsColumns) {
  gauge_text::Block block = gauge_text::UniformBlock();
  block.yy = 6;
  block.mo = 1;
  block.dd = 2;
  block.hh = 3;
  block.mi = 45;
  block.depth = 550.5f;
  block.Hs = 1.52f;
  block.Tp = 12.5f;
  block.Dp = 262.0f;
  block.Ta = 7.85f;
  gauge_text::Band& band = block.bands[16];
  band.E = 0.12345f;
  band.direction = 263;
  band.a1 = -0.1359f;
  band.b1 = -0.7554f;
  band.a2 = -0.4696f;
  band.b2 = 0.1746f;
  band.check = 1.02f;
  const std::string name = Write(gauge_text::BlockText(block) + gauge_text::BlockText(gauge_text::UniformBlock()));

  CdipGaugeReader reader = OpenCdipGaugeReader(name);
  CdipRecord record;
  ASSERT_TRUE(ReadCdipRecord(reader, record));
  EXPECT_EQ(record.yy, 6);
  EXPECT_EQ(record.mo, 1);
  EXPECT_EQ(record.dd, 2);
  EXPECT_EQ(record.hh, 3);
  EXPECT_EQ(record.mi, 45);
  EXPECT_EQ(record.latitude_degrees, 32);
  EXPECT_FLOAT_EQ(record.latitude_minutes, 57.33f);
  EXPECT_EQ(record.latitude_hemisphere, 'N');
  EXPECT_EQ(record.longitude_degrees, 117);
  EXPECT_FLOAT_EQ(record.longitude_minutes, 16.08f);
  EXPECT_EQ(record.longitude_hemisphere, 'W');
  EXPECT_FLOAT_EQ(record.depth, 550.5f);
  EXPECT_EQ(record.header_integer, 1600);
  EXPECT_FLOAT_EQ(record.header_real, 1.28f);
  EXPECT_FLOAT_EQ(record.Hs, 1.52f);
  EXPECT_FLOAT_EQ(record.Tp, 12.5f);
  EXPECT_FLOAT_EQ(record.Dp, 262.0f);
  EXPECT_FLOAT_EQ(record.Ta, 7.85f);
  const CdipBand& read = record.bands[16];
  EXPECT_FLOAT_EQ(read.frequency, 0.11f);
  EXPECT_FLOAT_EQ(read.bandwidth, 0.01f);
  EXPECT_FLOAT_EQ(read.E, 0.12345f);
  EXPECT_EQ(read.mean_direction, 263);
  EXPECT_FLOAT_EQ(read.a1, -0.1359f);
  EXPECT_FLOAT_EQ(read.b1, -0.7554f);
  EXPECT_FLOAT_EQ(read.a2, -0.4696f);
  EXPECT_FLOAT_EQ(read.b2, 0.1746f);
  EXPECT_FLOAT_EQ(read.check, 1.02f);
  // The first and last bands show that the band lines are taken from the right start and through
  // to the end.
  EXPECT_FLOAT_EQ(record.bands[0].frequency, 0.025f);
  EXPECT_FLOAT_EQ(record.bands[63].frequency, 0.58f);

  // Reuses the same record on purpose: minute 45 must become 0 and the energy 0.12345 must become
  // 1, with nothing left over from the first block.
  ASSERT_TRUE(ReadCdipRecord(reader, record));  // the second block replaces the first
  EXPECT_EQ(record.mi, 0);
  EXPECT_FLOAT_EQ(record.bands[16].E, 1.0f);
  EXPECT_FALSE(ReadCdipRecord(reader, record));
  // Both blocks were consumed in full: 2 * 74 = 148 lines.
  EXPECT_EQ(reader.file.line_number, 148);
}

TEST_F(CdipReaderTest, BlankAndPointFieldsReadAsZero) {
  std::string text = gauge_text::BlockText(gauge_text::UniformBlock());
  // Line 4 with its depth field blank, and a band whose coefficients are lone points.
  const size_t line4 = text.find("Water depth(m):");
  // The replacement is as long as what it replaces, the 15 characters of the label and 7 of the
  // field, so no later text moves.
  text.replace(line4, 22, "Water depth(m):       ");
  // Finds the end of the line holding frequency 0.03, which is bands[1]. The search back for its
  // start begins one character earlier, or it would stop at this same newline.
  const size_t band = text.find('\n', text.find(" 0.0300")) ;
  const size_t start = text.rfind('\n', band - 1) + 1;
  // Offset 32 is column 33, where a1 begins. The 36 characters cover the four coefficients, each
  // nine columns wide with a point in the last.
  text.replace(start + 32, 36, "        .        .        .        .");
  const std::string name = Write(text);
  CdipGaugeReader reader = OpenCdipGaugeReader(name);
  CdipRecord record;
  ASSERT_TRUE(ReadCdipRecord(reader, record));
  EXPECT_EQ(record.depth, 0.0f);
  EXPECT_EQ(record.bands[1].a1, 0.0f);
  EXPECT_EQ(record.bands[1].b2, 0.0f);
  // A blank depth is a depth of zero, which differs from the nullopt of a file without a record.
  EXPECT_EQ(FirstRecordDepth(name), std::optional<float>(0.0f));
}

TEST_F(CdipReaderTest, FirstPassFindsTheDepthOrNoRecord) {
  gauge_text::Block block = gauge_text::UniformBlock();
  block.depth = 42.5f;
  EXPECT_EQ(FirstRecordDepth(Write(gauge_text::BlockText(block))), std::optional<float>(42.5f));
  EXPECT_EQ(FirstRecordDepth(Write("")), std::nullopt);
  // Four lines are enough for the first pass.
  const std::string text = gauge_text::BlockText(block);
  // Each pass moves `end` to the start of the next line, so after four it is the length of the
  // first four lines, the fourth being the one with the depth.
  size_t end = 0;
  for (int i = 0; i < 4; ++i) end = text.find('\n', end) + 1;
  EXPECT_EQ(FirstRecordDepth(Write(text.substr(0, end))), std::optional<float>(42.5f));
}

TEST_F(CdipReaderTest, CutBlocksAndBadFieldsNameFileLineAndColumns) {
  const std::string one = gauge_text::BlockText(gauge_text::UniformBlock());
  size_t cut = 0;
  for (int i = 0; i < 40; ++i) cut = one.find('\n', cut) + 1;  // 40 lines of the second block
  EXPECT_FATAL(ReadAll(Write(one + one.substr(0, cut))),
               InFolder("gauge.txt:115: the file ends inside a record: line 41 of its 74 lines is missing"));
  EXPECT_FATAL(ReadAll(Write(one + one.substr(0, one.find('\n') + 1))),
               InFolder("gauge.txt:76: the file ends inside a record: line 2 of its 74 lines is missing"));
  // Blank lines at the end of a file are no record; a blank line inside a cut block is no excuse.
  EXPECT_NO_THROW(ReadAll(Write(one + "\n   \n\n")));
  const size_t line2 = one.find('\n') + 1;
  const size_t line4 = one.find('\n', one.find('\n', line2) + 1) + 1;
  EXPECT_FATAL(ReadAll(Write(one + "\n" + one.substr(line2, line4 - line2))),
               InFolder("gauge.txt:78: the file ends inside a record: line 4 of its 74 lines is missing"));
  EXPECT_EQ(FirstRecordDepth(Write("\n\n")), std::nullopt);

  struct Case {
    int line;        // 1-based line of the block
    size_t column;   // 1-based first column to overwrite
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {1, 21, "x5", "gauge.txt:75: columns 21-22 (year): \"x5\" is not a whole number"},
      {1, 29, "3.", "gauge.txt:75: columns 29-30 (minute): \"3.\" is not a whole number"},
      {4, 16, "  12,5 ", "gauge.txt:78: columns 16-22 (water depth): \"  12,5 \" is not a number"},
      {7, 8, "   1.2x", "gauge.txt:81: columns 8-14 (Hs): \"   1.2x\" is not a number"},
      {7, 39, "  *****", "gauge.txt:81: columns 39-45 (Dp): \"  *****\" is not a number"},
      {11, 15, " 1.0000E+99", "gauge.txt:85: columns 15-25 (energy density): \" 1.0000E+99\" is not a number"},
      {74, 27, " 26.5", "gauge.txt:148: columns 27-31 (band direction): \" 26.5\" is not a whole number"},
      {74, 60, "   0.1O00", "gauge.txt:148: columns 60-68 (b2): \"   0.1O00\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string second = one;
    size_t start = 0;
    for (int i = 1; i < c.line; ++i) start = second.find('\n', start) + 1;
    // Overwrites exactly as many characters as the text has, so all other fields keep their
    // columns.
    second.replace(start + c.column - 1, std::string(c.text).size(), c.text);
    EXPECT_FATAL(ReadAll(Write(one + second)), InFolder(c.error));
  }
}

// A band line's fields as the general field readers read them, or the error.
struct BandReading {
  CdipBand band;
  std::string error;
};

// The reference for the generated lines. Fields are read from left to right and the first bad one
// ends the reading, so `error` names the leftmost fault and the band stays partly filled. Only the
// energy goes through the non-negative reader; columns 26, 32 and 69 belong to no field.
BandReading FieldByField(const std::string& line) {
  BandReading reading;
  const LineOrigin origin{"g.txt", 11};
  try {
    CdipBand& band = reading.band;
    band.frequency = ReadRealField(origin, line, {1, 7, "band frequency"});
    band.bandwidth = ReadRealField(origin, line, {8, 14, "band width"});
    band.E = ReadNonNegativeRealField(origin, line, {15, 25, "energy density"});
    band.mean_direction = ReadIntField(origin, line, {27, 31, "band direction"});
    band.a1 = ReadRealField(origin, line, {33, 41, "a1"});
    band.b1 = ReadRealField(origin, line, {42, 50, "b1"});
    band.a2 = ReadRealField(origin, line, {51, 59, "a2"});
    band.b2 = ReadRealField(origin, line, {60, 68, "b2"});
    band.check = ReadRealField(origin, line, {70, 75, "check factor"});
  } catch (const FatalError& error) {
    reading.error = error.what();
  }
  return reading;
}

// The band lines read as the buoys write them give the fields, bits and errors
// of the general field readers: lines of random values (signs, negative zeros,
// energies over 24 decades, values too wide for their columns) and the same
// with one or two columns overwritten (blanks, signs, points, exponent letters).
TEST(CdipBandLinesTest, WrittenLinesReadAsFieldByField) {
  // A fixed seed, so that a failing line comes up again on the next run.
  std::mt19937 random(2024);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> decade(-13.0f, 11.0f);
  // The format below gives at least 7 + 7 + 11 + 1 + 5 + 1 + 36 + 1 + 6 = 75 characters, so index
  // 74 exists in every line.
  std::uniform_int_distribution<int> column(0, 74);
  std::uniform_int_distribution<int> edits(0, 2);
  const std::string replacements = " -+.0123456789EeDx";
  std::uniform_int_distribution<size_t> replacement(0, replacements.size() - 1);
  const std::string valid = gauge_text::BlockText(gauge_text::UniformBlock());
  size_t at = 0;
  for (int i = 0; i < 10; ++i) at = valid.find('\n', at) + 1;
  const std::string other = valid.substr(at, valid.find('\n', at) - at);  // a band line that reads
  int mismatches = 0;
  for (int n = 0; n < 20000; ++n) {
    // At scale 3000 a value such as -2999.1234 takes ten characters where its field has nine,
    // which pushes the rest of the line out of its columns.
    const float scale = n % 3 == 0 ? 1.0f : n % 3 == 1 ? 30.0f : 3000.0f;
    char text[128];
    // Every seventh energy is negative, every fifth a2 is -0.0, and b2 is so small that four
    // decimals leave only 0.0000 or -0.0000.
    std::snprintf(text, sizeof text, "%7.4f%7.4f%11.4E %5d %9.4f%9.4f%9.4f%9.4f %6.2f",
                  static_cast<double>(std::fabs(unit(random))), static_cast<double>(unit(random) * 0.01f),
                  static_cast<double>((n % 7 == 0 ? -1.0f : 1.0f) * std::pow(10.0f, decade(random))),
                  static_cast<int>(unit(random) * scale * 10.0f), static_cast<double>(unit(random) * scale),
                  static_cast<double>(unit(random)), static_cast<double>(n % 5 == 0 ? -0.0f : unit(random)),
                  static_cast<double>(unit(random) * 1e-5f), static_cast<double>(unit(random) * scale));
    std::string line = text;
    for (int e = edits(random); e > 0; --e) {
      line[static_cast<size_t>(column(random))] = replacements[replacement(random)];
    }
    const BandReading want = FieldByField(line);
    // The line as band line 1 of a block whose other lines read.
    CdipBandLines lines;
    // Must equal the line number in FieldByField, because the error texts are compared whole.
    lines.first_line = 11;
    for (size_t b = 0; b < kCdipBands; ++b) {
      // Taken before the line is appended. Line b thus runs from starts[b] up to starts[b + 1],
      // newline included, whatever its length, and the extra entry after the loop closes the last
      // line.
      lines.starts[b] = static_cast<std::uint32_t>(lines.text.size());
      lines.text += (b == 0 ? line : other) + "\n";
    }
    lines.starts[kCdipBands] = static_cast<std::uint32_t>(lines.text.size());
    CdipRecord record;
    std::string error;
    try {
      ReadCdipBands("g.txt", lines, record);
    } catch (const FatalError& e) {
      error = e.what();
    }
    const CdipBand& got = record.bands[0];
    // Compares bits, so that a lost sign on a negative zero counts as a mismatch.
    const auto same = [](float a, float b) {
      return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };
    // When both sides fail, the messages alone decide, since the reference band is then
    // incomplete.
    const bool equal = error == want.error &&
                       (!error.empty() ||
                        (same(got.frequency, want.band.frequency) && same(got.bandwidth, want.band.bandwidth) &&
                         same(got.E, want.band.E) && got.mean_direction == want.band.mean_direction &&
                         same(got.a1, want.band.a1) && same(got.b1, want.band.b1) && same(got.a2, want.band.a2) &&
                         same(got.b2, want.band.b2) && same(got.check, want.band.check)));
    // Counts every mismatch but prints just the first five, so a broad failure does not flood the
    // log; the check after the loop reports the total.
    if (!equal && ++mismatches <= 5) ADD_FAILURE() << "\"" << line << "\": " << error << " / " << want.error;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace quellan
