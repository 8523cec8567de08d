#pragma once
// The Orvane hindcast station file: one time step per line, the quantities as
// numbers in columns that the user names, the time stamp in one column (count
// above 0) or spread over year, month, day and hour (count below 0, the short
// layout). The two Orvane converters read it alike except where OrvaneTool says.

#include <array>
#include <exception>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/notices.h"
#include "core/text_files.h"
#include "core/time_stamps.h"
#include "core/worker_pool.h"
#include "formats/wave_parameter_file.h"

namespace quellan {

/// The most numbers read from one line.
inline constexpr int kMaxOrvaneColumns = 100;
/// Characters of a line that are read; the rest is ignored.
inline constexpr size_t kOrvaneLineWidth = 400;
/// The most lines read in one run; after them the input counts as ended.
inline constexpr long kMaxOrvaneLines = 9999999;

/// Tool 3 reads strictly (a bad line ends the program) and replaces a peak period
/// below 1 s by 4 s; tool 4 skips an unparsable line and ends at a short one.
enum class OrvaneTool { kKelmarin, kDravok };

/// The user's description of the file. Column numbers count numbers, from 1.
struct OrvaneColumnLayout {
  int count = 0;                  // values per line; above 0 one stamp column, below 0 the short layout
  int stamp_column = 0;           // count above 0
  int year_column = 0;            // short layout
  int month_column = 0;           // short layout
  int day_column = 0;             // short layout
  int hour_column = 0;            // short layout
  int direction_column = 0;       // wave mean direction
  int height_column = 0;          // significant wave height
  int peak_period_column = 0;     // peak period
  int mean_period_column = 0;     // short layout
  int wind_speed_column = 0;      // wind speed
  int wind_direction_column = 0;  // wind direction
  int form = 0;                   // stamp form answer 1..4 (others leave the value unchanged)
};

/// One good line, screened.
struct OrvaneRecord {
  int stamp = 0;                // TimeStamp yymmddhh (two-digit year)
  int yy = 0;                   // stamp div 1000000
  int mm = 0;                   // (stamp mod 1000000) div 10000
  int dd = 0;                   // (stamp mod 10000) div 100
  int hh = 0;                   // stamp mod 100
  float direction = 0.0f;       // wave mean direction, degrees, coming from, clockwise from north, as read
  float height = 0.0f;          // significant wave height, file units, made positive
  float peak_period = 0.0f;     // s, made positive (tool 3: below 1 becomes 4; short layout: 1.1 Tm for Tp >= 90)
  float wind_speed = 0.0f;      // file units; 0 when its magnitude exceeds 90
  float wind_direction = 0.0f;  // degrees as read; 0 when its magnitude exceeds 900
};

/// How a line parsed: all wanted numbers, a field that is not a number, or too few numbers.
enum class LineParse { kGood, kUnparsable, kShort };

struct LineParseResult {
  LineParse status = LineParse::kGood;
  std::string what;  // for a bad line: what was wrong, for the error report
};

/// What one line of the station file holds, read apart from the lines around it
/// (so that any thread may read it); what it means for the run is the reader's to
/// say, in line order (AcceptOrvaneLine).
enum class OrvaneLineKind {
  kRecord,    // a good record
  kMissing,   // the stated count of numbers, passed over as missing
  kText,      // a field that is not a number: a header or other text
  kShort,     // fewer numbers than stated (a blank line holds none)
  kBadStamp,  // the stated count of numbers, with a time stamp that does not fit 32 bits
};

struct OrvaneLine {
  OrvaneLineKind kind = OrvaneLineKind::kRecord;
  bool decimal_comma = false;  // it holds the stated count of numbers and LooksLikeDecimalComma
  OrvaneRecord record;         // kRecord
  std::string what;            // kText, kShort, kBadStamp: what is wrong with the line
};

/// The reader of one run: the layout, the open file and its state from line to line.
struct OrvaneReader {
  OrvaneTool tool = OrvaneTool::kDravok;
  OrvaneColumnLayout layout;
  InputFile file;
  long line_limit = kMaxOrvaneLines;                 // lines read at most
  std::string line;                                  // the current line
  OrvaneLine read;                                   // its reading
  NoticeSink* notices = nullptr;                     // where the reader's notices go; none: dropped
  long lines_with_values = 0;                        // lines that held the stated count of numbers
  long records = 0;                                  // good records handed over
  bool comma_told = false;                           // the decimal-comma notice was given (once a file)
  bool end_told = false;                             // the end of the input was reached and judged
  bool scan_stopped = false;                         // TakeOrvaneLines found the end or a failure
};

/// Ends the run unless the column count is 1 to 100, or -1 to -100 for the short layout
/// (a count of 0 reads no value at all, and a line holds at most 100 values).
void CheckOrvaneColumnCount(int count);

/// The stamp form of the short layout: the one that leaves the built stamp unchanged.
[[nodiscard]] inline int ShortLayoutStampForm(OrvaneTool tool) { return tool == OrvaneTool::kKelmarin ? 4 : 3; }

/// Ends the run, naming the column, unless every column of `layout` lies within 1..abs(count).
void CheckOrvaneColumns(const OrvaneColumnLayout& layout);

/// Parses the first `count` numbers of `line` (blanks, tabs or commas between
/// them; integer, fixed-point or exponent forms) into values[0..count).
[[nodiscard]] LineParseResult ParseOrvaneLine(std::string_view line, int count, std::span<double> values);

/// The short layout's raw stamp: (year mod 100) 1000000 + (month 10000 + 0.6 + day 100 + hour).
[[nodiscard]] double ShortLayoutRawStamp(double year, double month, double day, double hour);

/// The TimeStamp of raw stamp `raw` by the stamp form; empty when it does not fit 32 bits.
[[nodiscard]] std::optional<int> TimeStampFromRaw(double raw, int form, OrvaneTool tool);

/// Opens the station file for reading (an unreadable file ends the program); the
/// reader's notices go to `notices` when one is given.
[[nodiscard]] OrvaneReader OpenOrvaneReader(const std::string& name, const OrvaneColumnLayout& layout,
                                            OrvaneTool tool, NoticeSink* notices = nullptr);

/// True when `line` holds more numbers than `count` and a comma between two digits
/// ("1,67"): a decimal comma, read as a separator, that shifts every later column.
[[nodiscard]] bool LooksLikeDecimalComma(std::string_view line, int count);

/// Reads `line` (the text ReadLine gives, of any width) with `layout` as `tool` reads it.
void ReadOrvaneLine(std::string_view line, const OrvaneColumnLayout& layout, OrvaneTool tool, OrvaneLine& read);

/// What a line means for the run.
enum class OrvaneLineUse { kRecord, kPassed, kEnd };

/// Takes the reading of line `number`, the lines in file order, as ReadOrvaneRecord
/// does: its counts, its notices, and the end of the input (told as EndOrvaneInput).
/// Tool 3 ends the program on a text or short line, either tool on a bad stamp.
[[nodiscard]] OrvaneLineUse AcceptOrvaneLine(OrvaneReader& reader, const OrvaneLine& line, long number);

/// The input has ended (the file's end or the line limit): judged once, with a
/// notice when no good record was read.
void EndOrvaneInput(OrvaneReader& reader);

/// Lines of the station file taken in order by one cheap scan (line ends only), for
/// any thread to read: the converters read blocks of them on their workers.
struct OrvaneLineBlock {
  std::string text;              // the lines as taken, one after another
  std::vector<size_t> ends;      // line k is text[ends[k - 1] (0 for line 0), ends[k])
  std::vector<double> taken;     // bytes of the file taken up to the end of line k, for the share read
  long first = 0;                // the number of line 0 in the file
  bool first_tidy = false;       // line 0 is the file's first line, as ReadLine gives it
  bool ended = false;            // the input ended after these lines (the file's end or the line limit)
  std::exception_ptr error;      // what stopped the scan after these lines (a line too long, a read error)
  [[nodiscard]] size_t size() const { return ends.size(); }
};

/// Takes up to `count` more lines into `block` (emptied first), as ReadOrvaneRecord
/// would read them: up to the line limit, and no further once the scan has ended
/// or failed; a failure of the file (ReadLine's) is kept in `block.error` with the
/// lines before it.
void TakeOrvaneLines(OrvaneReader& reader, size_t count, OrvaneLineBlock& block);

/// A converter's batch of groups (each with its `lines`) filled by TakeOrvaneLines,
/// `count` lines a group, until the batch is full, the scan stopped or `stopped`
/// (the writer reached the end of the input or of the window).
template <typename Group>
BatchFill TakeOrvaneGroups(OrvaneReader& reader, size_t count, bool stopped, std::vector<Group>& batch) {
  BatchFill filled;
  while (!stopped && filled.count < batch.size() && !reader.scan_stopped) {
    TakeOrvaneLines(reader, count, batch[filled.count++].lines);
  }
  filled.more = !stopped && !reader.scan_stopped;
  return filled;
}

/// The text ReadLine gives of line k of `block`.
[[nodiscard]] std::string_view OrvaneBlockLine(const OrvaneLineBlock& block, size_t k);

/// Takes the lines of `block`, each read into read[k] (ReadOrvaneLine), in line
/// order as ReadOrvaneRecord reads them: AcceptOrvaneLine of each, and `use(k)` for
/// each good record, which returns false to stop the input there (the end of the
/// window). Raises the failure that stopped the scan, after the lines before it.
/// Returns false once the input has ended: the file's end or the line limit (judged
/// as EndOrvaneInput), a short line of tool 4, or a `use` that stopped.
template <typename Use>
[[nodiscard]] bool AcceptOrvaneBlock(OrvaneReader& reader, const OrvaneLineBlock& block,
                                     std::span<const OrvaneLine> read, Use use) {
  for (size_t k = 0; k < block.size(); ++k) {
    switch (AcceptOrvaneLine(reader, read[k], block.first + static_cast<long>(k))) {
      case OrvaneLineUse::kEnd:
        return false;
      case OrvaneLineUse::kPassed:
        break;
      case OrvaneLineUse::kRecord:
        if (!use(k)) return false;
        break;
    }
  }
  if (block.error) std::rethrow_exception(block.error);
  if (block.ended) {
    EndOrvaneInput(reader);
    return false;
  }
  return true;
}

/// The share of the reader's file read once line k of `block` is taken, 0..1.
[[nodiscard]] double OrvaneBlockFraction(const OrvaneReader& reader, const OrvaneLineBlock& block, size_t k);

/// Reads lines until one gives a good record (true) or the input ends (false).
/// Tool 3 ends the program on a line it cannot parse or that is short, naming
/// the file, the line and the fault; so does either tool on a stamp that does
/// not fit 32 bits. Notices: the first line that looks like a decimal comma
/// (LooksLikeDecimalComma), once a file, and an input that ended without any
/// good record (another kind of file, or a wrong column count).
[[nodiscard]] bool ReadOrvaneRecord(OrvaneReader& reader, OrvaneRecord& record);

/// The stamps of the first and last good record of station file `name` read with
/// `layout`; nothing when it holds none or a line ends the reading with an error.
[[nodiscard]] std::optional<StampRange> OrvaneStampRange(const std::string& name, const OrvaneColumnLayout& layout,
                                                         OrvaneTool tool);

/// Why a run left a file it created without a record: an empty station file, no
/// line that reads with the layout, or a window that matches nothing; in one line,
/// for the command line to end with and the menu to tell on standard error.
[[nodiscard]] std::string OrvaneNothingWritten(const std::string& name, const OrvaneColumnLayout& layout,
                                               OrvaneTool tool, int start, int end);

/// Whether a file of `files` that was created holds no record.
[[nodiscard]] bool AnyCreatedFileEmpty(std::initializer_list<const OutputFile*> files);

/// The wave parameter row of `record` with the given height and direction: its
/// date and hour, Tp, 0.9 Tp as the mean period, and its wind as screened.
[[nodiscard]] WaveParameterRow OrvaneParameterRow(const OrvaneRecord& record, float height, float direction);

/// True when the record's hour is written at output interval n: every hour for
/// n = 0, else the hours of the day that n divides (a negative n acts as -n).
[[nodiscard]] bool OnOutputInterval(int hour, int interval);

}  // namespace quellan
