#pragma once
// The Orvane to Kelmarin converter: a parametric spectrum for every record of a
// station file, in Kelmarin mode (half plane about the grid's x-axis, with the
// depth weight, beside a spectral table, an offshore and a boundary parameter
// file and a Dravok input file) or in full 2-D mode (72 nautical directions).

#include <optional>
#include <string>
#include <vector>

#include "core/run_status.h"
#include "core/text_files.h"
#include "formats/boundary_outputs.h"
#include "orvane/orvane_reader.h"
#include "orvane/parametric_spectrum.h"
#include "spectral/frequency_grid.h"

namespace quellan {

/// Every file name of this converter is read into 30 characters.
inline constexpr int kOrvaneKelmarinNameWidth = 30;

/// Every setting of one run.
struct OrvaneKelmarinJob {
  std::string input;                  // station file name
  FrequencyGrid grid = MakeFrequencyGrid(30, 0.04f, 0.01f);  // output frequencies (ff0 and delf above 0)
  OrvaneColumnLayout layout;          // the columns of the station file
  int start = 0;                      // first TimeStamp of the window (yymmddhh), included
  int end = 99999999;                 // last TimeStamp of the window, included
  int interval = 0;                   // hours; 0 writes every record
  DirectionLayout mode = DirectionLayout::kHalfPlane;  // Kelmarin mode (half plane) or full 2-D (full circle)
  int direction_option = 0;           // Kelmarin mode: 1 limit ±70, 2 limit ±30, above 2 only into -180..180
  SpreadingChoice spreading = SpreadingChoice::kWider;  // asked in Kelmarin mode; full 2-D mode keeps the wider spread
  float height_factor = 1.0f;         // applied to every height (asked with the wider spread only)
  std::string spectrum_name;          // output spectrum file; the others are its companions (empty: none)
  BoundaryOutputOptions models;       // model boundary files from the full-circle spectra (command line only)
  // Kelmarin mode only:
  float grid_orientation = 0.0f;      // grid x-axis, degrees, brought into 0..360
  float station_depth = 0.0f;         // m
  float boundary_depth = 0.0f;        // seaward grid boundary, m, as typed
  int threads = 0;                    // threads building the spectra; 0: DefaultThreads()
};

/// The names of a run's files: the spectrum file as typed and its companions.
struct OrvaneKelmarinNames {
  std::string spectrum;  // spectrum file
  std::string offshore;  // offshore parameter file, the "out" companion
  std::string table;     // spectral table, the "txt" companion (Kelmarin mode)
  std::string boundary;  // boundary parameter file, the "dat" companion (Kelmarin mode)
  std::string dravok;    // Dravok input file, the "doc" companion (Kelmarin mode)
};

/// The names of `spectrum_name` and its companions (stop at the first ".").
[[nodiscard]] OrvaneKelmarinNames OrvaneKelmarinNamesOf(const std::string& spectrum_name);

/// The files of one run; the last three are written in Kelmarin mode only.
struct OrvaneKelmarinFiles {
  OutputFile spectrum;
  OutputFile offshore;
  OutputFile table;
  OutputFile boundary;
  OutputFile dravok;
  BoundaryOutputSet models;  // the model boundary files (SWAN, TPAR, netCDF)
};

/// Every file the job writes, in the order they are created: the model files, then
/// the spectrum file with its companions (none when the job names no spectrum file).
[[nodiscard]] std::vector<std::string> OrvaneKelmarinOutputNames(const OrvaneKelmarinJob& job);

/// Ends the run when a file the job writes would replace its input; nothing is created.
void RefuseOrvaneKelmarinNames(const OrvaneKelmarinJob& job);

/// What makes a typed frequency grid unfit for the parametric spectra.
enum class OrvaneGridFault {
  kNone,
  kNotRising,           // ff0 or delf at or below 0: the grid cannot hold the spectrum's energy
  kBeyondSingle,        // ff0 + (nf - 1) delf beyond single precision: an infinite frequency
  kFrequencyFields,     // a frequency of asterisks, or two a model would read as one
};

/// The check of a typed grid, for the dialogue (which keeps the default grid) and the
/// command line (which refuses it) alike.
struct OrvaneGridCheck {
  OrvaneGridFault fault = OrvaneGridFault::kNone;
  std::string what;  // what is wrong, "ff0 and delf must be above 0"; empty when nothing is
};

/// The first fault of `grid`, in the order above.
[[nodiscard]] OrvaneGridCheck CheckOrvaneGrid(const FrequencyGrid& grid);

/// Creates the offshore parameter file and the spectrum file with its header (when
/// the job names one), and the model files.
void CreateOrvaneSpectrumFiles(const OrvaneKelmarinJob& job, OrvaneKelmarinFiles& files, RunOutputs& run);

/// Kelmarin mode: creates the spectral table (with its header), the boundary
/// parameter file and the Dravok input file.
void CreateOrvaneKelmarinSetFiles(const OrvaneKelmarinJob& job, OrvaneKelmarinFiles& files, RunOutputs& run);

/// The notice a station and a boundary depth call for, if any: ln(station / boundary)
/// has no meaning for a depth at or below 0.
[[nodiscard]] std::optional<std::string> OrvaneDepthNotice(float station_depth, float boundary_depth);

/// What the run reports at its end.
struct OrvaneKelmarinSummary {
  std::optional<int> last_stamp;  // of the last good record read, yymmddhh; none without one
};

/// Reads the station file, writes every record in the window and closes the files.
/// A spectrum beyond single precision ends the run naming the record's line; the
/// reader's notices and the progress go to `status`.
[[nodiscard]] OrvaneKelmarinSummary ConvertOrvaneToKelmarin(const OrvaneKelmarinJob& job, OrvaneKelmarinFiles& files,
                                                            RunStatus& status);

/// Why the run left a file it created without a record, in one line
/// (OrvaneNothingWritten); nothing when each holds one.
[[nodiscard]] std::optional<std::string> OrvaneKelmarinNothingWritten(const OrvaneKelmarinJob& job,
                                                                      const OrvaneKelmarinFiles& files);

/// The summary as console lines (an empty text is an empty line).
[[nodiscard]] std::vector<std::string> OrvaneKelmarinSummaryLines(const OrvaneKelmarinSummary& summary);

}  // namespace quellan
