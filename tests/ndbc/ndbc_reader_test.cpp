/*
 * Checks how the buoy file reader turns header (A), parameter (B), directional (I) and density (K)
 * lines into a sequence of events. A test builds its lines from raw integer fields, and the
 * fixture writes them to a temporary file, pulls events until the end event, and records them as
 * short strings. Decoded spectra, observations, notices and the final reader state are kept beside
 * those strings, so a test can check order, values and console text separately. The
 * unreadable-field test drives the reader directly instead, because its input ends the program.
 */
#include "ndbc/ndbc_reader.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ndbc/ndbc_test_lines.h"
#include "support/expect_fatal.h"
#include "support/files.h"

namespace quellan {
namespace {

using namespace testing_lines;

// The default raw height of 50 agrees with this station's 5 m, so tests using it get no height
// notice they did not ask for.
constexpr int kStation = 46042;

// Runs the reader over `text` and describes its events one per entry:
// "P stamp", "X stamp" (ignored parameters), "S stamp n", "end <cause>".
struct ReaderRun {
  std::vector<std::string> events;
  std::string console;
  // State of the reader after its last event, kept so tests can check counters and stamps that no
  // event carries.
  NdbcReader reader;
};

// Run calls this after the end event, so a "?" in a failed comparison means the reader stopped
// while its cause was still kNotYet.
std::string EndName(NdbcRunEnd end) {
  switch (end) {
    case NdbcRunEnd::kEndOfData: return "end of data";
    case NdbcRunEnd::kPastWindow: return "past window";
    case NdbcRunEnd::kConflict: return "conflict";
    case NdbcRunEnd::kLineLimit: return "line limit";
    case NdbcRunEnd::kNotYet: break;
  }
  return "?";
}

class NdbcReaderTest : public ::testing::Test {
 protected:
  // Appends to spectra_ and observations_ without clearing them. A test that calls this repeatedly
  // and then indexes those vectors must clear them first; the event list and console text start
  // empty on each call.
  ReaderRun Run(const std::string& text, NdbcWindow window = {}) {
    test::WriteText(folder_ / "buoy.txt", text);
    ReaderRun run;
    CollectedNotices notices;
    run.reader = StartNdbcReader(OpenBuoyFile(), window);
    for (;;) {
      const NdbcEventKind kind = NextNdbcEvent(run.reader, notices);
      if (kind == NdbcEventKind::kEnd) break;
      if (kind == NdbcEventKind::kSpectrum) {
        // The reader hands its result over in a member, so it is copied here before the next call
        // can change it.
        spectra_.push_back(run.reader.spectrum);
        run.events.push_back("S " + std::to_string(run.reader.spectrum.stamp) + " " +
                             std::to_string(run.reader.spectrum.n));
      } else {
        // Accepted and ignored parameter lines both land here, so an index into observations_
        // counts the "P" and "X" events together.
        observations_.push_back(run.reader.observation);
        run.events.push_back((kind == NdbcEventKind::kParameters ? "P " : "X ") +
                             std::to_string(run.reader.observation.time.stamp));
      }
    }
    run.events.push_back("end " + EndName(run.reader.end));
    // Each notice gets a leading space and a newline, which is why the expected console strings
    // begin with a space.
    for (const std::string& line : notices.lines()) run.console += " " + line + "\n";
    return run;
  }

  // Opened by its full path, named as the user would have typed it.
  InputFile OpenBuoyFile() {
    InputFile file = OpenInputFile((folder_ / "buoy.txt").string());
    // The messages quote this name, so expected texts can start with "buoy.txt:" whatever the
    // temporary folder is called.
    file.name = "buoy.txt";
    return file;
  }

  test::TempFolder folder_;
  std::vector<NdbcSpectrum> spectra_;
  std::vector<NdbcObservation> observations_;
};

// One observation at 95-11-01 hh:00 with three bands in one I line.
std::vector<std::string> Observation(int hh, int station = kStation, const ParameterFields& p = {}) {
  const std::string t = Time(95, 11, 1, hh, 0);
  return {HeaderLine(station, t, 3), ParameterLine(station, t, p),
          DirectionalLine(station, t, {{500, 80, 50, 2900, 2880, 1500}, {600}, {700}})};
}

// The notice of a file that ends with Observation(12): without density lines its
// spectrum is completed only by a next header line, so it is not written.
constexpr const char* kOpenAtEnd =
    " buoy.txt:3: the file ends before the spectrum of the observation of 95110112 is complete: it is not written\n";

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(RoundToHourTest, MinutesFromThirtyCountAsTheNextHourWithCalendarRollOver) {
  struct Case {
    int yy, mm, dd, hh, mn;
    // The stamp is yymmddhh held as an integer, so leading zeros vanish: hour 0 of 29 February
    // 2000 would be 00022900 and reads 22900.
    int stamp;
  };
  const Case cases[] = {
      {95, 11, 1, 12, 30, 95110113},  // 12:30 belongs to hour 13
      {95, 11, 1, 12, 29, 95110112},
      {99, 12, 31, 23, 40, 10100},    // the century rolls over: yy 0, a five-digit stamp
      {96, 2, 28, 23, 30, 96022900},  // 1996 is a leap year
      {97, 2, 28, 23, 30, 97030100},
      {0, 2, 28, 23, 59, 22900},      // yy 00 is 2000, divisible by 4
      {95, 4, 30, 23, 45, 95050100},
      {95, 11, 30, 22, 45, 95113023},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(RoundToHour(c.yy, c.mm, c.dd, c.hh, c.mn).stamp, c.stamp);
  }
}

TEST_F(NdbcReaderTest, DecodesTheParameterLineInItsUnits) {
  ParameterFields p;
  // A negative value puts its sign inside the four-column field, as " -23", and must decode to
  // -2.3.
  p.Ta = -23;
  p.wave_direction = 0;  // no direction
  const ReaderRun run = Run(Lines(Observation(12, kStation, p)));
  // An assertion rather than an expectation, because the next line indexes the vector and must not
  // run when it is empty.
  ASSERT_EQ(observations_.size(), 1u);
  const NdbcObservation& o = observations_[0];
  EXPECT_EQ(o.station, 46042);
  EXPECT_EQ(o.time.stamp, 95110112);
  EXPECT_FLOAT_EQ(o.z, 5.0f);
  EXPECT_FLOAT_EQ(o.zT, 4.0f);
  EXPECT_FLOAT_EQ(o.Ta, -2.3f);
  EXPECT_FLOAT_EQ(o.Td, 12.1f);
  EXPECT_FLOAT_EQ(o.pressure, 1015.2f);
  EXPECT_FLOAT_EQ(o.U, 7.12f);
  EXPECT_FLOAT_EQ(o.Udir, 295.0f);
  EXPECT_FLOAT_EQ(o.Hs, 2.1f);
  EXPECT_FLOAT_EQ(o.Tm, 6.8f);
  EXPECT_FLOAT_EQ(o.wave_direction, 999.0f);
  EXPECT_FLOAT_EQ(o.Ts, 14.75f);
  EXPECT_FLOAT_EQ(o.Tp, 11.1f);
  EXPECT_EQ(run.console, kOpenAtEnd);
  EXPECT_EQ(run.reader.station, 46042);
}

TEST_F(NdbcReaderTest, AnemometerAndThermometerHeightsWithTheNoticeOnTheFirstTwoLines) {
  struct Case {
    int station;
    int raw_height;
    float z, zT;
    // The first number is the raw height and the second the height it is compared with, both in
    // 0.1 m. With raw 20 or 200 the station's 5 m is used, whereas 138 is still taken as 13.8 m
    // despite its notice.
    const char* notice;  // on the parameter line, which is line 2 of the file
  };
  const Case cases[] = {
      {46042, 50, 5.0f, 4.0f, ""},
      {46054, 50, 10.0f, 10.0f, " ihum, hum (conflict) = 50 100\n"},  // a 10-m station
      {46042, 20, 5.0f, 4.0f, " ihum, hum (conflict) = 20 50\n"},
      {46042, 200, 5.0f, 4.0f, " ihum, hum (conflict) = 200 50\n"},
      {46042, 100, 10.0f, 10.0f, ""},
      {46042, 138, 13.8f, 4.0f, " ihum, hum (conflict) = 138 130\n"},  // the check keeps whole metres
      {51001, 50, 5.0f, 5.0f, ""},
      {42035, 190, 19.0f, 5.0f, ""},
  };
  for (const Case& c : cases) {
    // Packs both inputs into one number: station 46042 with height 50 is traced as 46042050.
    SCOPED_TRACE(c.station * 1000 + c.raw_height);
    // Run appends, so without this the size check below would fail from the second case on.
    observations_.clear();
    ParameterFields p;
    p.height = c.raw_height;
    const ReaderRun run = Run(Lines(Observation(12, c.station, p)));
    ASSERT_EQ(observations_.size(), 1u);
    EXPECT_FLOAT_EQ(observations_[0].z, c.z);
    EXPECT_FLOAT_EQ(observations_[0].zT, c.zT);
    EXPECT_EQ(run.console, std::string(c.notice) + kOpenAtEnd);
  }
  // Past the second line of the file the height is no longer checked.
  observations_.clear();
  ParameterFields p;
  p.height = 50;
  const ReaderRun run = Run(Lines(Join({Observation(12), Observation(13, 46054, p)})));
  ASSERT_EQ(observations_.size(), 2u);
  EXPECT_FLOAT_EQ(observations_[1].z, 10.0f);
  // Empty also because the 13:00 spectrum is complete: the first observation set the reference of
  // 3 bands, so nothing is left open at the end of the file.
  EXPECT_EQ(run.console, "");
}

TEST_F(NdbcReaderTest, DensityLinesCompleteEachObservationAtTheHeaderBandCount) {
  const std::string t = Time(95, 11, 1, 12, 0);
  const ReaderRun run = Run(Lines({
      HeaderLine(kStation, t, 7),
      ParameterLine(kStation, t, {}),
      DirectionalLine(kStation, t, {{500, 80, 50, 2900, 2880, 1500}, {600, 70, 40, 2800, 2780, 2500}, {700}}),
      DirectionalLine(kStation, t, {{800, 60, 30, 2700, 2680, 900}}),
      DensityLine(kStation, t, {{501, 123456}, {601, 2}, {701, 3}, {801, 4}, {901, 5}}),
      DensityLine(kStation, t, {{1001, 6}, {1101, 99999999}}),
  }));
  EXPECT_EQ(run.events, (std::vector<std::string>{"P 95110112", "S 95110112 7", "end end of data"}));
  ASSERT_EQ(spectra_.size(), 1u);
  const NdbcSpectrum& s = spectra_[0];
  // Frequencies and densities come from the K lines, the coefficients from the I lines.
  EXPECT_FLOAT_EQ(s.f[0], 0.0501f);
  EXPECT_FLOAT_EQ(s.E[0], 1.23456f);
  EXPECT_FLOAT_EQ(s.f[6], 0.1101f);
  // Raw 99999999 is the largest number that fits the eight-column field.
  EXPECT_FLOAT_EQ(s.E[6], 999.99999f);
  EXPECT_FLOAT_EQ(s.r1[1], 0.7f);
  EXPECT_FLOAT_EQ(s.r2[1], 0.4f);
  EXPECT_FLOAT_EQ(s.alpha1[1], 280.0f);
  EXPECT_FLOAT_EQ(s.alpha2[1], 278.0f);
  // Bands 5 to 7 had no directional line: they take band 4's coefficients.
  for (int k = 4; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(s.r1[k], 0.6f);
    EXPECT_FLOAT_EQ(s.r2[k], 0.3f);
    EXPECT_FLOAT_EQ(s.alpha1[k], 270.0f);
    EXPECT_FLOAT_EQ(s.alpha2[k], 268.0f);
  }
  EXPECT_EQ(run.reader.last_spectrum_stamp, 95110112);
}

TEST_F(NdbcReaderTest, ADensityLineOfAnotherTimeAddsBandsButCompletesNothing) {
  const std::string t = Time(95, 11, 1, 12, 0);
  // The 13:00 line carries exactly the 3 bands the header announces, so a reader that compared
  // counts without times would wrongly report a spectrum here.
  const ReaderRun run = Run(Lines({
      HeaderLine(kStation, t, 3),
      ParameterLine(kStation, t, {}),
      DirectionalLine(kStation, t, {{500}, {600}, {700}}),
      DensityLine(kStation, Time(95, 11, 1, 13, 0), {{500}, {600}, {700}}),
  }));
  EXPECT_EQ(run.events, (std::vector<std::string>{"P 95110112", "end end of data"}));
  EXPECT_EQ(run.reader.last_spectrum_stamp, 95110113);  // the last density line decoded
}

TEST_F(NdbcReaderTest, WithoutDensityLinesTheFirstBandCountBecomesTheReference) {
  const std::string t14 = Time(95, 11, 1, 14, 0);
  const ReaderRun run = Run(Lines(Join({
      Observation(12),  // completed by the next header line
      Observation(13),  // completed by its directional line: 3 bands, the reference
      {HeaderLine(kStation, t14, 3), ParameterLine(kStation, t14, {}),
       DirectionalLine(kStation, t14, {{500}, {600}})},  // 2 bands: never completes
      Observation(15),
  })));
  // The position of each "S" shows what completed it: the 12:00 spectrum comes out at the 13:00
  // header, before "P 95110113", while 13:00 and 15:00 follow their own parameter events. The two
  // bands of 14:00 are dropped and do not leak into 15:00, which still counts 3.
  EXPECT_EQ(run.events, (std::vector<std::string>{"P 95110112", "S 95110112 3", "P 95110113", "S 95110113 3",
                                                  "P 95110114", "P 95110115", "S 95110115 3", "end end of data"}));
  ASSERT_EQ(spectra_.size(), 3u);
  EXPECT_FLOAT_EQ(spectra_[0].f[0], 0.05f);
  EXPECT_FLOAT_EQ(spectra_[0].E[0], 1.5f);
  EXPECT_FLOAT_EQ(spectra_[0].alpha1[0], 290.0f);
}

TEST_F(NdbcReaderTest, WindowStartEndAndInterval) {
  // The 12:00 spectrum has no K lines and is first in the window, so it needs a following header;
  // the 13:00 one serves even though 13:00 itself is skipped by the interval.
  const ReaderRun run = Run(Lines(Join({Observation(11), Observation(12), Observation(13), Observation(16),
                                        Observation(18), Observation(21)})),
                            NdbcWindow{95110112, 95110120, 3});
  // 11 is before the start, 13 and 16 are not multiples of 3, 21 ends the run.
  EXPECT_EQ(run.events, (std::vector<std::string>{"P 95110112", "S 95110112 3", "P 95110118", "S 95110118 3",
                                                  "end past window"}));
  // The parameter line that ends the run is still recorded, although it produces no event.
  EXPECT_EQ(run.reader.last_parameter_stamp, 95110121);
}

TEST_F(NdbcReaderTest, ConflictsEndTheRunWithTheirNotices) {
  const std::string t = Time(95, 11, 1, 12, 0);
  std::vector<std::string> many = {HeaderLine(kStation, t, 99), ParameterLine(kStation, t, {})};
  // 33 lines of 3 bands reach 99, which is still accepted; the 34th would make 102.
  for (int i = 0; i < 34; ++i) many.push_back(DirectionalLine(kStation, t, {{500}, {600}, {700}}));
  std::vector<std::string> dense = {HeaderLine(kStation, t, 99), ParameterLine(kStation, t, {}),
                                    DirectionalLine(kStation, t, {{500}})};
  // 19 lines give 95 bands and the 20th would give 100. The count steps over the 99 announced by
  // the header, so no spectrum is completed before the limit is hit.
  for (int i = 0; i < 20; ++i) dense.push_back(DensityLine(kStation, t, {{500}, {600}, {700}, {800}, {900}}));
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> events;
    const char* console;
  };
  // Stamps in the notices are rounded hours, so a 12:30 parameter line shows as 95110113 against
  // its header's 95110112. A 0 stands where no line of that kind has been read yet.
  const Case cases[] = {
      {"parameter line of another time than its header",
       {HeaderLine(kStation, t, 3), ParameterLine(kStation, Time(95, 11, 1, 12, 30), {})},
       {"end conflict"},
       " id0, idi (conflict) = 95110112 95110113\n exit to 999 and stop the run\n"},
      {"parameter line before any header",
       {ParameterLine(kStation, t, {})},
       {"end conflict"},
       " id0, idi (conflict) = 0 95110112\n exit to 999 and stop the run\n"},
      {"directional line before any parameter line",
       {HeaderLine(kStation, t, 3), DirectionalLine(kStation, t, {{500}})},
       {"end conflict"},
       " istamp, idi (conflict) = 95110112 0\n exit to 999 and stop the run\n"},
      {"34 directional lines of 3 bands", many, {"P 95110112", "end conflict"},
       " icount2 > 99 (conflict)\n exit to 999 and stop the run\n"},
      {"20 density lines of 5 bands", dense, {"P 95110112", "end conflict"},
       " icount4 > 99 (conflict)\n exit to 999 and stop the run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReaderRun run = Run(Lines(c.lines));
    EXPECT_EQ(run.events, c.events);
    // The whole text is compared, so a run ended by a conflict must not add the notice about an
    // incomplete spectrum at the end of the file.
    EXPECT_EQ(run.console, c.console);
  }
}

TEST_F(NdbcReaderTest, MarkedParameterLinesAreHandedOverAsIgnoredAndKeepTheGathering) {
  // These values fill their fields with nines and decode to 99.9 m and 99.99 m/s, which mark the
  // measurement as missing.
  ParameterFields missing;
  missing.Hs = 999;
  missing.U = 9999;
  const std::string t = Time(95, 11, 1, 13, 0);
  const ReaderRun run = Run(Lines(Join({Observation(12),
                                        {HeaderLine(kStation, t, 3), ParameterLine(kStation, t, missing),
                                         DirectionalLine(kStation, t, {{500}})}})));
  // The 13:00 line is ignored, so its directional line is checked against it
  // but adds to the 12:00 gathering, which the 13:00 header had completed.
  EXPECT_EQ(run.events, (std::vector<std::string>{"P 95110112", "S 95110112 3", "X 95110113", "end end of data"}));
  EXPECT_FLOAT_EQ(observations_[1].Hs, 99.9f);
  // Three bands from 12:00 plus the one on the 13:00 directional line: the ignored parameter line
  // did not reset the count.
  EXPECT_EQ(run.reader.nI, 4);
}

TEST_F(NdbcReaderTest, OtherKindLettersAndShortLinesAreIgnored) {
  std::vector<std::string> lines = Observation(12);
  // Inserting repeatedly at the same position reverses the order: the file reads header, "short",
  // empty line, C line, parameter line. The junk thus sits between a header and its parameter
  // line, where it could break their pairing.
  lines.insert(lines.begin() + 1, "         C46042 garbage that is not read");
  lines.insert(lines.begin() + 1, "");
  lines.insert(lines.begin() + 1, "short");
  const ReaderRun run = Run(Lines(Join({lines, Observation(13)})));
  EXPECT_EQ(run.events,
            (std::vector<std::string>{"P 95110112", "S 95110112 3", "P 95110113", "S 95110113 3", "end end of data"}));
}

TEST_F(NdbcReaderTest, TheLineLimitEndsTheRunWithANotice) {
  NdbcWindow window;
  window.line_limit = 4;
  const ReaderRun run = Run(Lines(Join({Observation(12), Observation(13)})), window);
  EXPECT_EQ(run.events, (std::vector<std::string>{"P 95110112", "S 95110112 3", "end line limit"}));
  EXPECT_EQ(run.console, " line limit reached, the rest of the file is not read; lines = 4\n");
  // A file of exactly the limit loses nothing: it ends as any file does.
  window.line_limit = 6;
  const ReaderRun whole = Run(Lines(Join({Observation(12), Observation(13)})), window);
  EXPECT_EQ(whole.events,
            (std::vector<std::string>{"P 95110112", "S 95110112 3", "P 95110113", "S 95110113 3", "end end of data"}));
  EXPECT_EQ(whole.console, "");
}

TEST_F(NdbcReaderTest, UnreadableFieldsEndTheProgramNamingLineAndColumns) {
  const std::string t = Time(95, 11, 1, 12, 0);
  std::string letter = ParameterLine(kStation, t, {});
  // Payload column 27 is line column 43, index 42 in the string. The field " 712" becomes "x712",
  // and the error must name columns 43-46.
  letter[16 + 27 - 1] = 'x';  // wind speed, payload 27-30
  std::string station = HeaderLine(kStation, t, 3);
  // Index 12 is column 13, the zero in 46042, replaced by a capital letter O.
  station[12] = 'O';
  std::string four = DirectionalLine(kStation, t, {{500}, {600}, {700}});
  // Only the announced count changes; the line still holds three bands, so the error must come
  // from the count itself. The density line below is altered in the same way.
  four[26] = '4';
  std::string six = DensityLine(kStation, t, {{500}});
  six[33] = '6';
  struct Case {
    std::vector<std::string> lines;
    const char* error;
  };
  const Case cases[] = {
      {{HeaderLine(kStation, t, 3), letter}, "buoy.txt:2: columns 43-46 (wind speed): \"x712\" is not a whole number"},
      {{station}, "buoy.txt:1: columns 11-15 (station): \"46O42\" is not a whole number"},
      {{HeaderLine(kStation, t, 3), ParameterLine(kStation, t, {}), four},
       "buoy.txt:3: column 27 (band count): 4 bands announced, a directional line holds at most 3"},
      {{HeaderLine(kStation, t, 3), ParameterLine(kStation, t, {}), six},
       "buoy.txt:3: column 34 (band count): 6 bands announced, a density line holds at most 5"},
      {{"         A46042 9x11011200"}, "buoy.txt:1: columns 17-18 (year): \"9x\" is not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    test::WriteText(folder_ / "buoy.txt", Lines(c.lines));
    NoNotices notices;
    NdbcReader reader = StartNdbcReader(OpenBuoyFile(), {});
    // Reading the events happens inside the expectation, so valid lines ahead of the bad one are
    // consumed normally and the error arises when the reader reaches the altered field.
    EXPECT_FATAL(while (NextNdbcEvent(reader, notices) != NdbcEventKind::kEnd){}, c.error);
  }
}

}  // namespace
}  // namespace quellan
