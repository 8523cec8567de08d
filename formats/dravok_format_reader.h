#pragma once
// Reads back a Dravok format file, one line at a time.

#include <string>

#include "core/notices.h"
#include "core/text_files.h"
#include "formats/dravok_format_file.h"

namespace quellan {

struct DravokFormatReader {
  InputFile file;
};

/// Opens `name` for reading (a refusal ends the run naming the file).
[[nodiscard]] DravokFormatReader OpenDravokFormatReader(const std::string& name);

/// Reads the next line into `record`; false at the end. A field of asterisks reads NaN
/// (the stamp and nn: -1) with a notice; a cut last line is left out with a notice; a
/// line of another length ends the run naming file and line.
[[nodiscard]] bool ReadDravokRecord(DravokFormatReader& reader, DravokRecord& record, NoticeSink& notices);

}  // namespace quellan
