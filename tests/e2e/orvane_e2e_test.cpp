// End-to-end cases of the orvane converters through the real executable.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;

// Six columns a line (stamp yymmddhh, direction, height, peak period, wind speed,
// wind direction), with a title line at the top, a repeated time step, a line
// with a missing direction, a missing wind and a blank line that ends the data.
constexpr const char* kStation =
    "STATION 81113 HINDCAST\n"
    "95010118  265.0  1.52   7.9   9.8  265.0\n"
    "95010119  250.0  1.60   8.1  10.2  268.0\n"
    "95010119  250.0  1.60   8.1  10.2  268.0\n"
    "95010120  200.0  1.75   8.4  11.0  272.0\n"
    "95010121  330.0  1.81   8.6  11.5  276.0\n"
    "95010122   90.0  1.90   8.8  12.1  280.0\n"
    "95010122  270.0  1.90   8.8  12.1  280.0\n"
    "95010123  275.0  2.02   9.0  12.4  284.0\n"
    "95010200  280.0  2.10   9.3  12.0  288.0\n"
    "95010201  999.0  2.15   9.4  11.6  290.0\n"
    "95010202  285.0  2.18   9.6  99.0  999.0\n"
    "95010203  288.0  2.20   9.8  10.5  295.0\n"
    "95010204  290.0  2.16  10.0   9.8  298.0\n"
    "95010205  292.0  2.09  10.1   9.1  300.0\n"
    "95010206  294.0  1.98  10.2   8.5  302.0\n"
    "\n"
    "95010207  296.0  1.90  10.2   8.1  303.0\n";

// The Dravok format dialogue up to the direction option, for the six-column file.
std::string DravokStart(const std::string& window, const std::string& interval) {
  return "4\nstation.txt\nST81113.out\n6\n1 2 3 4 5 6\n3\n" + window + "\n" + interval + "\n";
}

// The stamps (columns 2 to 11) of the lines of a Dravok format file.
std::vector<std::string> Stamps(const std::string& text) {
  std::vector<std::string> stamps;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) stamps.push_back(line.substr(1, 10));
  return stamps;
}

std::vector<std::string> Padded(std::initializer_list<const char*> stamps) {
  std::vector<std::string> padded;
  for (const char* stamp : stamps) {
    std::string s(stamp);
    padded.push_back(std::string(10 - s.size(), ' ') + s);
  }
  return padded;
}

int LineCount(const std::string& text) {
  int count = 0;
  for (char c : text) count += c == '\n';
  return count;
}

TEST(OrvaneDravokE2eTest, LimitedDirectionsScaledHeightsAndSixHourOutput) {
  // Direction option 2 (±30), wider spreading with factor 0.5, grid x-axis 0,
  // outside-range option 0: the parameter file gets every record as read, the
  // Dravok format file the adjusted ones at hours 18, 0 and 6.
  TempFolder folder;
  WriteText(folder / "station.txt", kStation);
  const RunResult run = RunQuellan(folder, DravokStart("0 99999999", "6") + "2\n2\n0.5\n0\n0\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectMatchesGolden(run.out, "orvane/dravok_console.txt");
  ExpectMatchesGolden(ReadText(folder / "ST81113.out"), "orvane/dravok_option2.out");
  ExpectMatchesGolden(ReadText(folder / "ST81113.dat"), "orvane/dravok_option2.dat");
}

TEST(OrvaneDravokE2eTest, OutsideRangeOptions) {
  TempFolder folder;
  WriteText(folder / "station.txt", kStation);
  {
    // Option 1: the heights outside ±30 become 0, and the parameter file shows the adjusted records.
    const RunResult run = RunQuellan(folder, DravokStart("0 99999999", "0") + "2\n1\n0\n1\n\n9\n");
    EXPECT_EQ(run.status, 0);
    ExpectMatchesGolden(ReadText(folder / "ST81113.out"), "orvane/dravok_outside1.out");
    ExpectMatchesGolden(ReadText(folder / "ST81113.dat"), "orvane/dravok_outside1.dat");
  }
  {
    // Option 2: those records are dropped from both files, and the second line of
    // 95010122 is still a repeat of the dropped one.
    const RunResult run = RunQuellan(folder, DravokStart("0 99999999", "0") + "2\n1\n0\n2\n\n9\n");
    EXPECT_EQ(run.status, 0);
    const auto kept = Padded({"95010118", "95010119", "95010123", "95010200", "95010202", "95010203", "95010204",
                              "95010205", "95010206"});
    EXPECT_EQ(Stamps(ReadText(folder / "ST81113.out")), kept);
    EXPECT_EQ(LineCount(ReadText(folder / "ST81113.dat")), 9);
  }
  {
    // A negative option writes no parameter row at all.
    const RunResult run = RunQuellan(folder, DravokStart("0 99999999", "0") + "2\n1\n0\n-1\n\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LineCount(ReadText(folder / "ST81113.out")), 12);
    EXPECT_EQ(ReadText(folder / "ST81113.dat"), "");
  }
}

TEST(OrvaneDravokE2eTest, IntervalCountsHoursOfTheDay) {
  struct Case {
    const char* interval;
    std::vector<std::string> stamps;
  };
  const Case cases[] = {
      {"5", Padded({"95010120", "95010200", "95010205"})},
      {"6", Padded({"95010118", "95010200", "95010206"})},
      {"-6", Padded({"95010118", "95010200", "95010206"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    TempFolder folder;
    WriteText(folder / "station.txt", kStation);
    // Direction option 0: neither orientation nor outside-range question.
    const RunResult run = RunQuellan(folder, DravokStart("0 99999999", c.interval) + "0\n1\n\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("orientation"), std::string::npos);
    EXPECT_EQ(Stamps(ReadText(folder / "ST81113.out")), c.stamps);
    EXPECT_EQ(LineCount(ReadText(folder / "ST81113.dat")), 12);
  }
}

TEST(OrvaneDravokE2eTest, WorkedRowOfTheDravokFormat) {
  // 95123123 from 273.456, 1.234 m, 10 s, wind 5.5 from 270, small distribution:
  // gamma 3 + tanh 1 = 3.7616, nn trunc(40 x 1.7616) = 70 (the wider one: 17).
  TempFolder folder;
  WriteText(folder / "station.txt", "95123123 273.456 1.234 10 5.5 270\n");
  for (const char* spreading : {"1", "2"}) {
    SCOPED_TRACE(spreading);
    const std::string factor = std::string(spreading) == "2" ? "1\n" : "";
    ASSERT_EQ(RunQuellan(folder, DravokStart("0 99999999", "0") + "0\n" + spreading + "\n" + factor + "\n9\n").status, 0);
    const std::string nn = std::string(spreading) == "1" ? "    70" : "    17";
    EXPECT_EQ(ReadText(folder / "ST81113.out"),
              "   95123123     273.46       1.23      10.00       3.76" + nn + "       5.5    270.\n");
    EXPECT_EQ(ReadText(folder / "ST81113.dat"), "   0 95 12 31 23   1.23  10.0   9.0   273.5   5.5   270.0\n");
  }
}

TEST(OrvaneDravokE2eTest, WindowEndStopsTheReading) {
  TempFolder folder;
  WriteText(folder / "station.txt",
            "95010100 270 1.0 8 5 270\n95010101 270 1.1 8 5 270\n95010102 270 1.2 8 5 270\n"
            "95010106 270 1.3 8 5 270\n95010103 270 1.4 8 5 270\n");
  const RunResult run = RunQuellan(folder, DravokStart("95010101 95010103", "0") + "0\n1\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Stamps(ReadText(folder / "ST81113.out")), Padded({"95010101", "95010102"}));
}

TEST(OrvaneDravokE2eTest, EmptyInputGivesEmptyFilesAndSaysSo) {
  TempFolder folder;
  WriteText(folder / "station.txt", "");
  const RunResult run = RunQuellan(folder, DravokStart("0 99999999", "0") + "0\n1\n\n9\n");
  EXPECT_EQ(run.status, 0);
  ExpectMatchesGolden(run.out, "orvane/dravok_console_option0.txt");
  EXPECT_EQ(ReadText(folder / "ST81113.out"), "");
  EXPECT_EQ(ReadText(folder / "ST81113.dat"), "");
}

TEST(OrvaneDravokE2eTest, ShortLayoutSampleFromTheMenuLine) {
  // "4 7" starts item 4; the rest of the line is ignored.
  TempFolder folder;
  CopyInto(folder, ExamplesPath("ST81113-short.txt"), "ST81113-short.txt");
  const RunResult run =
      RunQuellan(folder, "4 7\nST81113-short.txt\nshort.out\n-11\n2 3 4 5 9 6 7 8 10 11\n0 99999999\n3\n1\n1\n0\n0\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectMatchesGolden(ReadText(folder / "short.out"), "orvane/sample_short.out");
  ExpectMatchesGolden(ReadText(folder / "short.dat"), "orvane/sample_short.dat");
}

TEST(OrvaneDravokE2eTest, ParameterFileNeverTakesTheOutputName) {
  // An output name that already ends in "dat", or has no ".", gets ".dat" appended
  // for the parameter file, so the two files stay apart.
  struct Case {
    const char* output;
    const char* parameters;
  };
  const Case cases[] = {{"ST81113.dat", "ST81113.dat.dat"}, {"ST81113", "ST81113.dat"}, {"b.x", "b.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TempFolder folder;
    WriteText(folder / "station.txt", "95010100 270 1.0 8 5 270\n");
    const RunResult run = RunQuellan(
        folder, std::string("4\nstation.txt\n") + c.output + "\n6\n1 2 3 4 5 6\n3\n0 99999999\n0\n0\n1\n\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LineCount(ReadText(folder / c.output)), 1);
    EXPECT_EQ(LineCount(ReadText(folder / c.parameters)), 1);
  }
}

TEST(OrvaneE2eTest, UnusableColumnAnswersEndTheProgram) {
  struct Case {
    const char* answers;
    const char* error;
  };
  const Case cases[] = {
      {"0\n", "quellan: the number of columns must be 1 to 100, or -1 to -100 for the short layout; found 0\n"},
      {"101\n", "quellan: the number of columns must be 1 to 100, or -1 to -100 for the short layout; found 101\n"},
      {"6\n1 2 3 4 5 7\n", "quellan: column number 7 for the wind direction is outside 1 to 6, the values of a line\n"},
      {"-11\n2 3 4 5 9 6 7 8 10 0\n",
       "quellan: column number 0 for the wind direction is outside 1 to 11, the values of a line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    {
      // Item 4 has created its parameter file before the layout questions; it stays empty.
      TempFolder folder;
      WriteText(folder / "station.txt", kStation);
      const RunResult run = RunQuellan(folder, std::string("4\nstation.txt\nST81113.out\n") + c.answers);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.error);
      EXPECT_EQ(ReadText(folder / "ST81113.dat"), "");
      EXPECT_FALSE(fs::exists(folder / "ST81113.out"));
    }
    {
      TempFolder folder;
      WriteText(folder / "station.txt", kStation);
      const RunResult run = RunQuellan(folder, std::string("3\nstation.txt\n0 0 0\n") + c.answers);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.error);
      EXPECT_EQ(std::distance(fs::directory_iterator(folder.work), fs::directory_iterator()), 1);
    }
  }
}

// Three records, four hours apart but on hours 0, 3 and 6: from the west (on the
// grid x-axis), from 230 (40 degrees off) and from the east (limited to 70).
constexpr const char* kKelmarinStation =
    "95010100  270.0  2.00  10.0   5.5  270.0\n"
    "95010103  230.0  2.00  10.0   7.0  250.0\n"
    "95010106   90.0  1.00   6.0   3.0  100.0\n";

// The Kelmarin converter's dialogue for the six-column file (stamp form 4).
std::string KelmarinStart(const std::string& grid, const std::string& window, const std::string& interval,
                          const std::string& choice) {
  return "3\nstation.txt\n" + grid + "\n6\n1 2 3 4 5 6\n4\n" + window + "\n" + interval + "\n" + choice + "\n";
}

TEST(OrvaneKelmarinE2eTest, KelmarinModeWritesAllFiveFiles) {
  // Default grid, direction option 1, wider spreading, factor 1.0, equal depths:
  // the first two records are the worked cases (Hs_b 1.97 on the axis, 1.93 and
  // 37.9 degrees for 40 degrees off).
  TempFolder folder;
  WriteText(folder / "station.txt", kKelmarinStation);
  const RunResult run =
      RunQuellan(folder, KelmarinStart("0 0 0", "0 99999999", "0", "2") + "1\n2\n1.0\nbound.eng\n0\n20\n20\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectMatchesGolden(run.out, "orvane/kelmarin_console.txt");
  ExpectMatchesGolden(ReadText(folder / "bound.eng"), "orvane/kelmarin.eng");
  ExpectMatchesGolden(ReadText(folder / "bound.out"), "orvane/kelmarin.out");
  ExpectMatchesGolden(ReadText(folder / "bound.txt"), "orvane/kelmarin.txt");
  ExpectMatchesGolden(ReadText(folder / "bound.dat"), "orvane/kelmarin.dat");
  ExpectMatchesGolden(ReadText(folder / "bound.doc"), "orvane/kelmarin.doc");
}

TEST(OrvaneKelmarinE2eTest, FullCircleModeWritesTheSpectrumAndTheOffshoreFile) {
  // Eleven frequencies from 0.05 Hz by 0.02 Hz; no direction, spreading, factor,
  // orientation or depth questions; the wind direction written as 270 - direction.
  TempFolder folder;
  WriteText(folder / "station.txt", kKelmarinStation);
  const RunResult run =
      RunQuellan(folder, KelmarinStart("11 .05 .02", "0 95010103", "0", "1") + "full.eng\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectMatchesGolden(run.out, "orvane/full_console.txt");
  ExpectMatchesGolden(ReadText(folder / "full.eng"), "orvane/full.eng");
  ExpectMatchesGolden(ReadText(folder / "full.out"), "orvane/full.out");
  EXPECT_FALSE(fs::exists(folder / "full.txt"));
  EXPECT_FALSE(fs::exists(folder / "full.dat"));
  EXPECT_FALSE(fs::exists(folder / "full.doc"));
}

TEST(OrvaneKelmarinE2eTest, DepthFactorNarrowsTheSpectrum) {
  // Station five times deeper than the boundary: the worked case gives
  // Hs_b 1.52 m and a mean direction of 26.8 degrees for 40 degrees off the axis.
  TempFolder folder;
  WriteText(folder / "station.txt", "95010103  230.0  2.00  10.0   7.0  250.0\n");
  const RunResult run =
      RunQuellan(folder, KelmarinStart("0 0 0", "0 99999999", "0", "2") + "1\n2\n1.0\nbound.eng\n0\n100\n20\n\n9\n");
  EXPECT_EQ(run.status, 0);
  const std::string table = ReadText(folder / "bound.txt");
  ASSERT_EQ(LineCount(table), 3);
  const std::string row = table.substr(table.rfind('\n', table.size() - 2) + 1);
  EXPECT_NEAR(std::stod(row.substr(51, 9)), 26.8, 0.05);  // ANGLE(1)
  EXPECT_NEAR(std::stod(row.substr(63, 9)), 1.52, 0.005);  // HS(1)
  EXPECT_EQ(row.substr(216, 12), "     20.0000");  // DEPTH: the boundary depth as typed
}

TEST(OrvaneE2eTest, DirectionOptionsMoveTheRecordToTheSectorEdge) {
  // Waves from the east on a grid whose x-axis points east travel away from it.
  // Each option must give the files of a record that already comes from the
  // sector edge, with no option at all.
  struct Case {
    const char* option;
    const char* same_as_direction;
  };
  const Case kelmarin[] = {{"1", "200"}, {"2", "240"}, {"3", "90"}, {"0", "90"}};
  const Case dravok[] = {{"1", "180"}, {"2", "240"}, {"3", "240"}, {"0", "90"}};
  const auto station = [](const char* direction) { return std::string("95010100 ") + direction + " 2 10 5 270\n"; };
  for (const Case& c : kelmarin) {
    SCOPED_TRACE(std::string("item 3, option ") + c.option);
    TempFolder folder;
    WriteText(folder / "station.txt", station("90"));
    const std::string tail = "2\n1\nb.eng\n0\n20\n20\n\n9\n";
    ASSERT_EQ(RunQuellan(folder, KelmarinStart("0 0 0", "0 99999999", "0", "2") + c.option + "\n" + tail).status, 0);
    const std::string limited = ReadText(folder / "b.txt") + ReadText(folder / "b.eng") + ReadText(folder / "b.doc");
    WriteText(folder / "station.txt", station(c.same_as_direction));
    ASSERT_EQ(RunQuellan(folder, KelmarinStart("0 0 0", "0 99999999", "0", "2") + "0\n" + tail).status, 0);
    EXPECT_EQ(limited, ReadText(folder / "b.txt") + ReadText(folder / "b.eng") + ReadText(folder / "b.doc"));
  }
  for (const Case& c : dravok) {
    SCOPED_TRACE(std::string("item 4, option ") + c.option);
    TempFolder folder;
    WriteText(folder / "station.txt", station("90"));
    const std::string orientation = std::string(c.option) == "0" ? "" : "0\n0\n";
    ASSERT_EQ(RunQuellan(folder, DravokStart("0 99999999", "0") + c.option + "\n1\n" + orientation + "\n9\n").status, 0);
    const std::string limited = ReadText(folder / "ST81113.out");
    WriteText(folder / "station.txt", station(c.same_as_direction));
    ASSERT_EQ(RunQuellan(folder, DravokStart("0 99999999", "0") + "0\n1\n\n9\n").status, 0);
    EXPECT_EQ(limited, ReadText(folder / "ST81113.out"));
  }
}

TEST(OrvaneKelmarinE2eTest, OutputChoiceOtherThanOneOrTwoEndsBeforeAnyFile) {
  TempFolder folder;
  WriteText(folder / "station.txt", kKelmarinStation);
  const RunResult run = RunQuellan(folder, KelmarinStart("0 0 0", "0 99999999", "0", "3"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quellan: output choice 3 is neither 1 nor 2; no file was created\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.work), fs::directory_iterator()), 1);
}

TEST(OrvaneKelmarinE2eTest, IntervalWindowAndTheLastStamp) {
  // Hourly records across midnight, one past the window and one back inside it.
  TempFolder folder;
  std::string text;
  for (const char* stamp : {"95010118", "95010119", "95010120", "95010121", "95010122", "95010123", "95010200",
                            "95010201", "95010202", "95010203", "95010204", "95010205", "95010206", "95010207",
                            "95010205"}) {
    text += std::string(stamp) + " 270 1.5 8 5 270\n";
  }
  WriteText(folder / "station.txt", text);
  struct Case {
    const char* interval;
    std::vector<std::string> stamps;
  };
  const Case cases[] = {
      {"0", Padded({"95010119", "95010120", "95010121", "95010122", "95010123", "95010200", "95010201",
                    "95010202", "95010203", "95010204", "95010205", "95010206"})},
      {"5", Padded({"95010120", "95010200", "95010205"})},
      {"6", Padded({"95010200", "95010206"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    const RunResult run = RunQuellan(
        folder, KelmarinStart("0 0 0", "95010119 95010206", c.interval, "2") + "2\n1\nb.eng\n0\n20\n20\n\n9\n");
    EXPECT_EQ(run.status, 0);
    // The first record past the window stopped the reading.
    EXPECT_NE(run.out.find("\n\n ending wave processed time stamp = 95010207\n Finished. Press any key to continue.\n"),
              std::string::npos);
    EXPECT_EQ(Stamps(ReadText(folder / "b.doc")), c.stamps);
    EXPECT_EQ(LineCount(ReadText(folder / "b.out")), static_cast<int>(c.stamps.size()));
    EXPECT_EQ(LineCount(ReadText(folder / "b.dat")), static_cast<int>(c.stamps.size()));
    EXPECT_EQ(LineCount(ReadText(folder / "b.txt")), 2 + static_cast<int>(c.stamps.size()));
    EXPECT_EQ(LineCount(ReadText(folder / "b.eng")), 4 + 151 * static_cast<int>(c.stamps.size()));
  }
}

TEST(OrvaneKelmarinE2eTest, BadLineEndsTheProgramAfterTheRecordsBeforeIt) {
  TempFolder folder;
  WriteText(folder / "station.txt", "95010100 270 1.5 8 5 270\n95010101 270 1.5 8 5 270\n95010102 270 1.5 x 5 270\n");
  const RunResult run =
      RunQuellan(folder, KelmarinStart("0 0 0", "0 99999999", "0", "2") + "2\n1\nb.eng\n0\n20\n20\n\n9\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quellan: station.txt:3: value 4: \"x\" is not a number\n");
  EXPECT_EQ(LineCount(ReadText(folder / "b.eng")), 4 + 151 * 2);
  EXPECT_EQ(LineCount(ReadText(folder / "b.doc")), 2);
  EXPECT_EQ(LineCount(ReadText(folder / "b.txt")), 4);
}

TEST(OrvaneKelmarinE2eTest, DepthsAtOrBelowZeroAreSaidAndGiveNumbers) {
  struct Case {
    const char* depths;
    const char* notice;  // the line after the boundary depth answer
  };
  const Case cases[] = {
      {"0\n20\n", " *** station depth at or below 0: no depth factor is applied\n"},
      {"-5\n0\n", " *** station depth at or below 0: no depth factor is applied\n"},
      {"20\n0\n", " *** boundary depth at or below 0: the depth factor takes its largest exponent, 30\n"},
      {"20\n-3\n", " *** boundary depth at or below 0: the depth factor takes its largest exponent, 30\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depths);
    TempFolder folder;
    WriteText(folder / "station.txt", kKelmarinStation);
    const RunResult run = RunQuellan(
        folder, KelmarinStart("0 0 0", "0 99999999", "0", "2") + "1\n2\n1\nb.eng\n0\n" + c.depths + "\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(" Type the seaward grid boundary depth (m)\n" + std::string(c.notice) + "\n ending"),
              std::string::npos);
    for (const char* name : {"b.eng", "b.txt", "b.dat", "b.doc"}) {
      const std::string text = ReadText(folder / name);
      EXPECT_EQ(text.find("nan"), std::string::npos) << name;
      EXPECT_EQ(text.find('*'), std::string::npos) << name;
    }
  }
}

TEST(OrvaneKelmarinE2eTest, SpectrumBeyondSinglePrecisionEndsTheProgram) {
  // A boundary 10^30 times deeper than the station weighs the oblique bins past
  // float range; so does a height factor of 10^19. Neither may reach the files
  // as a record of asterisks and NaN directions.
  struct Case {
    const char* answers;  // spreading, factor, name, orientation, depths
  };
  const Case cases[] = {{"1\nb.eng\n0\n1\n1e30\n"}, {"2\n1e19\nb.eng\n0\n20\n20\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TempFolder folder;
    WriteText(folder / "station.txt", kKelmarinStation);
    const RunResult run = RunQuellan(folder, KelmarinStart("0 0 0", "0 99999999", "0", "2") + "0\n" + c.answers);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "quellan: station.txt:1: the spectrum of this record exceeds single precision; check the height "
              "correction factor and the depths\n");
    EXPECT_EQ(LineCount(ReadText(folder / "b.eng")), 4);
    EXPECT_EQ(ReadText(folder / "b.doc"), "");
    EXPECT_EQ(LineCount(ReadText(folder / "b.txt")), 2);
  }
}

TEST(OrvaneKelmarinE2eTest, EmptyInputLeavesTheHeaders) {
  TempFolder folder;
  WriteText(folder / "station.txt", "");
  const RunResult run =
      RunQuellan(folder, KelmarinStart("0 0 0", "0 99999999", "0", "2") + "2\n1\nb.eng\n0\n20\n20\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\n\n ending wave processed time stamp = none\n"), std::string::npos);
  EXPECT_EQ(LineCount(ReadText(folder / "b.eng")), 4);
  EXPECT_EQ(LineCount(ReadText(folder / "b.txt")), 2);
  EXPECT_EQ(ReadText(folder / "b.out"), "");
  EXPECT_EQ(ReadText(folder / "b.dat"), "");
  EXPECT_EQ(ReadText(folder / "b.doc"), "");
}

TEST(OrvaneKelmarinE2eTest, GridFromZeroIsRefused) {
  TempFolder folder;
  WriteText(folder / "station.txt", kKelmarinStation);
  const RunResult run =
      RunQuellan(folder, KelmarinStart("20 0 .01", "0 99999999", "0", "1") + "full.eng\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("   or 0 0 0 to skip:\n\n *** ff0 and delf must be above 0; the default settings are kept\n\n"
                         " type the total number of columns"),
            std::string::npos);
  EXPECT_EQ(ReadText(folder / "full.eng").substr(0, 7), " 30 72\n");
}

TEST(OrvaneKelmarinE2eTest, LongLayoutSampleAndTheRedrawnMenu) {
  // The sample station file, every 6 hours, in Kelmarin mode; then the menu is
  // drawn again, without control characters since the output is not a terminal.
  TempFolder folder;
  CopyInto(folder, ExamplesPath("ST81113-1995.txt"), "ST81113-1995.txt");
  const RunResult run = RunQuellan(folder,
                                   "3\nST81113-1995.txt\n0 0 0\n17\n1 16 10 11 5 6\n1\n0 99999999\n6\n2\n1\n1\n"
                                   "ST81113.eng\n0\n100\n20\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, MenuText().size()), MenuText());
  EXPECT_EQ(run.out.substr(run.out.size() - MenuText().size()), MenuText());
  EXPECT_NE(run.out.find(" ending wave processed time stamp = 95010121\n Finished. Press any key to continue.\n" +
                         MenuText()),
            std::string::npos);
  EXPECT_EQ(run.out.find('\033'), std::string::npos);
  ExpectMatchesGolden(ReadText(folder / "ST81113.doc"), "orvane/sample_long.doc");
  ExpectMatchesGolden(ReadText(folder / "ST81113.dat"), "orvane/sample_long.dat");
  EXPECT_EQ(LineCount(ReadText(folder / "ST81113.eng")), 4 + 151 * 4);
}

}  // namespace
}  // namespace quellan::e2e
