/*
 * Carries a buoy run's output files from the answer typed by the user to the closing summary. An
 * answer becomes a choice, the choice and the typed name become a set of names, and these are
 * checked together before the files are created. Each half-plane spectrum is then turned into text
 * for three files from one set of parameters, so that they agree. At the end the files are closed,
 * a run that left a file without records gets a message, and the average heights are reduced to
 * summary lines.
 */
#include "buoy/buoy_outputs.h"

#include <cmath>
#include <vector>

#include "core/finite_values.h"
#include "core/free_format.h"
#include "core/time_stamps.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/companion_names.h"

namespace quellan {
namespace {

// The spreading exponent the table reports for a buoy spectrum.
constexpr int kTableSpreading = 20;

// The announcement comes before the creation, so the name has already been passed on if the file
// can't be created. An announcer that tests false is skipped.
OutputFile CreateAnnounced(const OutputAnnouncer& announce, const char* label, const std::string& name,
                           RunOutputs& run) {
  if (announce) announce(label, name);
  return CreateOutputFile(name, run);
}

}  // namespace

// Returns nullopt when every file of the run holds a record, otherwise a message. If no file got
// one, the message speaks of records in the window; if only some did, it names the first empty
// file and speaks of spectra at the output hours. `held` is called only when a message is built.
std::optional<std::string> BuoyNothingWritten(const BuoyOutputs& outputs, const std::string& input, int start,
                                              int end, const std::function<std::optional<StampRange>()>& held) {
  const OutputFile* files[] = {&outputs.parameters, &outputs.spectrum, &outputs.table, &outputs.half_plane};
  const OutputFile* empty = nullptr;
  bool any_record = false;
  for (const OutputFile* file : files) {
    if (file->name().empty()) continue;  // not a file of this run
    if (file->records() > 0) any_record = true;
    else if (empty == nullptr) empty = file;
  }
  // The model files (written only by runs given a model file, every one at each spectrum).
  const std::string& empty_model = outputs.models.EmptyFileName();
  // Model files count as filled only when they were written and none of them is reported empty.
  if (outputs.models.Written() && empty_model.empty()) any_record = true;
  if (empty == nullptr && empty_model.empty()) return std::nullopt;
  if (!any_record) return NoRecordInWindow(input, "record", start, end, held());
  // An empty buoy file is named ahead of an empty model file; only one is reported.
  const std::string& name = empty ? empty->name() : empty_model;
  return name + " holds no record: " + NoRecordInWindow(input, "spectrum", start, end, held()) +
         " at the output hours";
}

// Any answer but 0, 1 or 2, negatives included, gives kOther; kNone never comes from here.
BuoyOutputChoice BuoyOutputChoiceFromAnswer(int answer) {
  if (answer == 0) return BuoyOutputChoice::kParametersOnly;
  if (answer == 1) return BuoyOutputChoice::kFullPlane;
  if (answer == 2) return BuoyOutputChoice::kKelmarin;
  return BuoyOutputChoice::kOther;
}

// The typed name is the parameter file when that is the only output; otherwise it is the spectrum
// file, and the parameter file becomes a companion ending in "out". The diagnostics name is left
// for the caller to set.
BuoyOutputNames BuoyOutputNamesOf(BuoyOutputChoice choice, const std::string& typed, int width) {
  BuoyOutputNames names;
  if (choice == BuoyOutputChoice::kParametersOnly) {
    names.parameters = typed;
    return names;
  }
  names.spectrum = typed;
  names.table = CompanionName(typed, width, CompanionStop::kDotOrBlank, "txt");
  names.half_plane = CompanionName(typed, width, CompanionStop::kDotOrBlank, "dat");
  names.parameters = CompanionName(typed, width, CompanionStop::kDotOrBlank, "out");
  return names;
}

BuoyOutputs CreateBuoyOutputs(const std::string& input, BuoyOutputChoice choice, const BuoyOutputNames& names,
                              const char* parameter_label, const OutputAnnouncer& announce, RunOutputs& run,
                              const BoundaryOutputOptions& models, bool wind) {
  // These conditions mirror the ones that create the files below: an output added there needs its
  // name here too, or it goes unchecked.
  std::vector<std::string> names_of_choice;
  if (choice != BuoyOutputChoice::kNone) names_of_choice.push_back(names.parameters);
  if (choice == BuoyOutputChoice::kFullPlane) names_of_choice.push_back(names.spectrum);
  if (choice == BuoyOutputChoice::kKelmarin) {
    names_of_choice.insert(names_of_choice.end(), {names.table, names.spectrum, names.half_plane});
  }
  const std::vector<std::string> model_names = BoundaryOutputNames(models);
  names_of_choice.insert(names_of_choice.end(), model_names.begin(), model_names.end());
  if (!names.diagnostics.empty()) names_of_choice.push_back(names.diagnostics);
  // Checked as one list, with the input, before the first file is created.
  CheckOutputNames(input, names_of_choice);
  BuoyOutputs outputs;
  if (choice != BuoyOutputChoice::kNone) {
    outputs.parameters = CreateAnnounced(announce, parameter_label, names.parameters, run);
  }
  if (choice == BuoyOutputChoice::kFullPlane) {
    outputs.spectrum =
        CreateAnnounced(announce, "*** Output full-plane 2-D wave spectral file", names.spectrum, run);
  }
  if (choice == BuoyOutputChoice::kKelmarin) {
    outputs.table = CreateAnnounced(announce, "*** Output Kelmarin parameter file", names.table, run);
    outputs.spectrum = CreateAnnounced(announce, "    Output Kelmarin spectrum file", names.spectrum, run);
    outputs.half_plane =
        CreateAnnounced(announce, "    Output half-plane parameter file", names.half_plane, run);
  }
  if (WantsBoundaryOutputs(models)) outputs.models = BoundaryOutputSet(models, wind, run);
  if (!names.diagnostics.empty()) {
    outputs.diagnostics = CreateAnnounced(announce, "    Output estimator diagnostics file", names.diagnostics, run);
  }
  return outputs;
}

// The model outputs are ended first, with a silent sink when the caller passes no notices. `grid`
// is used only when there are model outputs.
void CloseBuoyOutputs(BuoyOutputs& outputs, const BoundaryGrid& grid, NoticeSink* notices) {
  if (!outputs.models.empty()) {
    NoNotices none;
    outputs.models.End(grid, notices ? *notices : none);
  }
  CloseOutputFile(outputs.parameters);
  CloseOutputFile(outputs.spectrum);
  CloseOutputFile(outputs.table);
  CloseOutputFile(outputs.half_plane);
  CloseOutputFile(outputs.diagnostics);
}

// Height, wind, spreading and depth are filled in even without energy; only the angle, peak period
// and gamma then take the missing mark.
SpectralTableRow HalfPlaneTableRow(int stamp, const HalfPlaneParameters& parameters, float gamma, float wind,
                                   float depth) {
  SpectralTableRow table;
  table.stamp = stamp;
  table.height = parameters.reported_height;
  if (parameters.has_energy) {
    table.angle = parameters.grid_mean_direction;
    table.peak_period = parameters.Tp;
    table.gamma = gamma;
  } else {
    // No energy in the half plane: no direction, period or peak shape to give.
    table.angle = kMissingDirection;
    table.peak_period = kMissingDirection;
    table.gamma = kMissingDirection;
  }
  table.wind = wind;
  table.nn = kTableSpreading;
  table.depth = depth;
  return table;
}

// `spectrum_text` is appended to, so records can pile up in it, while `table_row` and
// `parameter_row` are replaced at each call. `scaled` is the caller's work space: the span views
// its storage before the values are written, so that storage must stay in place while it is
// filled.
void FormatHalfPlaneRecord(const std::string& input, long line, const HalfPlaneSetup& setup,
                           const HalfPlaneSpectrum& half_plane, const HalfPlaneParameters& parameters,
                           const HalfPlaneRecordSettings& settings, HalfPlaneSpectrum& scaled,
                           std::string& spectrum_text, std::string& table_row, std::string& parameter_row) {
  // A depth ratio far beyond any sea (a boundary 10^28 times deeper than the buoy)
  // carries (cos θ)^p past single precision: no record is written with it.
  const std::span<const float> values(scaled.values.data(), static_cast<size_t>(setup.grid.nf * kHalfPlaneDirections));
  // This comes before any of the three texts is touched.
  if (!ScaledSpectrum(setup, half_plane, parameters.scale, scaled)) {
    RequireFiniteRecord(input, line, values, "the spectrum", "the buoy and boundary depths");
  }
  SpectrumRecordHeader header;
  header.stamp = settings.stamp;
  header.wind_speed = settings.header_wind_speed;
  header.wind_direction = settings.header_wind_direction;
  header.peak_frequency = parameters.fp;
  AppendSpectrumRecord(spectrum_text, header, SpectrumHeaderLayout::kBuoy, values, kHalfPlaneDirections);

  table_row = FormatSpectralTableRow(
      HalfPlaneTableRow(settings.stamp, parameters, settings.gamma, settings.header_wind_speed, settings.table_depth));

  WaveParameterRow row;
  const StampParts stamp = SplitTimeStamp(settings.stamp);
  row.yy = stamp.yy;
  row.mm = stamp.mm;
  row.dd = stamp.dd;
  row.hour = stamp.hh;
  row.height = parameters.reported_height;
  row.peak_period = parameters.Tp;
  row.mean_period = parameters.Tm;
  row.direction = parameters.nautical_mean_direction;
  // The parameter row has wind settings of its own; the spectrum header and the table row share
  // the header's wind speed.
  row.wind_speed = settings.row_wind_speed;
  row.wind_direction = settings.row_wind_direction;
  parameter_row = FormatWaveParameterRow(row, settings.variant);
}

// No value for a count of zero, which would divide by zero, nor for a sum that is infinite or NaN.
// A sum of 6.0 over 4 records gives 1.5.
std::optional<float> BuoyAverage(float sum, int count) {
  if (count == 0) return std::nullopt;
  const float average = sum / static_cast<float>(count);
  if (!std::isfinite(average)) return std::nullopt;
  return average;
}

// Keeps two cases apart: 0 when nothing was counted, the missing value when records were counted
// but their average isn't finite.
float ShownBuoyAverage(float sum, int count) {
  if (count == 0) return 0.0f;
  return BuoyAverage(sum, count).value_or(kMissingValue);
}

// The half-plane average and the reduction are ignored unless `kelmarin` is set; the diagnostics
// lines come last either way.
void AppendBuoySummary(std::vector<std::string>& lines, float buoy_average, bool kelmarin, float half_plane_average,
                       float reduction, const std::vector<std::string>& diagnostics) {
  lines.push_back(TextWithNumber("Average full-plane  (Buoy)  wave height =", buoy_average));
  if (kelmarin) {
    lines.insert(lines.end(), {"", TextWithNumber("Average half-plane (Target) wave height =", half_plane_average), "",
                               TextWithNumber("Average wave height reduction factor    =", reduction)});
  }
  lines.insert(lines.end(), diagnostics.begin(), diagnostics.end());
}

// Half-plane average over buoy average: 1.5 m over 2.0 m gives 0.75. Zero stands for every case
// without a usable ratio, so it doesn't by itself mean that the half plane had no waves.
float ReductionFactor(const HalfPlaneTotals& half_plane, std::optional<float> buoy_average) {
  if (!std::isfinite(half_plane.height_sum)) return 0.0f;
  if (!buoy_average || *buoy_average == 0.0f) return 0.0f;
  const float factor = AverageReportedHeight(half_plane) / *buoy_average;
  // A tiny buoy average can still push the quotient past single precision.
  return std::isfinite(factor) ? factor : 0.0f;
}

}  // namespace quellan
