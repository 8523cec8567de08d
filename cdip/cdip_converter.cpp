#include "cdip/cdip_converter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "cdip/cdip_gauge_reader.h"
#include "cdip/cdip_spectrum.h"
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
#include "spectral/depth.h"
#include "spectral/half_plane.h"
#include "core/time_stamps.h"
#include "formats/boundary_outputs.h"
#include <string_view>
#include <tuple>

namespace quellan {
namespace {

// The most records one run reads.
constexpr long kMaxRecords = 99999999;

// The previous rounded hour before the first record: no record repeats it.
constexpr int kNoPreviousHour = 100;

// The counts of the full 2-D variant's first line, each in 5 columns.
constexpr int kFullPlaneCountWidth = 5;

// What the Kelmarin set needs beyond the settings, fixed after the dialogue.
struct KelmarinSetup {
  HalfPlaneSetup projection;  // orientation, p, grid, brackets
  float table_depth = 0.0f;   // boundary depth after the skip rule, m
};

// A worker's spectra (large: held on the heap), reused from record to record.
struct CdipWork {
  std::array<DirectionRow, kCdipBands> nautical{};  // full 2-D and model files: every band, nautical going to
  std::array<DirectionRow, kCdipOutputFrequencies> rows{};  // Kelmarin set: the grid's Cartesian rows
  HalfPlaneSpectrum half_plane;
  HalfPlaneSpectrum scaled;
};

// Records read at a time. The reading thread and the workers meet once a batch,
// and each meeting wakes sleeping threads, which on a virtual machine can take
// hundreds of microseconds: with batches of 128 two threads lost a third of their
// time so. A batch of full 2-D records (about 100 kB of text each) stays smaller.
constexpr size_t kBatchRecords = 512;
constexpr size_t kFullPlaneBatchRecords = 128;

// One record of a batch: read in order, estimated by any worker, written in order.
struct CdipSlot {
  CdipRecord record;               // its band values are read by the worker, from band_lines
  CdipBandLines band_lines;        // the band lines as read
  std::exception_ptr band_error;   // a band line that did not read: the run ends before this record
  int stamp = 0;                   // TimeStamp of the rounded hour
  int h = 0;                       // rounded hour
  long line = 0;                   // its first line (the time line) in the gauge file
  std::string parameter_row;       // the full-plane parameter row, when the record has one
  bool spectrum = false;           // its spectrum is estimated and written
  std::string spectrum_text;       // the spectrum record's lines
  std::string half_plane_row;      // Kelmarin set: the half-plane parameter row
  std::string table_row;           // Kelmarin set: the spectral table row
  HalfPlaneParameters parameters;  // Kelmarin set: for the totals
  std::array<float, kCdipBands> frequency{};  // full 2-D and model files: the band frequencies
  std::vector<float> model_density;  // model files: coming-from densities, m^2/Hz/degree
  BoundaryRecord model;              // model files: the record handed to their writers
  std::vector<std::string> model_bytes;  // model files: each writer's bytes
  std::exception_ptr error;        // what stopped the worker on this record
  RecordDiagnostics diagnostics;   // of its spectrum, when the job diagnoses
  std::string diagnostics_line;    // when the job names a diagnostics file
};

struct CdipTotals {
  float height_sum = 0.0f;  // sum of the buoy heights Hs of the records in the window, m
  int count = 0;            // records in the window
  int full_plane_written = 0;  // full 2-D records written
  HalfPlaneTotals half_plane;  // records written to the Kelmarin set
  std::optional<int> last_stamp;  // of the last record read
  std::optional<RunDiagnostics> diagnostics;  // of the spectra written, when the job diagnoses
  std::optional<BoundaryGrid> model_grid;  // of the model files, from the first record written
};

// The station's position in a gauge record, degrees north and east.
std::pair<float, float> GaugePosition(const CdipRecord& record) {
  float latitude = static_cast<float>(record.latitude_degrees) + record.latitude_minutes / 60.0f;
  float longitude = static_cast<float>(record.longitude_degrees) + record.longitude_minutes / 60.0f;
  if (record.latitude_hemisphere == 'S' || record.latitude_hemisphere == 's') latitude = -latitude;
  if (record.longitude_hemisphere == 'W' || record.longitude_hemisphere == 'w') longitude = -longitude;
  return {latitude, longitude};
}

// Whether a gauge record gives a position: a latitude hemisphere letter and a longitude one.
bool HasGaugePosition(const CdipRecord& record) {
  const auto letter = [](char c, const char* letters) { return c != ' ' && std::string_view(letters).find(c) != std::string_view::npos; };
  return letter(record.latitude_hemisphere, "NnSs") && letter(record.longitude_hemisphere, "EeWw");
}

// The grid of the model files: the record's bands, its position (or the job's) and depth.
BoundaryGrid ModelGrid(const CdipJob& job, int directions, const CdipSlot& slot) {
  BoundaryGrid grid;
  grid.frequencies.assign(slot.frequency.begin(), slot.frequency.end());
  grid.directions = directions;
  grid.latitude = job.models.latitude;
  grid.longitude = job.models.longitude;
  if (!grid.latitude) {
    grid.latitude = job.facts.latitude;
    grid.longitude = job.facts.longitude;
  }
  if (slot.record.depth > 0.0f) grid.depth = slot.record.depth;
  grid.station = job.input;
  return grid;
}

bool IsOutputHour(int h, int previous_h, int interval) {
  if (interval == 0 || h == previous_h || h == 24) return false;
  return static_cast<long long>(h) % std::llabs(static_cast<long long>(interval)) == 0;
}

std::string FullPlaneParameterRow(const CdipRecord& record, int h, bool fractional_hour) {
  WaveParameterRow row;
  row.yy = record.yy;
  row.mm = record.mo;
  row.dd = record.dd;
  row.hour = h;
  row.hour_of_day = HourOfDay(record);
  row.height = record.Hs;
  row.peak_period = record.Tp;
  row.mean_period = record.Ta;
  row.direction = record.Dp;
  row.wind_speed = kMissingValue;
  row.wind_direction = kMissingDirection;
  return FormatWaveParameterRow(row, fractional_hour ? ParameterVariant::kA : ParameterVariant::kB);
}

// The full 2-D record of a slot, estimated.
void FormatFullPlaneRecord(const CdipJob& job, CdipSlot& slot, const std::array<DirectionRow, kCdipBands>& nautical) {
  for (const DirectionRow& row : nautical) {
    RequireFiniteRecord(job.input, slot.line, row, "the spectrum", "the energy densities");
  }
  SpectrumRecordHeader header;
  header.stamp = slot.stamp;
  // A record without a peak period has no peak frequency: 0 rather than 1/0.
  header.peak_frequency = slot.record.Tp > 0.0f ? 1.0f / slot.record.Tp : 0.0f;
  WriteSpectrumRecordHeader(slot.spectrum_text, header, SpectrumHeaderLayout::kBuoy);
  for (size_t band = 0; band < kCdipBands; ++band) {
    WriteSpectrumDensities(slot.spectrum_text, nautical[band]);
    slot.frequency[band] = slot.record.bands[band].frequency;
  }
}

// The Kelmarin set's lines of a slot, estimated and projected.
void FormatKelmarinSet(const CdipJob& job, CdipSlot& slot, const KelmarinSetup& setup,
                       const HalfPlaneParameters& parameters, CdipWork& work) {
  HalfPlaneRecordSettings settings;  // a gauge file has no wind
  settings.stamp = slot.stamp;
  settings.gamma = 3.0f + std::tanh(parameters.Tp);  // unlike NDBC: Tp without the factor 0.1
  settings.table_depth = setup.table_depth;
  settings.variant = ParameterVariant::kB;
  FormatHalfPlaneRecord(job.input, slot.line, setup.projection, work.half_plane, parameters, settings, work.scaled,
                        slot.spectrum_text, slot.table_row, slot.half_plane_row);
  slot.parameters = parameters;
}

// The model files' record of a slot, from its full-plane spectrum.
void FillModelRecord(const CdipJob& job, const BoundaryOutputSet& models, CdipSlot& slot,
                     const std::array<DirectionRow, kCdipBands>& nautical) {
  for (const DirectionRow& row : nautical) {
    RequireFiniteRecord(job.input, slot.line, row, "the spectrum", "the energy densities");
  }
  for (size_t band = 0; band < kCdipBands; ++band) slot.frequency[band] = slot.record.bands[band].frequency;
  slot.model.time = StampSeconds(slot.stamp);
  // Nautical going-to bin d (element d - 1) lies at 2.5 d degrees.
  FillBoundaryRecord(models, slot.frequency,
                     std::span<const float>(nautical[0].data(), static_cast<size_t>(kCdipBands * kDirectionBins)),
                     kDirectionBins, 1, 1, slot.model_density, slot.model, slot.model_bytes);
}

// A worker's part: the spectrum of one slot and its lines.
void EstimateSlot(const CdipJob& job, const std::optional<KelmarinSetup>& kelmarin, const MemTables& tables,
                  const BoundaryOutputSet& models, CdipSlot& slot, CdipWork& work) {
  try {
    // Every band where the full 2-D output or a model file needs them; the
    // Kelmarin set alone needs only the bands its grid's rows come from, and the
    // diagnostics are then of those bands.
    const bool every_band = job.choice == BuoyOutputChoice::kFullPlane || !models.empty();
    RecordDiagnostics* diagnostics = job.diagnose ? &slot.diagnostics : nullptr;
    if (every_band) {
      EstimateCdipNauticalRows(tables, slot.record, work.nautical, job.estimator, diagnostics);
    } else if (kelmarin) {
      (void)EstimateCdipHalfPlaneRows(tables, slot.record, kelmarin->projection.grid, work.rows, job.estimator,
                                      diagnostics);
    }
    if (job.diagnose && !job.names.diagnostics.empty()) {
      slot.diagnostics_line = FormatEstimatorDiagnosticsRow(EstimatorDiagnosticsRowOf(slot.stamp, slot.diagnostics));
    }
    if (!models.empty()) FillModelRecord(job, models, slot, work.nautical);
    if (!kelmarin) {
      if (job.choice == BuoyOutputChoice::kFullPlane) FormatFullPlaneRecord(job, slot, work.nautical);
      return;
    }
    if (every_band) CdipHalfPlaneRowsOfNautical(work.nautical, kelmarin->projection.grid, work.rows);
    const std::span<const DirectionRow> rows(work.rows.data(), static_cast<size_t>(kelmarin->projection.grid.nf));
    const HalfPlaneParameters parameters =
        Project(kelmarin->projection, rows, slot.record.Hs, slot.record.Dp, job.height_match, work.half_plane);
    FormatKelmarinSet(job, slot, *kelmarin, parameters, work);
  } catch (...) {
    slot.error = std::current_exception();
  }
}

// Writes a slot's lines in input order; a worker's failure ends the run here,
// after every record before it.
void WriteSlot(const CdipJob& job, const std::optional<KelmarinSetup>& kelmarin, CdipSlot& slot,
               BuoyOutputs& outputs, CdipTotals& totals) {
  NoteRecordStamp(slot.stamp);
  if (slot.band_error) std::rethrow_exception(slot.band_error);
  if (!slot.parameter_row.empty() && outputs.parameters.is_open()) WriteLine(outputs.parameters, slot.parameter_row);
  if (slot.error) std::rethrow_exception(slot.error);
  if (!slot.spectrum) return;
  if (totals.diagnostics) totals.diagnostics->Add(slot.stamp, slot.diagnostics);
  if (outputs.diagnostics.is_open()) WriteLine(outputs.diagnostics, slot.diagnostics_line);
  if (!outputs.models.empty()) {
    const BoundaryGrid grid = ModelGrid(job, outputs.models.directions(), slot);
    if (!totals.model_grid) totals.model_grid = grid;
    (void)outputs.models.Write(*totals.model_grid, slot.model, slot.model_bytes);  // 64 bands in every block
  }
  if (job.choice == BuoyOutputChoice::kNone || job.choice == BuoyOutputChoice::kParametersOnly ||
      job.choice == BuoyOutputChoice::kOther) {
    return;
  }
  if (!kelmarin) {
    WriteFullPlaneRecord(outputs, slot.frequency, kFullPlaneCountWidth, totals.full_plane_written, slot.spectrum_text);
    return;
  }
  WriteHalfPlaneRecord(outputs, slot.spectrum_text, slot.table_row, slot.half_plane_row, slot.parameters,
                       totals.half_plane);
}

// Reads the records in order, in batches: the window, the output hours and the
// parameter rows are decided as each record is read; the band values of a batch
// are read, and its spectra estimated and formatted, on every worker while the
// batch before is written in input order. The files are thus the same whatever the number of threads.
void ProcessRecords(const CdipJob& job, const std::optional<KelmarinSetup>& kelmarin, BuoyOutputs& outputs,
                    CdipTotals& totals, RunStatus& status) {
  const MemTables tables = MakeMemTables();
  WorkerPool pool(job.threads > 0 ? job.threads : DefaultThreads());
  std::vector<std::unique_ptr<CdipWork>> work;
  for (int worker = 0; worker < pool.size(); ++worker) work.push_back(std::make_unique<CdipWork>());
  // Only a spectrum that is written is estimated: nothing else uses it.
  const std::optional<KelmarinSetup>& projection = job.choice == BuoyOutputChoice::kKelmarin ? kelmarin : std::nullopt;
  const bool spectra =
      job.choice == BuoyOutputChoice::kFullPlane || projection.has_value() || !outputs.models.empty();

  CdipGaugeReader reader = OpenCdipGaugeReader(job.input);
  int previous_h = kNoPreviousHour;
  long records = 0;
  const auto fill = [&](std::vector<CdipSlot>& batch) {
    BatchFill filled;
    for (; filled.count < batch.size(); ++filled.count) {
      CdipSlot& slot = batch[filled.count];
      try {
        filled.more = records < kMaxRecords && ReadCdipRecordLines(reader, slot.record, slot.band_lines);
      } catch (...) {
        filled.error = std::current_exception();  // raised after the records before it are written
      }
      if (!filled.more || filled.error) break;
      CountProgress(status, records, reader.file);
      const CdipRecord& record = slot.record;
      slot.stamp = TimeStampOf(record);
      slot.h = RoundedHour(record);
      slot.line = reader.file.line_number - kCdipBlockLines + 1;
      totals.last_stamp = slot.stamp;
      if (slot.stamp > job.end) {
        // The record that ends the window is not worked on: its band lines are
        // read here, so that one that does not read still ends the run.
        try {
          ReadCdipBands(reader.file.name, slot.band_lines, slot.record);
        } catch (...) {
          filled.error = std::current_exception();
        }
        filled.more = false;
        break;
      }
      const bool in_window = slot.stamp >= job.start;
      const bool output_hour = IsOutputHour(slot.h, previous_h, job.interval);
      previous_h = slot.h;
      slot.parameter_row.clear();
      slot.spectrum_text.clear();
      slot.error = nullptr;
      slot.band_error = nullptr;
      if (in_window) {
        totals.height_sum += record.Hs;
        totals.count += 1;
        NoteRecordStamp(slot.stamp);
        try {
          if (job.interval == 0) slot.parameter_row = FullPlaneParameterRow(record, slot.h, true);
          else if (output_hour) slot.parameter_row = FullPlaneParameterRow(record, slot.h, false);
        } catch (...) {
          filled.error = std::current_exception();  // a value too wide for its field, raised in order
          break;
        }
      }
      slot.spectrum = spectra && output_hour && in_window;
    }
    return filled;
  };
  const auto estimate = [&](CdipSlot& slot, int worker) {
    try {
      ReadCdipBands(reader.file.name, slot.band_lines, slot.record);
    } catch (...) {
      slot.band_error = std::current_exception();
      return;
    }
    if (slot.spectrum) EstimateSlot(job, projection, tables, outputs.models, slot, *work[static_cast<size_t>(worker)]);
  };
  const auto write = [&](std::vector<CdipSlot>& batch, size_t count) {
    for (size_t i = 0; i < count; ++i) WriteSlot(job, projection, batch[i], outputs, totals);
  };
  const size_t batch = job.choice == BuoyOutputChoice::kFullPlane ? kFullPlaneBatchRecords : kBatchRecords;
  RunInBatches<CdipSlot>(pool, batch, fill, estimate, write);
}

std::string NoBlockMessage(const std::string& input) {
  return "no CDIP gauge block in " + input + " (the file is empty or blank): nothing to convert";
}

}  // namespace

bool ResetCdipInterval(CdipJob& job, int output_answer) {
  if (output_answer <= 0 || job.interval != 0) return false;
  job.interval = 1;
  return true;
}

void PrepareCdipRun(CdipJob& job) {
  job.facts = CdipFacts{};
  job.facts.read = true;
  (void)OpenInputFile(job.input);  // an unreadable input ends the run here
  try {
    const std::optional<CdipRecord> head = ReadCdipHead(job.input);
    if (!head) return;
    job.facts.has_block = true;
    job.facts.depth = head->depth;
    if (HasGaugePosition(*head)) std::tie(job.facts.latitude, job.facts.longitude) = GaugePosition(*head);
  } catch (const FatalError&) {
    job.facts.error = std::current_exception();
  }
}

const CdipFacts& CdipFactsOf(const CdipJob& job) {
  if (!job.facts.read) Fail("internal error: the CDIP run of " + job.input + " was not prepared");
  if (job.facts.error) std::rethrow_exception(job.facts.error);
  return job.facts;
}

void RequireCdipBlock(const CdipJob& job) {
  if (CdipFactsOf(job).has_block) return;
  Fail(NoBlockMessage(job.input));
}

BuoyOutputs CreateCdipOutputs(const CdipJob& job, const OutputAnnouncer& announce, RunOutputs& run) {
  return CreateBuoyOutputs(job.input, job.choice, job.names, kCdipParameterLabel, announce, run, job.models, false);
}

CdipSummary ConvertCdip(const CdipJob& job, BuoyOutputs& outputs, RunStatus& status) {
  std::optional<KelmarinSetup> kelmarin;
  bool has_records = true;
  if (job.choice == BuoyOutputChoice::kKelmarin) {
    const CdipFacts& facts = CdipFactsOf(job);
    const std::optional<float> buoy_depth = facts.has_block ? std::optional<float>(facts.depth) : std::nullopt;
    has_records = buoy_depth.has_value();
    if (buoy_depth) {
      const float boundary_depth = BoundaryDepthAfterSkip(*buoy_depth, job.boundary_depth);
      const float p = DepthExponent(*buoy_depth, boundary_depth);
      kelmarin = KelmarinSetup{MakeHalfPlaneSetup(job.orientation, p, job.grid), boundary_depth};
      WriteSpectralTableHeader(outputs.table);
      WriteKelmarinSpectrumHeader(outputs.spectrum, Frequencies(kelmarin->projection.grid), kHalfPlaneDirections);
    }
  }

  CdipTotals totals;
  if (job.diagnose) totals.diagnostics.emplace(job.estimator);
  if (outputs.diagnostics.is_open()) {
    GatheredText(outputs.diagnostics) += EstimatorDiagnosticsHeader(NameOf(job.estimator));
    EndHeader(outputs.diagnostics);
  }
  if (has_records) ProcessRecords(job, kelmarin, outputs, totals, status);
  CloseBuoyOutputs(outputs, totals.model_grid.value_or(BoundaryGrid{}), &status);

  CdipSummary summary;
  summary.input = job.input;
  // With no record read there is no stamp: 0, as typed for "from the start".
  summary.last_stamp = totals.last_stamp.value_or(0);
  summary.buoy_average = ShownBuoyAverage(totals.height_sum, totals.count);
  summary.kelmarin = job.choice == BuoyOutputChoice::kKelmarin;
  summary.half_plane_average = AverageReportedHeight(totals.half_plane);
  summary.reduction = ReductionFactor(totals.half_plane, BuoyAverage(totals.height_sum, totals.count));
  if (totals.diagnostics) summary.diagnostics = totals.diagnostics->SummaryLines();
  return summary;
}

std::optional<std::string> CdipNothingWritten(const CdipJob& job, const BuoyOutputs& outputs) {
  const auto held = [&job] { return CdipStampRange(job.input); };
  const std::optional<std::string> empty = BuoyNothingWritten(outputs, job.input, job.start, job.end, held);
  if (empty && !CdipFactsOf(job).has_block) return NoBlockMessage(job.input);
  return empty;
}

std::vector<std::string> CdipSummaryLines(const CdipSummary& summary) {
  std::string station = "station id = ";
  station += summary.input;
  if (summary.input.size() < static_cast<size_t>(kCdipNameWidth)) {
    station.append(static_cast<size_t>(kCdipNameWidth) - summary.input.size(), ' ');
  }
  std::vector<std::string> lines = {
      "",
      station,
      TextWithNumber("ending wave parameter stamp =", static_cast<long long>(summary.last_stamp)),
      "",
  };
  AppendBuoySummary(lines, summary.buoy_average, summary.kelmarin, summary.half_plane_average, summary.reduction,
                    summary.diagnostics);
  return lines;
}

}  // namespace quellan
