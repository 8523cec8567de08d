/*
 * Checks the reading of station files from the smallest step up: turning a raw number into a
 * yymmddhh stamp, parsing one line into values, then opening a file written by the fixture and
 * reading its records. Nearly every case names one of two tools, because they treat the same text
 * differently: kDravok (tool 4 in the comments) passes over a header and takes a blank line as the
 * end, while kKelmarin (tool 3) stops with an error on either. The last test reads the same files
 * line by line and in blocks and demands identical records, notices and errors in identical order.
 */
#include "orvane/orvane_reader.h"

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expect_fatal.h"
#include "support/files.h"

namespace quellan {
namespace {

using test::TempFolder;
using test::WriteText;

TEST(OrvaneReaderTest, TimeStampForms) {
  struct Case {
    double raw;
    int form;
    OrvaneTool tool;
    int expected;
  };
  // The same form number can mean different things to the two tools. Form 3 makes kKelmarin drop
  // the century, 1995123123 to 95123123, while kDravok keeps the number as it is. Forms 1 and 2
  // also drop the digits after the hour.
  const Case cases[] = {
      {19951231230000.0, 1, OrvaneTool::kDravok, 95123123},
      {19951231230000.0, 1, OrvaneTool::kKelmarin, 95123123},
      {199512312300.0, 2, OrvaneTool::kDravok, 95123123},
      {199512312345.0, 2, OrvaneTool::kKelmarin, 95123123},  // minutes fall away
      {20010102030000.0, 1, OrvaneTool::kDravok, 1010203},   // year 01 has no leading digit
      {1995123123.0, 3, OrvaneTool::kKelmarin, 95123123},    // tool 3: yyyymmddhh
      {95123123.0, 3, OrvaneTool::kDravok, 95123123},        // tool 4: yymmddhh as it stands
      {95123123.0, 4, OrvaneTool::kKelmarin, 95123123},
      {95123123.0, 7, OrvaneTool::kDravok, 95123123},        // other answers leave it too
      {95123123.9, 4, OrvaneTool::kKelmarin, 95123123},      // truncation toward zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<long long>(c.raw) << " form " << c.form);
    EXPECT_EQ(TimeStampFromRaw(c.raw, c.form, c.tool), c.expected);
  }
  // A long stamp with a form that keeps it does not fit 32 bits.
  EXPECT_EQ(TimeStampFromRaw(19951231230000.0, 4, OrvaneTool::kKelmarin), std::nullopt);
  // The range has a lower end too: -3000000000 lies below the smallest 32-bit value, -2147483648.
  EXPECT_EQ(TimeStampFromRaw(-3e9, 3, OrvaneTool::kDravok), std::nullopt);
}

TEST(OrvaneReaderTest, ShortLayoutStamp) {
  struct Case {
    double year, month, day, hour;
    int expected;
  };
  // A four-digit and a two-digit year lead to the same kind of stamp. For 2003 the year part is 3,
  // so 3·1000000 + 1·10000 + 2·100 + 0 = 3010200, a stamp of seven digits.
  const Case cases[] = {{1995, 12, 31, 23, 95123123}, {2003, 1, 2, 0, 3010200}, {95, 1, 1, 6, 95010106}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const double raw = ShortLayoutRawStamp(c.year, c.month, c.day, c.hour);
    // The raw stamp is already yymmddhh, so it goes through the form that leaves it alone in each
    // tool: 4 for kKelmarin, 3 for kDravok. Short() below picks the same pairs.
    EXPECT_EQ(TimeStampFromRaw(raw, 4, OrvaneTool::kKelmarin), c.expected);
    EXPECT_EQ(TimeStampFromRaw(raw, 3, OrvaneTool::kDravok), c.expected);
  }
}

TEST(OrvaneReaderTest, LineParsing) {
  struct Case {
    const char* line;
    int count;
    LineParse status;
    std::vector<double> values;  // the first values, when good
    const char* what;            // when bad
  };
  // A comma with blanks around it is a single separator, but two commas in a row, or one at the
  // start, enclose an empty value and make the line unparsable. A comma after the last value
  // merely leaves the line short. 1e39 would fit a double, yet it is refused like 1e999, so the
  // accepted range is narrower than the type of the array.
  const Case cases[] = {
      {"95010100 270 1.5", 3, LineParse::kGood, {95010100, 270, 1.5}, ""},
      {"1,2,3", 3, LineParse::kGood, {1, 2, 3}, ""},
      {" 1 , 2\t,3 ", 3, LineParse::kGood, {1, 2, 3}, ""},
      {"-1.5e2 +3 .5 4D1 5.", 5, LineParse::kGood, {-150, 3, 0.5, 40, 5}, ""},
      {"1 2 3 four and more", 3, LineParse::kGood, {1, 2, 3}, ""},  // after the wanted numbers nothing counts
      {"1 2", 3, LineParse::kShort, {}, "3 values expected, found 2"},
      {"", 3, LineParse::kShort, {}, "3 values expected, found 0"},
      {"   ", 3, LineParse::kShort, {}, "3 values expected, found 0"},
      {"1 2,", 3, LineParse::kShort, {}, "3 values expected, found 2"},
      {"date hs tp", 3, LineParse::kUnparsable, {}, "value 1: \"date\" is not a number"},
      {"1 x 3", 3, LineParse::kUnparsable, {}, "value 2: \"x\" is not a number"},
      {"1,,3", 3, LineParse::kUnparsable, {}, "value 2: empty between two commas"},
      {",1,2", 3, LineParse::kUnparsable, {}, "value 1: empty between two commas"},
      {"1 2 inf", 3, LineParse::kUnparsable, {}, "value 3: \"inf\" is not a number"},
      {"1 nan 2", 3, LineParse::kUnparsable, {}, "value 2: \"nan\" is not a number"},
      {"1 2/3 4", 3, LineParse::kUnparsable, {}, "value 2: \"2/3\" is not a number"},
      {"1 1.5e 2", 3, LineParse::kUnparsable, {}, "value 2: \"1.5e\" is not a number"},
      {"1 2 1e39", 3, LineParse::kUnparsable, {}, "value 3: \"1e39\" is out of range"},
      {"1 2 1e999", 3, LineParse::kUnparsable, {}, "value 3: \"1e999\" is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Zeroed anew for each case; several rows expect 1, 2, 3, and values left from an earlier row
    // could otherwise hide a parser that stored nothing.
    std::array<double, kMaxOrvaneColumns> values{};
    const LineParseResult result = ParseOrvaneLine(c.line, c.count, values);
    EXPECT_EQ(result.status, c.status);
    // The array is compared for good lines alone; after a short or unparsable line its content is
    // left open, and the status and message are what count.
    if (c.status == LineParse::kGood) {
      for (size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(values[k], c.values[k]) << k;
    } else {
      EXPECT_EQ(result.what, c.what);
    }
  }
}

// A station file in a fresh folder, read with a layout of six columns (stamp,
// direction, height, peak period, wind speed, wind direction) or the short layout
// of the wave parameter files.
struct ReaderFixture : testing::Test {
  TempFolder folder;

  // Column numbers count from 1, in the order stamp, direction, height, peak period, wind speed,
  // wind direction. Tests vary just the form, which decides how the stamp column is read.
  static OrvaneColumnLayout Long(int form) {
    OrvaneColumnLayout layout;
    layout.count = 6;
    layout.stamp_column = 1;
    layout.direction_column = 2;
    layout.height_column = 3;
    layout.peak_period_column = 4;
    layout.wind_speed_column = 5;
    layout.wind_direction_column = 6;
    layout.form = form;
    return layout;
  }
  static OrvaneColumnLayout Short(OrvaneTool tool) {
    OrvaneColumnLayout layout;
    // The short layout has a negative count, here for lines of eleven values. No field is assigned
    // to column 1, so the test lines begin with a filler 0.
    layout.count = -11;
    layout.year_column = 2;
    layout.month_column = 3;
    layout.day_column = 4;
    layout.hour_column = 5;
    layout.height_column = 6;
    layout.peak_period_column = 7;
    layout.mean_period_column = 8;
    layout.direction_column = 9;
    layout.wind_speed_column = 10;
    layout.wind_direction_column = 11;
    // The stamp put together from year, month, day and hour must pass unchanged. Form 3 would not
    // do for kKelmarin, which reads it as yyyymmddhh.
    layout.form = tool == OrvaneTool::kKelmarin ? 4 : 3;
    return layout;
  }

  std::string File(const std::string& text) {
    // The name is the same on every call within a test, so a new text takes the place of the
    // previous one. Finish with a reader before writing the next file.
    const std::string name = (folder / "station.txt").string();
    WriteText(name, text);
    return name;
  }

  // Every record of the file as "stamp dir hs tp ws wd" lines.
  static std::string ReadAll(OrvaneReader& reader) {
    std::ostringstream out;
    OrvaneRecord r;
    // One record is reused for the whole file, so each successful read has to set every field
    // printed here, or a value of the line before would show up in the text.
    while (ReadOrvaneRecord(reader, r)) {
      out << r.stamp << ' ' << r.yy << '/' << r.mm << '/' << r.dd << '/' << r.hh << ' ' << r.direction << ' '
          << r.height << ' ' << r.peak_period << ' ' << r.wind_speed << ' ' << r.wind_direction << '\n';
    }
    return out.str();
  }
};

TEST_F(ReaderFixture, ScreeningOfLongLayoutLines) {
  const std::string name = File(
      "STAMP DIR HS TP WS WD\n"         // a header: tool 4 passes over it
      "95010100 270 -1.5 8 99 999\n"     // height made positive; wind 99 and direction 999 become 0
      "95010101 999 1.5 8 5 270\n"       // direction above 900: skipped
      "95010102 270 50 45 5 270\n"       // height plus period above 90: skipped
      "95010103 270 45 45 -90 -900\n"    // exactly 90 is kept; so are -90 and -900
      "95010104 270 1.0 0.5 5 270\n"     // tool 4 keeps a period below 1
      "\n"                               // a blank line ends the input
      "95010105 270 1.0 8 5 270\n");
  OrvaneReader reader = OpenOrvaneReader(name, Long(3), OrvaneTool::kDravok);
  EXPECT_EQ(ReadAll(reader),
            "95010100 95/1/1/0 270 1.5 8 0 0\n"
            "95010103 95/1/1/3 270 45 45 -90 -900\n"
            "95010104 95/1/1/4 270 1 0.5 5 270\n");
  // A valid line, 95010105, stands right after the blank one. A reader that did not remember its
  // end would return it on this further call.
  OrvaneRecord record;
  EXPECT_FALSE(ReadOrvaneRecord(reader, record));  // still at the end
}

TEST_F(ReaderFixture, KelmarinToolReplacesShortPeriods) {
  const std::string name = File("95010104 270 1.0 0.5 5 270\n95010105 270 1.0 -0.99 5 270\n95010106 270 1.0 1 5 270\n");
  OrvaneReader reader = OpenOrvaneReader(name, Long(4), OrvaneTool::kKelmarin);
  // The limit is 1: 0.5 and -0.99 become 4, while 1 itself stays. A period far below zero is not
  // rescued this way; the short-layout test has kKelmarin drop a record with -5.5.
  EXPECT_EQ(ReadAll(reader),
            "95010104 95/1/1/4 270 1 4 5 270\n"
            "95010105 95/1/1/5 270 1 4 5 270\n"
            "95010106 95/1/1/6 270 1 1 5 270\n");
}

TEST_F(ReaderFixture, ShortLayoutEstimatesAMissingPeakPeriod) {
  // In the second line height plus period is above 90 whether the 99 is scaled by 1.1 or not, so
  // the rule tested with the long layout removes it. In the third, 1.1 x -5 gives -5.5, which
  // passes that rule and is then left to the tool.
  const std::string text =
      "0 1995 12 31 23 1.50 99.0 7.0 260 5 270\n"    // Tp from the mean period: 1.1 x 7
      "0 1995 12 31 23 1.50 99.0 99.0 260 5 270\n"   // both missing: skipped by the validity test
      "0 2003  1  2  0 1.50 99.0 -5.0 260 5 270\n"   // a mean period below 0 is not made positive
      "0   95  1  1  6 1.50 8.0 7.0 260 5 270\n";
  {
    // The braces end this reader's life before File() writes to the same path for the second tool.
    OrvaneReader reader = OpenOrvaneReader(File(text), Short(OrvaneTool::kDravok), OrvaneTool::kDravok);
    EXPECT_EQ(ReadAll(reader),
              "95123123 95/12/31/23 260 1.5 7.7 5 270\n"
              "3010200 3/1/2/0 260 1.5 -5.5 5 270\n"
              "95010106 95/1/1/6 260 1.5 8 5 270\n");
  }
  {
    // No spectrum can be built without a period: tool 3 passes over such a record.
    OrvaneReader reader = OpenOrvaneReader(File(text), Short(OrvaneTool::kKelmarin), OrvaneTool::kKelmarin);
    EXPECT_EQ(ReadAll(reader),
              "95123123 95/12/31/23 260 1.5 7.7 5 270\n"
              "95010106 95/1/1/6 260 1.5 8 5 270\n");
  }
}

TEST_F(ReaderFixture, KelmarinToolEndsTheProgramOnABadLine) {
  struct Case {
    const char* text;
    long line;
    const char* error;
  };
  // Each of these files would be no error for a tool that passes over headers or ends at a blank
  // line. Here the header, the missing sixth value and the blank line each stop the run, and the
  // message must carry the number of the offending line, counted from 1.
  const Case cases[] = {
      {"STAMP DIR HS TP WS WD\n95010100 270 1.5 8 5 270\n", 1, "value 1: \"STAMP\" is not a number"},
      {"95010100 270 1.5 8 5 270\n95010101 270 1.5 8 5\n", 2, "6 values expected, found 5"},
      {"95010100 270 1.5 8 5 270\n\n", 2, "6 values expected, found 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string name = File(c.text);
    OrvaneReader reader = OpenOrvaneReader(name, Long(4), OrvaneTool::kKelmarin);
    OrvaneRecord record;
    // The loop is needed because the good first line of the second and third file is read without
    // complaint; the error comes with the next call.
    EXPECT_FATAL(while (ReadOrvaneRecord(reader, record)){}, LocatedError(name, c.line, c.error));
  }
}

TEST_F(ReaderFixture, LongStampWithTheWrongFormEndsTheProgram) {
  const std::string name = File("19951231230000 270 1.5 8 5 270\n");
  // Form 3 leaves the stamp as it stands for kDravok, so the 14 digits reach the 32-bit check.
  // Although this tool passes over a header, it must not pass over such a line: the wrong form
  // would affect the whole file.
  OrvaneReader reader = OpenOrvaneReader(name, Long(3), OrvaneTool::kDravok);
  OrvaneRecord record;
  EXPECT_FATAL((void)ReadOrvaneRecord(reader, record),
               LocatedError(name, 1, "time stamp 19951231230000 does not fit yymmddhh; check the time stamp form"));
}

TEST_F(ReaderFixture, OnlyTheFirst400CharactersOfALineCount) {
  // The wind direction starts in column 399: only its first two digits are read.
  std::string line = "95010100 270 1.5 8 5";
  // The text so far has 20 characters, so 378 blanks are added and 12345 fills columns 399 to 403.
  // The cut after column 400 leaves 12.
  line.append(398 - line.size(), ' ');
  line += "12345";
  ASSERT_EQ(line.size(), 403u);
  OrvaneReader reader = OpenOrvaneReader(File(line + "\n"), Long(3), OrvaneTool::kDravok);
  EXPECT_EQ(ReadAll(reader), "95010100 95/1/1/0 270 1.5 8 5 12\n");
}

TEST_F(ReaderFixture, LineLimitEndsTheInput) {
  OrvaneReader reader = OpenOrvaneReader(
      File("95010100 270 1 8 5 270\nheader\n95010102 270 1 8 5 270\n95010103 270 1 8 5 270\n"), Long(3),
      OrvaneTool::kDravok);
  reader.line_limit = 3;  // the cap of 9,999,999 lines, made small
  EXPECT_EQ(ReadAll(reader), "95010100 95/1/1/0 270 1 8 5 270\n95010102 95/1/1/2 270 1 8 5 270\n");
}

// What a reading of a whole file gives, in order: each record (with its line),
// each notice, and the error that ended it.
struct Transcript {
  std::vector<std::string> events;
  // Compares the events one by one in order, so a notice that comes one record too early makes two
  // transcripts unequal.
  bool operator==(const Transcript&) const = default;
};

// Lets GoogleTest print a transcript readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Transcript& transcript) {
  for (const std::string& event : transcript.events) out << event << '\n';
  return out;
}

std::string RecordEvent(long line, const OrvaneRecord& r) {
  std::ostringstream out;
  out << "line " << line << ": " << r.stamp << ' ' << r.direction << ' ' << r.height << ' ' << r.peak_period << ' '
      << r.wind_speed << ' ' << r.wind_direction;
  return out.str();
}

// Notices as events, beside the records.
struct EventNotices final : NoticeSink {
  Transcript& transcript;
  explicit EventNotices(Transcript& t) : transcript(t) {}
  // The text is copied into the event, because the view need not stay valid after the call.
  void Notice(std::string_view line) override { transcript.events.push_back("notice: " + std::string(line)); }
};

template <typename Read>
Transcript Transcribe(const std::string& name, const OrvaneColumnLayout& layout, OrvaneTool tool, long line_limit,
                      Read read) {
  Transcript transcript;
  EventNotices notices(transcript);
  try {
    // Opening happens inside the try, so notices and errors from that step enter the transcript as
    // well. An error is then the last event, after the records that preceded it.
    OrvaneReader reader = OpenOrvaneReader(name, layout, tool, &notices);
    reader.line_limit = line_limit;
    read(reader, transcript);
  } catch (const FatalError& error) {
    transcript.events.push_back(std::string("error: ") + error.what());
  }
  return transcript;
}

// Line by line, as the reader always read.
Transcript ReadSequentially(const std::string& name, const OrvaneColumnLayout& layout, OrvaneTool tool,
                            long line_limit) {
  return Transcribe(name, layout, tool, line_limit, [](OrvaneReader& reader, Transcript& transcript) {
    // The line number is taken after the read and belongs to the record just returned; the block
    // version has to arrive at the same number from the block's first line plus the index.
    OrvaneRecord record;
    while (ReadOrvaneRecord(reader, record)) transcript.events.push_back(RecordEvent(reader.file.line_number, record));
  });
}

// In blocks of `lines`, as the converters read: all lines of a block taken, then
// read (out of order, last first, as workers may), then taken in order.
Transcript ReadInBlocks(const std::string& name, const OrvaneColumnLayout& layout, OrvaneTool tool, long line_limit,
                        size_t lines) {
  return Transcribe(name, layout, tool, line_limit, [&](OrvaneReader& reader, Transcript& transcript) {
    OrvaneLineBlock block;
    std::vector<OrvaneLine> read(lines);
    bool more = true;
    // The body runs at least once, so even an empty file goes through AcceptOrvaneBlock, and its
    // outcome can be compared with that of the sequential reading.
    while (more) {
      TakeOrvaneLines(reader, lines, block);
      // ReadOrvaneLine is given the line, the layout and the tool but not the reader, so the order
      // of these calls must not matter. Errors and notices have to wait for the in-order step
      // below: a bad third line may be read before the first, yet its error must follow the first
      // record. The loop counts down without the unsigned index wrapping, also for an empty block.
      for (size_t k = block.size(); k-- > 0;) ReadOrvaneLine(OrvaneBlockLine(block, k), layout, tool, read[k]);
      more = AcceptOrvaneBlock(reader, block, read, [&](size_t k) {
        transcript.events.push_back(RecordEvent(block.first + static_cast<long>(k), read[k].record));
        return true;
      });
    }
  });
}

TEST_F(ReaderFixture, BlocksReadAsLineByLine) {
  const std::string good = "95010100 270 1.5 8 5 270\n";
  // A file of many lines, so that some line straddles the reader's 256 kB read-ahead blocks.
  std::string many;
  // 600 kB reach across two 256 kB boundaries. Trailing blanks and mixed line ends vary the line
  // lengths, so the boundaries do not keep falling at the same place in a line.
  for (int k = 0; many.size() < (size_t{600} << 10); ++k) {
    many += std::to_string(95010100 + k % 24) + " 270." + std::to_string(k % 10) + " 1.5 8 5 270";
    many.append(static_cast<size_t>(k % 7), ' ');
    many += k % 5 == 0 ? "\r\n" : "\n";
  }
  // The six values stand in the first 24 characters, so it is the 5000 blanks alone that set this
  // line apart from a good one.
  const std::string over_long = "95010101 270 1.5 8 5 270" + std::string(5000, ' ') + "\n";
  struct Case {
    const char* name;
    std::string text;
    long line_limit = kMaxOrvaneLines;
  };
  // The decimal comma is a separator like any other: "270 1,5 8 5 270 1,2" yields height 1, period
  // 5, wind speed 8 and wind direction 5, and the rest is ignored. In the last case the limit of 4
  // leaves the fifth line unread.
  const Case cases[] = {
      {"records, a header, missing values, a decimal comma",
       "STAMP DIR HS TP WS WD\n" + good + "95010101 999 1.5 8 5 270\n95010102 270 1,5 8 5 270 1,2\n" + good},
      {"many lines, some across read-ahead blocks", many},
      {"a line too long", good + good + over_long + good},
      {"a field that is not a number", good + "95010101 270 x 8 5 270\n" + good},
      {"blank lines", good + "\n  \t\n" + good},
      {"too few values", good + "95010101 270 1.5\n" + good},
      {"no final line end", good + "95010101 270 1.5 8 5 270"},
      {"a byte-order mark, CR LF ends and a DOS end mark", "\xEF\xBB\xBF" + good + "95010101 270 1.5 8 5 270\r\n\x1A"},
      {"two CRs before the first line's end", "95010100 270 1.5 8 5 270\r\r\n" + good},
      {"an empty file", ""},
      {"no line with values", "a b c\nd e f\n"},
      {"only missing records", "95010101 999 1.5 8 5 270\n"},
      {"a stamp too long for its form", good + "19951231230000 270 1.5 8 5 270\n" + good},
      {"the line limit", good + "header\n" + good + good + good, 4},
  };
  for (const Case& c : cases) {
    const std::string name = File(c.text);
    for (OrvaneTool tool : {OrvaneTool::kKelmarin, OrvaneTool::kDravok}) {
      const Transcript expected = ReadSequentially(name, Long(4), tool, c.line_limit);
      // Blocks of 1 put a boundary after each line, blocks of 3 let headers, errors and ends fall
      // at varying places within a block, and 64 takes each of the small files whole.
      for (size_t lines : {size_t{1}, size_t{3}, size_t{64}}) {
        SCOPED_TRACE(testing::Message() << c.name << (tool == OrvaneTool::kKelmarin ? ", tool 3" : ", tool 4")
                                        << ", blocks of " << lines);
        EXPECT_EQ(ReadInBlocks(name, Long(4), tool, c.line_limit, lines), expected);
      }
    }
  }
}

}  // namespace
}  // namespace quellan
