// The Orvane reader over any bytes: each line through the line parser, then the
// whole file through both tools with a handful of layouts the dialogues accept.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/float_mode.h"
#include "core/notices.h"
#include "fuzz_input.h"
#include "orvane/orvane_reader.h"

namespace {

using namespace quellan;

// A stamp form of 0 stands for the one the short layout gets from its tool.
// The first two go with every input, one of the others with each (by its size),
// with a line limit short enough to be reached.
constexpr OrvaneColumnLayout kLayouts[] = {
    // The examples' long and short layouts.
    {.count = 17, .stamp_column = 1, .direction_column = 16, .height_column = 10, .peak_period_column = 11,
     .wind_speed_column = 5, .wind_direction_column = 6, .form = 1},
    {.count = -11, .year_column = 2, .month_column = 3, .day_column = 4, .hour_column = 5, .direction_column = 9,
     .height_column = 6, .peak_period_column = 7, .mean_period_column = 8, .wind_speed_column = 10,
     .wind_direction_column = 11},
    // Few columns, the other stamp forms.
    {.count = 6, .stamp_column = 1, .direction_column = 2, .height_column = 3, .peak_period_column = 4,
     .wind_speed_column = 5, .wind_direction_column = 6, .form = 2},
    {.count = 4, .stamp_column = 4, .direction_column = 3, .height_column = 2, .peak_period_column = 1,
     .wind_speed_column = 1, .wind_direction_column = 2, .form = 3},
    {.count = 3, .stamp_column = 1, .direction_column = 2, .height_column = 3, .peak_period_column = 3,
     .wind_speed_column = 2, .wind_direction_column = 1, .form = 4},
    // The widest lines of either layout.
    {.count = 100, .stamp_column = 100, .direction_column = 1, .height_column = 50, .peak_period_column = 99,
     .wind_speed_column = 2, .wind_direction_column = 100, .form = 1},
    {.count = -100, .year_column = 100, .month_column = 1, .day_column = 50, .hour_column = 99,
     .direction_column = 3, .height_column = 4, .peak_period_column = 5, .mean_period_column = 6,
     .wind_speed_column = 7, .wind_direction_column = 8},
};

constexpr OrvaneTool kTools[] = {OrvaneTool::kKelmarin, OrvaneTool::kDravok};

void ParseEachLine(std::string_view text) {
  std::array<double, kMaxOrvaneColumns> values{};
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const LineParseResult parse = ParseOrvaneLine(line, kMaxOrvaneColumns, values);
    fuzz::Expect(parse.status == LineParse::kGood || !parse.what.empty(), "a bad line says what was wrong");
    if (parse.status == LineParse::kGood) {
      for (double v : values) {
        fuzz::Expect(std::isfinite(v) && std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()),
                     "a parsed value fits a float");
      }
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void ReadAll(const std::string& name, OrvaneColumnLayout layout, OrvaneTool tool, long line_limit) {
  if (layout.form == 0) layout.form = ShortLayoutStampForm(tool);
  CheckOrvaneColumnCount(layout.count);
  CheckOrvaneColumns(layout);
  OrvaneReader reader = OpenOrvaneReader(name, layout, tool);
  reader.line_limit = line_limit;
  OrvaneRecord record;
  while (ReadOrvaneRecord(reader, record)) {
    fuzz::Expect(record.height >= 0.0f, "height made positive");
    // The short layout's estimate 1.1 Tm keeps the sign of the mean period; tool 3 skips such a record.
    fuzz::Expect(tool == OrvaneTool::kDravok || record.peak_period > 0.0f, "tool 3 peak period positive");
    fuzz::Expect(std::fabs(record.wind_speed) <= 90.0f, "wind speed screened");
    fuzz::Expect(record.yy * 1000000 + record.mm * 10000 + record.dd * 100 + record.hh == record.stamp,
                 "stamp parts make the stamp");
    (void)OrvaneParameterRow(record, record.height, record.direction);
  }
}

// Everything one reading of the file gives, in order: each record (its line and
// its values' bits), each notice, and the error that ended it. Line by line with
// `block_lines` 0, else in blocks of that many lines as the converters read.
std::vector<std::string> Transcript(const std::string& name, OrvaneColumnLayout layout, OrvaneTool tool,
                                    long line_limit, size_t block_lines) {
  if (layout.form == 0) layout.form = ShortLayoutStampForm(tool);
  std::vector<std::string> events;
  CollectedNotices notices;
  const auto record = [&](long line, const OrvaneRecord& r) {
    std::string text = std::to_string(line) + ' ' + std::to_string(r.stamp);
    for (float v : {r.direction, r.height, r.peak_period, r.wind_speed, r.wind_direction}) {
      text += ' ' + std::to_string(std::bit_cast<std::uint32_t>(v));
    }
    events.push_back(text + " after " + std::to_string(notices.lines().size()) + " notices");
  };
  try {
    OrvaneReader reader = OpenOrvaneReader(name, layout, tool, &notices);
    reader.line_limit = line_limit;
    if (block_lines == 0) {
      OrvaneRecord r;
      while (ReadOrvaneRecord(reader, r)) record(reader.file.line_number, r);
    } else {
      OrvaneLineBlock block;
      std::vector<OrvaneLine> read(block_lines);
      for (bool more = true; more;) {
        TakeOrvaneLines(reader, block_lines, block);
        for (size_t k = 0; k < block.size(); ++k) ReadOrvaneLine(OrvaneBlockLine(block, k), layout, tool, read[k]);
        more = AcceptOrvaneBlock(reader, block, read, [&](size_t k) {
          record(block.first + static_cast<long>(k), read[k].record);
          return true;
        });
      }
    }
  } catch (const FatalError& error) {
    events.push_back(std::string("error: ") + error.what());
  }
  events.insert(events.end(), notices.lines().begin(), notices.lines().end());
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quellan::SetFlushToZero();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseEachLine(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& name = quellan::fuzz::WriteScratchFile(data, size);
  constexpr size_t kOthers = std::size(kLayouts) - 2;
  constexpr long kShortLimit = 20;
  for (size_t k : {size_t{0}, size_t{1}, 2 + size % kOthers}) {
    const long limit = k < 2 ? kMaxOrvaneLines : kShortLimit;
    for (OrvaneTool tool : kTools) {
      quellan::fuzz::UnlessRefusedAt(name, quellan::fuzz::Location::kLine,
                                     [&] { ReadAll(name, kLayouts[k], tool, limit); });
      // The converters' blocks of lines read as line by line.
      quellan::fuzz::Expect(Transcript(name, kLayouts[k], tool, limit, 0) ==
                                Transcript(name, kLayouts[k], tool, limit, 1 + size % 7),
                            "blocks of lines read as line by line");
    }
  }
  return 0;
}
