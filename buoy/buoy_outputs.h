#pragma once
// What the two buoy converters (NDBC and CDIP) share: the output choice, the
// output names with their companions, the creation of the files, the spectral
// table row of a half-plane record, and the summary's height averages.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/text_files.h"
#include "core/time_stamps.h"
#include "formats/boundary_outputs.h"
#include "formats/spectral_table_file.h"
#include "formats/wave_parameter_file.h"
#include "core/missing.h"
#include <span>
#include <string_view>
#include "spectral/half_plane.h"

namespace quellan {

/// What the output answer asks for; answers other than 0, 1 and 2 are not
/// rejected: they write the full-plane parameter file only, under the "out" companion.
/// kNone (the command line with model files only) writes none of these files.
enum class BuoyOutputChoice { kParametersOnly, kFullPlane, kKelmarin, kOther, kNone };

/// The choice of an output answer.
[[nodiscard]] BuoyOutputChoice BuoyOutputChoiceFromAnswer(int answer);

struct BuoyOutputNames {
  std::string parameters;  // full-plane parameter file: as typed for choice 0, else the "out" companion
  std::string spectrum;    // full 2-D or Kelmarin spectrum file, as typed (not for choice 0)
  std::string table;       // spectral table, the "txt" companion
  std::string half_plane;  // half-plane parameter file, the "dat" companion
  std::string diagnostics; // estimator diagnostics file (the command line's "est" companion); empty: none
};

/// The names of `choice` from the one name typed: the parameter file itself for
/// choice 0, else the spectrum file with its companions (stop at "." or blank
/// within `width` characters).
[[nodiscard]] BuoyOutputNames BuoyOutputNamesOf(BuoyOutputChoice choice, const std::string& typed, int width);

/// The open output files of a run; the ones a choice does not write stay closed.
struct BuoyOutputs {
  OutputFile parameters;  // full-plane parameter file
  OutputFile spectrum;    // full 2-D or Kelmarin spectrum file
  OutputFile table;       // spectral table
  OutputFile half_plane;  // half-plane parameter file
  BoundaryOutputSet models;  // the model boundary files (SWAN, TPAR, WW3, netCDF)
  OutputFile diagnostics;    // estimator diagnostics file, when named
};

/// Told of each output file just before it is created: what it holds and its name.
using OutputAnnouncer = std::function<void(const char* label, const std::string& name)>;

/// Creates the files of `choice` in order as outputs of `run`, announcing each first,
/// the parameter file under `parameter_label`, then the model files of `models`; no
/// file may be the input file or another of the run.
[[nodiscard]] BuoyOutputs CreateBuoyOutputs(const std::string& input, BuoyOutputChoice choice,
                                            const BuoyOutputNames& names, const char* parameter_label,
                                            const OutputAnnouncer& announce, RunOutputs& run,
                                            const BoundaryOutputOptions& models = {}, bool wind = false);

/// The line of a run that left one of its files without a record, for the command
/// line to end with and the menu to tell on standard error; nothing when each file
/// created holds a record. `held` reads the stamps the input holds (asked only then).
[[nodiscard]] std::optional<std::string> BuoyNothingWritten(const BuoyOutputs& outputs, const std::string& input,
                                                            int start, int end,
                                                            const std::function<std::optional<StampRange>()>& held);

/// Closes every file of the run (reporting a failure with the file's name); the
/// model files get the headers of `grid` when no record reached them.
void CloseBuoyOutputs(BuoyOutputs& outputs, const BoundaryGrid& grid = {}, NoticeSink* notices = nullptr);

/// The spectral table row of one half-plane record, spreading exponent 20. A
/// record without energy has no direction, period or peak shape to give: those
/// columns are not supplied (999) and `gamma` is not used.
[[nodiscard]] SpectralTableRow HalfPlaneTableRow(int stamp, const HalfPlaneParameters& parameters, float gamma,
                                                 float wind, float depth);

/// What a buoy converter says of one projected record beyond its spectrum.
struct HalfPlaneRecordSettings {
  int stamp = 0;                       // TimeStamp of the record: the header's and the parameter row's hour
  float header_wind_speed = 0.0f;      // Kelmarin header and table wind, m/s (0 without the wind)
  float header_wind_direction = 0.0f;  // degrees, going to, from the grid's x-axis (0 without the wind)
  float gamma = 0.0f;                  // the table's peak enhancement
  float table_depth = 0.0f;            // m
  ParameterVariant variant = ParameterVariant::kB;  // of the half-plane parameter row
  float row_wind_speed = kMissingValue;             // the parameter row's wind, m/s
  float row_wind_direction = kMissingDirection;     // degrees, nautical, coming from
};

/// The Kelmarin set's lines of one projected record, for both buoy converters: the
/// spectrum record (the half plane scaled into `scaled`), the spectral table row and
/// the half-plane parameter row. A spectrum beyond single precision ends the run at
/// `input`:`line`. Runs on any thread.
void FormatHalfPlaneRecord(const std::string& input, long line, const HalfPlaneSetup& setup,
                           const HalfPlaneSpectrum& half_plane, const HalfPlaneParameters& parameters,
                           const HalfPlaneRecordSettings& settings, HalfPlaneSpectrum& scaled,
                           std::string& spectrum_text, std::string& table_row, std::string& parameter_row);

/// The buoy average, `sum` of the counted heights over their `count`; nothing when
/// no height was counted or when heights that add up beyond float range (a file
/// with absurd heights) leave no average.
[[nodiscard]] std::optional<float> BuoyAverage(float sum, int count);

/// The buoy average as the summary shows it: 0 when nothing was counted (rather
/// than 0/0), the missing height 99 when the sum left float range (rather than "inf").
[[nodiscard]] float ShownBuoyAverage(float sum, int count);

/// Appends the lines that end a buoy run's summary: the buoy average, the
/// half-plane average and the reduction factor when the Kelmarin set was asked
/// for, then the estimator's lines.
void AppendBuoySummary(std::vector<std::string>& lines, float buoy_average, bool kelmarin, float half_plane_average,
                       float reduction, const std::vector<std::string>& diagnostics);

/// The half-plane average over the buoy average; 0 when the half-plane sum left
/// float range, when there is no buoy average to divide by (none, or all heights
/// 0), or when the quotient leaves float range.
[[nodiscard]] float ReductionFactor(const HalfPlaneTotals& half_plane, std::optional<float> buoy_average);

}  // namespace quellan
