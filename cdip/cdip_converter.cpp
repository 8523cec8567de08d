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
#include "buoy/buoy_pipeline.h"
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
  DirectionArc arc;           // ProjectedArc(projection)
};

// A worker's spectra (large: held on the heap), reused from record to record.
struct CdipWork {
  std::array<DirectionRow, kCdipBands> nautical{};  // full 2-D and model files: every band, nautical going to
  std::array<DirectionRow, kCdipOutputFrequencies> rows{};  // Kelmarin set: the grid's Cartesian rows
  HalfPlaneSpectrum half_plane;
  BuoyScratch scratch;  // the writers'
  std::array<float, kCdipBands> frequency{};  // full 2-D and model files: the band frequencies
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
  BuoyFormatted formatted;         // the writers' bytes of its spectrum
  std::exception_ptr error;        // what stopped the worker on this record
  RecordDiagnostics diagnostics;   // of its spectrum, when the job diagnoses
  std::string diagnostics_line;    // when the job names a diagnostics file
};

struct CdipTotals {
  float height_sum = 0.0f;  // sum of the buoy heights Hs of the records in the window, m
  int count = 0;            // records in the window
  HalfPlaneTotals half_plane;  // records written to the Kelmarin set
  std::optional<int> last_stamp;  // of the last record read
  std::optional<RunDiagnostics> diagnostics;  // of the spectra written, when the job diagnoses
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

// The gauge file as the buoy pipeline's source: the window, the output hours and
// the parameter rows are decided as each record is read; the band values are read,
// and the spectra estimated (the half plane projected for the Kelmarin set), on the
// workers; each record's parameter row is written in input order.
class CdipSource {
 public:
  using Slot = CdipSlot;
  using Work = CdipWork;

  CdipSource(const CdipJob& job, const KelmarinSetup* kelmarin, BuoyOutputs& outputs, CdipTotals& totals,
             RunStatus& status)
      : job_(job), kelmarin_(kelmarin), tables_(MakeMemTables()), outputs_(outputs),
        // Every band where the full 2-D output or a model file needs them; the
        // Kelmarin set alone needs only the bands its grid's rows come from, and the
        // diagnostics are then of those bands.
        every_band_(job.choice == BuoyOutputChoice::kFullPlane || !outputs.models.empty()),
        // Only a spectrum that is written is estimated: nothing else uses it.
        spectra_(every_band_ || kelmarin != nullptr),
        totals_(totals), status_(status), reader_(OpenCdipGaugeReader(job.input)) {}

  BatchFill Fill(std::vector<CdipSlot>& batch) {
    BatchFill filled;
    for (; filled.count < batch.size(); ++filled.count) {
      CdipSlot& slot = batch[filled.count];
      try {
        filled.more = records_ < kMaxRecords && ReadCdipRecordLines(reader_, slot.record, slot.band_lines);
      } catch (...) {
        filled.error = std::current_exception();  // raised after the records before it are written
      }
      if (!filled.more || filled.error) break;
      CountProgress(status_, records_, reader_.file);
      const CdipRecord& record = slot.record;
      slot.stamp = TimeStampOf(record);
      slot.h = RoundedHour(record);
      slot.line = reader_.file.line_number - kCdipBlockLines + 1;
      totals_.last_stamp = slot.stamp;
      if (slot.stamp > job_.end) {
        // The record that ends the window is not worked on: its band lines are
        // read here, so that one that does not read still ends the run.
        try {
          ReadCdipBands(reader_.file.name, slot.band_lines, slot.record);
        } catch (...) {
          filled.error = std::current_exception();
        }
        filled.more = false;
        break;
      }
      const bool in_window = slot.stamp >= job_.start;
      const bool output_hour = IsOutputHour(slot.h, previous_h_, job_.interval);
      previous_h_ = slot.h;
      slot.parameter_row.clear();
      slot.error = nullptr;
      slot.band_error = nullptr;
      if (in_window) {
        totals_.height_sum += record.Hs;
        totals_.count += 1;
        NoteRecordStamp(slot.stamp);
        try {
          if (job_.interval == 0) slot.parameter_row = FullPlaneParameterRow(record, slot.h, true);
          else if (output_hour) slot.parameter_row = FullPlaneParameterRow(record, slot.h, false);
        } catch (...) {
          filled.error = std::current_exception();  // a value too wide for its field, raised in order
          break;
        }
      }
      slot.spectrum = spectra_ && output_hour && in_window;
    }
    return filled;
  }

  bool Estimate(CdipSlot& slot, CdipWork& work, BuoySpectrum& out) const {
    try {
      ReadCdipBands(reader_.file.name, slot.band_lines, slot.record);
    } catch (...) {
      slot.band_error = std::current_exception();
      return false;
    }
    if (!slot.spectrum) return false;
    RecordDiagnostics* diagnostics = job_.diagnose ? &slot.diagnostics : nullptr;
    if (every_band_) {
      EstimateCdipNauticalRows(tables_, slot.record, work.nautical, job_.estimator, diagnostics);
    } else if (kelmarin_ != nullptr) {
      // The rows are the projection's alone: its bins are all it reads of them.
      (void)EstimateCdipHalfPlaneRows(tables_, slot.record, kelmarin_->projection.grid, work.rows, job_.estimator,
                                      diagnostics, kelmarin_->arc);
    }
    if (job_.diagnose && !job_.names.diagnostics.empty()) {
      slot.diagnostics_line = FormatEstimatorDiagnosticsRow(EstimatorDiagnosticsRowOf(slot.stamp, slot.diagnostics));
    }
    out.line = slot.line;
    out.stamp = slot.stamp;
    if (every_band_) {
      for (size_t band = 0; band < kCdipBands; ++band) work.frequency[band] = slot.record.bands[band].frequency;
      out.frequencies = work.frequency;
      // Nautical going-to bin d (element d - 1) lies at 2.5 d degrees.
      out.going_to = work.nautical;
      out.first_bin = 1;
      out.sense = 1;
      out.nautical = work.nautical;
      out.full_plane_header.stamp = slot.stamp;  // a gauge file has no wind
      // A record without a peak period has no peak frequency: 0 rather than 1/0.
      out.full_plane_header.peak_frequency = slot.record.Tp > 0.0f ? 1.0f / slot.record.Tp : 0.0f;
      if (slot.record.depth > 0.0f) out.depth = slot.record.depth;
    }
    if (kelmarin_ == nullptr) return true;
    if (every_band_) CdipHalfPlaneRowsOfNautical(work.nautical, kelmarin_->projection.grid, work.rows);
    const std::span<const DirectionRow> rows(work.rows.data(), static_cast<size_t>(kelmarin_->projection.grid.nf));
    const HalfPlaneParameters parameters =
        Project(kelmarin_->projection, rows, slot.record.Hs, slot.record.Dp, job_.height_match, work.half_plane);
    out.parameters = parameters;
    out.half_plane = &work.half_plane;
    HalfPlaneRecordSettings& settings = out.settings;  // a gauge file has no wind
    settings.stamp = slot.stamp;
    settings.gamma = 3.0f + std::tanh(parameters.Tp);  // unlike NDBC: Tp without the factor 0.1
    settings.table_depth = kelmarin_->table_depth;
    settings.variant = ParameterVariant::kB;
    return true;
  }

  // Writes a record's parameter row; its spectrum goes on to the writers. A
  // worker's failure ends the run here, after every record before it.
  bool Write(CdipSlot& slot) {
    NoteRecordStamp(slot.stamp);
    if (slot.band_error) std::rethrow_exception(slot.band_error);
    if (!slot.parameter_row.empty() && outputs_.parameters.is_open()) WriteLine(outputs_.parameters, slot.parameter_row);
    if (slot.error) std::rethrow_exception(slot.error);
    if (!slot.spectrum) return false;
    if (totals_.diagnostics) totals_.diagnostics->Add(slot.stamp, slot.diagnostics);
    if (outputs_.diagnostics.is_open()) WriteLine(outputs_.diagnostics, slot.diagnostics_line);
    return true;
  }

 private:
  const CdipJob& job_;
  const KelmarinSetup* kelmarin_;  // the Kelmarin set's, when it is written
  const MemTables tables_;
  BuoyOutputs& outputs_;  // the parameter and diagnostics files are the source's own
  bool every_band_;
  bool spectra_;
  CdipTotals& totals_;
  RunStatus& status_;
  CdipGaugeReader reader_;
  int previous_h_ = kNoPreviousHour;
  long records_ = 0;  // records read, for the progress
};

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
      kelmarin = KelmarinSetup{MakeHalfPlaneSetup(job.orientation, p, job.grid), boundary_depth, {}};
      kelmarin->arc = ProjectedArc(kelmarin->projection);
    }
  }

  CdipTotals totals;
  if (job.diagnose) totals.diagnostics.emplace(job.estimator);
  BuoyWriterSettings settings;
  settings.input = job.input;
  settings.kelmarin = kelmarin ? &kelmarin->projection : nullptr;
  settings.half_plane = &totals.half_plane;
  settings.choice = job.choice;
  settings.full_plane_count_width = kFullPlaneCountWidth;
  settings.model_grid.latitude = job.models.latitude;
  settings.model_grid.longitude = job.models.longitude;
  if (!settings.model_grid.latitude) {
    settings.model_grid.latitude = job.facts.latitude;
    settings.model_grid.longitude = job.facts.longitude;
  }
  settings.model_bands = ModelBands::kFirstGrid;  // 64 bands in every block
  BuoyWriterSet writers = MakeBuoyWriters(outputs, settings);
  writers.Begin();

  if (outputs.diagnostics.is_open()) {
    GatheredText(outputs.diagnostics) += EstimatorDiagnosticsHeader(NameOf(job.estimator));
    EndHeader(outputs.diagnostics);
  }
  if (has_records) {
    CdipSource source(job, kelmarin ? &*kelmarin : nullptr, outputs, totals, status);
    // A batch of full 2-D records (about 100 kB of text each) stays smaller.
    const size_t batch = job.choice == BuoyOutputChoice::kFullPlane ? kFullPlaneBatchRecords : kBatchRecords;
    RunBuoyPipeline(source, writers, job.threads, batch);
  }
  writers.End(status);
  CloseBuoyOutputs(outputs);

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
