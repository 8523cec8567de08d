#pragma once
// The text files every converter reads (the files it writes: core/output_file.h).

#include <cstdio>
#include <fstream>
#include <istream>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/run_status.h"
#include "core/output_file.h"

namespace quellan {

/// The longest line kept, in characters after its end-of-line. The widest line any
/// layout reads is an Orvane line (400 characters are looked at); archive and gauge
/// lines are about 110 and 75, answers a file name of 50 or a few numbers. Ten
/// times the widest leaves room for padded or commented lines, and a file without
/// line ends (a binary or a one-line dump) is refused at its first 4 kB instead of
/// being held whole in memory.
inline constexpr size_t kMaxLineLength = 4096;

/// What one call of ReadTextLine found.
enum class LineRead {
  kLine,     // a line is in `line`
  kEnd,      // the end of the text (or a read error: see the stream's bad())
  kTooLong,  // the line holds more than kMaxLineLength characters; nothing more is read
};

/// Reads the next line of `in` as an editor wrote it: without its end (LF, CR LF, or
/// the end of the stream); when `first`, without a leading UTF-8 byte-order mark; a
/// line holding only blanks, tabs, CR, form feeds or vertical tabs comes back empty;
/// a last line holding only the DOS end-of-file mark (0x1A) is the end of the text.
[[nodiscard]] LineRead ReadTextLine(std::istream& in, std::string& line, bool first);

/// A text file being read line by line.
struct InputFile {
  std::string name;     // as typed, used in errors
  std::ifstream stream;
  long line_number = 0;  // of the last line read, 1 for the first
  double size = 0.0;     // bytes, for the share read; 0 when not known (a pipe)
  std::unique_ptr<char[]> ahead;  // read from the stream in large blocks, not all of it yet taken as lines
  size_t ahead_size = 0;          // bytes in `ahead`
  size_t next = 0;                // the first byte of `ahead` not yet taken
  double taken = 0.0;    // bytes taken as lines, for the share read
};

/// Opens `name` for reading; a refusal ends the program naming the file and the reason.
InputFile OpenInputFile(const std::string& name);

/// The share of the file read so far, 0..1 (0 when its size is not known).
[[nodiscard]] double FractionRead(InputFile& file);

/// Counts one more record of a run that reads `file`, and every 256 records tells
/// `status` the count and the share of the file read.
void CountProgress(RunStatus& status, long& records, InputFile& file);

/// The same for a run that reads ahead of its records: `fraction` is the share of
/// the input read up to the record counted.
void CountProgress(RunStatus& status, long& records, double fraction);

/// Reads the next line as ReadTextLine does (the same lines from the same bytes,
/// found a block at a time rather than a character at a time) and counts it. Returns false at the end
/// of the file; a read error or a line longer than kMaxLineLength ends the program
/// with the file and the line.
[[nodiscard]] bool ReadLine(InputFile& file, std::string& line);

/// Takes up to `count` more lines for another thread to tidy: each line's bytes as
/// they stand, its LF included, appended to `text`, line k at text[starts[k],
/// starts[k + 1]) (`starts` has room for count + 1). The cheap part of ReadLine, so that the reading thread only
/// finds where lines end: RawLineText gives each the text ReadLine would. Returns
/// the lines taken, fewer than `count` where the file ends; counts them as
/// ReadLine does, and ends the program where ReadLine would (a read error, a line
/// longer than kMaxLineLength). Not for the file's first line.
[[nodiscard]] size_t TakeRawLines(InputFile& file, size_t count, std::string& text, std::span<std::uint32_t> starts);

/// The text ReadLine gives of a line TakeRawLines took: without its end (LF or CR
/// LF), and empty when it holds only blanks, tabs, CR, form feeds or vertical tabs.
[[nodiscard]] std::string_view RawLineText(std::string_view raw);

}  // namespace quellan
