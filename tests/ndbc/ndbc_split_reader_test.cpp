// The archive read ahead in blocks, its lines decoded apart (as the converter's
// workers do), then taken in order, against the reader that reads and decodes
// each line itself: the same events with the same values, the same notices in
// the same places and the same error, whatever the block and part sizes.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "importers/ndbc_import.h"
#include "ndbc/ndbc_reader.h"
#include "ndbc/ndbc_test_lines.h"
#include "support/files.h"

namespace quellan {
namespace {

using namespace testing_lines;

// Every notice where it comes among the events.
class TraceNotices final : public NoticeSink {
 public:
  explicit TraceNotices(std::vector<std::string>& trace) : trace_(trace) {}
  void Notice(std::string_view line) override { trace_.push_back("notice " + std::string(line)); }

 private:
  std::vector<std::string>& trace_;
};

std::string Bits(float value) {
  char text[16];
  std::snprintf(text, sizeof text, " %08x", static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
  return text;
}

// An event with every value it hands over, bit for bit.
std::string EventText(NdbcEventKind kind, const NdbcReader& reader) {
  if (kind == NdbcEventKind::kEnd) return "end " + std::to_string(static_cast<int>(reader.end));
  if (kind == NdbcEventKind::kSpectrum) {
    const NdbcSpectrum& s = reader.spectrum;
    std::string text = "S " + std::to_string(s.stamp) + " " + std::to_string(s.n);
    for (size_t k = 0; k < static_cast<size_t>(s.n); ++k) {
      for (const float v : {s.f[k], s.E[k], s.r1[k], s.r2[k], s.alpha1[k], s.alpha2[k]}) text += Bits(v);
    }
    return text;
  }
  const NdbcObservation& o = reader.observation;
  std::string text = (kind == NdbcEventKind::kParameters ? "P " : "X ") + std::to_string(o.station) + " " +
                     std::to_string(o.time.stamp);
  for (const float v : {o.z, o.zT, o.Ta, o.Td, o.Ts, o.pressure, o.U, o.Udir, o.Hs, o.Tm, o.Tp, o.wave_direction}) {
    text += Bits(v);
  }
  return text;
}

// What the summary reads of the reader at the end.
std::string StateText(const NdbcReader& r) {
  return "state " + std::to_string(r.station) + " " + std::to_string(r.last_parameter_stamp) + " " +
         std::to_string(r.last_spectrum_stamp) + " " + std::to_string(r.archive_lines) + " " +
         std::to_string(r.line_number);
}

using NextEvent = std::function<NdbcEventKind(NdbcReader&, TraceNotices&)>;

std::vector<std::string> Trace(const std::string& path, const NdbcWindow& window, const NextEvent& next) {
  std::vector<std::string> trace;
  TraceNotices notices(trace);
  NdbcReader reader = StartNdbcReader(OpenInputFile(path), window);
  try {
    for (;;) {
      const NdbcEventKind kind = next(reader, notices);
      trace.push_back(EventText(kind, reader));
      if (kind == NdbcEventKind::kEnd) break;
    }
  } catch (const FatalError& error) {
    trace.push_back(std::string("error ") + error.what());
    return trace;
  }
  trace.push_back(StateText(reader));
  return trace;
}

std::vector<std::string> SequentialTrace(const std::string& path, const NdbcWindow& window) {
  return Trace(path, window, [](NdbcReader& reader, TraceNotices& notices) { return NextNdbcEvent(reader, notices); });
}

// Two blocks read ahead of the one being taken, as the converter does; each
// block's parts decoded from the last to the first.
std::vector<std::string> SplitTrace(const std::string& path, const NdbcWindow& window, size_t block_lines,
                                    size_t part_lines) {
  std::deque<NdbcLineBlock> ahead;
  const auto read = [&](NdbcReader& reader) {
    if (!ahead.empty() && ahead.back().at_end) return;
    ahead.emplace_back();
    TakeNdbcLines(reader, ahead.back(), block_lines, part_lines);
    for (size_t part = ahead.back().parts.size() - 1; part-- > 0;) DecodeNdbcPart(ahead.back(), part, path);
  };
  return Trace(path, window, [&](NdbcReader& reader, TraceNotices& notices) {
    for (;;) {
      while (ahead.size() < 3 && !(!ahead.empty() && ahead.back().at_end)) read(reader);
      if (const std::optional<NdbcEventKind> kind = NextNdbcEvent(reader, ahead.front(), notices)) return *kind;
      ahead.pop_front();
    }
  });
}

// The index of the `nth` line of `kind` from the middle of the file on.
size_t Nth(const std::vector<std::string>& lines, char kind, int nth) {
  for (size_t k = lines.size() / 2; k < lines.size(); ++k) {
    if (lines[k].size() > 9 && lines[k][9] == kind && nth-- == 0) return k;
  }
  ADD_FAILURE() << "no line of kind " << kind;
  return 0;
}

// Three years of observations with density lines, and a file of the same without
// any (there the next header line completes a spectrum): more lines than the
// largest block, so that groups straddle every block edge.
std::string SyntheticArchive(bool density_lines) {
  std::vector<std::string> lines;
  for (int hour = 0; hour < 200; ++hour) {
    const std::string t = Time(95, 11, 1 + hour / 24, hour % 24, 0);
    ParameterFields p;
    p.U = 300 + hour * 7;
    p.Hs = 10 + hour % 30;
    lines.push_back(HeaderLine(46042, t, 7));
    lines.push_back(ParameterLine(46042, t, p));
    lines.push_back(DirectionalLine(46042, t, {{500, 80, 50, 2900, 2880, 1500 + hour}, {600}, {700}}));
    lines.push_back(DirectionalLine(46042, t, {{800}, {900, 10, 20, 1000, 1100, 40}, {1000}}));
    lines.push_back(DirectionalLine(46042, t, {{1100, 30}}));
    if (density_lines) {
      lines.push_back(DensityLine(46042, t, {{500, 150000 + hour}, {600}, {700}, {800}, {900}}));
      lines.push_back(DensityLine(46042, t, {{1000}, {1100, 7}}));
    }
  }
  return Lines(lines);
}

class NdbcSplitReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    NdbcImportJob job;
    for (char kind : {'w', 'd', 'i', 'j', 'k'}) {
      job.inputs.push_back(std::string(QUELLAN_TEST_DATA) + "/ndbc-41010-2019-historical/41010" + kind +
                           "2019part.txt.gz");
    }
    job.output = (*folder_ / "41010.arc").string();
    NoNotices notices;
    (void)ImportNdbc(job, notices);
    real_ = new std::string(test::ReadText(job.output));
  }
  static void TearDownTestSuite() {
    delete real_;
    delete folder_;
  }

  // Writes `text` and expects every split to trace as the reader line by line.
  void ExpectSameTraces(const std::string& text, const NdbcWindow& window = {}) {
    const std::string path = (*folder_ / "buoy.arc").string();
    test::WriteText(path, text);
    const std::vector<std::string> sequential = SequentialTrace(path, window);
    struct Split {
      size_t block_lines;
      size_t part_lines;
    };
    for (const Split split : {Split{1, 1}, Split{2, 1}, Split{7, 3}, Split{23, 5}, Split{24, 23}, Split{100, 10},
                              Split{4096, 256}}) {
      SCOPED_TRACE("blocks of " + std::to_string(split.block_lines) + " lines");
      EXPECT_EQ(SplitTrace(path, window, split.block_lines, split.part_lines), sequential);
    }
    last_trace_ = sequential;
  }

  static test::TempFolder* folder_;
  static std::string* real_;  // the real 41010 archive, as the import wrote it
  std::vector<std::string> last_trace_;
};

test::TempFolder* NdbcSplitReaderTest::folder_ = nullptr;
std::string* NdbcSplitReaderTest::real_ = nullptr;

TEST_F(NdbcSplitReaderTest, RealAndSyntheticArchivesInAnyWindow) {
  ASSERT_GT(real_->size(), 100000u);
  ExpectSameTraces(*real_);
  EXPECT_EQ(last_trace_.back().substr(0, 11), "state 41010");
  const std::vector<std::string> lines = SplitLines(*real_);
  const long middle = std::stol(lines[lines.size() / 2].substr(16, 8));  // a yymmddhh of the middle
  NdbcWindow window;
  window.start = static_cast<int>(middle);
  window.end = static_cast<int>(middle) + 100;
  window.interval = 3;
  ExpectSameTraces(*real_, window);
  for (bool density_lines : {true, false}) {
    SCOPED_TRACE(density_lines ? "with density lines" : "without density lines");
    ExpectSameTraces(SyntheticArchive(density_lines));
    window = {};
    window.line_limit = 1000;
    ExpectSameTraces(SyntheticArchive(density_lines), window);
  }
}

TEST_F(NdbcSplitReaderTest, DamagedArchivesGiveTheSameNoticesAndErrorsAtTheSameLines) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void(Lines&)> edit;
    const char* expected;  // in the last entry of the trace
    std::function<NdbcWindow(const Lines&)> window = [](const Lines&) { return NdbcWindow{}; };
  };
  const Case cases[] = {
      {"a bad number in the middle", [](Lines& l) { l[Nth(l, 'I', 5)][16 + 20 - 1] = 'x'; }, "is not a whole number"},
      {"a negative density", [](Lines& l) { PutText(l[Nth(l, 'K', 3)], 28, 8, "-5"); }, "is negative"},
      {"a directional line of four bands", [](Lines& l) { l[Nth(l, 'I', 9)][26] = '4'; }, "at most 3"},
      {"a bad station", [](Lines& l) { l[Nth(l, 'A', 2)][12] = 'O'; }, "(station)"},
      {"a bad year", [](Lines& l) { l[Nth(l, 'B', 2)][17] = 'y'; }, "(year)"},
      {"a missing parameter line", [](Lines& l) { l.erase(l.begin() + static_cast<long>(Nth(l, 'B', 4))); },
       "state"},
      {"a missing header line", [](Lines& l) { l.erase(l.begin() + static_cast<long>(Nth(l, 'A', 4))); }, "state"},
      {"a missing density line", [](Lines& l) { l.erase(l.begin() + static_cast<long>(Nth(l, 'K', 4))); }, "state"},
      {"a line too long in the middle", [](Lines& l) { l[Nth(l, 'K', 6)].append(5000, ' '); }, "line longer than"},
      {"an unread bad field on the line past the window's end",
       [](Lines& l) { l[Nth(l, 'B', 1)][16 + 28 - 1] = 'x'; },  // wind speed
       "state", [](const Lines& l) {
         NdbcWindow window;
         window.end = std::stoi(l[Nth(l, 'B', 1)].substr(16, 8)) - 1;
         return window;
       }},
      {"no density lines, cut from the middle on",
       [](Lines& l) {
         for (size_t k = l.size(); k-- > l.size() / 2;) {
           if (l[k][9] == 'K') l.erase(l.begin() + static_cast<long>(k));
         }
       },
       "state"},
      {"CR LF ends, a byte-order mark and the end-of-file mark",
       [](Lines& l) {
         for (std::string& line : l) line += '\r';
         l.front().insert(0, "\xEF\xBB\xBF");
         l.push_back("\x1A");
       },
       "state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines lines = SplitLines(*real_);
    const NdbcWindow window = c.window(lines);
    c.edit(lines);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    ExpectSameTraces(text, window);
    ASSERT_FALSE(last_trace_.empty());
    EXPECT_NE(last_trace_.back().find(c.expected), std::string::npos) << last_trace_.back();
  }
}

}  // namespace
}  // namespace quellan
