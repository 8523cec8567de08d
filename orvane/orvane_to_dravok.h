#pragma once
// The Orvane to Dravok format converter: one Dravok line per record of a station
// file (direction, height, peak period, γ, spreading exponent and wind) and a wave
// parameter file beside it.

#include <optional>
#include <string>

#include "core/run_status.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "orvane/orvane_reader.h"
#include "orvane/parametric_spectrum.h"
#include "orvane/record_adjustments.h"

namespace quellan {

/// The input and output names of this converter are read into 50 characters.
inline constexpr int kOrvaneDravokNameWidth = 50;

/// Every setting of one run.
struct OrvaneDravokJob {
  std::string input;              // station file name
  std::string output;             // Dravok format file; the parameter file is its "dat" companion
  OrvaneColumnLayout layout;      // the columns of the station file
  int start = 0;                  // first TimeStamp of the window (yymmddhh), included
  int end = 99999999;             // last TimeStamp of the window, included
  int interval = 0;               // hours; 0 writes every record
  SpreadingChoice spreading = SpreadingChoice::kSmall;  // the spreading exponent's constant
  DravokAdjustments adjustments;  // direction option, height factor, grid orientation, outside-range option
  int threads = 0;                // the run's threads, the one that writes among them; 0: DefaultThreads()
};

/// The parameter file's name: the "dat" companion of the output name (stop at the
/// first "." within 30 characters).
[[nodiscard]] std::string DravokParameterName(const std::string& output);

/// The files the job writes: the Dravok file and its parameter file.
[[nodiscard]] std::vector<std::string> OrvaneDravokOutputNames(const OrvaneDravokJob& job);

/// Ends the run when a file the job writes would replace its input; nothing is created.
void RefuseOrvaneDravokNames(const OrvaneDravokJob& job);

/// The parameter file's row of a record: its values as read with the outside-range
/// option 0, its adjusted height and direction with an option above 0, none with a
/// negative option or for a dropped record.
[[nodiscard]] std::optional<WaveParameterRow> DravokParameterRow(const OrvaneRecord& record,
                                                                 const AdjustedDravokRecord& adjusted,
                                                                 int outside_range_option);

/// Reads the station file, creates the Dravok file and writes every record in the
/// window to it and to `parameter_file` (created beforehand), then closes both. The
/// reader's notices and the progress go to `status`; a record whose adjusted values
/// leave single precision (a height correction factor of 1e38) ends the run before
/// it is written.
/// Returns the Dravok lines written.
[[nodiscard]] long ConvertOrvaneToDravok(const OrvaneDravokJob& job, OutputFile& parameter_file, RunStatus& status,
                                         RunOutputs& run);

/// Why the run left the Dravok file or the parameter file without a record, in one
/// line (OrvaneNothingWritten); nothing when both hold one. An outside-range option
/// below 0 writes no parameter row by design: only the Dravok file counts then.
[[nodiscard]] std::optional<std::string> DravokNothingWritten(const OrvaneDravokJob& job,
                                                              const OutputFile& parameter_file, long dravok_lines);

}  // namespace quellan
