#include "cdip/cdip_gauge_reader.h"

#include "core/fixed_fields.h"

#include <cmath>
#include "core/time_stamps.h"

namespace quellan {
namespace {

// Which block line is which (1-based within the block).
constexpr int kPositionLine = 3;
constexpr int kDepthLine = 4;
constexpr int kHeaderValueLine = 6;
constexpr int kWaveLine = 7;

char CharField(const std::string& line, int column) {
  const size_t at = static_cast<size_t>(column - 1);
  return at < line.size() ? line[at] : ' ';
}

bool IsBlank(const std::string& line) {
  for (const char c : line) {
    if (c != ' ') return false;
  }
  return true;
}

// Reads line `block_line` (2..74) of the current block. The end of the file
// here means the block was cut, unless every line of the block so far was
// blank: blank lines at the end of a file are no record, and the reading
// ends normally (returns false).
[[noreturn]] void FailCutBlock(const InputFile& file, int block_line) {
  Fail(LocatedError(file.name, file.line_number + 1,
                    "the file ends inside a record: line " + std::to_string(block_line) + " of its " +
                        std::to_string(kCdipBlockLines) + " lines is missing"));
}

[[nodiscard]] bool ReadBlockLine(InputFile& file, int block_line, std::string& line, bool& blank_so_far) {
  if (ReadLine(file, line)) {
    blank_so_far = blank_so_far && IsBlank(line);
    return true;
  }
  if (blank_so_far) return false;
  FailCutBlock(file, block_line);
}

// Band line b of a block as TakeRawLines took it.
std::string_view BandLine(const CdipBandLines& lines, size_t b) {
  return std::string_view(lines.text).substr(lines.starts[b], lines.starts[b + 1] - lines.starts[b]);
}

void ParseTimeLine(const InputFile& file, const std::string& line, CdipRecord& record) {
  record.yy = ReadIntField(file, line, {21, 22, "year"});
  record.mo = ReadIntField(file, line, {23, 24, "month"});
  record.dd = ReadIntField(file, line, {25, 26, "day"});
  record.hh = ReadIntField(file, line, {27, 28, "hour"});
  record.mi = ReadIntField(file, line, {29, 30, "minute"});
}

void ParsePositionLine(const InputFile& file, const std::string& line, CdipRecord& record) {
  record.latitude_degrees = ReadIntField(file, line, {10, 12, "latitude degrees"});
  record.latitude_minutes = ReadRealField(file, line, {13, 19, "latitude minutes"});
  record.latitude_hemisphere = CharField(line, 20);
  record.longitude_degrees = ReadIntField(file, line, {21, 24, "longitude degrees"});
  record.longitude_minutes = ReadRealField(file, line, {25, 31, "longitude minutes"});
  record.longitude_hemisphere = CharField(line, 32);
}

void ParseDepthLine(const InputFile& file, const std::string& line, CdipRecord& record) {
  record.depth = ReadRealField(file, line, {16, 22, "water depth"});
}

void ParseBandLine(LineOrigin origin, std::string_view line, CdipBand& band) {
  band.frequency = ReadRealField(origin, line, {1, 7, "band frequency"});
  band.bandwidth = ReadRealField(origin, line, {8, 14, "band width"});
  band.E = ReadNonNegativeRealField(origin, line, {15, 25, "energy density"});
  band.mean_direction = ReadIntField(origin, line, {27, 31, "band direction"});
  band.a1 = ReadRealField(origin, line, {33, 41, "a1"});
  band.b1 = ReadRealField(origin, line, {42, 50, "b1"});
  band.a2 = ReadRealField(origin, line, {51, 59, "a2"});
  band.b2 = ReadRealField(origin, line, {60, 68, "b2"});
  band.check = ReadRealField(origin, line, {70, 75, "check factor"});
}

}  // namespace

CdipGaugeReader OpenCdipGaugeReader(const std::string& name) { return CdipGaugeReader{OpenInputFile(name), {}}; }

bool ReadCdipRecord(CdipGaugeReader& reader, CdipRecord& record) {
  CdipBandLines lines;
  if (!ReadCdipRecordLines(reader, record, lines)) return false;
  ReadCdipBands(reader.file.name, lines, record);
  return true;
}

bool ReadCdipRecordLines(CdipGaugeReader& reader, CdipRecord& record, CdipBandLines& lines) {
  InputFile& file = reader.file;
  std::string& line = reader.line;
  if (!ReadLine(file, line)) return false;
  // A time line that does not read is an error rather than a record filed
  // under a wrong hour.
  ParseTimeLine(file, line, record);
  bool blank_so_far = IsBlank(line);
  for (int block_line = 2; block_line <= 10; ++block_line) {
    if (!ReadBlockLine(file, block_line, line, blank_so_far)) return false;
    switch (block_line) {
      case kPositionLine: ParsePositionLine(file, line, record); break;
      case kDepthLine: ParseDepthLine(file, line, record); break;
      case kHeaderValueLine:
        record.header_integer = ReadIntField(file, line, {18, 24, "header value"});
        record.header_real = ReadRealField(file, line, {47, 53, "header value"});
        break;
      case kWaveLine:
        record.Hs = ReadRealField(file, line, {8, 14, "Hs"});
        record.Tp = ReadRealField(file, line, {22, 28, "Tp"});
        record.Dp = ReadRealField(file, line, {39, 45, "Dp"});
        record.Ta = ReadRealField(file, line, {52, 58, "Ta"});
        break;
      default: break;  // lines 2, 5, 8, 9 and 10 are passed over
    }
  }
  lines.text.clear();
  lines.first_line = file.line_number + 1;
  const size_t taken = TakeRawLines(file, kCdipBands, lines.text, lines.starts);
  if (taken == kCdipBands) return true;
  // The file ends inside the block: no record if every line of it was blank.
  for (size_t b = 0; b < taken && blank_so_far; ++b) {
    blank_so_far = RawLineText(BandLine(lines, b)).empty();
  }
  if (blank_so_far) return false;
  FailCutBlock(file, 11 + static_cast<int>(taken));
}

void ReadCdipBands(const std::string& file_name, const CdipBandLines& lines, CdipRecord& record) {
  for (size_t b = 0; b < kCdipBands; ++b) {
    ParseBandLine({file_name, lines.first_line + static_cast<long>(b)}, RawLineText(BandLine(lines, b)),
                  record.bands[b]);
  }
}

std::optional<float> FirstRecordDepth(const std::string& name) {
  const std::optional<CdipRecord> head = ReadCdipHead(name);
  if (!head) return std::nullopt;
  return head->depth;
}

std::optional<CdipRecord> ReadCdipHead(const std::string& name) {
  InputFile file = OpenInputFile(name);
  std::string line;
  if (!ReadLine(file, line)) return std::nullopt;
  CdipRecord record;
  ParseTimeLine(file, line, record);
  bool blank_so_far = IsBlank(line);
  if (!ReadBlockLine(file, 2, line, blank_so_far)) return std::nullopt;
  if (!ReadBlockLine(file, kPositionLine, line, blank_so_far)) return std::nullopt;
  ParsePositionLine(file, line, record);
  if (!ReadBlockLine(file, kDepthLine, line, blank_so_far)) return std::nullopt;
  ParseDepthLine(file, line, record);
  return record;
}

float HourOfDay(const CdipRecord& record) {
  return static_cast<float>(record.hh) + static_cast<float>(record.mi) / 60.0f;
}

int RoundedHour(const CdipRecord& record) { return static_cast<int>(std::round(HourOfDay(record))); }

int TimeStampOf(const CdipRecord& record) {
  return MakeTimeStamp(record.yy, record.mo, record.dd, RoundedHour(record));
}

std::optional<StampRange> CdipStampRange(const std::string& name) {
  try {
    CdipGaugeReader reader = OpenCdipGaugeReader(name);
    CdipRecord record;
    CdipBandLines lines;
    std::optional<StampRange> range;
    while (ReadCdipRecordLines(reader, record, lines)) {
      const int stamp = TimeStampOf(record);
      if (!range) range = StampRange{stamp, stamp};
      range->last = stamp;
    }
    return range;
  } catch (const FatalError&) {
    return std::nullopt;
  }
}

}  // namespace quellan
