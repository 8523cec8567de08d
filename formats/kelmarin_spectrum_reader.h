#pragma once
// Reads back a Kelmarin spectrum file, Kelmarin or full 2-D variant, one record at a
// time: the count and frequency lines once, then header line and densities per record.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/notices.h"
#include "core/text_files.h"
#include "formats/kelmarin_spectrum_file.h"

namespace quellan {

/// The frame of a file's directions, which follows from their count alone.
enum class SpectrumFrame {
  kModel,     // 35 directions, degrees from the grid's x-axis, counterclockwise, going to
  kNautical,  // 72 or 144 directions, degrees clockwise from north, going to
};

/// The direction counts a spectrum file may hold: 35, 72 and 144.
[[nodiscard]] bool IsSpectrumDirectionCount(int directions);

/// The directions of a file of `directions` (35, 72 or 144) in file order, degrees:
/// 35 gives -85 to 85 by 5, 72 gives 0 to 355 by 5, 144 gives 2.5 to 360 by 2.5.
[[nodiscard]] std::vector<float> SpectrumDirections(int directions);

/// The frame of those directions.
[[nodiscard]] SpectrumFrame SpectrumFrameOf(int directions);

/// The count and directions of a count line (counts in 3, 4 or 5 columns); empty
/// when the line is none.
struct SpectrumCounts {
  int frequencies = 0;  // nf or the number of source bands
  int directions = 0;   // 35, 72 or 144
};
[[nodiscard]] std::optional<SpectrumCounts> SpectrumCountsOfLine(const std::string& line);

struct SpectrumRecord {
  SpectrumRecordHeader header;   // the stamp is -1 when its field held asterisks
  std::vector<float> densities;  // m^2/Hz/rad, frequency after frequency, directions each; NaN: asterisks
  long line = 0;                 // line number of the record header
};

struct SpectrumReader {
  InputFile file;
  std::vector<float> frequencies;  // Hz, from the frequency lines
  int directions = 0;              // 35, 72 or 144
  std::optional<SpectrumHeaderLayout> layout;  // from the first record header (45 or 42 characters)
};

/// Opens `name` and reads its count and frequency lines; a file that does not start
/// with them ends the run naming file and line.
[[nodiscard]] SpectrumReader OpenSpectrumReader(const std::string& name, NoticeSink& notices);

/// Reads the next record into `record`; false at the end of the file. Fields of
/// asterisks read NaN with a notice; a cut last record is left out with a notice naming
/// its header line. A line out of the layout ends the run naming file and line.
[[nodiscard]] bool ReadSpectrumRecord(SpectrumReader& reader, SpectrumRecord& record, NoticeSink& notices);

/// The bytes every record of `reader` takes when its lines are whole, as the writer
/// writes them: its header (of the length the first record read set) and density lines,
/// each with its "\n". 0 before the first record is read.
[[nodiscard]] size_t SpectrumRecordBytes(const SpectrumReader& reader);

/// Reads the record held whole in `text` (SpectrumRecordBytes bytes) as ReadSpectrumRecord
/// reads it from the file: the same values and the same notices, located by `scratch`
/// (its name, and the line of the record's header, advanced past the record). False,
/// with nothing noticed, when any line is not whole (another length, a line end inside,
/// a line that ends in a blank or a CR): the caller then reads those bytes with
/// ReadSpectrumRecord, which names what was wrong. A field that does not read ends the
/// run as in ReadSpectrumRecord.
[[nodiscard]] bool ParseWholeSpectrumRecord(const SpectrumReader& reader, std::string_view text, InputFile& scratch,
                                            SpectrumRecord& record, NoticeSink& notices);

}  // namespace quellan
