// The output file layouts, checked against their column tables and worked examples.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/dravok_format_file.h"
#include "formats/fixed_format.h"
#include "spectral/frequency_grid.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "formats/wave_parameter_file.h"
#include "support/files.h"

namespace quellan {
namespace {

using test::ReadText;
using test::SplitLines;
using test::TempFolder;

// Columns first..last (counted from 1) of `line`.
std::string Columns(const std::string& line, size_t first, size_t last) {
  // Both ends are included, so columns 36-43 become substr(35, 8). A line that ends early gives a
  // shorter text, and the comparison then fails.
  return line.substr(first - 1, last - first + 1);
}

TEST(WaveParameterFileTest, VariantDWorkedLine) {
  const WaveParameterRow row{95, 12, 31, 23, 0.0f, 1.5f, 10.0f, 9.0f, 273.456f, 5.5f, 270.0f};
  const std::string line = FormatWaveParameterRow(row, ParameterVariant::kD);
  EXPECT_EQ(line, "   0 95 12 31 23   1.50  10.0   9.0   273.5   5.5   270.0");
  EXPECT_EQ(line.size(), 57u);
  // The date part takes 16 columns, the height 7 and the two periods 6 each, so the direction
  // starts at column 36. Variant D gives it eight columns and one decimal, and 273.456 becomes
  // 273.5.
  EXPECT_EQ(Columns(line, 36, 43), "   273.5");
  EXPECT_EQ(Columns(line, 50, 57), "   270.0");
}

TEST(WaveParameterFileTest, EveryVariant) {
  // The period 6.25 is exact in binary and so a true tie; it goes to the even digit, 6.2. The
  // direction 273.456 shows the three precisions: 273. in A to C, 273.5 in D and 273.46 in E.
  const WaveParameterRow row{5, 1, 2, 23, 23.5f, 12.34f, 8.3f, 6.25f, 273.456f, 99.0f, 999.0f};
  struct Case {
    ParameterVariant variant;
    const char* expected;
  };
  // In variant A the hour 23.5 and the height 12.34 touch, so fields can be told apart only by
  // column. B and C give the same text here; their difference shows only with a height too wide
  // for B.
  const Case cases[] = {
      {ParameterVariant::kA, "   0  5  1  2 23.512.34   8.3   6.2  273.  99.0  999."},
      {ParameterVariant::kB, "   0  5  1  2 23  12.34   8.3   6.2  273.  99.0  999."},
      {ParameterVariant::kC, "   0  5  1  2 23  12.34   8.3   6.2  273.  99.0  999."},
      {ParameterVariant::kD, "   0  5  1  2 23  12.34   8.3   6.2   273.5  99.0   999.0"},
      {ParameterVariant::kE, "   0  5  1  2 23  12.34   8.3   6.2   273.46  99.0   999.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatWaveParameterRow(row, c.variant), c.expected);
  }
  WaveParameterRow tall = row;
  tall.height = 1000.0f;
  // At 1000.00 the asterisks reveal the width of the height field: six columns in C, which holds
  // up to 999.99, and five in B, which holds up to 99.99.
  EXPECT_EQ(Columns(FormatWaveParameterRow(tall, ParameterVariant::kC), 18, 23), "******");
  EXPECT_EQ(Columns(FormatWaveParameterRow(tall, ParameterVariant::kB), 19, 23), "*****");
  // Date integers past what a float holds exactly, and negative ones, keep their own text.
  WaveParameterRow odd = row;
  // This is 2 to the power 24, plus 1, the first whole number a float cannot hold. In two columns
  // it must turn into asterisks, while -3 just fits.
  odd.yy = 16777217;
  odd.dd = -3;
  odd.hour = -16777217;
  EXPECT_EQ(FormatWaveParameterRow(odd, ParameterVariant::kC), "   0 **  1 -3 **  12.34   8.3   6.2  273.  99.0  999.");
  odd.yy = 7;
  // The hour still holds -16777217, but variant A prints hour_of_day instead, so the bad value
  // leaves no trace in the line.
  EXPECT_EQ(FormatWaveParameterRow(odd, ParameterVariant::kA), "   0  7  1 -3 23.512.34   8.3   6.2  273.  99.0  999.");
}

TEST(DravokFormatFileTest, WorkedRecordAndTooWideValues) {
  const DravokRecord record{95123123, 273.456f, 1.234f, 10.0f, 3.7615941f, 70, 5.5f, 270.0f};
  const std::string line = FormatDravokRecord(record);
  EXPECT_EQ(line, "   95123123     273.46       1.23      10.00       3.76    70       5.5    270.");
  // One blank, ten columns for the stamp, four reals of eleven, six for the integer, ten for wind
  // speed and eight for wind direction make 79.
  EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(Columns(line, 2, 11), "  95123123");
  EXPECT_EQ(Columns(line, 56, 61), "    70");
  EXPECT_EQ(Columns(line, 72, 79), "    270.");

  DravokRecord wide = record;
  // With two decimals this needs twelve characters, one more than the field has.
  wide.height = 123456789.0f;
  EXPECT_EQ(Columns(FormatDravokRecord(wide), 23, 33), "***********");
  // The nearest float is 1234567.875, a tie at two decimals, which goes to the even digit and
  // gives 1234567.88. With ten characters it fits the field.
  wide.height = 1234567.89f;
  EXPECT_EQ(Columns(FormatDravokRecord(wide), 23, 33), " 1234567.88");
  // Exponents a float does not hold exactly, too wide or not, keep their own text.
  for (const int nn : {-99999, 16777217, -16777217}) {
    SCOPED_TRACE(nn);
    DravokRecord odd = record;
    odd.nn = nn;
    std::string want = "   95123123     273.46       1.23      10.00       3.76";
    // AppendInt supplies the expected six columns. The value -99999 fills them exactly, while the
    // other two are too wide, and the text on either side must stay in place.
    AppendInt(want, nn, 6);
    EXPECT_EQ(FormatDravokRecord(odd), want + "       5.5    270.");
  }
}

TEST(SpectralTableFileTest, HeaderAndWorkedRow) {
  TempFolder folder;
  OutputFile file = CreateOutputFile((folder / "bound.txt").string(), test::TestOutputs());
  WriteSpectralTableHeader(file);
  WriteSpectralTableRow(file, SpectralTableRow{95010100, -12.5f, 1.234f, 8.0f, 3.6640367f, 5.5f, 67, 20.0f});
  CloseOutputFile(file);
  const auto lines = SplitLines(ReadText(folder / "bound.txt"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "SPECTRAL TABLE");
  EXPECT_EQ(lines[1],
            "      METHOD      OPTION        TIME       INDEX    ANGLE(1)       HS(1)       TP(1)    GAMMA(1)"
            "    ANGLE(2)       HS(2)       TP(2)    GAMMA(2)        WIND       FETCH       NN(1)       NN(2)"
            "   STDDEV(1)   STDDEV(2)       DEPTH");
  const std::string& row = lines[2];
  // Nineteen fields of twelve columns make 228.
  ASSERT_EQ(row.size(), 228u);
  struct Field {
    size_t first, last;
    const char* text;
  };
  // Eight of these fields come from the row passed in: stamp, angle, height, period, gamma, wind,
  // nn and depth. The other eleven are constants that the writer puts in itself: 0, -1 or
  // 999.0000.
  const Field fields[] = {
      {1, 12, "           0"},       {13, 24, "          -1"},  {25, 36, "    999.0000"},
      {37, 48, "    95010100"},      {49, 60, "    -12.5000"},  {61, 72, "      1.2340"},
      {73, 84, "      8.0000"},      {85, 96, "      3.6640"},  {97, 108, "    999.0000"},
      {109, 120, "    999.0000"},    {121, 132, "    999.0000"}, {133, 144, "    999.0000"},
      {145, 156, "      5.5000"},    {157, 168, "    999.0000"}, {169, 180, "          67"},
      {181, 192, "           0"},    {193, 204, "    999.0000"}, {205, 216, "    999.0000"},
      {217, 228, "     20.0000"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(testing::Message() << "columns " << f.first << "-" << f.last);
    EXPECT_EQ(Columns(row, f.first, f.last), f.text);
  }
}

TEST(SpectralTableFileTest, TooWideValuesTakeAsterisks) {
  const std::string row = FormatSpectralTableRow(SpectralTableRow{199501010, -180.0f, 1.0f, 8.0f, 3.6f, 0.0f, 20, 20.0f});
  // The asterisks fill only the eight columns of the stamp, not the twelve under its heading, and
  // the angle still starts at column 49.
  EXPECT_EQ(Columns(row, 41, 48), "********");  // a nine-digit stamp
  EXPECT_EQ(Columns(row, 49, 60), "   -180.0000");
}

TEST(KelmarinSpectrumFileTest, OneRecordOnTheDefaultGrid) {
  TempFolder folder;
  const FrequencyGrid grid = FixedFrequencyGrid(1);
  std::vector<float> densities(30 * 35, 0.0f);
  // The three values mark places in the grid: the first direction, the last direction of the first
  // frequency (index 34), and the first direction of the second frequency (index 35). The first
  // one is below half a unit of the fifth decimal, so it prints as 0.00000.
  densities[0] = 0.000004f;
  densities[34] = 12345.6f;
  densities[35] = 1.234567f;
  OutputFile file = CreateOutputFile((folder / "bound.eng").string(), test::TestOutputs());
  WriteKelmarinSpectrumHeader(file, Frequencies(grid), 35);
  WriteSpectrumRecord(file, SpectrumRecordHeader{5123124, 7.25f, -90.0f, 0.1f}, SpectrumHeaderLayout::kBuoy, densities,
                      35);
  CloseOutputFile(file);
  const auto lines = SplitLines(ReadText(folder / "bound.eng"));
  // One count line, 30 frequencies at ten a line, one record header, and 30 frequencies of 35 / 7
  // = 5 density lines each.
  ASSERT_EQ(lines.size(), 1u + 3u + 1u + 150u);
  EXPECT_EQ(lines[0], " 30 35");
  EXPECT_EQ(lines[1], " 0.04000 0.05000 0.06000 0.07000 0.08000 0.09000 0.10000 0.11000 0.12000 0.13000");
  EXPECT_EQ(lines[3], " 0.24000 0.25000 0.26000 0.27000 0.28000 0.29000 0.30000 0.31000 0.32000 0.33000");
  // The seven-digit stamp leaves a blank in the first of its eight columns. The wind speed 7.25 is
  // an exact tie and goes to the even digit, 7.2.
  EXPECT_EQ(lines[4], " 5123124     7.2       -90.   0.10000    0.00");
  EXPECT_EQ(lines[5], "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000");
  EXPECT_EQ(lines[9], "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000 **********");
  EXPECT_EQ(lines[10], "    1.23457    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000");
}

TEST(KelmarinSpectrumFileTest, OrvaneHeaderAndLongerGrids) {
  TempFolder folder;
  const FrequencyGrid grid = FixedFrequencyGrid(3);
  std::vector<float> densities(42 * 72, 0.5f);
  OutputFile file = CreateOutputFile((folder / "full.eng").string(), test::TestOutputs());
  WriteKelmarinSpectrumHeader(file, Frequencies(grid), 72);
  WriteSpectrumRecord(file, SpectrumRecordHeader{95010100, 5.5f, 123.456f, 0.125f}, SpectrumHeaderLayout::kOrvane,
                      densities, 72);
  CloseOutputFile(file);
  const auto lines = SplitLines(ReadText(folder / "full.eng"));
  // The 42 frequencies take five lines, the last with two values. The 72 directions take ten full
  // lines of seven and one of two, and the next frequency starts on a new line, hence 42 * 11.
  ASSERT_EQ(lines.size(), 1u + 5u + 1u + 42u * 11u);
  EXPECT_EQ(lines[0], " 42 72");
  EXPECT_EQ(lines[5], " 0.44000 0.45000");
  EXPECT_EQ(lines[6], "95010100     5.5     123.46  0.125    0.00");
  EXPECT_EQ(lines[17], "    0.50000    0.50000");  // the eleventh line of a 72-direction frequency
}

TEST(KelmarinSpectrumFileTest, FullTwoDimensionalCountLines) {
  TempFolder folder;
  OutputFile file = CreateOutputFile((folder / "full2d.eng").string(), test::TestOutputs());
  // The count lines are written from their arguments alone: neither 47 nor 64 matches the two
  // frequencies that follow. Two widths can therefore be tested in one file, which is compared as
  // text and not read back.
  WriteSpectrumCountLine(GatheredText(file), 47, 144, 4);
  WriteSpectrumCountLine(GatheredText(file), 64, 144, 5);
  const float frequencies[] = {0.0325f, 0.0375f};
  WriteSpectrumFrequencyLines(GatheredText(file), frequencies);
  std::vector<float> densities(2 * 144, 0.25f);
  WriteSpectrumRecord(file, SpectrumRecordHeader{95010100, 99.0f, 999.0f, 0.0833333f}, SpectrumHeaderLayout::kBuoy,
                      densities, 144);
  CloseOutputFile(file);
  const auto lines = SplitLines(ReadText(folder / "full2d.eng"));
  // Four lines come before the densities: two of counts, one of frequencies and the record header.
  // Then 144 directions take 20 full lines and one of four values, 21 for each frequency.
  ASSERT_EQ(lines.size(), 4u + 2u * 21u);
  EXPECT_EQ(lines[0], "  47 144");
  EXPECT_EQ(lines[1], "   64  144");
  EXPECT_EQ(lines[2], " 0.03250 0.03750");
  EXPECT_EQ(lines[3], "95010100    99.0       999.   0.08333    0.00");
  // Index 24 is 4 + 20, the short last line of the first frequency.
  EXPECT_EQ(lines[24], "    0.25000    0.25000    0.25000    0.25000");
}

}  // namespace
}  // namespace quellan
