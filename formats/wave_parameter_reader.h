#pragma once
// Reads back a wave parameter file of any of the five variants, one row at a time.

#include <optional>
#include <string>

#include "core/notices.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"

namespace quellan {

/// The variant of one line by its length and its hour field: 57 characters D, 59 E,
/// 53 with a point in column 17 A, other 53-character lines B (B and C write the same
/// text below 100 m and read alike). Empty for any other line.
[[nodiscard]] std::optional<ParameterVariant> ParameterVariantOfLine(const std::string& line);

struct WaveParameterReader {
  InputFile file;
  std::optional<ParameterVariant> variant;  // set by the first line read
};

/// Opens `name` for reading (a refusal ends the run naming the file).
[[nodiscard]] WaveParameterReader OpenWaveParameterReader(const std::string& name);

/// Reads the next row into `row`; false at the end of the file. A field of asterisks
/// reads NaN with a notice; a cut last line is left out with a notice. A line of another
/// layout, or of another variant than the first, ends the run naming file and line.
[[nodiscard]] bool ReadWaveParameterRow(WaveParameterReader& reader, WaveParameterRow& row, NoticeSink& notices);

}  // namespace quellan
