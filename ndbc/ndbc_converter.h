#pragma once
// The NDBC converter: one run from a CD-ROM archive file to the full-plane
// parameter file, the buoy's 2-D spectra or the Kelmarin set, configured by a job.

#include <optional>
#include <string>
#include <vector>

#include "buoy/buoy_outputs.h"
#include "core/run_status.h"
#include "ndbc/ndbc_reader.h"
#include "spectral/directional_estimators.h"
#include "spectral/frequency_grid.h"
#include "spectral/half_plane.h"

namespace quellan {

/// Every file name of this converter is read into 30 characters.
inline constexpr int kNdbcNameWidth = 30;

/// The label under which the full-plane parameter file is announced.
inline constexpr const char* kNdbcParameterLabel = "*** Output NDBC full-plane wave parameter file";

/// Every setting of one run.
struct NdbcJob {
  std::string input;                        // archive file name
  NdbcWindow window;                        // start and end stamps (yymmddhh, included), interval in hours (0 as 1)
  BuoyOutputChoice choice = BuoyOutputChoice::kParametersOnly;  // which files are written
  HeightMatchOption height_match = HeightMatchOption::kNone;    // Kelmarin set: rescaling of the half plane
  BuoyOutputNames names;                    // the output files of `choice`
  // The Kelmarin set only:
  float orientation = 0.0f;                 // grid x-axis, Cartesian degrees, as typed (brought into range once)
  float buoy_depth = 0.0f;                  // m
  float boundary_depth = 0.0f;              // seaward grid boundary, m; below 0.01 takes the buoy depth
  bool include_wind = false;                // wind in the Kelmarin record headers and the table
  FrequencyGrid grid = FixedFrequencyGrid(1);  // output frequencies, one of the three fixed grids
  BoundaryOutputOptions models;             // model boundary files of every spectrum (command line only)
  int threads = 0;                          // threads estimating the spectra; 0: DefaultThreads()
  DirectionalEstimator estimator = DirectionalEstimator::kClosedForm;  // of every band's directional spread
  bool diagnose = false;                    // the summary tells how the estimate honours the buoy
};

/// What the run reports at its end.
struct NdbcSummary {
  int station = 0;                 // station number of the last line read
  int last_parameter_stamp = 0;    // of the last parameter (B) line read, yymmddhh
  int last_spectrum_stamp = 0;     // of the last density (K) line read, yymmddhh
  float buoy_average = 0.0f;       // average full-plane height of the counted lines, m, as shown
  bool kelmarin = false;           // the Kelmarin set was written: the two lines below are shown
  float half_plane_average = 0.0f; // average reported half-plane height, m
  float reduction = 0.0f;          // half-plane over full-plane average
  long kelmarin_records = 0;       // Kelmarin records written
  long records_without_wind = 0;   // of them, with the wind asked for, those without a wind (0.0 m/s written)
  long lines = 0;                  // lines read, for telling an empty file
  long archive_lines = 0;          // A, B, I and K lines among them
  std::vector<std::string> diagnostics;  // the estimator's lines, when the job asked for them
};

/// Opens the archive file once, for the dialogue and the command line alike, right
/// after the input name: a file that cannot be opened ends the run before any
/// further question or file. The archive tells nothing the run needs before its
/// window is known (whether the window carries a wind: NdbcWindowHasWind).
void PrepareNdbcRun(const NdbcJob& job);

/// Creates the files of the job's choice as outputs of `run`, announcing each; no
/// file may be the input.
[[nodiscard]] BuoyOutputs CreateNdbcOutputs(const NdbcJob& job, const OutputAnnouncer& announce, RunOutputs& run);

/// Reads the archive file, writes every record to `outputs` and closes them.
/// Notices (conflicts, the line limit, "no MEM soluation at") and the progress go
/// to `status`; the summary is the caller's to tell (NdbcSummaryLines).
[[nodiscard]] NdbcSummary ConvertNdbc(const NdbcJob& job, BuoyOutputs& outputs, RunStatus& status);

/// Why the run left a file it created without a record (an empty file, a file of
/// another kind, a window that matches nothing), in one line; nothing when every
/// file holds a record. The command line ends with it, the menu tells it on
/// standard error after its summary.
[[nodiscard]] std::optional<std::string> NdbcNothingWritten(const NdbcJob& job, const NdbcSummary& summary,
                                                            const BuoyOutputs& outputs);

/// Whether a parameter line of the job's window carries a wind (speed and direction
/// both given); read up to the first that does. An archive imported without the
/// station's meteorological file has none.
[[nodiscard]] bool NdbcWindowHasWind(const NdbcJob& job);

/// The count of Kelmarin records without a wind, when the wind was asked for and
/// some lack it: "3 of 99 records have no wind: 0.0 m/s is written for them".
[[nodiscard]] std::optional<std::string> NdbcMissingWindLine(const NdbcSummary& summary);

/// The summary as console lines (an empty text is an empty line).
[[nodiscard]] std::vector<std::string> NdbcSummaryLines(const NdbcSummary& summary);

}  // namespace quellan
