/*
 * Reads spectrum files back by column position and line length. OpenSpectrumReader takes the count
 * and frequency lines and so fixes the shape of every record; the first record header then sets
 * the reader's layout, which later headers must match. ReadSpectrumRecord goes line by line
 * through the file and tells a cut end from a damaged middle. ParseWholeSpectrumRecord takes a
 * record already in memory, and needs that layout, so at least one record must have been read from
 * the file first. Both share the same field readers, so values and notices agree.
 */
#include "formats/kelmarin_spectrum_reader.h"

#include <algorithm>
#include <cstring>

#include "core/fixed_fields.h"
#include "formats/output_fields.h"

namespace quellan {
namespace {

// Header lengths without the newline. The three columns between them are the peak frequency's 8
// against 5, and length alone decides the layout.
constexpr size_t kBuoyHeaderLength = 45;
constexpr size_t kOrvaneHeaderLength = 42;
constexpr int kFrequenciesPerLine = 10;
constexpr int kDensitiesPerLine = 7;

// Division rounded up: 72 values at 7 a line give 78 / 7 = 11 lines, the last one short.
int LinesOf(int values, int per_line) { return (values + per_line - 1) / per_line; }

// Located at the record's header line, not where the text stops. 25 frequencies of 72 directions
// expect 25 * 11 = 275 lines.
std::string CutRecordNotice(const SpectrumReader& reader, const SpectrumRecord& record, long lines_read) {
  const long expected = static_cast<long>(reader.frequencies.size()) * LinesOf(reader.directions, kDensitiesPerLine);
  return LocatedError(reader.file.name, record.line,
                      "the last record is cut: " + std::to_string(lines_read) + " of its " +
                          std::to_string(expected) + " density lines; left out");
}

// The header's fields, the same for a line read from the file and one parsed whole.
void ReadHeaderFields(const InputFile& file, std::string_view line, SpectrumHeaderLayout layout,
                      SpectrumRecordHeader& header, NoticeSink& notices) {
  const bool orvane = layout == SpectrumHeaderLayout::kOrvane;
  // A field without a number gives -1, so the record is still read and the caller must check the
  // stamp.
  header.stamp = ReadOutputInt(file, line, {1, 8, "time stamp"}, notices).value_or(-1);
  header.wind_speed = ReadOutputReal(file, line, {11, 16, "wind speed"}, notices);
  header.wind_direction = ReadOutputReal(file, line, {19, 27, "wind direction"}, notices);
  // Columns count from 1, both ends included. Both layouts start this field at 30, so only its end
  // differs; the field after it is not read.
  header.peak_frequency =
      ReadOutputReal(file, line, orvane ? FieldColumns{30, 34, "peak frequency"} : FieldColumns{30, 37, "peak frequency"},
                     notices);
}

void ReadDensityLine(const InputFile& file, std::string_view line, int on_line, std::vector<float>& densities,
                     NoticeSink& notices) {
  for (int k = 0; k < on_line; ++k) {
    // Skips the blank before each number: k = 0 reads columns 2-11, k = 6 columns 68-77. Values
    // are appended, so the caller clears `densities` once per record.
    densities.push_back(ReadOutputReal(file, line, {11 * k + 2, 11 * k + 11, "density"}, notices));
  }
}

size_t HeaderLength(SpectrumHeaderLayout layout) {
  return layout == SpectrumHeaderLayout::kOrvane ? kOrvaneHeaderLength : kBuoyHeaderLength;
}

// A line as the writer ends it: "\n" right after `length` characters, none before, and
// a last character that ReadLine would not take off (a CR) or make the line blank with.
bool IsWholeLine(std::string_view text, size_t at, size_t length) {
  // The bounds test comes first, so neither index here nor the one for the last character leaves
  // the text.
  if (at + length >= text.size() || text[at + length] != '\n' || length == 0) return false;
  const char last = text[at + length - 1];
  if (last == ' ' || last == '\t' || last == '\r' || last == '\f' || last == '\v') return false;
  // A newline inside would make ReadLine see two lines where the columns assume one.
  return std::memchr(text.data() + at, '\n', length) == nullptr;
}

}  // namespace

bool IsSpectrumDirectionCount(int directions) { return directions == 35 || directions == 72 || directions == 144; }

// The count is not checked here: any count other than 35 and 72 gets steps of 2.5, so test it with
// IsSpectrumDirectionCount first.
std::vector<float> SpectrumDirections(int directions) {
  std::vector<float> out;
  for (int j = 1; j <= directions; ++j) {
    if (directions == 35) out.push_back(static_cast<float>(5 * j - 90));
    else if (directions == 72) out.push_back(static_cast<float>(5 * (j - 1)));
    else out.push_back(2.5f * static_cast<float>(j));
  }
  return out;
}

SpectrumFrame SpectrumFrameOf(int directions) {
  return directions == 35 ? SpectrumFrame::kModel : SpectrumFrame::kNautical;
}

std::optional<SpectrumCounts> SpectrumCountsOfLine(const std::string& line) {
  if (line.size() != 6 && line.size() != 8 && line.size() != 10) return std::nullopt;
  // Lengths 6, 8 and 10 mean counts in 3, 4 and 5 columns; the two fields are the halves of the
  // line.
  const int width = static_cast<int>(line.size() / 2);
  const std::optional<int> count = ParseFixedInt(FieldText(line, {1, width}));
  const std::optional<int> directions = ParseFixedInt(FieldText(line, {width + 1, 2 * width}));
  if (!count || !directions || *count <= 0 || !IsSpectrumDirectionCount(*directions)) return std::nullopt;
  return SpectrumCounts{*count, *directions};
}

SpectrumReader OpenSpectrumReader(const std::string& name, NoticeSink& notices) {
  SpectrumReader reader{OpenInputFile(name), {}, 0, {}};
  InputFile& file = reader.file;
  std::string line;
  if (!ReadLine(file, line)) Fail(LocatedError(name, 1, "the spectrum file is empty"));
  const std::optional<SpectrumCounts> counts = SpectrumCountsOfLine(line);
  if (!counts) {
    Fail(LocatedError(name, 1, "\"" + line + "\" is no count line (frequencies and 35, 72 or 144 directions)"));
  }
  reader.directions = counts->directions;
  // 25 frequencies are read as lines of 10, 10 and 5.
  for (int i = 0; i < counts->frequencies; i += kFrequenciesPerLine) {
    if (!ReadLine(file, line)) {
      Fail(LocatedError(name, file.line_number + 1, "the frequency lines end before their " +
                                                        std::to_string(counts->frequencies) + " values"));
    }
    const int on_line = std::min(kFrequenciesPerLine, counts->frequencies - i);
    for (int k = 0; k < on_line; ++k) {
      reader.frequencies.push_back(ReadOutputReal(file, line, {8 * k + 1, 8 * k + 8, "frequency"}, notices));
    }
  }
  return reader;
}

// After a false, `record` may be partly filled from a cut record and must not be used.
bool ReadSpectrumRecord(SpectrumReader& reader, SpectrumRecord& record, NoticeSink& notices) {
  InputFile& file = reader.file;
  std::string line;
  if (!ReadLine(file, line)) return false;
  record.line = file.line_number;
  const std::optional<SpectrumHeaderLayout> layout =
      line.size() == kBuoyHeaderLength     ? std::optional(SpectrumHeaderLayout::kBuoy)
      : line.size() == kOrvaneHeaderLength ? std::optional(SpectrumHeaderLayout::kOrvane)
                                           : std::nullopt;
  if (!layout || (reader.layout && layout != reader.layout)) {
    // Until a first header has set the layout, the buoy length stands as the expected one. A
    // shorter line is reported and yields no record; a longer one ends the run.
    const size_t expected = reader.layout == SpectrumHeaderLayout::kOrvane ? kOrvaneHeaderLength : kBuoyHeaderLength;
    if (line.size() < expected) {
      ReportShortLine(file, record.line, line.size(), expected, notices);
      return false;
    }
    Fail(LocatedError(file.name, record.line,
                      "a line of " + std::to_string(line.size()) + " characters where a record header was expected"));
  }
  reader.layout = layout;
  ReadHeaderFields(file, line, *layout, record.header, notices);

  // Clearing keeps the vector's capacity, so a record reused in a loop need not allocate again.
  record.densities.clear();
  const int lines_per_frequency = LinesOf(reader.directions, kDensitiesPerLine);
  long lines_read = 0;
  for (size_t f = 0; f < reader.frequencies.size(); ++f) {
    for (int l = 0; l < lines_per_frequency; ++l) {
      if (!ReadLine(file, line)) {
        notices.Notice(CutRecordNotice(reader, record, lines_read));
        return false;
      }
      const int on_line = std::min(kDensitiesPerLine, reader.directions - l * kDensitiesPerLine);
      // 72 directions expect ten lines of 77 characters and one of 22 per frequency.
      const size_t expected = static_cast<size_t>(11 * on_line);
      if (line.size() != expected) {
        if (line.size() > expected) {
          Fail(LocatedError(file.name, file.line_number,
                            "a density line of " + std::to_string(line.size()) + " characters where " +
                                std::to_string(expected) + " were expected"));
        }
        // A short line counts as a cut record only when nothing follows it. If another line can be
        // read, the damage is inside the file and the run ends; that read moved the line number
        // on, hence the minus one.
        std::string probe;
        if (ReadLine(file, probe)) {
          Fail(LocatedError(file.name, file.line_number - 1,
                            "the density line has " + std::to_string(line.size()) + " of its " +
                                std::to_string(expected) + " characters"));
        }
        notices.Notice(CutRecordNotice(reader, record, lines_read));
        return false;
      }
      ReadDensityLine(file, line, on_line, record.densities, notices);
      ++lines_read;
    }
  }
  return true;
}

}  // namespace quellan

namespace quellan {

// A buoy file of 25 frequencies and 35 directions takes 46 + 25 * 5 * 78 = 9796 bytes a record.
size_t SpectrumRecordBytes(const SpectrumReader& reader) {
  if (!reader.layout) return 0;
  size_t bytes = HeaderLength(*reader.layout) + 1;
  for (int l = 0; l < LinesOf(reader.directions, kDensitiesPerLine); ++l) {
    const int on_line = std::min(kDensitiesPerLine, reader.directions - l * kDensitiesPerLine);
    bytes += reader.frequencies.size() * static_cast<size_t>(11 * on_line + 1);
  }
  return bytes;
}

// Goes over the text twice, first checking line ends, then reading fields. A false comes before
// `record` or `scratch` is changed, so the caller can start again with ReadSpectrumRecord.
bool ParseWholeSpectrumRecord(const SpectrumReader& reader, std::string_view text, InputFile& scratch,
                              SpectrumRecord& record, NoticeSink& notices) {
  if (!reader.layout || text.size() != SpectrumRecordBytes(reader)) return false;
  const int lines_per_frequency = LinesOf(reader.directions, kDensitiesPerLine);
  // Every line whole before any is read, so that a false notices nothing.
  size_t at = HeaderLength(*reader.layout);
  if (!IsWholeLine(text, 0, at)) return false;
  ++at;
  for (size_t f = 0; f < reader.frequencies.size(); ++f) {
    for (int l = 0; l < lines_per_frequency; ++l) {
      const size_t length = static_cast<size_t>(11 * std::min(kDensitiesPerLine, reader.directions - l * kDensitiesPerLine));
      if (!IsWholeLine(text, at, length)) return false;
      at += length + 1;
    }
  }
  // On entry `scratch` must already stand at this record's header line.
  record.line = scratch.line_number;
  at = HeaderLength(*reader.layout);
  ReadHeaderFields(scratch, text.substr(0, at), *reader.layout, record.header, notices);
  ++at;
  record.densities.clear();
  for (size_t f = 0; f < reader.frequencies.size(); ++f) {
    for (int l = 0; l < lines_per_frequency; ++l) {
      const int on_line = std::min(kDensitiesPerLine, reader.directions - l * kDensitiesPerLine);
      const size_t length = static_cast<size_t>(11 * on_line);
      // Advanced before the line is read, so that a notice names the density line itself.
      ++scratch.line_number;
      ReadDensityLine(scratch, text.substr(at, length), on_line, record.densities, notices);
      at += length + 1;
    }
  }
  ++scratch.line_number;  // the next record's header
  return true;
}

}  // namespace quellan
