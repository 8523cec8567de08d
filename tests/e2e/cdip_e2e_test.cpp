// End-to-end cases of the CDIP converter (menu item 2) through the real executable.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "tests/cdip/gauge_file_text.h"

namespace quellan::e2e {
namespace {

using gauge_text::Block;
using gauge_text::BlockText;
using gauge_text::UniformBlock;

// The answers, one a line, after the menu choice 2; then Enter at the final
// pause and 9 at the menu.
std::string Script(const std::vector<std::string>& answers) {
  // Answers are consumed in order, so a list must hold exactly the questions that its own choices
  // bring up; with one too few, the closing Enter or the 9 would be taken as an answer.
  // Script({"a.txt", "0"}) gives "2\na.txt\n0\n\n9\n".
  std::string text = "2\n";
  for (const std::string& answer : answers) text += answer + "\n";
  return text + "\n9\n";
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Whatever is not set here keeps its UniformBlock value, and the tests rely on those values in the
// expected lines (12.5, 7.8, 262.). Date and hour, run together, make the stamp that windows and
// summaries use: At(5, 12, 31, 21, 0, ...) has the stamp 5123121.
Block At(int yy, int mo, int dd, int hh, int mi, float Hs) {
  Block block = UniformBlock();
  block.yy = yy;
  block.mo = mo;
  block.dd = dd;
  block.hh = hh;
  block.mi = mi;
  block.Hs = Hs;
  return block;
}

std::string Blocks(const std::vector<Block>& blocks) {
  std::string text;
  for (const Block& block : blocks) text += BlockText(block);
  return text;
}

// 24 hourly blocks of 5 January 2006, Hs = 1 + hour/100 to tell them apart.
std::string OneDay() {
  std::vector<Block> blocks;
  // The mean of these heights is 1 + 0.01 · 11.5 = 1.115, which the interval test expects as the
  // buoy average whatever hours are written.
  for (int hh = 0; hh < 24; ++hh) blocks.push_back(At(6, 1, 5, hh, 0, 1.0f + 0.01f * static_cast<float>(hh)));
  return Blocks(blocks);
}

// The hour column (15-16) of each line of a whole-hour parameter file.
std::vector<int> Hours(const std::string& text) {
  // substr counts from 0, so offset 14 is column 15. stoi skips the leading blank of a one-digit
  // hour. A file of fractional hours does not fit: its hour runs on as "21.0", and the tests
  // compare such files whole instead.
  std::vector<int> hours;
  for (const std::string& line : SplitLines(text)) hours.push_back(std::stoi(line.substr(14, 2)));
  return hours;
}

// The two blocks of the Kelmarin golden files: energy 1 in every band at
// 21:00; at 22:00 energy 2 with band 10 (0.07 Hz) at 4, so that it is the peak.
std::string TwoBlocks() {
  Block first = At(5, 12, 31, 21, 0, 1.5f);
  Block second = At(5, 12, 31, 22, 0, 2.0f);
  second.Tp = 14.29f;
  second.Dp = 270.0f;
  second.Ta = 8.1f;
  for (auto& band : second.bands) band.E = 2.0f;
  // Bands are numbered from 1 but indexed from 0, so bands[9] is band 10. The first block is left
  // at the uniform energy of 1.
  second.bands[9].E = 4.0f;
  return Blocks({first, second});
}

// The answers for choice 2 come in this order: gauge file, window start, window end, output
// interval, choice, height matching, spectrum filename, orientation, boundary depth, grid. Choices
// 0 and 1 ask nothing after the output filename.
TEST(CdipE2eTest, KelmarinSetMatchesTheHandCheckedFiles) {
  TempFolder folder;
  WriteText(folder / "two.txt", TwoBlocks());
  const RunResult run = RunQuellan(folder, Script({"two.txt", "0", "99999999", "1", "2", "0", "bound.eng", "0", "20", "1"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // An assertion that stops the test, because the next line cuts the menu off by its length and
  // substr throws if the output is shorter than that. The golden console file therefore starts
  // after the menu.
  ASSERT_EQ(run.out.substr(0, MenuText().size()), MenuText());
  ExpectMatchesGolden(run.out.substr(MenuText().size()), "cdip/kelmarin_console.txt");
  ExpectMatchesGolden(ReadText(folder / "bound.eng"), "cdip/bound.eng");
  ExpectMatchesGolden(ReadText(folder / "bound.dat"), "cdip/bound.dat");
  ExpectMatchesGolden(ReadText(folder / "bound.out"), "cdip/bound.out");
  ExpectMatchesGolden(ReadText(folder / "bound.txt"), "cdip/bound.txt");
}

TEST(CdipE2eTest, FullPlaneFileMatchesTheHandCheckedFile) {
  // One block, band b with energy 0.1·b and zero coefficients: every bin of
  // band b holds 0.1·b/(2π). Interval 0 is reset to 1 for spectra.
  Block block = At(5, 12, 31, 21, 0, 1.5f);
  // The index runs from 0 and the band number is b + 1, so the first band gets 0.1 and the last
  // one 6.4. Distinct energies make a band written in the wrong place show up in the golden file.
  for (int b = 0; b < 64; ++b) block.bands[static_cast<size_t>(b)].E = 0.1f * static_cast<float>(b + 1);
  TempFolder folder;
  WriteText(folder / "one.txt", BlockText(block));
  const RunResult run = RunQuellan(folder, Script({"one.txt", "0", "99999999", "0", "1", "full.eng"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.out, "\n\n *** Output time reset to exact every 1 hour interval\n\n Type output spectrum filename (*.eng)\n"));
  // Filenames are padded with blanks to 50 columns: the 8 characters of full.out and 42 blanks
  // here, and the 5 of o.out and 45 blanks in the test of the other choices.
  EXPECT_TRUE(Contains(run.out, "\n *** Output CDIP full-plane wave parameter file\n     full.out" + std::string(42, ' ') +
                                    "\n *** Output full-plane 2-D wave spectral file\n     full.eng" +
                                    std::string(42, ' ') + "\n\n station id = "));
  ExpectMatchesGolden(ReadText(folder / "full.eng"), "cdip/full.eng");
  EXPECT_EQ(ReadText(folder / "full.out"), "   0  5 12 31 21   1.50  12.5   7.8  262.  99.0  999.\n");
}

TEST(CdipE2eTest, EveryRecordWithFractionalHours) {
  // Interval 0 and choice 0: every record in the window, hours with their minutes.
  TempFolder folder;
  // The last two blocks differ from the uniform ones in what they exercise: this one changes the
  // periods and direction as well as the height, and the one after it crosses into the next year
  // at ten past midnight.
  Block late = At(5, 12, 31, 23, 45, 2.25f);
  late.Tp = 9.0f;
  late.Ta = 6.55f;
  late.Dp = 5.0f;
  WriteText(folder / "gauge.txt", Blocks({At(5, 12, 31, 21, 0, 1.5f), At(5, 12, 31, 21, 30, 12.34f), late,
                                          At(6, 1, 1, 0, 10, 0.5f)}));
  const RunResult run = RunQuellan(folder, Script({"gauge.txt", "0", "99999999", "0", "0", "every.out"}));
  EXPECT_EQ(run.status, 0);
  // Interval 0 is a valid answer for the parameter-only choice, so the reset message that the
  // spectrum choices print must not appear.
  EXPECT_FALSE(Contains(run.out, "reset"));
  EXPECT_TRUE(Contains(run.out, "\n\n Type output full-plane wave filename (*.out)\n\n *** Output CDIP full-plane wave "
                                "parameter file\n     every.out"));
  ExpectMatchesGolden(ReadText(folder / "every.out"), "cdip/every.out");
  // The stamp stops at the hour, so 00:10 on 1 January 2006 is 6010100 without its minutes. The
  // average takes in all four records: (1.5 + 12.34 + 2.25 + 0.5) / 4 = 4.1475.
  EXPECT_TRUE(Contains(run.out, " ending wave parameter stamp = 6010100\n\n Average full-plane  (Buoy)  wave height = 4.1475\n"
                                " Finished. Press any key to continue.\n"));
}

TEST(CdipE2eTest, OutputHoursFollowTheRoundedHour) {
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    const char* interval;
    std::vector<int> hours;
    std::vector<std::string> heights;  // columns 19-23
  };
  // A record is written when its rounded hour is a multiple of the interval and not the hour
  // written last. In the half-hourly case 22:29 still rounds to 22 and is dropped, while 22:30
  // rounds to 23 and is written with 1.40. Interval -2 acts like 2: 20 and 22 pass, 21 does not.
  const Case cases[] = {
      // Half-hourly: 21:30 rounds to 22 and is written as 22; 22:00 repeats 22.
      {"half-hourly",
       {At(5, 12, 31, 21, 0, 1.0f), At(5, 12, 31, 21, 30, 1.1f), At(5, 12, 31, 22, 0, 1.2f), At(5, 12, 31, 22, 29, 1.3f),
        At(5, 12, 31, 22, 30, 1.4f)},
       "1",
       {21, 22, 23},
       {" 1.00", " 1.10", " 1.40"}},
      // 23:45 rounds to 24, never an output hour; midnight after it is.
      {"midnight", {At(5, 12, 31, 23, 0, 1.0f), At(5, 12, 31, 23, 45, 1.1f), At(6, 1, 1, 0, 0, 1.2f)}, "1", {23, 0},
       {" 1.00", " 1.20"}},
      {"negative interval", {At(5, 12, 31, 20, 0, 1.0f), At(5, 12, 31, 21, 0, 1.1f), At(5, 12, 31, 22, 0, 1.2f)}, "-2",
       {20, 22}, {" 1.00", " 1.20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteText(folder / "gauge.txt", Blocks(c.blocks));
    const RunResult run = RunQuellan(folder, Script({"gauge.txt", "0", "99999999", c.interval, "0", "hours.out"}));
    EXPECT_EQ(run.status, 0);
    const std::string text = ReadText(folder / "hours.out");
    EXPECT_EQ(Hours(text), c.hours);
    std::vector<std::string> heights;
    // The heights tell which of several records with the same rounded hour was kept, which the
    // hours alone cannot. They are compared as text, so the leading blank of the five-column field
    // belongs to the expected value.
    for (const std::string& line : SplitLines(text)) heights.push_back(line.substr(18, 5));
    EXPECT_EQ(heights, c.heights);
  }
}

TEST(CdipE2eTest, IntervalsThreeAndFiveOverADay) {
  struct Case {
    const char* interval;
    std::vector<int> hours;
  };
  // Output hours are multiples of the interval counted from midnight, not steps from the first
  // record, so 5 ends the day at 20 with a gap of four hours up to the next midnight.
  const Case cases[] = {{"3", {0, 3, 6, 9, 12, 15, 18, 21}}, {"5", {0, 5, 10, 15, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    TempFolder folder;
    WriteText(folder / "day.txt", OneDay());
    const RunResult run =
        RunQuellan(folder, Script({"day.txt", "0", "99999999", c.interval, "2", "0", "b.eng", "0", "0", "1"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Hours(ReadText(folder / "b.out")), c.hours);
    EXPECT_EQ(Hours(ReadText(folder / "b.dat")), c.hours);
    // The table opens with a title and a header line, so its first record is at index 2.
    EXPECT_EQ(SplitLines(ReadText(folder / "b.txt")).size(), c.hours.size() + 2);
    // The boundary depth was skipped: DEPTH carries the buoy depth, 100 m.
    EXPECT_EQ(SplitLines(ReadText(folder / "b.txt"))[2].substr(216), "    100.0000");
    // Four lines come first: the counts and 30 frequencies at ten a line. Each record then has a
    // header line and, for each frequency, 35 directions at seven a line, which is 5 lines. That
    // makes 151 lines a record, so the eight records of interval 3 give 4 + 8 · 151 = 1212.
    EXPECT_EQ(SplitLines(ReadText(folder / "b.eng")).size(), 4 + c.hours.size() * (1 + 30 * 5));
    // The buoy average counts all 24 records, the half-plane one only those written.
    EXPECT_TRUE(Contains(run.out, " Average full-plane  (Buoy)  wave height = 1.115"));
  }
}

TEST(CdipE2eTest, IntervalZeroIsResetForBothSpectrumChoices) {
  for (const char* choice : {"1", "2"}) {
    SCOPED_TRACE(choice);
    TempFolder folder;
    WriteText(folder / "gauge.txt",
              Blocks({At(5, 12, 31, 21, 0, 1.0f), At(5, 12, 31, 21, 30, 1.1f), At(5, 12, 31, 22, 0, 1.2f)}));
    std::vector<std::string> answers = {"gauge.txt", "0", "99999999", "0", choice};
    // Only choice 2 asks for height matching before the filename, and for orientation, depth and
    // grid after it. Giving both choices the same list would put "0" in as the filename of choice
    // 1.
    if (std::string(choice) == "2") answers.insert(answers.end(), {"0", "s.eng", "0", "0", "1"});
    else answers.push_back("s.eng");
    const RunResult run = RunQuellan(folder, Script(answers));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Contains(run.out, " *** Output time reset to exact every 1 hour interval\n"));
    // With the interval reset to 1, 21:30 is written as hour 22 and the 22:00 record is dropped as
    // a repeat. The height 1.10 in the second line, rather than 1.20, proves it.
    EXPECT_EQ(ReadText(folder / "s.out"), "   0  5 12 31 21   1.00  12.5   7.8  262.  99.0  999.\n"
                                          "   0  5 12 31 22   1.10  12.5   7.8  262.  99.0  999.\n");
  }
}

TEST(CdipE2eTest, SixHundredthsGridTakesBandEightFirst) {
  // Band b holds energy b: with p = 0 each half-plane value is b/(2π).
  Block block = At(5, 12, 31, 21, 0, 1.0f);
  for (int b = 0; b < 64; ++b) block.bands[static_cast<size_t>(b)].E = static_cast<float>(b + 1);
  TempFolder folder;
  WriteText(folder / "gauge.txt", BlockText(block));
  // The last answer, 2, selects the grid that starts at 0.06 Hz. The orientation of 30 degrees
  // cannot change the expected values, since without directional coefficients the energy is the
  // same in every direction.
  const RunResult run = RunQuellan(folder, Script({"gauge.txt", "0", "99999999", "1", "2", "0", "g.eng", "30", "0", "2"}));
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = SplitLines(ReadText(folder / "g.eng"));
  ASSERT_EQ(lines.size(), 1 + 4 + 1 + 40 * 5u);
  EXPECT_EQ(lines[0], " 40 35");
  EXPECT_EQ(lines[1].substr(0, 16), " 0.06000 0.07000");
  // The values give the band away: 8/(2π) = 1.27324, then 10/(2π) = 1.59155, so band 9 is passed
  // over between them. The last one is 51/(2π) = 8.11690.
  EXPECT_EQ(lines[6], "    1.27324    1.27324    1.27324    1.27324    1.27324    1.27324    1.27324");  // band 8
  EXPECT_EQ(lines[11].substr(0, 11), "    1.59155");                                                            // band 10
  EXPECT_EQ(lines.back().substr(0, 11), "    8.11690");                                                         // band 51
}

TEST(CdipE2eTest, WindowCutsTheFileAndStopsAtTheFirstRecordPastItsEnd) {
  TempFolder folder;
  // The 20:00 record lies before the window and 23:00 past it. The final 22:00 record would fit
  // the window again but must not be reached. As a repeat of the last written hour it would not
  // show in the hour lists, so it is the average that catches it: 1.15 becomes about 1.233 if 1.4
  // is counted.
  WriteText(folder / "gauge.txt", Blocks({At(5, 12, 31, 20, 0, 1.0f), At(5, 12, 31, 21, 0, 1.1f), At(5, 12, 31, 22, 0, 1.2f),
                                          At(5, 12, 31, 23, 0, 1.3f), At(5, 12, 31, 22, 0, 1.4f)}));
  const RunResult run =
      RunQuellan(folder, Script({"gauge.txt", "5123121", "5123122", "1", "2", "0", "w.eng", "0", "0", "1"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Hours(ReadText(folder / "w.out")), (std::vector<int>{21, 22}));
  EXPECT_EQ(Hours(ReadText(folder / "w.dat")), (std::vector<int>{21, 22}));
  EXPECT_TRUE(Contains(run.out, " ending wave parameter stamp = 5123123\n\n Average full-plane  (Buoy)  wave height = 1.1500001\n"));  // (1.1f + 1.2f) / 2 in float
}

TEST(CdipE2eTest, GaugeFileWithoutABlockGoesStraightToTheEndOfTheRun) {
  // With no block the questions that need one (depth, grid) are not asked: after
  // the orientation the run ends with its summary, the files it created stay
  // empty, and standard error says why. (Whitespace-only lines, a DOS end-of-file
  // mark and a byte-order mark are no block either.) The command line refuses it.
  const char* const texts[] = {"", "\n\n", " \t\n\f\n", "\x1a", "\xEF\xBB\xBF\r\n"};
  const std::string why = "no CDIP gauge block in empty.txt (the file is empty or blank): nothing to convert\n";
  for (const char* text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    TempFolder folder;
    WriteText(folder / "empty.txt", text);
    // The list ends with the orientation, 15, because depth and grid are not asked. Were they
    // asked, they would swallow the Enter and the 9 that Script adds, and the run would not end as
    // expected.
    const RunResult run = RunQuellan(folder, Script({"empty.txt", "0", "99999999", "3", "2", "0", "e.eng", "15"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "quellan: " + why);
    EXPECT_TRUE(Contains(run.out, " Cartesian cooridinates (deg, as in *.sim)\n\n station id = empty.txt"));
    EXPECT_FALSE(Contains(run.out, "CDIP buoy location depth"));
    EXPECT_TRUE(Contains(run.out, " Finished. Press any key to continue.\n"));
    // The files must exist and be empty: not even the title and header lines of the table are
    // written before a first block has been read.
    for (const char* name : {"e.eng", "e.txt", "e.dat", "e.out"}) EXPECT_EQ(ReadText(folder / name), "") << name;

    // The same message comes from both ways in, but the status differs: 0 after the menu run,
    // which carries on to its summary, and 1 from the command line.
    const RunResult line = RunQuellan(folder, "", {"cdip", "empty.txt", "--parameters", "p.out"});
    EXPECT_EQ(line.status, 1);
    EXPECT_EQ(line.err, "quellan: " + why);
  }
}

TEST(CdipE2eTest, NoRecordInTheWindowPrintsZerosNotNaN) {
  TempFolder folder;
  WriteText(folder / "gauge.txt", Blocks({At(5, 12, 31, 20, 0, 1.0f), At(5, 12, 31, 21, 0, 1.1f)}));
  // The window start is compared as a plain number and need not be a real date: 6000000 is above
  // both stamps of December 2005. Every record is read and none counted, so the ending stamp is
  // that of the last one read while the averages have nothing to divide by.
  const RunResult run = RunQuellan(folder, Script({"gauge.txt", "6000000", "99999999", "1", "2", "0", "n.eng", "0", "0", "1"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.out, " ending wave parameter stamp = 5123121\n\n Average full-plane  (Buoy)  wave height = 0\n\n"
                                " Average half-plane (Target) wave height = 0\n\n Average wave height reduction factor    = 0\n"));
  EXPECT_FALSE(Contains(run.out, "nan"));
  EXPECT_EQ(SplitLines(ReadText(folder / "n.txt")).size(), 2u);  // title and header only
  EXPECT_EQ(SplitLines(ReadText(folder / "n.eng")).size(), 4u);  // count and frequency lines only
}

TEST(CdipE2eTest, SummaryDividesByTheBuoyAverageAndNeverShowsInf) {
  // Two uniform blocks (x = 0, p = 0: HalfHeight = 4 sqrt(1050/(2π) · 0.01 · 5
  // · 0.01745329) = 1.52753 m by hand, 1.5275238 summed in float) with the
  // height field of line 7 replaced.
  struct Case {
    const char* name;
    const char* Hs;      // line 7, columns 8-14
    const char* option;  // height matching
    const char* summary;
  };
  // The 1050 in the sum above is the 30 frequencies times the 35 directions of grid 1. One height
  // of 3.0E+38 still fits in a float, but two add up to 6.0E+38, past the limit of about 3.4E+38,
  // which is why the file needs two blocks.
  const Case cases[] = {
      // Negative buoy heights still divide: 1.5275238 / -2.
      {"negative", "  -2.00", "0",
       " Average full-plane  (Buoy)  wave height = -2\n\n"
       " Average half-plane (Target) wave height = 1.5275238\n\n"
       " Average wave height reduction factor    = -0.7637619\n"},
      // Buoy heights whose sum leaves float range: the missing height, no
      // ratio; matching to them overflows, so the records go out unscaled.
      {"beyond float", "3.0E+38", "2",
       " Average full-plane  (Buoy)  wave height = 99\n\n"
       " Average half-plane (Target) wave height = 1.5275238\n\n"
       " Average wave height reduction factor    = 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int hh : {21, 22}) {
      std::string block = BlockText(At(5, 12, 31, hh, 0, 1.0f));
      const size_t line7 = block.find("Hs(m):");
      // The label starts in column 1, so offset 7 is column 8. The replacement must be exactly
      // seven characters wide, as both values are, or everything after it on the line would move
      // out of its columns.
      block.replace(line7 + 7, 7, c.Hs);
      text += block;
    }
    TempFolder folder;
    WriteText(folder / "gauge.txt", text);
    const RunResult run =
        RunQuellan(folder, Script({"gauge.txt", "0", "99999999", "1", "2", c.option, "s.eng", "0", "0", "1"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Contains(run.out, c.summary)) << run.out;
    EXPECT_FALSE(Contains(run.out, "inf"));
  }
}

TEST(CdipE2eTest, RecordWithoutHalfPlaneEnergyWritesZerosAndMarkers) {
  // 21:00 has no energy at all, with height matching to the buoy's full-plane
  // height (which divides by the half-plane height); 22:00 is an ordinary record.
  Block calm = At(5, 12, 31, 21, 0, 0.0f);
  for (auto& band : calm.bands) band.E = 0.0f;
  TempFolder folder;
  WriteText(folder / "gauge.txt", Blocks({calm, At(5, 12, 31, 22, 0, 1.0f)}));
  // The second 2 is the height matching that scales to the buoy height. With a half-plane height
  // of zero that scale has no value, and the checks below make sure that neither it nor a mean
  // over zero energy reaches a file.
  const RunResult run = RunQuellan(folder, Script({"gauge.txt", "0", "99999999", "1", "2", "2", "z.eng", "0", "0", "1"}));
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> dat = SplitLines(ReadText(folder / "z.dat"));
  ASSERT_EQ(dat.size(), 2u);
  EXPECT_EQ(dat[0], "   0  5 12 31 21   0.00  99.0  99.0  999.  99.0  999.");
  // The cut drops the stamp and height columns, leaving the periods and directions. The 25.0 s
  // here and the 0.04000 in this record's spectrum header agree: 1 / 0.04 = 25.
  EXPECT_EQ(dat[1].substr(23), "  25.0   5.4  270.  99.0  999.");
  const std::vector<std::string> table = SplitLines(ReadText(folder / "z.txt"));
  // Columns 49 to 96 are four fields of twelve characters. Undefined values carry the marker 999,
  // while the second field is a plain zero.
  EXPECT_EQ(table[2].substr(48, 48), "    999.0000      0.0000    999.0000    999.0000");
  const std::vector<std::string> eng = SplitLines(ReadText(folder / "z.eng"));
  EXPECT_EQ(eng[4], " 5123121     0.0         0.   0.00000    0.00");
  EXPECT_EQ(eng[5], "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000");
  EXPECT_EQ(eng[155], " 5123122     0.0         0.   0.04000    0.00");
  EXPECT_FALSE(Contains(ReadText(folder / "z.eng") + ReadText(folder / "z.txt") + run.out, "nan"));
  EXPECT_FALSE(Contains(ReadText(folder / "z.eng") + ReadText(folder / "z.txt") + run.out, "inf"));
}

TEST(CdipE2eTest, BuoyDepthOfZeroMeansNoDepthFactor) {
  Block block = At(5, 12, 31, 21, 0, 1.0f);
  block.depth = 0.0f;
  TempFolder folder;
  WriteText(folder / "gauge.txt", BlockText(block));
  const RunResult run = RunQuellan(folder, Script({"gauge.txt", "0", "99999999", "1", "2", "0", "d.eng", "0", "20", "1"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.out, " CDIP buoy location depth (m) = 0\n\n Type the seaward grid boundary depth (m)\n   or 0 to skip\n"
                                " *** No buoy depth in the gauge file: no depth factor applied\n\n Type 1 to select"));
  // Index 4 is the record header, so 5 and 9 are the first and last of the five lines of the
  // lowest frequency. With energy 1 and no factor applied, each value is 1/(2π) = 0.15915.
  const std::vector<std::string> lines = SplitLines(ReadText(folder / "d.eng"));
  EXPECT_EQ(lines[5], "    0.15915    0.15915    0.15915    0.15915    0.15915    0.15915    0.15915");
  EXPECT_EQ(lines[9], "    0.15915    0.15915    0.15915    0.15915    0.15915    0.15915    0.15915");
  // The typed boundary depth still goes into the table, although it had no effect on the spectrum.
  // Only a skipped depth is replaced there by the buoy's own.
  EXPECT_EQ(SplitLines(ReadText(folder / "d.txt"))[2].substr(216), "     20.0000");
}

TEST(CdipE2eTest, OtherChoicesWriteOnlyTheParameterCompanion) {
  struct Case {
    const char* choice;
    bool reset;
    const char* line;
  };
  // Both runs answer 0 for the interval. Choice 3 resets it to 1 hour and writes whole hours; -1
  // behaves like choice 0, keeping every record and writing the hour with a decimal, 21.0.
  const Case cases[] = {
      {"3", true, "   0  5 12 31 21   1.00  12.5   7.8  262.  99.0  999.\n"},
      {"-1", false, "   0  5 12 31 21.0 1.00  12.5   7.8  262.  99.0  999.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    TempFolder folder;
    WriteText(folder / "gauge.txt", BlockText(At(5, 12, 31, 21, 0, 1.0f)));
    const RunResult run = RunQuellan(folder, Script({"gauge.txt", "0", "99999999", "0", c.choice, "o.eng"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Contains(run.out, "reset"), c.reset);
    EXPECT_TRUE(Contains(run.out, " Type output spectrum filename (*.eng)\n\n *** Output CDIP full-plane wave parameter file\n"
                                  "     o.out" + std::string(45, ' ') + "\n\n station id"));
    EXPECT_EQ(ReadText(folder / "o.out"), c.line);
    // The name typed is that of a spectrum file, but it serves only to derive o.out. The spectrum
    // and table files must not even be created empty.
    EXPECT_FALSE(std::filesystem::exists(folder / "o.eng"));
    EXPECT_FALSE(std::filesystem::exists(folder / "o.txt"));
  }
}

TEST(CdipE2eTest, CutAndUnreadableFilesEndTheProgramAfterCompleteRecords) {
  const std::string one = BlockText(At(5, 12, 31, 21, 0, 1.0f));
  std::string cut = BlockText(At(5, 12, 31, 22, 0, 1.1f));
  size_t end = 0;
  for (int i = 0; i < 40; ++i) end = cut.find('\n', end) + 1;
  std::string bad = cut;
  const size_t line7 = bad.find("Hs(m):");
  bad.replace(line7 + 7, 7, "   1.x ");
  // Band lines are read on the workers: a bad one still ends the run before its
  // record's rows, also when its record is the one past the window.
  std::string bad_band = cut;
  size_t band_line = 0;
  for (int i = 0; i < 29; ++i) band_line = bad_band.find('\n', band_line) + 1;
  bad_band.replace(band_line + 32, 9, "   0.1x00");
  struct Case {
    const char* name;
    std::string text;
    const char* end;  // of the window
    const char* error;
  };
  // In the last case the window ends at 21:00, so the bad 22:00 record would not have been written
  // anyway. It must fail with the same message as inside the window, so that the result does not
  // depend on how far the workers have got.
  const Case cases[] = {
      {"cut", one + cut.substr(0, end), "99999999",
       "quellan: gauge.txt:115: the file ends inside a record: line 41 of its 74 lines is missing\n"},
      {"unreadable", one + bad, "99999999", "quellan: gauge.txt:81: columns 8-14 (Hs): \"   1.x \" is not a number\n"},
      {"unreadable band", one + bad_band, "99999999",
       "quellan: gauge.txt:104: columns 33-41 (a1): \"   0.1x00\" is not a number\n"},
      {"unreadable band past the window", one + bad_band, "5123121",
       "quellan: gauge.txt:104: columns 33-41 (a1): \"   0.1x00\" is not a number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteText(folder / "gauge.txt", c.text);
    const RunResult run = RunQuellan(folder, Script({"gauge.txt", "0", c.end, "1", "2", "0", "c.eng", "0", "0", "1"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    EXPECT_FALSE(Contains(run.out, "Finished"));
    // The first record is complete in every file.
    EXPECT_EQ(ReadText(folder / "c.out"), "   0  5 12 31 21   1.00  12.5   7.8  262.  99.0  999.\n");
    // One record means one line here, three in the table with its title and header, and 4 + 151 in
    // the spectrum. A larger count would mean that part of the bad record had been written.
    EXPECT_EQ(SplitLines(ReadText(folder / "c.dat")).size(), 1u);
    EXPECT_EQ(SplitLines(ReadText(folder / "c.txt")).size(), 3u);
    EXPECT_EQ(SplitLines(ReadText(folder / "c.eng")).size(), 4 + 151u);
  }
}

TEST(CdipE2eTest, MenuAnswerWithLeadingBlanksStartsItemTwo) {
  TempFolder folder;
  // The new folder holds no nothere.txt, so the item ends early. The empty line and the 9 then
  // leave the program with status 0.
  const RunResult run = RunQuellan(folder, "  2\nnothere.txt\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.out, MenuText() + " Type in an CDIP (SCRIPPS) gauge data filename\n"));
}

TEST(CdipE2eTest, SampleGaugeFileConvertsFromTheExamples) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  RunResult run = RunQuellan(folder, Script({"sp098_c32b201.txt", "0", "99999999", "3", "2", "0", "bound.eng", "0", "20", "1"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(Contains(run.out, " CDIP buoy location depth (m) = 550\n"));
  // The file has four records, as the full-plane run below shows by writing them all at interval
  // 1. Interval 3 keeps those at 21 and 0, hence the two table rows after title and header.
  EXPECT_EQ(Hours(ReadText(folder / "bound.out")), (std::vector<int>{21, 0}));
  // Waves from 262 degrees travel toward Cartesian 8 degrees: with the x-axis
  // east the half-plane mean direction lies a little north of the axis.
  const std::vector<std::string> table = SplitLines(ReadText(folder / "bound.txt"));
  ASSERT_EQ(table.size(), 4u);
  for (size_t row = 2; row < table.size(); ++row) {
    // Columns 49 to 60 hold the mean direction. The bounds come from 270 - 262 = 8 degrees: the
    // half-plane mean must lie between the axis and the buoy's direction.
    const float angle = std::stof(table[row].substr(48, 12));
    EXPECT_GT(angle, 0.0f);
    EXPECT_LT(angle, 8.0f);
  }

  // The full 2-D file: band 12 (0.08 Hz, the peak) is largest at nautical going-to 82 degrees, bin 33.
  TempFolder full;
  CopyInto(full, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  run = RunQuellan(full, Script({"sp098_c32b201.txt", "0", "99999999", "1", "1", "full.eng"}));
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = SplitLines(ReadText(full / "full.eng"));
  // One line of counts, seven for the 64 frequencies at ten a line, then four records. Each has a
  // header and 64 bands of 144 directions, which at seven a line take 21 lines, the last one
  // partly filled.
  ASSERT_EQ(lines.size(), 1 + 7 + 4 * (1 + 64 * 21u));
  // The index of the first line of band 12 in the first record: 8 opening lines, the record
  // header, and 11 bands of 21 lines before it, which is 240.
  const size_t band12 = 1 + 7 + 1 + 11 * 21;
  int peak_bin = 0;
  // Starting below zero lets the first bin count even if it holds no energy. On equal values the
  // earlier bin stays.
  float peak = -1.0f;
  for (int bin = 0; bin < 144; ++bin) {
    const std::string& line = lines[band12 + static_cast<size_t>(bin / 7)];
    // Seven values of eleven characters stand on a line. Bin 33 has index 32, which is row 32 / 7
    // = 4 and place 32 % 7 = 4, so its text starts at offset 44.
    const float value = std::stof(line.substr(static_cast<size_t>(bin % 7) * 11, 11));
    if (value > peak) {
      peak = value;
      peak_bin = bin + 1;
    }
  }
  EXPECT_EQ(peak_bin, 33);
}

}  // namespace
}  // namespace quellan::e2e
