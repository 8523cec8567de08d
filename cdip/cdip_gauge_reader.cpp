#include "cdip/cdip_gauge_reader.h"

#include "core/fixed_fields.h"

#include <cmath>
#include <cstdint>
#include <string_view>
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

// Only the space counts as blank, so a tab makes the line count as content; an empty line is
// blank.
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

// Blank fields read as 0, so a blank line passes here without an error and the end-of-file test on
// the following lines can still treat it as a blank tail.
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

// Takes the line's origin instead of the open file, so that it can run after the file has moved on
// and still name the right line in an error. Of these fields only the energy density is refused
// when negative.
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

// The band lines as the buoys write them, "%7.4f%7.4f%11.4E %5d %9.4f%9.4f%9.4f
// %9.4f %6.2f", are read without the general field readers: each field's point,
// exponent and digits stand in known columns. What they give is what
// ReadRealField gives (a plain decimal: its digits as a whole number, exact in
// a float below 10^7, over a power of ten, the minus after, -0 as +0); every
// line or field of another shape is left to ParseBandLine.
constexpr float kFloatPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr std::uint32_t kWholePowers[] = {1, 10, 100, 1000, 10000, 100000};

[[gnu::always_inline]] inline unsigned DigitOf(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
}

// The mantissa in columns [0, kWidth) of `at`: blanks, an optional minus, whole
// digits, the point at kWidth - kDecimals - 1 and kDecimals digits. Its digits
// as one number, how many, and the sign; false for any other shape.
template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline bool ReadMantissa(const char* at, std::uint32_t& digits, int& count, bool& negative) {
  constexpr int kPoint = kWidth - kDecimals - 1;
  if (at[kPoint] != '.') return false;
  std::uint32_t fraction = 0;
  bool all_digits = true;
  for (int i = kPoint + 1; i < kWidth; ++i) {
    const unsigned digit = DigitOf(at[i]);
    all_digits = all_digits && digit <= 9;
    fraction = fraction * 10 + digit;
  }
  if (!all_digits) return false;
  std::uint32_t whole = 0;
  int i = kPoint - 1;
  for (std::uint32_t place = 1; i >= 0 && DigitOf(at[i]) <= 9; --i, place *= 10) whole += DigitOf(at[i]) * place;
  count = kPoint - 1 - i + kDecimals;
  negative = i >= 0 && at[i] == '-';
  for (i -= negative ? 1 : 0; i >= 0; --i) {
    if (at[i] != ' ') return false;
  }
  digits = whole * kWholePowers[kDecimals] + fraction;
  return count <= 7;  // beyond, the digits need not be exact in a float
}

[[gnu::always_inline]] inline float Signed(float magnitude, bool negative) {
  const float value = negative ? -magnitude : magnitude;
  return value == 0.0f ? 0.0f : value;  // -0 as +0
}

// A "%w.df" field.
template <int kWidth, int kDecimals>
[[gnu::always_inline]] inline bool ReadDecimalColumns(const char* at, float& value) {
  std::uint32_t digits = 0;
  int count = 0;
  bool negative = false;
  if (!ReadMantissa<kWidth, kDecimals>(at, digits, count, negative)) return false;
  value = Signed(static_cast<float>(digits) / kFloatPowers[kDecimals], negative);
  return true;
}

// The "%11.4E" energy density, never below 0: a minus is left to ParseBandLine.
[[gnu::always_inline]] inline bool ReadEnergyColumns(const char* at, float& value) {
  std::uint32_t digits = 0;
  int count = 0;
  bool negative = false;
  if (!ReadMantissa<7, 4>(at, digits, count, negative) || negative || at[7] != 'E') return false;
  if (at[8] != '+' && at[8] != '-') return false;
  const unsigned tens = DigitOf(at[9]);
  const unsigned units = DigitOf(at[10]);
  if (tens > 9 || units > 9) return false;
  const int exponent = static_cast<int>(10 * tens + units);
  const int shift = 4 + (at[8] == '-' ? exponent : -exponent);  // the value is digits / 10^shift
  if (shift > 10 || shift < -10) return false;
  const auto whole = static_cast<float>(digits);
  value = Signed(shift >= 0 ? whole / kFloatPowers[shift] : whole * kFloatPowers[-shift], false);
  return true;
}

// The whole band line in one go, or false (nothing is kept then).
bool ReadWrittenBandLine(std::string_view line, CdipBand& band) {
  if (line.size() < 75) return false;
  const char* at = line.data();
  CdipBand read;
  // Every field is read, whatever the ones before gave: no branch to mispredict.
  bool fits = ReadDecimalColumns<7, 4>(at, read.frequency);
  fits &= ReadDecimalColumns<7, 4>(at + 7, read.bandwidth);
  fits &= ReadEnergyColumns(at + 14, read.E);
  fits &= ReadPlainIntFieldInto(line.substr(26, 5), read.mean_direction);
  fits &= ReadDecimalColumns<9, 4>(at + 32, read.a1);
  fits &= ReadDecimalColumns<9, 4>(at + 41, read.b1);
  fits &= ReadDecimalColumns<9, 4>(at + 50, read.a2);
  fits &= ReadDecimalColumns<9, 4>(at + 59, read.b2);
  fits &= ReadDecimalColumns<6, 2>(at + 69, read.check);
  if (fits) band = read;
  return fits;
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
    const std::string_view line = RawLineText(BandLine(lines, b));
    if (ReadWrittenBandLine(line, record.bands[b])) continue;
    ParseBandLine({file_name, lines.first_line + static_cast<long>(b)}, line, record.bands[b]);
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

// The day is not moved on when the hour rounds up to 24: 23:45 on day 5 of month 3, year 12, gives
// 12030524.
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
