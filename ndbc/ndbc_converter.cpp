#include "ndbc/ndbc_converter.h"

#include <cmath>
#include <exception>
#include <string_view>
#include <vector>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "buoy/buoy_outputs.h"
#include "buoy/estimator_report.h"
#include "spectral/frequency_grid.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "core/finite_values.h"
#include "core/free_format.h"
#include "core/worker_pool.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "ndbc/ndbc_coefficients.h"
#include "ndbc/ndbc_reader.h"
#include "ndbc/ndbc_records.h"
#include "ndbc/wind_adjustment.h"
#include "spectral/depth.h"
#include "spectral/half_plane.h"
#include "core/missing.h"
#include "core/time_stamps.h"
#include "formats/boundary_outputs.h"

namespace quellan {
namespace {

// The counts of the full 2-D variant's first line, each in 4 columns.
constexpr int kFullPlaneCountWidth = 4;

// The largest grid of this converter: the 42 frequencies of answer 3.
constexpr int kMaxOutputFrequencies = 42;

// A worker's spectra (large: held on the heap), reused from spectrum to spectrum.
struct NdbcWork {
  NdbcDirectionRows cartesian{};   // CartesianCopy rows of the current spectrum
  NdbcDirectionRows nautical{};    // NauticalCopy rows, full 2-D choice
  std::array<DirectionRow, kMaxOutputFrequencies> rows{};  // source row of each output frequency
  FrequencyBrackets brackets;      // made at the first spectrum of the Kelmarin choice
  HalfPlaneSpectrum half_plane;
  HalfPlaneSpectrum scaled;
};

// What lives from one record to the next in a run.
struct NdbcRunState {
  LastParameters last;                   // of the last parameter line
  float buoy_height_sum = 0.0f;          // sum of the valid buoy heights Hs, m
  int buoy_height_count = 0;             // lines with valid wave data
  HalfPlaneTotals half_plane;            // Kelmarin records written
  float Tb = 0.0f;                       // buoy peak period, s, carried between spectra (0: none yet)
  int full_plane_written = 0;            // full 2-D records written
  long kelmarin_written = 0;             // Kelmarin records written
  long without_wind = 0;                 // of them, without a wind while the wind was asked for
  std::optional<int> last_notice_stamp;  // of the last "no MEM soluation at" notice
  std::optional<RunDiagnostics> diagnostics;  // when the job diagnoses
  std::optional<BoundaryGrid> model_grid;  // of the model files, from the first spectrum
};

// Events read at a time: enough to keep every worker busy.
constexpr size_t kBatchEvents = 256;

// One event of the archive file: read in order with the run state it sees, its
// spectrum estimated by any worker, then written in order with its notices.
struct NdbcSlot {
  NdbcEventKind kind = NdbcEventKind::kEnd;
  std::vector<std::string> notices;  // the reader's and the wind's notices of the event, in order
  ParameterOutcome outcome;          // kParameters: the row, written when outcome.write_row
  NdbcSpectrum spectrum;             // kSpectrum
  LastParameters last;               // kSpectrum: the parameter line it uses
  float Tb = 0.0f;                   // kSpectrum: the buoy peak period carried to it, s
  long line = 0;                     // kSpectrum: the line that completed it, for its errors
  int renormalised = 0;              // kSpectrum: bands the estimator renormalised
  RecordDiagnostics diagnostics;     // kSpectrum, when the job diagnoses
  std::string diagnostics_line;      // kSpectrum, when the job names a diagnostics file
  std::string spectrum_text;         // kSpectrum: the record's lines
  std::string table_row;             // Kelmarin set
  std::string half_plane_row;        // Kelmarin set
  HalfPlaneParameters parameters;    // Kelmarin set: for the totals
  std::vector<float> model_density;  // model files: coming-from densities, m^2/Hz/degree
  BoundaryRecord model;              // model files: the record handed to their writers
  std::vector<std::string> model_bytes;  // model files: each writer's bytes
  std::exception_ptr error;          // what stopped the worker on this spectrum
};

// Keeps the notices of one event for the moment it is written.
class SlotNotices final : public NoticeSink {
 public:
  explicit SlotNotices(std::vector<std::string>& lines) : lines_(lines) {}
  void Notice(std::string_view line) override { lines_.emplace_back(line); }

 private:
  std::vector<std::string>& lines_;
};

ParameterOutcome ParameterOutcomeOf(const NdbcObservation& observation, NoticeSink& notices) {
  WindInputs wind;
  wind.U = observation.U;
  wind.Udir = observation.Udir;
  wind.z = observation.z;
  wind.zT = observation.zT;
  wind.Ta = observation.Ta;
  wind.Td = observation.Td;
  wind.Ts = observation.Ts;
  wind.pressure = observation.pressure;
  return ParameterRowOf(observation, AdjustWind(wind, notices));
}

// The full 2-D record of a slot, estimated.
void FormatFullPlaneRecord(const std::string& input, NdbcSlot& slot, NdbcWork& work) {
  const NdbcSpectrum& spectrum = slot.spectrum;
  const size_t n = static_cast<size_t>(spectrum.n);
  for (size_t b = 0; b < n; ++b) {
    RequireFiniteRecord(input, slot.line, work.cartesian[b], "the spectrum", "the energy densities");
  }
  for (size_t b = 0; b < n; ++b) NauticalRow(work.cartesian[b], work.nautical[b]);
  SpectrumRecordHeader header;
  header.stamp = spectrum.stamp;
  header.wind_speed = slot.last.U;
  header.wind_direction = slot.last.Udir;
  // Before any spectrum with energy there is no buoy peak: 0 rather than 1/0.
  header.peak_frequency = slot.Tb > 0.0f ? 1.0f / slot.Tb : 0.0f;
  WriteSpectrumRecordHeader(slot.spectrum_text, header, SpectrumHeaderLayout::kBuoy);
  for (size_t b = 0; b < n; ++b) WriteSpectrumDensities(slot.spectrum_text, work.nautical[b]);
}

// With the full-plane height match, a missing buoy height or direction (99,
// 999) would rescale the record to a 99-m sea: that record is not matched.
HeightMatchOption MatchFor(HeightMatchOption option, const LastParameters& last) {
  if (option != HeightMatchOption::kFullPlane) return option;
  if (IsImpossibleWaveHeight(last.Hs) || IsMissingDirection(last.wave_direction)) return HeightMatchOption::kNone;
  return option;
}

// The Kelmarin set's lines of a slot, estimated.
void FormatKelmarinRecord(const NdbcJob& job, const HalfPlaneSetup& setup, float table_depth, NdbcSlot& slot,
                          NdbcWork& work) {
  const NdbcSpectrum& spectrum = slot.spectrum;
  const LastParameters& last = slot.last;
  const FrequencyGrid& grid = setup.grid;
  // Brackets depend on the band frequencies alone: a worker keeps the last ones
  // it made and makes new ones for a spectrum on other bands.
  if (!BracketsFit(work.brackets, spectrum)) MakeFrequencyBrackets(grid, spectrum, work.brackets);
  const std::span<DirectionRow> rows(work.rows.data(), static_cast<size_t>(grid.nf));
  InterpolatedRows(grid, spectrum, work.brackets, work.cartesian, rows);
  const HalfPlaneParameters parameters =
      Project(setup, rows, last.Hs, last.wave_direction, MatchFor(job.height_match, last), work.half_plane);

  HeaderWind wind;  // 0.0 and 0. without the wind
  if (job.include_wind) wind = KelmarinWind(last.U, last.Udir, setup.orientation);
  HalfPlaneRecordSettings settings;
  settings.stamp = spectrum.stamp;
  settings.header_wind_speed = wind.U;
  settings.header_wind_direction = wind.direction;
  settings.gamma = 3.0f + std::tanh(0.1f * parameters.Tp);
  settings.table_depth = table_depth;
  settings.variant = ParameterVariant::kC;
  // The wind of the parameter line, whether or not the Kelmarin file carries it.
  settings.row_wind_speed = last.U == 0.0f && IsMissingDirection(last.Udir) ? kMissingValue : last.U;
  settings.row_wind_direction = last.Udir;
  FormatHalfPlaneRecord(job.input, slot.line, setup, work.half_plane, parameters, settings, work.scaled,
                        slot.spectrum_text, slot.table_row, slot.half_plane_row);
  slot.parameters = parameters;
}

// The model files' record of a slot, from its full-plane spectrum.
void FillModelRecord(const NdbcJob& job, const BoundaryOutputSet& models, NdbcSlot& slot, NdbcWork& work) {
  const NdbcSpectrum& spectrum = slot.spectrum;
  const size_t n = static_cast<size_t>(spectrum.n);
  for (size_t b = 0; b < n; ++b) {
    RequireFiniteRecord(job.input, slot.line, work.cartesian[b], "the spectrum", "the energy densities");
  }
  slot.model.time = StampSeconds(spectrum.stamp);
  slot.model.wind_speed.reset();
  slot.model.wind_direction.reset();
  if (!IsMissingSpeed(slot.last.U) && !IsMissingDirection(slot.last.Udir)) {
    slot.model.wind_speed = slot.last.U;
    slot.model.wind_direction = slot.last.Udir;
  }
  // Cartesian going-to bin k (element k - 1) lies at 2.5 k degrees counterclockwise
  // from east: nautically 90 - 2.5 k, step 35 - (k - 1).
  FillBoundaryRecord(models, std::span<const float>(spectrum.f.data(), n),
                     std::span<const float>(work.cartesian[0].data(), n * kDirectionBins), kDirectionBins, 35, -1,
                     slot.model_density, slot.model, slot.model_bytes);
}

// A worker's part: the estimate of one spectrum and its lines.
void EstimateSlot(const NdbcJob& job, const std::optional<HalfPlaneSetup>& setup, float table_depth,
                  const MemTables& tables, const BoundaryOutputSet& models, NdbcSlot& slot, NdbcWork& work) {
  try {
    slot.renormalised = EstimateNdbcBands(tables, slot.spectrum, work.cartesian, job.estimator,
                                          job.diagnose ? &slot.diagnostics : nullptr);
    if (job.diagnose && !job.names.diagnostics.empty()) {
      slot.diagnostics_line =
          FormatEstimatorDiagnosticsRow(EstimatorDiagnosticsRowOf(slot.spectrum.stamp, slot.diagnostics));
    }
    if (!models.empty()) FillModelRecord(job, models, slot, work);
    if (job.choice == BuoyOutputChoice::kFullPlane) FormatFullPlaneRecord(job.input, slot, work);
    if (job.choice == BuoyOutputChoice::kKelmarin && setup) FormatKelmarinRecord(job, *setup, table_depth, slot, work);
  } catch (...) {
    slot.error = std::current_exception();
  }
}

// The grid of the model files: the bands of a spectrum, the job's position and depth.
BoundaryGrid ModelGrid(const NdbcJob& job, const BoundaryOutputSet& models, const NdbcSpectrum& spectrum) {
  BoundaryGrid grid;
  grid.frequencies.assign(spectrum.f.begin(), spectrum.f.begin() + spectrum.n);
  grid.directions = models.directions();
  grid.latitude = job.models.latitude;
  grid.longitude = job.models.longitude;
  if (job.buoy_depth > 0.0f) grid.depth = job.buoy_depth;
  grid.station = job.input;
  return grid;
}

// Hands a spectrum to the model files, in input order.
void WriteModelRecord(const NdbcJob& job, NdbcSlot& slot, BuoyOutputs& outputs, NdbcRunState& state) {
  const BoundaryGrid grid = ModelGrid(job, outputs.models, slot.spectrum);
  if (!state.model_grid) state.model_grid = grid;
  if (outputs.models.Write(grid, slot.model, slot.model_bytes) == BoundaryWrite::kOtherBands) {
    Fail(LocatedError(job.input, slot.line,
                      "the spectrum's bands differ from the first spectrum's; a model boundary file holds one "
                      "frequency grid: convert the two parts apart (--start, --end)"));
  }
}

// Writes an event in input order: its notices, then its lines; a worker's
// failure ends the run here, after every event before it.
void WriteSlot(const NdbcJob& job, NdbcSlot& slot, NoticeSink& notices, BuoyOutputs& outputs, NdbcRunState& state) {
  for (const std::string& line : slot.notices) notices.Notice(line);
  if (slot.kind == NdbcEventKind::kParameters) {
    const WaveParameterRow& row = slot.outcome.row;
    NoteRecordStamp(MakeTimeStamp(row.yy, row.mm, row.dd, row.hour));
    if (slot.outcome.write_row && outputs.parameters.is_open()) {
      WriteWaveParameterRow(outputs.parameters, slot.outcome.row, ParameterVariant::kC);
    }
    return;
  }
  if (slot.kind != NdbcEventKind::kSpectrum) return;
  NoteRecordStamp(slot.spectrum.stamp);
  NoticeNoMemSolution(slot.renormalised, slot.spectrum.stamp, state.last_notice_stamp, notices);
  if (slot.error) std::rethrow_exception(slot.error);
  if (state.diagnostics) state.diagnostics->Add(slot.spectrum.stamp, slot.diagnostics);
  if (outputs.diagnostics.is_open()) WriteLine(outputs.diagnostics, slot.diagnostics_line);
  if (!outputs.models.empty()) WriteModelRecord(job, slot, outputs, state);
  if (job.choice == BuoyOutputChoice::kFullPlane) {
    const std::span<const float> f(slot.spectrum.f.data(), static_cast<size_t>(slot.spectrum.n));
    WriteFullPlaneRecord(outputs, f, kFullPlaneCountWidth, state.full_plane_written, slot.spectrum_text);
  }
  if (job.choice != BuoyOutputChoice::kKelmarin || slot.spectrum_text.empty()) return;
  WriteHalfPlaneRecord(outputs, slot.spectrum_text, slot.table_row, slot.half_plane_row, slot.parameters,
                       state.half_plane);
  state.kelmarin_written += 1;
  if (job.include_wind && (IsMissingSpeed(slot.last.U) || IsMissingDirection(slot.last.Udir))) state.without_wind += 1;
}

}  // namespace

void PrepareNdbcRun(const NdbcJob& job) { (void)OpenInputFile(job.input); }

BuoyOutputs CreateNdbcOutputs(const NdbcJob& job, const OutputAnnouncer& announce, RunOutputs& run) {
  // The archive's parameter lines carry a wind: the model files that have room keep it.
  return CreateBuoyOutputs(job.input, job.choice, job.names, kNdbcParameterLabel, announce, run, job.models, true);
}

NdbcSummary ConvertNdbc(const NdbcJob& job, BuoyOutputs& outputs, RunStatus& status) {
  InputFile buoy_file = OpenInputFile(job.input);
  std::optional<HalfPlaneSetup> setup;
  float table_depth = 0.0f;
  if (job.choice == BuoyOutputChoice::kKelmarin) {
    table_depth = BoundaryDepthAfterSkip(job.buoy_depth, job.boundary_depth);
    setup = MakeHalfPlaneSetup(job.orientation, DepthExponent(job.buoy_depth, table_depth), job.grid);
    WriteSpectralTableHeader(outputs.table);
    WriteKelmarinSpectrumHeader(outputs.spectrum, Frequencies(setup->grid), kHalfPlaneDirections);
  }

  if (outputs.diagnostics.is_open()) {
    GatheredText(outputs.diagnostics) += EstimatorDiagnosticsHeader(NameOf(job.estimator));
    EndHeader(outputs.diagnostics);
  }
  const MemTables tables = MakeMemTables();
  const auto reader = std::make_unique<NdbcReader>(StartNdbcReader(std::move(buoy_file), job.window));
  NdbcRunState state;
  if (job.diagnose) state.diagnostics.emplace(job.estimator);
  WorkerPool pool(job.threads > 0 ? job.threads : DefaultThreads());
  std::vector<std::unique_ptr<NdbcWork>> work;
  for (int worker = 0; worker < pool.size(); ++worker) work.push_back(std::make_unique<NdbcWork>());

  // The reader's state machine, the last parameter line and the carried peak
  // period run in order as each event is read; the spectra of a batch are
  // estimated on every worker while the batch before is written, notices included,
  // in input order. The files and the console are those of one thread.
  long records = 0;
  const auto fill = [&](std::vector<NdbcSlot>& batch) {
    BatchFill filled;
    for (; filled.count < batch.size() && filled.more;) {
      NdbcSlot& slot = batch[filled.count++];
      slot.notices.clear();
      slot.spectrum_text.clear();
      slot.error = nullptr;
      SlotNotices slot_notices(slot.notices);
      try {
        slot.kind = NextNdbcEvent(*reader, slot_notices);
      } catch (...) {
        slot.kind = NdbcEventKind::kEnd;  // its notices are still told
        filled.error = std::current_exception();
        break;
      }
      if (slot.kind == NdbcEventKind::kEnd) {
        filled.more = false;
        break;
      }
      CountProgress(status, records, reader->file);
      if (slot.kind == NdbcEventKind::kParameters) {
        slot.outcome = ParameterOutcomeOf(reader->observation, slot_notices);
        if (slot.outcome.count_height) {
          state.buoy_height_count += 1;
          state.buoy_height_sum += slot.outcome.row.height;
        }
        state.last = slot.outcome.last;
      } else if (slot.kind == NdbcEventKind::kIgnoredParameters) {
        state.last = LastParametersOf(reader->observation);
      } else {
        state.Tb = BuoyPeakPeriod(reader->spectrum, state.Tb);
        slot.spectrum = reader->spectrum;
        slot.last = state.last;
        slot.Tb = state.Tb;
        slot.line = reader->file.line_number;
        slot.renormalised = 0;
      }
    }
    return filled;
  };
  const auto estimate = [&](NdbcSlot& slot, int worker) {
    // Every spectrum is estimated, whatever the output choice: the estimate tells
    // "no MEM soluation" on the console even when no spectrum is written.
    if (slot.kind == NdbcEventKind::kSpectrum) {
      EstimateSlot(job, setup, table_depth, tables, outputs.models, slot, *work[static_cast<size_t>(worker)]);
    }
  };
  const auto write = [&](std::vector<NdbcSlot>& batch, size_t count) {
    for (size_t i = 0; i < count; ++i) WriteSlot(job, batch[i], status, outputs, state);
  };
  RunInBatches<NdbcSlot>(pool, kBatchEvents, fill, estimate, write);

  reader->file.stream.close();
  CloseBuoyOutputs(outputs, state.model_grid.value_or(BoundaryGrid{}), &status);

  NdbcSummary summary;
  summary.station = reader->station;
  summary.last_parameter_stamp = reader->last_parameter_stamp;
  summary.last_spectrum_stamp = reader->last_spectrum_stamp;
  summary.kelmarin_records = state.kelmarin_written;
  summary.records_without_wind = state.without_wind;
  summary.lines = reader->file.line_number;
  summary.archive_lines = reader->archive_lines;
  summary.buoy_average = ShownBuoyAverage(state.buoy_height_sum, state.buoy_height_count);
  summary.kelmarin = job.choice == BuoyOutputChoice::kKelmarin;
  summary.half_plane_average = AverageReportedHeight(state.half_plane);
  summary.reduction =
      ReductionFactor(state.half_plane, BuoyAverage(state.buoy_height_sum, state.buoy_height_count));
  if (state.diagnostics) summary.diagnostics = state.diagnostics->SummaryLines();
  return summary;
}

std::optional<std::string> NdbcNothingWritten(const NdbcJob& job, const NdbcSummary& summary,
                                              const BuoyOutputs& outputs) {
  const auto held = [&job] { return NdbcStampRange(job.input); };
  const std::optional<std::string> empty =
      BuoyNothingWritten(outputs, job.input, job.window.start, job.window.end, held);
  if (!empty) return std::nullopt;
  if (summary.lines == 0) return job.input + " is empty: nothing to convert";
  if (summary.archive_lines == 0) {
    return "no NDBC archive line in " + job.input +
           ": NDBC's own files are imported first: quellan import ndbc " + job.input + " ... -o station.arc";
  }
  return empty;
}

bool NdbcWindowHasWind(const NdbcJob& job) {
  NdbcWindow window = job.window;
  NdbcReader reader = StartNdbcReader(OpenInputFile(job.input), window);
  NoNotices notices;
  for (NdbcEventKind kind = NextNdbcEvent(reader, notices); kind != NdbcEventKind::kEnd;
       kind = NextNdbcEvent(reader, notices)) {
    if (kind != NdbcEventKind::kParameters) continue;
    if (!IsMissingSpeed(reader.observation.U) && !IsMissingDirection(reader.observation.Udir)) return true;
  }
  return false;
}

std::optional<std::string> NdbcMissingWindLine(const NdbcSummary& summary) {
  if (summary.records_without_wind == 0) return std::nullopt;
  std::string line = std::to_string(summary.records_without_wind) + " of " +
                     std::to_string(summary.kelmarin_records) + " records have no wind: 0.0 m/s is written for them";
  if (summary.records_without_wind == summary.kelmarin_records) {
    line += " (the archive holds no wind: import the station's meteorological file {station}h{year}.txt.gz with "
            "the others)";
  }
  return line;
}

std::vector<std::string> NdbcSummaryLines(const NdbcSummary& summary) {
  std::vector<std::string> lines = {
      "",
      TextWithNumber("NDBC Station ID = ", static_cast<long long>(summary.station)),
      "",
      TextWithNumber("ending wave parameter time stamp = ", static_cast<long long>(summary.last_parameter_stamp)),
      TextWithNumber("ending wave spectrum  time stamp = ", static_cast<long long>(summary.last_spectrum_stamp)),
      "",
  };
  AppendBuoySummary(lines, summary.buoy_average, summary.kelmarin, summary.half_plane_average, summary.reduction,
                    summary.diagnostics);
  return lines;
}

}  // namespace quellan
