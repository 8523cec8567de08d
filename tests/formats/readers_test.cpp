// The readers of the program's own files, by round trip through their writers.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/dravok_format_file.h"
#include "formats/dravok_format_reader.h"
#include "formats/fixed_format.h"
#include "formats/output_fields.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/kelmarin_spectrum_reader.h"
#include "formats/output_layout.h"
#include "formats/spectral_table_file.h"
#include "formats/spectral_table_reader.h"
#include "formats/wave_parameter_file.h"
#include "formats/wave_parameter_reader.h"
#include "support/expect_fatal.h"
#include "support/files.h"

namespace quellan {
namespace {

using test::TempFolder;
using test::WriteText;

std::vector<WaveParameterRow> ReadAllRows(const std::string& name, NoticeSink& notices) {
  WaveParameterReader reader = OpenWaveParameterReader(name);
  std::vector<WaveParameterRow> rows;
  WaveParameterRow row;
  while (ReadWaveParameterRow(reader, row, notices)) rows.push_back(row);
  return rows;
}

TEST(WaveParameterReaderTest, EveryVariantReadsBackWhatWasWritten) {
  // Values with no more decimals than the narrowest variant keeps, so every variant
  // must give them back exactly.
  const WaveParameterRow written{5, 12, 31, 23, 23.5f, 1.25f, 12.5f, 8.1f, 273.0f, 99.0f, 999.0f};
  // The coarsest fields set the limits for the values above: directions keep no decimals in A to
  // C, periods and wind speed keep one, and height keeps two. Hence 273.0, 8.1 and 1.25, which
  // survive the text and parse to the same floats.
  const ParameterVariant variants[] = {ParameterVariant::kA, ParameterVariant::kB, ParameterVariant::kC,
                                       ParameterVariant::kD, ParameterVariant::kE};
  for (ParameterVariant variant : variants) {
    SCOPED_TRACE(static_cast<int>(variant));
    TempFolder folder;
    const std::string name = (folder / "p.out").string();
    OutputFile file = CreateOutputFile(name, test::TestOutputs());
    WriteWaveParameterRow(file, written, variant);
    WriteWaveParameterRow(file, written, variant);
    // The file must be closed before it is recognised and read, so that both rows are on disk.
    CloseOutputFile(file);
    EXPECT_EQ(RecogniseOutputLayout(name), OutputLayout::kWaveParameters);

    CollectedNotices notices;
    const std::vector<WaveParameterRow> rows = ReadAllRows(name, notices);
    ASSERT_EQ(rows.size(), 2u);
    // The second row is the one checked, which also shows that the reader moved past the first row
    // by the right length.
    const WaveParameterRow& row = rows[1];
    EXPECT_EQ(row.yy, 5);
    EXPECT_EQ(row.mm, 12);
    EXPECT_EQ(row.dd, 31);
    // Variant A writes the time as a fractional hour (23.5), the others as a whole hour (23). Only
    // one of the two members is in the file, so only that one can be compared.
    if (variant == ParameterVariant::kA) EXPECT_EQ(row.hour_of_day, 23.5f);
    else EXPECT_EQ(row.hour, 23);
    EXPECT_EQ(row.height, written.height);
    EXPECT_EQ(row.peak_period, written.peak_period);
    EXPECT_EQ(row.mean_period, written.mean_period);
    EXPECT_EQ(row.direction, written.direction);
    EXPECT_EQ(row.wind_speed, written.wind_speed);
    EXPECT_EQ(row.wind_direction, written.wind_direction);
    EXPECT_TRUE(notices.lines().empty());
  }
}

// Three kinds of damage, with three outcomes: an asterisk field costs only its own value, a cut
// last line costs only its own row, and a line of the wrong length anywhere else is fatal.
TEST(WaveParameterReaderTest, AsterisksCutLinesAndForeignLines) {
  TempFolder folder;
  const std::string name = (folder / "p.dat").string();
  const std::string good = FormatWaveParameterRow({95, 1, 2, 3, 0.0f, 1.5f, 10.0f, 9.0f, 270.0f, 5.0f, 90.0f},
                                                  ParameterVariant::kC);
  // Variant C gives the height six columns with two decimals. The text 1000.00 needs seven, so the
  // writer fills the field with asterisks.
  const std::string tall = FormatWaveParameterRow({95, 1, 2, 4, 0.0f, 1000.0f, 10.0f, 9.0f, 270.0f, 5.0f, 90.0f},
                                                  ParameterVariant::kC);

  // The third line stops at column 30, one column into the mean period, and nothing follows it, so
  // it counts as a cut last record.
  WriteText(name, good + "\n" + tall + "\n" + good.substr(0, 30) + "\n");
  CollectedNotices notices;
  const std::vector<WaveParameterRow> rows = ReadAllRows(name, notices);
  ASSERT_EQ(rows.size(), 2u);
  // The value that did not fit comes back as NaN, and the row is kept. The peak period after it
  // still reads as 10.0, because asterisks fill the same columns as digits would.
  EXPECT_TRUE(std::isnan(rows[1].height));
  EXPECT_EQ(rows[1].peak_period, 10.0f);
  ASSERT_EQ(notices.lines().size(), 2u);
  EXPECT_EQ(notices.lines()[0], name + ":2: columns 17-23 (height): \" ******\" was too wide for its field; "
                                       "read as missing");
  EXPECT_EQ(notices.lines()[1], name + ":3: the line has 30 of its 53 characters: the last record is cut; left out");

  // The same short line as before, now with a full row after it. It can no longer be the cut end
  // of the file, so reading stops with a fatal error.
  WriteText(name, good + "\n" + good.substr(0, 30) + "\n" + good + "\n");
  EXPECT_FATAL(ReadAllRows(name, notices), name + ":2: the line has 30 of its 53 characters");

  WriteText(name, good + "\n" + good + " 12.5  12.5\n");
  EXPECT_FATAL(ReadAllRows(name, notices), name + ":2: the line has 64 characters where the file's rows have 53");
}

TEST(SpectralTableReaderTest, RowsReadBackWhatWasWritten) {
  TempFolder folder;
  const std::string name = (folder / "t.txt").string();
  const SpectralTableRow written{95010100, -12.5f, 1.234f, 8.0f, 3.664f, 5.5f, 67, 20.0f};
  OutputFile file = CreateOutputFile(name, test::TestOutputs());
  WriteSpectralTableHeader(file);
  WriteSpectralTableRow(file, written);
  // Changing only the stamp keeps the row's other fields valid. The ten digits of 1995010100 still
  // fit an int but not the eight columns of the stamp.
  SpectralTableRow too_wide = written;
  too_wide.stamp = 1995010100;  // a four-digit year does not fit INDEX
  WriteSpectralTableRow(file, too_wide);
  CloseOutputFile(file);
  EXPECT_EQ(RecogniseOutputLayout(name), OutputLayout::kSpectralTable);

  CollectedNotices notices;
  SpectralTableReader reader = OpenSpectralTableReader(name);
  SpectralTableRow row;
  ASSERT_TRUE(ReadSpectralTableRow(reader, row, notices));
  EXPECT_EQ(row.stamp, written.stamp);
  EXPECT_EQ(row.angle, written.angle);
  EXPECT_EQ(row.height, written.height);
  EXPECT_EQ(row.peak_period, written.peak_period);
  EXPECT_EQ(row.gamma, written.gamma);
  EXPECT_EQ(row.wind, written.wind);
  EXPECT_EQ(row.nn, written.nn);
  EXPECT_EQ(row.depth, written.depth);
  ASSERT_TRUE(ReadSpectralTableRow(reader, row, notices));
  // An integer has no NaN, so -1 stands for a missing stamp.
  EXPECT_EQ(row.stamp, -1);
  EXPECT_FALSE(ReadSpectralTableRow(reader, row, notices));
  ASSERT_EQ(notices.lines().size(), 1u);
  EXPECT_EQ(notices.lines()[0],
            name + ":4: columns 41-48 (INDEX): \"********\" was too wide for its field; read as missing");
}

TEST(DravokFormatReaderTest, LinesReadBackWhatWasWritten) {
  TempFolder folder;
  const std::string name = (folder / "d.doc").string();
  // No value has more decimals than its field: two for direction, height, period and gamma, one
  // for wind speed, none for wind direction. That is why exact comparison works below.
  const DravokRecord written{95123123, 273.46f, 1.23f, 10.0f, 3.76f, 70, 5.5f, 270.0f};
  OutputFile file = CreateOutputFile(name, test::TestOutputs());
  WriteDravokRecord(file, written);
  CloseOutputFile(file);
  EXPECT_EQ(RecogniseOutputLayout(name), OutputLayout::kDravok);

  NoNotices notices;
  DravokFormatReader reader = OpenDravokFormatReader(name);
  DravokRecord record;
  ASSERT_TRUE(ReadDravokRecord(reader, record, notices));
  EXPECT_EQ(record.stamp, written.stamp);
  EXPECT_EQ(record.direction, written.direction);
  EXPECT_EQ(record.height, written.height);
  EXPECT_EQ(record.peak_period, written.peak_period);
  EXPECT_EQ(record.gamma, written.gamma);
  EXPECT_EQ(record.nn, written.nn);
  EXPECT_EQ(record.wind_speed, written.wind_speed);
  EXPECT_EQ(record.wind_direction, written.wind_direction);
  EXPECT_FALSE(ReadDravokRecord(reader, record, notices));
}

// Densities with five decimals, distinct per frequency and direction.
std::vector<float> Densities(int frequencies, int directions) {
  std::vector<float> out;
  for (int f = 0; f < frequencies; ++f) {
    // Direction varies fastest, so the value for f and d sits at f * directions + d. For example f
    // = 1, d = 2 gives 1002 * 0.00001 = 0.01002. Values stay distinct while there are no more than
    // 1000 directions, so a shifted or swapped value shows up.
    for (int d = 0; d < directions; ++d) out.push_back(static_cast<float>(f * 1000 + d) * 0.00001f);
  }
  return out;
}

TEST(SpectrumReaderTest, EveryVariantReadsBackWhatWasWritten) {
  struct Case {
    // The count width is the number of columns for each of the two counts. With 144 directions a
    // width of 3 would leave no blank between them, so those cases use 4 or 5.
    int frequencies, directions, count_width;
    SpectrumHeaderLayout layout;
    float wind_direction, peak_frequency;
  };
  // The header values suit their layout. Buoy keeps no decimals of the wind direction and five of
  // the peak frequency (-90, 0.08125), while Orvane keeps two and three (-12.25, 0.125).
  const Case cases[] = {
      {30, 35, 3, SpectrumHeaderLayout::kBuoy, -90.0f, 0.08125f},    // Kelmarin, buoy converters
      {12, 72, 3, SpectrumHeaderLayout::kOrvane, -12.25f, 0.125f},   // Orvane full 2-D mode
      {64, 144, 5, SpectrumHeaderLayout::kBuoy, 0.0f, 0.08f},        // CDIP full 2-D
      {38, 144, 4, SpectrumHeaderLayout::kBuoy, 999.0f, 0.0525f},    // NDBC full 2-D
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directions);
    TempFolder folder;
    const std::string name = (folder / "s.eng").string();
    std::vector<float> frequencies;
    for (int i = 0; i < c.frequencies; ++i) frequencies.push_back(0.04f + 0.01f * static_cast<float>(i));
    const std::vector<float> densities = Densities(c.frequencies, c.directions);
    OutputFile file = CreateOutputFile(name, test::TestOutputs());
    // The order of these calls is the order of the file: counts, then frequencies, then the end of
    // the header, and only then the records.
    WriteSpectrumCountLine(GatheredText(file), c.frequencies, c.directions, c.count_width);
    WriteSpectrumFrequencyLines(GatheredText(file), frequencies);
    EndHeader(file);
    for (int stamp : {5123121, 5123124}) {
      WriteSpectrumRecord(file, {stamp, 7.5f, c.wind_direction, c.peak_frequency}, c.layout, densities, c.directions);
    }
    CloseOutputFile(file);
    EXPECT_EQ(RecogniseOutputLayout(name), OutputLayout::kSpectrum);

    NoNotices notices;
    SpectrumReader reader = OpenSpectrumReader(name, notices);
    ASSERT_EQ(reader.directions, c.directions);
    ASSERT_EQ(reader.frequencies.size(), frequencies.size());
    // The tolerance is half a unit of the fifth decimal, the most that rounding to the written
    // text can move a value.
    for (size_t i = 0; i < frequencies.size(); ++i) EXPECT_NEAR(reader.frequencies[i], frequencies[i], 5e-6f);
    SpectrumRecord record;
    ASSERT_TRUE(ReadSpectrumRecord(reader, record, notices));
    // The second read refills the same record, so the checks below are on stamp 5123124. Anything
    // left over from the first record would show in the stamp.
    ASSERT_TRUE(ReadSpectrumRecord(reader, record, notices));
    // The layout is given to WriteSpectrumRecord and not to the header calls, so the file shows it
    // only in the records' own header lines.
    EXPECT_EQ(reader.layout, c.layout);
    EXPECT_EQ(record.header.stamp, 5123124);
    EXPECT_EQ(record.header.wind_speed, 7.5f);
    EXPECT_EQ(record.header.wind_direction, c.wind_direction);
    EXPECT_EQ(record.header.peak_frequency, c.peak_frequency);
    ASSERT_EQ(record.densities.size(), densities.size());
    // ASSERT stops at the first wrong density; the largest case has 64 * 144 = 9216 of them.
    for (size_t i = 0; i < densities.size(); ++i) ASSERT_NEAR(record.densities[i], densities[i], 5e-6f) << i;
    EXPECT_FALSE(ReadSpectrumRecord(reader, record, notices));
  }
}

TEST(SpectrumReaderTest, CutLastRecordAndAsterisks) {
  TempFolder folder;
  const std::string name = (folder / "s.eng").string();
  const std::vector<float> frequencies = {0.05f, 0.06f};
  std::vector<float> densities = Densities(2, 35);
  // The text 12345.60000 has eleven characters. Index 3 is the fourth value of a density line, and
  // with eleven columns a value (a blank and ten) its digits take columns 35-44.
  densities[3] = 12345.6f;  // too wide for ten columns
  OutputFile file = CreateOutputFile(name, test::TestOutputs());
  WriteKelmarinSpectrumHeader(file, frequencies, 35);
  WriteSpectrumRecord(file, {95010100, 0.0f, 0.0f, 0.1f}, SpectrumHeaderLayout::kBuoy, densities, 35);
  WriteSpectrumRecord(file, {95010101, 0.0f, 0.0f, 0.1f}, SpectrumHeaderLayout::kBuoy, densities, 35);
  CloseOutputFile(file);
  // Cut the file inside the second record's fourth density line: lines 1-2 hold the
  // counts and frequencies, 3-13 the first record, 14 the second header, 15-17 full
  // density lines.
  std::vector<std::string> lines = test::SplitLines(test::ReadText(name));
  lines.resize(18);
  lines.back().resize(20);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  WriteText(name, text);

  CollectedNotices notices;
  SpectrumReader reader = OpenSpectrumReader(name, notices);
  SpectrumRecord record;
  ASSERT_TRUE(ReadSpectrumRecord(reader, record, notices));
  EXPECT_TRUE(std::isnan(record.densities[3]));
  EXPECT_FALSE(ReadSpectrumRecord(reader, record, notices));
  const std::vector<std::string> expected = {
      name + ":4: columns 35-44 (density): \"**********\" was too wide for its field; read as missing",
      name + ":15: columns 35-44 (density): \"**********\" was too wide for its field; read as missing",
      name + ":14: the last record is cut: 3 of its 10 density lines; left out",
  };
  EXPECT_EQ(notices.lines(), expected);
}

TEST(OutputLayoutTest, EmptyAndForeignFiles) {
  TempFolder folder;
  const std::string name = (folder / "x.txt").string();
  WriteText(name, "");
  // A file without any text is a layout of its own and not an error, unlike the foreign header
  // below, whose first 40 characters are quoted in the message.
  EXPECT_EQ(RecogniseOutputLayout(name), OutputLayout::kEmpty);
  WriteText(name, "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP  VIS  TIDE\n");
  EXPECT_FATAL((void)RecogniseOutputLayout(name),
               name + ":1: \"#YY  MM DD hh mm WDIR WSPD GST  WVHT   D...\" is none of the program's output layouts");
}

TEST(OutputFieldsTest, ReadsEveryWrittenRealAsTheGeneralParserDoes) {
  // The short path for the writers' own fixed-point text against ParseFixedReal, over
  // the widths and decimals the writers use and values of every size and sign.
  struct Form {
    int width, decimals;
  };
  const Form forms[] = {{10, 5}, {8, 5}, {9, 4}, {12, 4}, {11, 2}, {6, 1}, {6, 0}, {9, 2}, {5, 3}};
  TempFolder folder;
  // ReadOutputReal wants an open file, but the field text is passed to it directly. One blank line
  // is therefore enough content.
  InputFile file = OpenInputFile([&] {
    const std::string name = (folder / "any.txt").string();
    WriteText(name, "\n");
    return name;
  }());
  NoNotices notices;
  std::uint32_t state = 12345u;
  for (const Form& form : forms) {
    for (int i = 0; i < 20000; ++i) {
      // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same sequence on
      // every run, so a failure can be repeated.
      state = state * 1664525u + 1013904223u;
      // The top 24 bits become a fraction from 0 up to but not including 1, exact in a float.
      // Scaling by 2 to the power -12 to 11 keeps the magnitude below 2048.
      const float magnitude = std::ldexp(static_cast<float>(state >> 8) / 16777216.0f, static_cast<int>(state % 24) - 12);
      const float value = (state & 1u) != 0u ? -magnitude : magnitude;
      std::string field;
      AppendReal(field, value, form.width, form.decimals);
      const FieldColumns columns{1, form.width, "value"};
      // No value means the number did not fit: in eight columns with five decimals, 100.00000
      // needs nine. ReadOutputReal must then give NaN.
      const std::optional<float> expected = ParseFixedReal(field);
      const float read = ReadOutputReal(file, field, columns, notices);
      if (!expected) {
        ASSERT_TRUE(std::isnan(read)) << field;  // asterisks
        continue;
      }
      // Both parsers must give the same float, with no tolerance. Zero and negative zero compare
      // equal here, so the sign of a zero is not checked.
      ASSERT_EQ(read, *expected) << "\"" << field << "\"";
    }
  }
  // Forms that differ from plain fixed-point text: a negative zero, no digit after or before the
  // point, an exponent, and blanks among the digits. Each string is ten characters, to match
  // columns 1-10.
  for (const char* field : {"     -0.00", "        0.", "        .5", "  1.25E+01", "  1 2.5   "}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(ReadOutputReal(file, field, {1, 10, "value"}, notices), ParseFixedReal(field).value());
  }
}

}  // namespace
}  // namespace quellan
