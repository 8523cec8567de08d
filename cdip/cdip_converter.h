#pragma once
// The CDIP converter: one run from a gauge file to the full-plane parameter
// file, the full 2-D spectral file or the Kelmarin set, configured by a job.

#include <optional>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "buoy/buoy_outputs.h"
#include "core/run_status.h"
#include "spectral/directional_estimators.h"
#include "spectral/frequency_grid.h"
#include "spectral/half_plane.h"

namespace quellan {

/// Every file name of this converter is read into 50 characters.
inline constexpr int kCdipNameWidth = 50;

/// The label under which the full-plane parameter file is announced.
inline constexpr const char* kCdipParameterLabel = "*** Output CDIP full-plane wave parameter file";

/// Told when the gauge file gives no buoy depth: ln(hb / hd) means nothing then,
/// and the spectrum goes to the boundary unchanged (p = 0).
inline constexpr const char* kCdipNoDepthNotice = "*** No buoy depth in the gauge file: no depth factor applied";

/// What the gauge file's first block tells before the run, read once by PrepareCdipRun.
struct CdipFacts {
  bool read = false;                 // PrepareCdipRun has run
  bool has_block = false;            // the file holds a block (its head at least)
  float depth = 0.0f;                // water depth at the buoy, m; 0 when the block gives none
  std::optional<float> latitude;     // degrees north, when the block gives a position
  std::optional<float> longitude;    // degrees east
  std::exception_ptr error;          // a head line that did not read: raised where the facts are used
};

/// Told when a spectrum file is asked with interval 0: spectra come at whole hours.
inline constexpr const char* kCdipIntervalResetNotice = "*** Output time reset to exact every 1 hour interval";

/// Every setting of one run.
struct CdipJob {
  std::string input;          // gauge file name
  int start = 0;              // first TimeStamp of the window (yymmddhh), included
  int end = 99999999;         // last TimeStamp of the window, included
  int interval = 0;           // n, hours; 0 every record (parameter file only)
  BuoyOutputChoice choice = BuoyOutputChoice::kParametersOnly;  // which files are written
  HeightMatchOption height_match = HeightMatchOption::kNone;    // Kelmarin set: rescaling of the half plane
  BuoyOutputNames names;      // the output files of `choice`
  // The Kelmarin set only (the buoy depth comes from the gauge file):
  float orientation = 0.0f;   // grid x-axis, Cartesian degrees, as typed (brought into range once)
  float boundary_depth = 0.0f;  // seaward grid boundary, m; below 0.01 takes the buoy depth
  FrequencyGrid grid = FixedFrequencyGrid(1);  // output frequencies, one of the three fixed grids
  BoundaryOutputOptions models;  // model boundary files at the output hours (command line only)
  CdipFacts facts;            // of the gauge file, filled by PrepareCdipRun
  int threads = 0;            // threads estimating the spectra; 0: DefaultThreads()
  DirectionalEstimator estimator = DirectionalEstimator::kClosedForm;  // of every band's directional spread
  bool diagnose = false;      // the summary tells how the estimate honours the gauge
};

/// The interval a choice writes at: spectra are written at whole hours only, so an
/// interval of 0 becomes 1 when a spectrum file is asked for. True when it was reset.
[[nodiscard]] bool ResetCdipInterval(CdipJob& job, int output_answer);

/// What the run reports at its end.
struct CdipSummary {
  std::string input;               // the gauge file, shown as the station
  int last_stamp = 0;              // of the last record read, yymmddhh; 0 when none
  float buoy_average = 0.0f;       // average full-plane height of the records in the window, m, as shown
  bool kelmarin = false;           // the Kelmarin set was asked for: the two lines below are shown
  float half_plane_average = 0.0f; // average reported half-plane height, m
  float reduction = 0.0f;          // half-plane over full-plane average
  std::vector<std::string> diagnostics;  // the estimator's lines, when the job asked for them
};

/// Opens the gauge file once and reads the head of its first block (depth, position)
/// into job.facts, for the dialogue and the command line alike; called right after
/// the input name. A file that cannot be opened ends the run; a head line that does
/// not read is kept and raised where the facts are first used (CdipFactsOf).
void PrepareCdipRun(CdipJob& job);

/// The facts of a prepared job; a head that did not read ends the run here.
[[nodiscard]] const CdipFacts& CdipFactsOf(const CdipJob& job);

/// Ends the run when the gauge file holds no block (it is empty, or blank): there is
/// nothing to convert. The command line calls it before any file is created.
void RequireCdipBlock(const CdipJob& job);

/// Creates the files of the job's choice as outputs of `run`, announcing each; no
/// file may be the input.
[[nodiscard]] BuoyOutputs CreateCdipOutputs(const CdipJob& job, const OutputAnnouncer& announce, RunOutputs& run);

/// Reads the gauge file, writes every record to `outputs` and closes them. A
/// Kelmarin run of a file without a block writes nothing at all, not even headers.
/// The converter has no notice of its own: a missing buoy depth is told by the
/// caller when it asks for the boundary depth (kCdipNoDepthNotice).
/// Notices and the progress go to `status`; the summary is the caller's to tell.
[[nodiscard]] CdipSummary ConvertCdip(const CdipJob& job, BuoyOutputs& outputs, RunStatus& status);

/// Why the run left a file it created without a record (a file without a block, a
/// window that matches nothing), in one line; nothing when every file holds one.
/// The command line ends with it, the menu tells it on standard error.
[[nodiscard]] std::optional<std::string> CdipNothingWritten(const CdipJob& job, const BuoyOutputs& outputs);

/// The summary as console lines (an empty text is an empty line).
[[nodiscard]] std::vector<std::string> CdipSummaryLines(const CdipSummary& summary);

}  // namespace quellan
