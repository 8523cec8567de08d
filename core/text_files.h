#pragma once
// The text files every converter reads (the files it writes: core/output_file.h).

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/progress.h"
#include "core/output_file.h"

namespace quellan {

/// A text file being read line by line.
struct InputFile {
  std::string name;     // as typed, used in errors
  std::ifstream stream;
  long line_number = 0;  // of the last line read, 1 for the first
  double size = 0.0;     // bytes, for the share read; 0 when not known (a pipe)
};

/// Opens `name` for reading; a refusal ends the program naming the file and the reason.
InputFile OpenInputFile(const std::string& name);

/// The share of the file read so far, 0..1 (0 when its size is not known).
[[nodiscard]] double FractionRead(InputFile& file);

/// Counts one more record of a run that reads `file`, and every 256 records tells
/// `progress` (when there is one) the count and the share of the file read.
void CountProgress(const ProgressSink& progress, long& records, InputFile& file);

/// Reads the next line without its end-of-line characters (LF or CR LF) and counts it.
/// Returns false at the end of the file; a read error ends the program.
[[nodiscard]] bool ReadLine(InputFile& file, std::string& line);

}  // namespace quellan
