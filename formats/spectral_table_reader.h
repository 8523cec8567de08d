#pragma once
// Reads back a spectral table, one row at a time.

#include <string>

#include "core/notices.h"
#include "core/text_files.h"
#include "formats/spectral_table_file.h"

namespace quellan {

struct SpectralTableReader {
  InputFile file;
};

/// Opens `name` and reads its title and column header lines; a file that does not
/// start with them ends the run naming file and line.
[[nodiscard]] SpectralTableReader OpenSpectralTableReader(const std::string& name);

/// Reads the next row into `row` (the supplied columns only); false at the end. A field
/// of asterisks reads NaN (the stamp: -1) with a notice; a cut last row is left out with
/// a notice; a row of another length ends the run naming file and line.
[[nodiscard]] bool ReadSpectralTableRow(SpectralTableReader& reader, SpectralTableRow& row, NoticeSink& notices);

}  // namespace quellan
