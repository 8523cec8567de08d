// End-to-end cases of the ndbc converters through the real executable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "ndbc/ndbc_test_lines.h"

namespace quellan::e2e {
namespace {

using namespace testing_lines;

// Runs the quellan executable as a user would: the tests put a buoy archive into a temporary
// folder, feed RunQuellan one string holding the typed answers, then check the exit status and
// what came back on the console and in the output files. Archives are mostly built from
// HeaderLine, ParameterLine, DirectionalLine and DensityLine, with integer fields in the scaled
// units of the archive. Expected results are either written out here or kept in golden files. An
// answer string must follow the order of the prompts exactly, since a missing or extra line shifts
// every later answer to the wrong question.
constexpr int kStation = 46042;

// The console of one menu-item-1 run: menu, dialogue, summary, menu again.
std::string Transcript(const std::string& run_lines) { return MenuText() + run_lines + MenuText(); }

// The dialogue up to and including the output choice, as the converter writes it.
const char* const kDialogueStart =
    " Type in an NDBC buoy CD-ROM filename\n"
    "         (e.g., 46042_95.11)\n"
    " Type starting time stamp (yymmddhh or 0)\n"
    " Type ending time stamp (yymmddhh or 99999999)\n"
    "\n"
    " Type the time interval (hr) for the output data\n"
    "      (e.g., 3 for 0 3 6 9 12 15 18 21 hr result\n"
    "             6 for 0 6 9 12 18 hr result        \n"
    "             0 for writing out all of the result\n"
    "\n"
    " Type 1 to write a full 2-D spectral file\n"
    "   or 2 to write a Kelmarin spectral file\n"
    "   or 0 to skip:\n";

// Two observations of four bands with density lines. Band 1 and band 4 carry
// no directional information (r1 = r2 = 0), band 2 comes from the west and
// band 3 from 300 degrees. The anemometer is at 10 m: the wind is not converted.
std::string SmallBuoyFile() {
  // Each hour is written as header, parameters, directional lines, then densities. The density
  // line repeats the band energies in a unit one hundred times finer: 4000 in the directional line
  // and 400000 in the density line are the same 4 m^2/Hz.
  std::vector<std::string> lines;
  for (int hh : {12, 13}) {
    const std::string t = Time(95, 11, 1, hh, 0);
    ParameterFields p;
    p.height = 100;
    // The two hours differ only in wind, 7.12 m/s from 270 degrees and 8.05 m/s from 90, so a
    // record that carries the other hour's wind shows up in the checks.
    p.U = hh == 12 ? 712 : 805;
    p.Udir = hh == 12 ? 2700 : 900;
    lines.push_back(HeaderLine(kStation, t, 4));
    lines.push_back(ParameterLine(kStation, t, p));
    lines.push_back(DirectionalLine(kStation, t,
                                    {{500, 0, 0, 0, 0, 500}, {1000, 80, 50, 2700, 2700, 4000},
                                     {1500, 60, 40, 3000, 3000, 2000}}));
    // The four bands are spread over two directional lines, three and one, so the reader has to
    // join them into a single spectrum.
    lines.push_back(DirectionalLine(kStation, t, {{2000, 0, 0, 0, 0, 1000}}));
    lines.push_back(DensityLine(kStation, t, {{500, 50000}, {1000, 400000}, {1500, 200000}, {2000, 100000}}));
  }
  return Lines(lines);
}

TEST(NdbcE2eTest, ExampleFileToTheKelmarinSet) {
  TempFolder folder;
  // The copy keeps the example's name because that same name is typed as the second answer.
  CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
  // Window from the start, every 3 hours, Kelmarin set without height
  // matching, grid x-axis east, buoy 100 m, boundary 20 m, wind, 42 frequencies.
  const RunResult run =
      RunQuellan(folder, "1\n46042_95.11\n0\n99999999\n3\n2\n0\nbound.eng\n0\n100\n20\n1\n3\n\n9\n");
  // Status and error output come before the golden comparisons, so that a failed run is reported
  // as such and not only as differing files.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ExpectMatchesGolden(run.out, "ndbc/example_kelmarin.console");
  // Only bound.eng is typed in the dialogue; the other three names share its stem and differ in
  // the extension.
  ExpectMatchesGolden(ReadText(folder / "bound.out"), "ndbc/example_kelmarin.out");
  ExpectMatchesGolden(ReadText(folder / "bound.dat"), "ndbc/example_kelmarin.dat");
  ExpectMatchesGolden(ReadText(folder / "bound.txt"), "ndbc/example_kelmarin.txt");
  ExpectMatchesGolden(ReadText(folder / "bound.eng"), "ndbc/example_kelmarin.eng");
}

TEST(NdbcE2eTest, FullPlaneSpectralFileOnTheBuoyBands) {
  TempFolder folder;
  WriteText(folder / "small.txt", SmallBuoyFile());
  // The answers in order: menu item 1, the archive, a window from 0 to 99999999, interval 0 for
  // all results, choice 1 for the full 2-D file and its name. The empty line then answers "Press
  // any key" and 9 leaves the menu, which is why Transcript ends with a second menu.
  const RunResult run = RunQuellan(folder, "1\nsmall.txt\n0\n99999999\n0\n1\nfull.eng\n\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The whole console is compared, so any change to a prompt, blank line or padding fails here.
  // The file names are padded with blanks to a fixed width.
  EXPECT_EQ(run.out, Transcript(std::string(kDialogueStart) +
                                "\n"
                                " Type output spectrum filename (*.eng)\n"
                                "\n"
                                " *** Output NDBC full-plane wave parameter file\n"
                                "     full.out                      \n"
                                " *** Output full-plane 2-D wave spectral file\n"
                                "     full.eng                      \n"
                                "\n"
                                " NDBC Station ID = 46042\n"
                                "\n"
                                " ending wave parameter time stamp = 95110113\n"
                                " ending wave spectrum  time stamp = 95110113\n"
                                "\n"
                                " Average full-plane  (Buoy)  wave height = 2.1\n"
                                " Finished. Press any key to continue.\n"));
  ExpectMatchesGolden(ReadText(folder / "full.out"), "ndbc/small_full_plane.out");
  ExpectMatchesGolden(ReadText(folder / "full.eng"), "ndbc/small_full_plane.eng");
}

TEST(NdbcE2eTest, ParameterFileWithTheMissingValueRules) {
  std::vector<std::string> lines;
  struct Hour {
    int hh;
    ParameterFields p;
  };
  std::vector<Hour> hours;
  ParameterFields valid;
  valid.height = 100;  // 10 m: the speed is written as measured
  ParameterFields no_waves = valid;
  // Only the wave height is past 90 here, as the speed keeps its valid default. The line is
  // therefore kept, and its wave columns are written as 99.00, 99.0, 99.0 and 999.
  no_waves.Hs = 999;
  ParameterFields nothing = no_waves;
  nothing.Udir = 9999;
  // The speed is still valid, yet the expected row has both speed and direction as missing (99.0
  // and 999.): a wind without a direction is not written.
  ParameterFields no_wind_direction = valid;
  no_wind_direction.Udir = 9999;
  // Speed and direction both zero give the same missing markers as an absent direction, not a wind
  // of 0.0 from 0 degrees.
  ParameterFields calm = valid;
  calm.U = 0;
  calm.Udir = 0;
  // A wave direction of 0 is written as 999, while height and periods of the same line stay as
  // measured.
  ParameterFields no_wave_direction = valid;
  no_wave_direction.wave_direction = 0;
  // This case starts from the defaults and not from valid, because a 10-m anemometer height would
  // leave the speed unconverted.
  ParameterFields no_air_temperature;  // 5 m: the power law, 8 m/s gives 8.6
  no_air_temperature.U = 800;
  no_air_temperature.Ta = 9999;
  ParameterFields marked = valid;  // Hs and U both past 90: the line is ignored
  marked.Hs = 999;
  marked.U = 9999;
  const ParameterFields fields[] = {valid, no_waves, nothing, no_wind_direction, calm, no_wave_direction,
                                    no_air_temperature, marked};
  // The hour doubles as the index into fields, so the hour column of a row tells which rule
  // produced it. The order of the array must therefore match the expected rows below.
  for (int hh = 0; hh < 8; ++hh) {
    const std::string t = Time(95, 11, 1, hh, 20);
    // The header announces three bands but no directional or density line follows. The spectrum
    // time stamp in the summary thus stays at 99130000.
    lines.push_back(HeaderLine(kStation, t, 3));
    lines.push_back(ParameterLine(kStation, t, fields[hh]));
  }
  TempFolder folder;
  WriteText(folder / "rules.txt", Lines(lines));
  // Interval 0 acts as 1: every hour.
  const RunResult run = RunQuellan(folder, "1\nrules.txt\n0\n99999999\n0\n0\nrules.out\n\n9\n");
  EXPECT_EQ(run.status, 0);
  // Two summary values matter here. The parameter stamp is 95110107 although hour 7 writes no row,
  // so it follows the lines read. The average is 2.1, so missing heights are left out: with the
  // 99.00 row beside the five rows of 2.10 it would be 18.25.
  EXPECT_EQ(run.out, Transcript(std::string(kDialogueStart) +
                                "\n"
                                " Type output full-plane wave filename (*.out)\n"
                                "\n"
                                " *** Output NDBC full-plane wave parameter file\n"
                                "     rules.out                     \n"
                                "\n"
                                " NDBC Station ID = 46042\n"
                                "\n"
                                " ending wave parameter time stamp = 95110107\n"
                                " ending wave spectrum  time stamp = 99130000\n"
                                "\n"
                                " Average full-plane  (Buoy)  wave height = 2.1\n"
                                " Finished. Press any key to continue.\n"));
  // Hour 2 (no waves, no wind direction) writes no row; hour 7 is ignored.
  EXPECT_EQ(ReadText(folder / "rules.out"),
            "   0 95 11  1  0   2.10  11.1   6.8  285.   7.1  295.\n"
            "   0 95 11  1  1  99.00  99.0  99.0  999.   7.1  295.\n"
            "   0 95 11  1  3   2.10  11.1   6.8  285.  99.0  999.\n"
            "   0 95 11  1  4   2.10  11.1   6.8  285.  99.0  999.\n"
            "   0 95 11  1  5   2.10  11.1   6.8  999.   7.1  295.\n"
            "   0 95 11  1  6   2.10  11.1   6.8  285.   8.6  295.\n");
}

// The hours of the rows of a parameter file.
std::vector<int> RowHours(const std::string& text) {
  std::vector<int> hours;
  // The hour sits in columns 14 and 15, counted from 0, as in "   0 95 11  1  5". std::stoi skips
  // the leading blank of a one-digit hour. A line too short or without a number there throws and
  // fails the test.
  for (const std::string& line : SplitLines(text)) hours.push_back(std::stoi(line.substr(14, 2)));
  return hours;
}

TEST(NdbcE2eTest, WindowAndIntervalChooseTheRows) {
  std::vector<std::string> lines;
  for (int hh = 0; hh < 24; ++hh) {
    const std::string t = Time(95, 11, 1, hh, 0);
    lines.push_back(HeaderLine(kStation, t, 3));
    lines.push_back(ParameterLine(kStation, t, {}));
  }
  struct Case {
    // Holds both window answers joined by a newline, so one string replies to two prompts.
    const char* window;
    int interval;
    std::vector<int> hours;
    // The stamp of the last parameter line read, not of the last row written: with interval 6 the
    // last row is hour 18 but the stamp is hour 23. With the window closing at hour 20 it is 21,
    // since that line has to be read to find the end. The end hour itself is included, as the
    // interval 0 case shows.
    const char* last_parameter_stamp;
  };
  const Case cases[] = {
      {"0\n99999999", 5, {0, 5, 10, 15, 20}, "95110123"},
      {"0\n99999999", 6, {0, 6, 12, 18}, "95110123"},
      {"95110103\n95110120", 3, {3, 6, 9, 12, 15, 18}, "95110121"},  // 21 ends the run
      {"95110103\n95110120", 0, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, "95110121"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " every " + std::to_string(c.interval));
    TempFolder folder;
    WriteText(folder / "day.txt", Lines(lines));
    const RunResult run = RunQuellan(
        folder, "1\nday.txt\n" + std::string(c.window) + "\n" + std::to_string(c.interval) + "\n0\nday.out\n\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(RowHours(ReadText(folder / "day.out")), c.hours);
    // The newline at the end of the searched text makes the stamp match in full and not just as a
    // prefix.
    EXPECT_NE(run.out.find(" ending wave parameter time stamp = " + std::string(c.last_parameter_stamp) + "\n"),
              std::string::npos);
  }
}

TEST(NdbcE2eTest, HeightMatchingAndWindAnswers) {
  struct Case {
    // Each string ends with a newline, so the "\n9\n" added after it gives the empty line for
    // "Press any key" and then the menu's 9.
    const char* answers;  // height match, then the Kelmarin answers after the file name
    // A stem to which .console, .dat and .txt are added. It also decides the expected wind further
    // down, through the text "nowind" in it, so renaming a golden file can change what the test
    // expects.
    const char* golden;
  };
  const Case cases[] = {
      {"0\nbound.eng\n0\n100\n20\n0\n1\n", "ndbc/small_match0_nowind"},
      {"1\nbound.eng\n0\n100\n20\n1\n1\n", "ndbc/small_match1_wind"},
      {"2\nbound.eng\n0\n100\n20\n1\n1\n", "ndbc/small_match2_wind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    TempFolder folder;
    WriteText(folder / "small.txt", SmallBuoyFile());
    const RunResult run = RunQuellan(folder, "1\nsmall.txt\n0\n99999999\n0\n2\n" + std::string(c.answers) + "\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ExpectMatchesGolden(run.out, std::string(c.golden) + ".console");
    ExpectMatchesGolden(ReadText(folder / "bound.dat"), std::string(c.golden) + ".dat");
    ExpectMatchesGolden(ReadText(folder / "bound.txt"), std::string(c.golden) + ".txt");
    // The record headers: the wind only when asked for.
    const std::vector<std::string> eng = SplitLines(ReadText(folder / "bound.eng"));
    // Four header lines, then two records of one heading and 150 lines each, 306 in all. The
    // headings are therefore at index 4 and at 4 + 151 = 155. The size is asserted first because
    // the indexing below relies on it.
    ASSERT_EQ(eng.size(), 1u + 3u + 2u * (1u + 30u * 5u));
    const bool wind = std::string(c.golden).find("nowind") == std::string::npos;
    // The direction is turned into the grid's frame as 270 minus the buoy's value: 270 gives 0,
    // and 90 gives a half turn, written as -180. Without wind both columns are zero rather than
    // missing markers.
    EXPECT_EQ(eng[4].substr(0, 27), wind ? "95110112     7.1         0." : "95110112     0.0         0.");
    EXPECT_EQ(eng[155].substr(0, 27), wind ? "95110113     8.1      -180." : "95110113     0.0         0.");
  }
}

TEST(NdbcE2eTest, NoSpectrumAndOtherOutputChoices) {
  std::vector<std::string> lines;
  for (int hh = 0; hh < 3; ++hh) {
    const std::string t = Time(95, 11, 1, hh, 0);
    lines.push_back(HeaderLine(kStation, t, 3));
    lines.push_back(ParameterLine(kStation, t, {}));
  }
  {
    // Full 2-D choice without any spectrum: the spectral file stays empty.
    TempFolder folder;
    WriteText(folder / "bare.txt", Lines(lines));
    // The prompts do not depend on the archive's content, so the file name is asked for and
    // answered although no spectrum will come. The parameter rows are still written, three for
    // three hours.
    const RunResult run = RunQuellan(folder, "1\nbare.txt\n0\n99999999\n1\n1\nbare.eng\n\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadText(folder / "bare.eng"), "");
    EXPECT_EQ(SplitLines(ReadText(folder / "bare.out")).size(), 3u);
    EXPECT_NE(run.out.find(" ending wave spectrum  time stamp = 99130000\n"), std::string::npos);
  }
  {
    // An answer other than 0, 1 and 2: only the "out" companion is written.
    TempFolder folder;
    WriteText(folder / "bare.txt", Lines(lines));
    // The choice 7 is followed by a file name just like a valid one. Only its stem is used, giving
    // other.out.
    const RunResult run = RunQuellan(folder, "1\nbare.txt\n0\n99999999\n1\n7\nother.eng\n\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(SplitLines(ReadText(folder / "other.out")).size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(folder / "other.eng"));
    EXPECT_FALSE(std::filesystem::exists(folder / "other.txt"));
  }
  {
    // Nothing in the window: the averages are 0, not 0/0.
    TempFolder folder;
    WriteText(folder / "bare.11", Lines(lines));
    // The window opens in January 1996, after all of the archive's observations from November
    // 1995, so no record is selected although the file is read.
    const RunResult run =
        RunQuellan(folder, "1\nbare.11\n96010100\n99999999\n1\n2\n0\nbare.eng\n0\n100\n0\n1\n1\n\n9\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(" Average full-plane  (Buoy)  wave height = 0\n\n"
                           " Average half-plane (Target) wave height = 0\n\n"
                           " Average wave height reduction factor    = 0\n"),
              std::string::npos);
    EXPECT_EQ(SplitLines(ReadText(folder / "bare.eng")).size(), 4u);  // the header only
    // The .txt file has two heading lines, so a size of 2 means no data row. The first data row of
    // a filled file is at index 2.
    EXPECT_EQ(SplitLines(ReadText(folder / "bare.txt")).size(), 2u);
  }
}

// One observation of two bands at 95-11-01 00:00 with the given band energies
// (0.001 m^2/Hz) and coefficients r1 = r2 (0.01).
std::string TwoBandFile(int E1, int E2, int r, const ParameterFields& p = {}) {
  // The band frequencies 800 and 1000 stand for 0.08 and 0.10 Hz. The file closes with a header
  // for 01:00 that has no parameter line behind it and so adds no row.
  const std::string t = Time(95, 11, 1, 0, 0);
  return Lines({HeaderLine(kStation, t, 2), ParameterLine(kStation, t, p),
                DirectionalLine(kStation, t, {{800, r, r, 2700, 2700, E1}, {1000, r, r, 2700, 2700, E2}}),
                HeaderLine(kStation, Time(95, 11, 1, 1, 0), 2)});
}

TEST(NdbcE2eTest, RenormalisedBandsAreReportedEvenWithoutASpectrumFile) {
  // r1 = r2 = 3 on both bands: one notice for the spectrum.
  TempFolder folder;
  // A value of 300 means r1 = r2 = 3.00, while a real directional distribution cannot exceed 1.
  // Output choice 0 asks for no spectral file, so the notice has to come from the processing
  // itself.
  WriteText(folder / "bad.11", TwoBandFile(1000, 2000, 300));
  const RunResult run = RunQuellan(folder, "1\nbad.11\n0\n99999999\n1\n0\nbad.out\n\n9\n");
  EXPECT_EQ(run.status, 0);
  // The searched text runs from the file name through the notice straight to the station line. A
  // second notice for the second band would break the match.
  EXPECT_NE(run.out.find("     bad.out                       \n no MEM soluation at 95110100\n\n NDBC Station ID"),
            std::string::npos);
}

TEST(NdbcE2eTest, ASpectrumWithoutEnergyWritesMarkersNotNaN) {
  // The first case is the full-plane file, the second the Kelmarin set with height match 2.
  // Matching a height against a spectrum of zero energy is where a division 0/0 could enter.
  for (const char* choice : {"1\nzero.eng\n", "2\n2\nzero.eng\n0\n100\n20\n1\n1\n"}) {
    SCOPED_TRACE(choice);
    TempFolder folder;
    WriteText(folder / "zero.11", TwoBandFile(0, 0, 50));
    const RunResult run = RunQuellan(folder, "1\nzero.11\n0\n99999999\n1\n" + std::string(choice) + "\n9\n");
    EXPECT_EQ(run.status, 0);
    // Console and files are joined into one string so that a single search covers them. No fixed
    // wording on the console may contain "nan" or "inf" either, or the checks would fail.
    std::string all = run.out;
    for (const char* name : {"zero.out", "zero.eng", "zero.txt", "zero.dat"}) {
      // A name that the current choice did not produce is skipped; zero.eng is read separately
      // below for both choices.
      if (std::filesystem::exists(folder / name)) all += ReadText(folder / name);
    }
    EXPECT_EQ(all.find("nan"), std::string::npos);
    EXPECT_EQ(all.find("inf"), std::string::npos);
    EXPECT_EQ(all.find("*"), all.find("*****************************************************************"));
    const std::vector<std::string> eng = SplitLines(ReadText(folder / "zero.eng"));
    if (choice[0] == '1') {
      // No buoy peak yet: the peak frequency is 0.
      ASSERT_GT(eng.size(), 2u);
      // The full-plane file has two heading lines, so index 2 is the first record. It keeps the
      // wind direction as the buoy gave it, 295.
      EXPECT_EQ(eng[2].substr(0, 45), "95110100     7.6       295.   0.00000    0.00");
    } else {
      ASSERT_GT(eng.size(), 4u);
      // The Kelmarin file has four heading lines, and its direction is in the grid's frame: 270 -
      // 295 = -25.
      EXPECT_EQ(eng[4].substr(0, 45), "95110100     7.6       -25.   0.00000    0.00");
      // Without energy the height is a true 0.00, while periods and direction, which cannot be
      // derived, take the markers 99.0 and 999. The wind does not depend on the spectrum and stays
      // valid.
      EXPECT_EQ(ReadText(folder / "zero.dat"), "   0 95 11  1  0   0.00  99.0  99.0  999.   7.6  295.\n");
      const std::string row = SplitLines(ReadText(folder / "zero.txt"))[2];
      // Four columns of twelve characters: three hold the marker 999 and the second a plain zero.
      EXPECT_EQ(row.substr(48, 48), "    999.0000      0.0000    999.0000    999.0000");
    }
  }
}

TEST(NdbcE2eTest, ASpectrumAfterAnIgnoredParameterLineCarriesTheWindMarkers) {
  // The 01:00 parameter line has Hs and U past 90 and no wind direction: it is
  // ignored, yet its directional line completes the spectrum (the 00:00
  // observation had none), which then carries that line's missing wind.
  const std::string t0 = Time(95, 11, 1, 0, 0);
  const std::string t1 = Time(95, 11, 1, 1, 0);
  ParameterFields marked;
  // Hs and U together past 90 cause the line to be ignored; the missing direction is added so that
  // both wind columns of the record can be checked for markers.
  marked.Hs = 999;
  marked.U = 9999;
  marked.Udir = 9999;
  TempFolder folder;
  WriteText(folder / "ign.11",
            Lines({HeaderLine(kStation, t0, 2), ParameterLine(kStation, t0, {}), HeaderLine(kStation, t1, 2),
                   ParameterLine(kStation, t1, marked),
                   DirectionalLine(kStation, t1, {{800, 50, 50, 2700, 2700, 1000}, {1000, 50, 50, 2700, 2700, 2000}}),
                   HeaderLine(kStation, Time(95, 11, 1, 2, 0), 2)}));
  const RunResult full = RunQuellan(folder, "1\nign.11\n0\n99999999\n0\n1\nign.eng\n\n9\n");
  EXPECT_EQ(full.status, 0);
  const std::vector<std::string> eng = SplitLines(ReadText(folder / "ign.eng"));
  ASSERT_GT(eng.size(), 2u);
  // The peak is 0.10000 because the band at 0.10 Hz has twice the density of the one at 0.08 Hz.
  // The time is that of the ignored line, 01:00.
  EXPECT_EQ(eng[2], "95110101    99.0       999.   0.10000    0.00");
  // The second run uses the same folder and the same output name, so ign.eng is replaced; the
  // full-plane lines were already read into eng.
  const RunResult kelmarin =
      RunQuellan(folder, "1\nign.11\n0\n99999999\n0\n2\n0\nign.eng\n0\n100\n20\n1\n1\n\n9\n");
  EXPECT_EQ(kelmarin.status, 0);
  // Column 35 is where the wave direction starts, followed by wind speed and direction. The waves
  // come from the spectrum and are valid at 270 degrees, while the wind is missing. Row 0 is
  // already the 01:00 record, as the 00:00 observation had no spectrum.
  EXPECT_EQ(SplitLines(ReadText(folder / "ign.dat")).at(0).substr(35), "  270.  99.0  999.");
}

TEST(NdbcE2eTest, FullPlaneMatchWithMissingBuoyHeightLeavesTheRecordUnmatched) {
  // The buoy height is missing (99.9 m): option 2 writes what option 0 writes.
  ParameterFields p;
  p.Hs = 999;
  std::string dat[2];
  for (int option = 0; option < 2; ++option) {
    TempFolder folder;
    WriteText(folder / "nohs.11", TwoBandFile(1000, 2000, 50, p));
    // option * 2 turns the loop's 0 and 1 into the height-match answers 0 and 2, while option
    // itself indexes dat.
    const RunResult run = RunQuellan(
        folder, "1\nnohs.11\n0\n99999999\n1\n2\n" + std::to_string(option * 2) + "\nb.eng\n0\n100\n20\n1\n1\n\n9\n");
    EXPECT_EQ(run.status, 0);
    dat[option] = ReadText(folder / "b.dat");
  }
  // Equality alone would also hold if both runs scaled to the marker, so the next check pins the
  // height to a value computed from the spectrum.
  EXPECT_EQ(dat[0], dat[1]);
  EXPECT_EQ(dat[0].substr(17, 6), "  2.36");  // regression value, far from a 99-m sea
}

TEST(NdbcE2eTest, AConflictEndsTheRecordLoopButNotTheRun) {
  const std::string t = Time(95, 11, 1, 0, 0);
  const std::string later = Time(95, 11, 1, 1, 0);
  TempFolder folder;
  // The second header says 01:00 but its parameter line says 00:00, which is the conflict. The
  // third pair is consistent and is there to show that reading does not resume after it.
  WriteText(folder / "odd.txt", Lines({HeaderLine(kStation, t, 3), ParameterLine(kStation, t, {}),
                                       HeaderLine(kStation, later, 3), ParameterLine(kStation, t, {}),
                                       HeaderLine(kStation, later, 3), ParameterLine(kStation, later, {})}));
  const RunResult run = RunQuellan(folder, "1\nodd.txt\n0\n99999999\n1\n0\nodd.out\n\n9\n");
  EXPECT_EQ(run.status, 0);
  // The message gives the header's stamp first and the parameter line's second. The normal summary
  // follows directly, and its last stamp is 95110100, from the one good observation.
  EXPECT_NE(run.out.find(" id0, idi (conflict) = 95110101 95110100\n"
                         " exit to 999 and stop the run\n"
                         "\n"
                         " NDBC Station ID = 46042\n"
                         "\n"
                         " ending wave parameter time stamp = 95110100\n"),
            std::string::npos);
  EXPECT_EQ(SplitLines(ReadText(folder / "odd.out")).size(), 1u);
}

TEST(NdbcE2eTest, AnUnreadableFieldEndsTheProgramAfterCompleteRows) {
  const std::string t = Time(95, 11, 1, 0, 0);
  const std::string later = Time(95, 11, 1, 1, 0);
  std::string bad = ParameterLine(kStation, later, {});
  // The payload starts after 16 characters and its columns count from 1, hence the - 1 for the
  // string index. The result is index 64, which the error message reports as column 65.
  bad[16 + 49 - 1] = 'x';  // wave height, payload 49-51
  TempFolder folder;
  WriteText(folder / "bad.txt", Lines({HeaderLine(kStation, t, 3), ParameterLine(kStation, t, {}),
                                       HeaderLine(kStation, later, 3), bad}));
  // The answers stop after the output name, because the program exits at the bad field and never
  // reaches "Press any key" or the menu.
  const RunResult run = RunQuellan(folder, "1\nbad.txt\n0\n99999999\n1\n0\nbad.out\n");
  EXPECT_EQ(run.status, 1);
  // The damaged line is the fourth of the file, and the message quotes the whole three-character
  // field, not just the bad character.
  EXPECT_EQ(run.err, "quellan: bad.txt:4: columns 65-67 (wave height): \"x21\" is not a whole number\n");
  // (7.6 m/s: the 5-m wind of 7.12 m/s through the stability profile, regression value.)
  EXPECT_EQ(ReadText(folder / "bad.out"), "   0 95 11  1  0   2.10  11.1   6.8  285.   7.6  295.\n");
}

// The archive is read ahead in blocks of lines that the workers decode: a file of
// many blocks ends at an unreadable field with the rows before it written, as a
// clean file cut just before that line does.
TEST(NdbcE2eTest, AnUnreadableFieldManyBlocksInEndsTheRunWhereItStands) {
  constexpr int kObservations = 2600;  // 13,000 lines
  constexpr int kBadObservation = 2500;
  std::vector<std::string> lines;
  size_t bad_line = 0;
  for (int i = 0; i < kObservations; ++i) {
    // Days stay within 1 to 28, so every date exists, but the stamps do not rise throughout: the
    // day wraps at i = 672 while the month steps at 720, so January 1 comes round again. The tests
    // count one row per observation all the same.
    const std::string t = Time(95 + i / 8760, 1 + i / 720 % 12, 1 + i / 24 % 28, i % 24, 0);
    ParameterFields p;
    // Wind and height change from one observation to the next and stay well below 90, so no line
    // is ignored and a lost or swapped row alters the text compared at the end.
    p.U = 300 + i % 900;
    p.Hs = 10 + i % 40;
    lines.push_back(HeaderLine(kStation, t, 4));
    lines.push_back(ParameterLine(kStation, t, p));
    lines.push_back(DirectionalLine(kStation, t, {{500, 0, 0, 0, 0, 500}, {1000, 80, 50, 2700, 2700, 4000 + i},
                                                  {1500, 60, 40, 3000, 3000, 2000}}));
    lines.push_back(DirectionalLine(kStation, t, {{2000, 0, 0, 0, 0, 1000}}));
    lines.push_back(DensityLine(kStation, t, {{500, 50000}, {1000, 400000 + i}, {1500, 200000}, {2000, 100000}}));
    if (i == kBadObservation) {
      bad_line = lines.size() - 1;
      lines.back()[16 + 28 - 1] = 'x';  // the first band's density
    }
  }
  TempFolder folder;
  WriteText(folder / "long.txt", Lines(lines));
  // Cuts off the damaged line and all that follows, so cut.txt is exactly the readable part of
  // long.txt.
  lines.resize(bad_line);
  WriteText(folder / "cut.txt", Lines(lines));
  const RunResult run = RunQuellan(folder, "1\nlong.txt\n0\n99999999\n1\n0\nlong.out\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quellan: long.txt:" + std::to_string(bad_line + 1) +
                         ": columns 44-51 (energy density): \"x  50000\" is not a whole number\n");
  const RunResult cut = RunQuellan(folder, "1\ncut.txt\n0\n99999999\n1\n0\ncut.out\n\n9\n");
  EXPECT_EQ(cut.status, 0);
  const std::string rows = ReadText(folder / "cut.out");
  // Observations 0 to 2500 make 2501 rows. The damaged observation counts, since its parameter
  // line comes before the bad density line.
  EXPECT_EQ(SplitLines(rows).size(), static_cast<size_t>(kBadObservation + 1));
  // The failed run must leave the same bytes as the clean one, so rows still held in memory when
  // the error appears have to reach the file.
  EXPECT_EQ(ReadText(folder / "long.out"), rows);

  // Header and parameter lines alone: a block makes more events than a batch holds.
  std::vector<std::string> pairs;
  for (int i = 0; i < kObservations; ++i) {
    const std::string t = Time(95 + i / 8760, 1 + i / 720 % 12, 1 + i / 24 % 28, i % 24, 0);
    pairs.push_back(HeaderLine(kStation, t, 4));
    pairs.push_back(ParameterLine(kStation, t, {}));
  }
  WriteText(folder / "pairs.txt", Lines(pairs));
  const RunResult only_rows = RunQuellan(folder, "1\npairs.txt\n0\n99999999\n1\n0\npairs.out\n\n9\n");
  EXPECT_EQ(only_rows.status, 0);
  const std::vector<std::string> written = SplitLines(ReadText(folder / "pairs.out"));
  ASSERT_EQ(written.size(), static_cast<size_t>(kObservations));
  // For i = 2599: 2599 / 720 = 3 gives month 4, 2599 / 24 = 108 and 108 % 28 = 24 give day 25, and
  // 2599 % 24 = 7 is the hour.
  EXPECT_EQ(written.back().substr(0, 17), "   0 95  4 25  7 ");  // the last observation's time
}

}  // namespace
}  // namespace quellan::e2e
