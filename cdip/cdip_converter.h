#pragma once
// The CDIP converter: one run from a gauge file to the full-plane parameter
// file, the full 2-D spectral file or the Kelmarin set, configured by a job.

#include <optional>
#include <string>
#include <vector>

#include "buoy/buoy_outputs.h"
#include "core/notices.h"
#include "core/progress.h"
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
  ProgressSink progress;      // told of the records done now and then (may be empty)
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

/// Ends the run when the gauge file holds no block (it is empty, or blank): there is
/// nothing to convert, and a dialogue that went on would skip the questions that need
/// a block, so that answers given in advance would reach other questions. Called
/// right after the input name, before any other question and any file is created.
void RequireCdipBlock(const std::string& input);

/// Creates the files of the job's choice, announcing each; no file may be the input.
[[nodiscard]] BuoyOutputs CreateCdipOutputs(const CdipJob& job, const OutputAnnouncer& announce);

/// Reads the gauge file, writes every record to `outputs` and closes them. A
/// Kelmarin run of a file without a block writes nothing at all, not even headers.
/// The converter has no notice of its own: a missing buoy depth is told by the
/// caller when it asks for the boundary depth (kCdipNoDepthNotice).
[[nodiscard]] CdipSummary ConvertCdip(const CdipJob& job, BuoyOutputs& outputs, NoticeSink& notices);

/// Why the run left a file it created without a record (a file without a block, a
/// window that matches nothing), in one line; nothing when every file holds one.
/// The command line ends with it, the menu tells it on standard error.
[[nodiscard]] std::optional<std::string> CdipNothingWritten(const CdipJob& job, const BuoyOutputs& outputs);

/// The summary as console lines (an empty text is an empty line).
[[nodiscard]] std::vector<std::string> CdipSummaryLines(const CdipSummary& summary);

}  // namespace quellan
