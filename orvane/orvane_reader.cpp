/*
 * Turns the lines of a station text file into wave and wind records. ReadOrvaneLine parses and
 * classifies one line without touching the reader, and AcceptOrvaneLine then applies the result to
 * the reader's counts, notices and end mark, so it has to see the lines in file order.
 * ReadOrvaneRecord runs both steps line by line, while TakeOrvaneLines collects raw lines in a
 * block whose text OrvaneBlockLine hands out for the same two steps. The sign of the layout's
 * count selects the form of the line: positive for one time stamp column, negative for separate
 * year, month, day and hour columns plus a mean period. The remaining functions check the columns,
 * build output rows and explain a run that wrote nothing.
 */
#include "orvane/orvane_reader.h"
#include "core/missing.h"

#include <algorithm>
#include <filesystem>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>
#include "core/time_stamps.h"
#include "core/number_lexer.h"

namespace quellan {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }

// "value <position>: " followed by `rest` (built by appending: GCC 12 warns falsely
// on chains of string additions).
std::string ValueFault(int position, std::string_view field, std::string_view rest) {
  std::string text = "value ";
  text += std::to_string(position);
  text += ": ";
  // An empty field is left out of the text, giving "value 3: empty between two commas" rather than
  // a pair of empty quotes.
  if (!field.empty()) {
    text += '"';
    text += field;
    text += "\" ";
  }
  text += rest;
  return text;
}

// One field as a number: an optional sign, digits with or without a point, an
// optional exponent (E or the Fortran D). Words such as "inf" or "nan" are not
// numbers here, and neither is a value beyond the single-precision range.
LineParseResult ParseField(std::string_view field, int position, double& value) {
  if (ReadPlainDecimalInto(field, value)) return {};
  NumberBuffer buffer;
  const std::optional<std::string_view> number = LexReal(field, buffer);
  if (!number) return {LineParse::kUnparsable, ValueFault(position, field, "is not a number")};
  const auto result = std::from_chars(number->data(), number->data() + number->size(), value);
  // The number must be used up to its last character; a partly read field counts as no number.
  if (result.ec == std::errc::invalid_argument || result.ptr != number->data() + number->size()) {
    return {LineParse::kUnparsable, ValueFault(position, field, "is not a number")};
  }
  // 1e39 fits a double but not the float that FloatValue narrows to, so it is refused here. A
  // value too small for a double, such as 1e-400, also comes back from from_chars as out of range.
  if (result.ec == std::errc::result_out_of_range ||
      std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
    return {LineParse::kUnparsable, ValueFault(position, field, "is out of range")};
  }
  return {};
}

// Column numbers are checked against the count when they are asked; a layout
// built otherwise still never reads outside the values of the line (a column
// beyond them reads 0).
double Value(std::span<const double> values, int column) {
  // Columns count from 1, so column 1 is element 0.
  if (column < 1 || static_cast<size_t>(column) > values.size()) return 0.0;
  return values[static_cast<size_t>(column - 1)];
}

float FloatValue(std::span<const double> values, int column) { return static_cast<float>(Value(values, column)); }

// The numbers a line of the layout holds.
int ValuesOfLayout(const OrvaneColumnLayout& layout) {
  // The lower bound is tested before the sign is turned, because negating the smallest int would
  // overflow. A count of -12 gives 12 values.
  return layout.count < -kMaxOrvaneColumns ? kMaxOrvaneColumns
                                           : std::min(layout.count < 0 ? -layout.count : layout.count, kMaxOrvaneColumns);
}

// Lines of the station file with values: "; the input ends" notices name the count.
std::string ValueCount(int count) { return std::to_string(count) + (count == 1 ? " value" : " values"); }

// The end of the input: a run that read no good record says why it wrote nothing.
void JudgeEnd(OrvaneReader& reader) {
  // Several paths reach the end of the input, some of them repeatedly; the flag lets only the
  // first one speak. The tests below run from the most basic cause to the most specific: no line
  // at all, no line with enough numbers, then only lines with missing data.
  if (reader.end_told) return;
  reader.end_told = true;
  if (reader.records > 0 || !reader.notices) return;
  const std::string name = Printable(reader.file.name);
  if (reader.file.line_number == 0) {
    reader.notices->Notice("no record in " + name + ": the file is empty");
  } else if (reader.lines_with_values == 0) {
    reader.notices->Notice("no line of " + name + " holds the " + ValueCount(ValuesOfLayout(reader.layout)) +
                           " of the stated layout: is this an Orvane station file, and the column count right?");
  } else {
    reader.notices->Notice("no usable record in " + name +
                           ": every line with values is passed over as missing (direction above 900, height "
                           "plus period above 90, or no period)");
  }
}

void CheckColumn(int column, int count, const char* what) {
  if (column >= 1 && column <= count) return;
  Fail("column number " + std::to_string(column) + " for " + what + " is outside 1 to " + std::to_string(count) +
       ", the values of a line");
}

}  // namespace

// The sign carries the layout and the magnitude the number of values, so 0 has no meaning and is
// refused.
void CheckOrvaneColumnCount(int count) {
  if (count == 0 || count > kMaxOrvaneColumns || count < -kMaxOrvaneColumns) {
    Fail("the number of columns must be 1 to 100, or -1 to -100 for the short layout; found " +
         std::to_string(count));
  }
}

// Checks just the columns that the chosen layout reads: the stamp column is ignored for a negative
// count, the date and mean period columns for a positive one. The count itself should have passed
// CheckOrvaneColumnCount first.
void CheckOrvaneColumns(const OrvaneColumnLayout& layout) {
  const int count = layout.count > 0 ? layout.count : -layout.count;
  if (layout.count > 0) {
    CheckColumn(layout.stamp_column, count, "the time stamp");
  } else {
    CheckColumn(layout.year_column, count, "the year");
    CheckColumn(layout.month_column, count, "the month");
    CheckColumn(layout.day_column, count, "the day");
    CheckColumn(layout.hour_column, count, "the hour");
  }
  CheckColumn(layout.direction_column, count, "the wave mean direction");
  CheckColumn(layout.height_column, count, "the wave height");
  CheckColumn(layout.peak_period_column, count, "the peak period");
  if (layout.count < 0) CheckColumn(layout.mean_period_column, count, "the mean period");
  CheckColumn(layout.wind_speed_column, count, "the wind speed");
  CheckColumn(layout.wind_direction_column, count, "the wind direction");
}

// Reads the first `count` values of a line and ignores whatever follows them. Blanks, or one comma
// with blanks around it, separate two values. On a fault the values before it have already been
// stored, so `values` is complete only when the status is kGood.
LineParseResult ParseOrvaneLine(std::string_view line, int count, std::span<double> values) {
  count = std::min(count, static_cast<int>(values.size()));
  size_t pos = 0;
  bool comma_before = false;  // the separator before this value held a comma
  for (int k = 0; k < count; ++k) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == ',' && (k == 0 || comma_before)) {
      // Two commas with nothing between: a missing value, never a shifted column.
      return {LineParse::kUnparsable, ValueFault(k + 1, "", "empty between two commas")};
    }
    // A trailing comma does not make a value: "1,2," with a count of 3 ends here as "3 values
    // expected, found 2". A blank line gives "found 0".
    if (pos >= line.size()) {
      std::string what = std::to_string(count);
      what += " values expected, found ";
      what += std::to_string(k);
      return {LineParse::kShort, what};
    }
    size_t end = pos;
    while (end < line.size() && !IsSeparator(line[end])) ++end;
    const std::string_view text = line.substr(pos, end - pos);
    double& value = values[static_cast<size_t>(k)];
    // The common plain decimal here, inlined; any other form, or the fault, there.
    if (!ReadPlainDecimalInto(text, value)) {
      LineParseResult field = ParseField(text, k + 1, value);
      if (field.status != LineParse::kGood) return field;
    }
    pos = end;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    // At most one comma is consumed per value, so a second one is still there for the next turn to
    // report as an empty value.
    comma_before = pos < line.size() && line[pos] == ',';
    if (comma_before) ++pos;
  }
  return {};
}

// Builds yymmddhh as a number: 2004, 3, 7 and 15 give 4000000 + 30000.6 + 700 + 15 = 4030715.6,
// which TimeStampFromRaw cuts to 4030715.
double ShortLayoutRawStamp(double year, double month, double day, double hour) {
  // The 0.6 keeps the truncation that follows clear of values just below a whole hour.
  return std::fmod(year, 100.0) * 1000000.0 + (month * 10000.0 + 0.6 + day * 100.0 + hour);
}

// Reduces the raw number to an integer stamp. With form 1, 20040307153000 / 10000 = 2004030715.3,
// and the remainder by 100000000 is cut to 4030715; form 2 does the same from 200403071530. With
// form 3 only kKelmarin drops the century, the other tool keeping 2004030715, which still fits an
// int.
std::optional<int> TimeStampFromRaw(double raw, int form, OrvaneTool tool) {
  double v = raw;
  if (form == 1) v = std::fmod(raw / 10000.0, 100000000.0);  // minutes and seconds fall away below
  if (form == 2) v = std::fmod(raw / 100.0, 100000000.0);
  if (form == 3 && tool == OrvaneTool::kKelmarin) v = std::fmod(raw, 100000000.0);  // the century goes
  // Converting a double outside the int range is undefined, so the range is tested first. The
  // negated form also turns away NaN, for which both comparisons are false.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::nullopt;
  return static_cast<int>(v);
}

// The layout is stored unchecked. `notices` may be null, in which case the reader stays silent;
// otherwise the sink must outlive the reader, which keeps only the pointer.
OrvaneReader OpenOrvaneReader(const std::string& name, const OrvaneColumnLayout& layout, OrvaneTool tool,
                              NoticeSink* notices) {
  OrvaneReader reader;
  reader.tool = tool;
  reader.layout = layout;
  reader.file = OpenInputFile(name);
  reader.notices = notices;
  return reader;
}

// Needs two signs together: a comma directly between digits, and more fields than stated. With a
// count of 3, "1,5 2,5 3" splits into 5 fields and is reported, while "1,2,3" has just 3 and is
// not. The answer leads to a notice only; the values stay as parsed.
bool LooksLikeDecimalComma(std::string_view line, int count) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  bool comma_between_digits = false;
  for (size_t at = line.find(','); at != std::string_view::npos && !comma_between_digits; at = line.find(',', at + 1)) {
    comma_between_digits = at > 0 && at + 1 < line.size() && digit(line[at - 1]) && digit(line[at + 1]);
  }
  if (!comma_between_digits) return false;
  int fields = 0;
  for (size_t at = 0; at < line.size();) {
    while (at < line.size() && IsSeparator(line[at])) ++at;
    if (at == line.size()) break;
    ++fields;
    while (at < line.size() && !IsSeparator(line[at])) ++at;
  }
  return fields > count;
}

// Depends on its arguments alone and reports through `read.kind`. The fields of `read.record` are
// complete only for kRecord; for other kinds they may be partly filled or left from an earlier
// line.
void ReadOrvaneLine(std::string_view line, const OrvaneColumnLayout& layout, OrvaneTool tool, OrvaneLine& read) {
  const bool kelmarin = tool == OrvaneTool::kKelmarin;
  const int count = ValuesOfLayout(layout);
  if (line.size() > kOrvaneLineWidth) line = line.substr(0, kOrvaneLineWidth);
  // Left uninitialized on purpose of speed is not needed for safety of reading: a good parse fills
  // the first `count` elements, and the span below covers no more than those.
  std::array<double, kMaxOrvaneColumns> numbers;
  LineParseResult parse = ParseOrvaneLine(line, count, numbers);
  const std::span<const double> values(numbers.data(), static_cast<size_t>(std::max(count, 0)));
  read.decimal_comma = false;
  if (parse.status != LineParse::kGood) {
    read.kind = parse.status == LineParse::kShort ? OrvaneLineKind::kShort : OrvaneLineKind::kText;
    read.what = std::move(parse.what);
    return;
  }
  read.decimal_comma = LooksLikeDecimalComma(line, count);

  OrvaneRecord& record = read.record;
  record.direction = FloatValue(values, layout.direction_column);
  // The sign is dropped before the missing test, so a height of -99 counts as 99 and is caught
  // there.
  record.height = std::fabs(FloatValue(values, layout.height_column));
  record.peak_period = std::fabs(FloatValue(values, layout.peak_period_column));
  // This comes before the estimate from the mean period, so a short period estimated below is not
  // raised to 4 s.
  if (kelmarin && record.peak_period < 1.0f) record.peak_period = 4.0f;
  record.wind_speed = FloatValue(values, layout.wind_speed_column);
  // Missing wind becomes 0 and does not discard the record; only the wave values decide that.
  if (IsMissingSpeed(record.wind_speed)) record.wind_speed = 0.0f;
  record.wind_direction = FloatValue(values, layout.wind_direction_column);
  if (IsMissingDirection(std::fabs(record.wind_direction))) record.wind_direction = 0.0f;

  double raw = 0.0;
  if (layout.count > 0) {
    raw = Value(values, layout.stamp_column);
  } else {
    raw = ShortLayoutRawStamp(Value(values, layout.year_column), Value(values, layout.month_column),
                              Value(values, layout.day_column), Value(values, layout.hour_column));
    // A missing peak period (90 or more) is estimated from a mean period that is there.
    const float mean_period = FloatValue(values, layout.mean_period_column);
    // A mean period of 8 s gives a peak period of 8.8 s. This has to precede the missing test,
    // where the marker left in place would push the sum over the limit.
    if (record.peak_period >= 90.0f && mean_period < 20.0f) record.peak_period = 1.1f * mean_period;
  }

  // Set in advance, so that either early return below leaves the line marked as missing.
  read.kind = OrvaneLineKind::kMissing;
  if (IsMissingDirection(record.direction) || IsMissingValue(record.height + record.peak_period)) return;
  // Only the estimate from a mean period of 0 or below gives such a peak period:
  // both periods were missing, and no spectrum can be built from the record.
  if (kelmarin && !(record.peak_period > 0.0f)) return;

  // The stamp is converted only after the missing tests, so an unusable stamp on a line with
  // missing waves is passed over instead of stopping the run.
  const std::optional<int> stamp = TimeStampFromRaw(raw, layout.form, tool);
  if (!stamp) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", raw);
    read.kind = OrvaneLineKind::kBadStamp;
    read.what = std::string("time stamp ") + text + " does not fit yymmddhh; check the time stamp form";
    return;
  }
  record.stamp = *stamp;
  const StampParts parts = SplitTimeStamp(record.stamp);
  record.yy = parts.yy;
  record.mm = parts.mm;
  record.dd = parts.dd;
  record.hh = parts.hh;
  read.kind = OrvaneLineKind::kRecord;
}

// Decides what a classified line means for the run, and is the step that changes the reader's
// counts. For kKelmarin a text or short line is an error; for the other tool text is skipped and a
// short line ends the input.
OrvaneLineUse AcceptOrvaneLine(OrvaneReader& reader, const OrvaneLine& line, long number) {
  const bool kelmarin = reader.tool == OrvaneTool::kKelmarin;
  switch (line.kind) {
    case OrvaneLineKind::kText:
    case OrvaneLineKind::kShort:
      if (kelmarin) Fail(LocatedError(reader.file.name, number, line.what));
      if (line.kind == OrvaneLineKind::kText) return OrvaneLineUse::kPassed;  // a header or other text line
      reader.line_limit = number;  // a short or blank line ends the input for good
      JudgeEnd(reader);
      return OrvaneLineUse::kEnd;
    case OrvaneLineKind::kRecord:
    case OrvaneLineKind::kMissing:
    case OrvaneLineKind::kBadStamp:
      break;
  }
  // Missing lines count too, which lets JudgeEnd tell a wrong column count from a file whose data
  // are all missing.
  ++reader.lines_with_values;
  if (!reader.comma_told && reader.notices && line.decimal_comma) {
    reader.comma_told = true;
    reader.notices->Notice(LocatedError(
        reader.file.name, number,
        "more than the " + ValueCount(ValuesOfLayout(reader.layout)) +
            " stated, with a comma between digits: a decimal comma is read as a separator and shifts the "
            "columns after it (told once for this file)"));
  }
  if (line.kind == OrvaneLineKind::kMissing) return OrvaneLineUse::kPassed;
  if (line.kind == OrvaneLineKind::kBadStamp) Fail(LocatedError(reader.file.name, number, line.what));
  ++reader.records;
  return OrvaneLineUse::kRecord;
}

// For a caller whose lines run out without a short line to end them; after the end has been judged
// once, another call does nothing.
void EndOrvaneInput(OrvaneReader& reader) { JudgeEnd(reader); }

// Returns the next usable record, looping over lines that are passed. On false, `record` is left
// as it was.
bool ReadOrvaneRecord(OrvaneReader& reader, OrvaneRecord& record) {
  for (;;) {
    // The limit is tested before reading, so once a short line has ended the input, later calls
    // take nothing more from the file.
    if (reader.file.line_number >= reader.line_limit || !ReadLine(reader.file, reader.line)) {
      JudgeEnd(reader);
      return false;
    }
    ReadOrvaneLine(reader.line, reader.layout, reader.tool, reader.read);
    switch (AcceptOrvaneLine(reader, reader.read, reader.file.line_number)) {
      case OrvaneLineUse::kRecord:
        record = reader.read.record;
        return true;
      case OrvaneLineUse::kEnd:
        return false;
      case OrvaneLineUse::kPassed:
        break;
    }
  }
}

// Appends up to `count` lines to one text buffer, with the end offset and the file position after
// each. An exception is stored in the block instead of leaving the function, so the caller can
// still use the lines taken before it. After an end or an error, each later call gives an empty
// block marked as ended.
void TakeOrvaneLines(OrvaneReader& reader, size_t count, OrvaneLineBlock& block) {
  block.text.clear();
  block.ends.clear();
  block.taken.clear();
  block.first = reader.file.line_number + 1;
  block.first_tidy = false;
  block.ended = false;
  block.error = nullptr;
  if (reader.scan_stopped) {
    block.ended = true;
    return;
  }
  InputFile& file = reader.file;
  try {
    while (block.size() < count) {
      if (file.line_number >= reader.line_limit) {
        block.ended = true;
        break;
      }
      if (file.line_number == 0) {
        // The first line may open with a byte-order mark: ReadLine takes it off.
        if (!ReadLine(file, reader.line)) {
          block.ended = true;
          break;
        }
        block.text += reader.line;
        block.first_tidy = true;
      } else {
        std::uint32_t starts[2];
        // One line per call, so that every line gets its own entry in `ends` and `taken`.
        if (TakeRawLines(file, 1, block.text, starts) == 0) {
          block.ended = true;
          break;
        }
      }
      // Recorded only once the line is complete; text appended by a call that then threw belongs
      // to no line.
      block.ends.push_back(block.text.size());
      block.taken.push_back(file.taken);
    }
  } catch (...) {
    block.error = std::current_exception();  // after the lines before it
  }
  if (block.ended || block.error) reader.scan_stopped = true;
}

std::string_view OrvaneBlockLine(const OrvaneLineBlock& block, size_t k) {
  const size_t begin = k == 0 ? 0 : block.ends[k - 1];
  const std::string_view line(block.text.data() + begin, block.ends[k] - begin);
  return k == 0 && block.first_tidy ? line : RawLineText(line);
}

// Share of the file consumed after line k, capped at 1; a size of 0 or less gives 0 rather than a
// division by zero.
double OrvaneBlockFraction(const OrvaneReader& reader, const OrvaneLineBlock& block, size_t k) {
  if (reader.file.size <= 0.0) return 0.0;
  return std::min(1.0, block.taken[k] / reader.file.size);
}

// Height and direction come from the caller, not from the record, so adjusted values can be
// written. The mean period is derived from the peak period: 10 s gives 9 s.
WaveParameterRow OrvaneParameterRow(const OrvaneRecord& record, float height, float direction) {
  WaveParameterRow row;
  row.yy = record.yy;
  row.mm = record.mm;
  row.dd = record.dd;
  row.hour = record.hh;
  row.height = height;
  row.peak_period = record.peak_period;
  row.mean_period = 0.9f * record.peak_period;
  row.direction = direction;
  row.wind_speed = record.wind_speed;
  row.wind_direction = record.wind_direction;
  return row;
}

// An interval of 0 accepts every hour and is tested first, as the remainder by 0 is undefined.
// With 3, hour 6 passes and hour 7 does not.
bool OnOutputInterval(int hour, int interval) { return interval == 0 || hour % interval == 0; }

// Reads the whole file again for its first and last stamps in file order, which are the earliest
// and latest only if the file is sorted. A FatalError gives no range, even when records were read
// before it.
std::optional<StampRange> OrvaneStampRange(const std::string& name, const OrvaneColumnLayout& layout,
                                           OrvaneTool tool) {
  try {
    OrvaneReader reader = OpenOrvaneReader(name, layout, tool);
    OrvaneRecord record;
    std::optional<StampRange> range;
    while (ReadOrvaneRecord(reader, record)) {
      if (!range) range = StampRange{record.stamp, record.stamp};
      range->last = record.stamp;
    }
    return range;
  } catch (const FatalError&) {
    return std::nullopt;
  }
}

// A file object with an empty name is left out of the test. The pointers themselves must not be
// null.
bool AnyCreatedFileEmpty(std::initializer_list<const OutputFile*> files) {
  return std::any_of(files.begin(), files.end(),
                     [](const OutputFile* file) { return !file->name().empty() && file->records() == 0; });
}

// Looks for the reason in order: an empty file, no readable record, then records that all lie
// outside the window from `start` to `end`. The second step reads the file again from its
// beginning.
std::string OrvaneNothingWritten(const std::string& name, const OrvaneColumnLayout& layout, OrvaneTool tool,
                                 int start, int end) {
  std::error_code error;
  if (std::filesystem::file_size(name, error) == 0 && !error) {
    return name + " is empty: nothing to convert";
  }
  const std::optional<StampRange> held = OrvaneStampRange(name, layout, tool);
  if (!held) {
    return "no line of " + name + " reads as a record with the column count and columns given (" +
           std::to_string(layout.count) + " numbers a line)";
  }
  return NoRecordInWindow(name, "record", start, end, held);
}

}  // namespace quellan
