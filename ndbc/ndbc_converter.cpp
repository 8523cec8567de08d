#include "ndbc/ndbc_converter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <array>
#include <exception>
#include <string_view>
#include <vector>
#include <memory>
#include <optional>
#include <span>
#include <string>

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
  BuoyScratch scratch;             // the writers'
};

// What lives from one record to the next in a run.
struct NdbcRunState {
  LastParameters last;                   // of the last parameter line
  float buoy_height_sum = 0.0f;          // sum of the valid buoy heights Hs, m
  int buoy_height_count = 0;             // lines with valid wave data
  HalfPlaneTotals half_plane;            // Kelmarin records written
  float Tb = 0.0f;                       // buoy peak period, s, carried between spectra (0: none yet)
  long kelmarin_written = 0;             // Kelmarin records written
  long without_wind = 0;                 // of them, without a wind while the wind was asked for
  std::optional<int> last_notice_stamp;  // of the last "no MEM soluation at" notice
  std::optional<RunDiagnostics> diagnostics;  // when the job diagnoses
};

// The archive's lines are read ahead in blocks, a block's lines decoded on the
// workers in parts cut before header lines (about 11 observations a part), and
// taken by the reader's state machine in order once they are decoded. A block is
// about 90 observations, 180 events: one batch's worth. (Blocks twice as large
// kept more of a batch's text than the caches hold until it was written: the
// kernel's copy of it into the page cache took twice as long.)
constexpr size_t kBlockLines = 2048;
constexpr size_t kPartLines = 256;
constexpr size_t kMaxParts = kBlockLines / kPartLines + 1;
// A block is decoded with one batch and taken while the batch after it is on the
// workers: one block is being taken, two are being decoded.
constexpr size_t kBlocks = 3;

// The slots of a batch: the events of a block, with room for the parts of the next.
constexpr size_t kBatchSlots = 512;
static_assert(kBatchSlots > kMaxParts);

// A parameter line's row and 10-m wind, made on the worker that decoded the line
// (they depend on the line alone), for the reader's event of that line to take.
struct NdbcParameterWork {
  bool made = false;                 // the line decoded whole as a parameter line
  ParameterOutcome outcome;
  std::vector<std::string> notices;  // the wind's
};

// Lines read ahead, and what the workers made of their parameter lines, line by line.
struct NdbcBlock {
  NdbcLineBlock lines;
  std::vector<NdbcParameterWork> parameters;
};

// One slot of a batch: an event of the archive file, read in order with the run
// state it sees, its spectrum estimated by any worker, then written in order with
// its notices; or a part of a block of lines for a worker to decode.
struct NdbcSlot {
  NdbcBlock* decode = nullptr;       // a block whose part `part` is decoded, instead of an event
  size_t part = 0;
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
  BuoyFormatted formatted;           // kSpectrum: the writers' bytes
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

// A spectrum's stamp and bands into `to`: its n bands alone (a third of the
// arrays), which is all that anything reads of it.
void CopyBands(const NdbcSpectrum& from, NdbcSpectrum& to) {
  to.stamp = from.stamp;
  to.n = from.n;
  const auto n = static_cast<std::ptrdiff_t>(from.n);
  std::copy(from.f.begin(), from.f.begin() + n, to.f.begin());
  std::copy(from.E.begin(), from.E.begin() + n, to.E.begin());
  std::copy(from.r1.begin(), from.r1.begin() + n, to.r1.begin());
  std::copy(from.r2.begin(), from.r2.begin() + n, to.r2.begin());
  std::copy(from.alpha1.begin(), from.alpha1.begin() + n, to.alpha1.begin());
  std::copy(from.alpha2.begin(), from.alpha2.begin() + n, to.alpha2.begin());
}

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

// With the full-plane height match, a missing buoy height or direction (99,
// 999) would rescale the record to a 99-m sea: that record is not matched.
HeightMatchOption MatchFor(HeightMatchOption option, const LastParameters& last) {
  if (option != HeightMatchOption::kFullPlane) return option;
  if (IsImpossibleWaveHeight(last.Hs) || IsMissingDirection(last.wave_direction)) return HeightMatchOption::kNone;
  return option;
}

// The half plane of a slot's spectrum, projected, with the settings of its Kelmarin lines.
void ProjectKelmarin(const NdbcJob& job, const HalfPlaneSetup& setup, DirectionArc arc, float table_depth,
                     const NdbcSlot& slot, NdbcWork& work, BuoySpectrum& out) {
  const NdbcSpectrum& spectrum = slot.spectrum;
  const LastParameters& last = slot.last;
  const FrequencyGrid& grid = setup.grid;
  // Brackets depend on the band frequencies alone: a worker keeps the last ones
  // it made and makes new ones for a spectrum on other bands.
  if (!BracketsFit(work.brackets, spectrum)) MakeFrequencyBrackets(grid, spectrum, work.brackets);
  const std::span<DirectionRow> rows(work.rows.data(), static_cast<size_t>(grid.nf));
  InterpolatedRows(grid, spectrum, work.brackets, work.cartesian, rows, arc);
  const HalfPlaneParameters parameters =
      Project(setup, rows, last.Hs, last.wave_direction, MatchFor(job.height_match, last), work.half_plane);

  HeaderWind wind;  // 0.0 and 0. without the wind
  if (job.include_wind) wind = KelmarinWind(last.U, last.Udir, setup.orientation);
  HalfPlaneRecordSettings& settings = out.settings;
  settings.stamp = spectrum.stamp;
  settings.header_wind_speed = wind.U;
  settings.header_wind_direction = wind.direction;
  settings.gamma = 3.0f + std::tanh(0.1f * parameters.Tp);
  settings.table_depth = table_depth;
  settings.variant = ParameterVariant::kC;
  // The wind of the parameter line, whether or not the Kelmarin file carries it.
  settings.row_wind_speed = last.U == 0.0f && IsMissingDirection(last.Udir) ? kMissingValue : last.U;
  settings.row_wind_direction = last.Udir;
  out.half_plane = &work.half_plane;
  out.parameters = parameters;
}

// The archive file as the buoy pipeline's source: its lines read ahead in blocks
// and decoded on the workers (beyond two threads), its events taken in order with
// the run state they see (the reader's state machine, the last parameter line, the
// carried peak period), every spectrum estimated on a worker, each event written
// in order with its notices and parameter row. The files and the console are those
// of one thread.
class NdbcSource {
 public:
  using Slot = NdbcSlot;
  using Work = NdbcWork;

  NdbcSource(const NdbcJob& job, const HalfPlaneSetup* setup, float table_depth, NdbcReader& reader,
             BuoyOutputs& outputs, NdbcRunState& state, RunStatus& status)
      : job_(job), setup_(setup), arc_(RowsArc(job, setup, outputs)), table_depth_(table_depth),
        tables_(MakeMemTables()), reader_(reader), outputs_(outputs), state_(state), status_(status) {}

  // Takes the events of the blocks decoded in the batches before the one on the
  // workers, then reads the next block for the workers to decode with this batch.
  BatchFill Fill(std::vector<NdbcSlot>& batch) {
    BatchFill filled;
    batches_ += 1;
    const size_t events = batch.size() - kMaxParts;
    while (filled.count < events && ordered_ < taken_) {
      const size_t at = static_cast<size_t>(ordered_ % kBlocks);
      // A batch is on the workers while the next is filled: a block handed out
      // with the batch before this one may still be decoding.
      if (handed_[at] + 1 >= batches_) break;
      NdbcLineBlock& block = blocks_[at].lines;
      NdbcSlot& slot = batch[filled.count];
      slot.decode = nullptr;
      slot.notices.clear();
      slot.error = nullptr;
      SlotNotices slot_notices(slot.notices);
      std::optional<NdbcEventKind> event;
      try {
        event = NextNdbcEvent(reader_, block, slot_notices);
      } catch (...) {
        slot.kind = NdbcEventKind::kEnd;  // its notices are still told
        filled.count += 1;
        filled.error = std::current_exception();
        return filled;
      }
      if (!event) {
        ordered_ += 1;  // the block is used up
        continue;
      }
      filled.count += 1;
      slot.kind = *event;
      if (slot.kind == NdbcEventKind::kEnd) {
        filled.more = false;
        return filled;
      }
      Take(slot, slot_notices);
    }
    if (taken_ - ordered_ < static_cast<long>(kBlocks) && !input_done_) {
      const size_t at = static_cast<size_t>(taken_ % kBlocks);
      NdbcLineBlock& block = blocks_[at].lines;
      TakeNdbcLines(reader_, block, kBlockLines, kPartLines);
      if (blocks_[at].parameters.size() < block.count) blocks_[at].parameters.resize(block.count);
      input_done_ = block.at_end;
      handed_[at] = batches_;
      taken_ += 1;
      if (decode_here_) {
        for (size_t part = 0; part + 1 < block.parts.size(); ++part) DecodePart(blocks_[at], part);
        handed_[at] = batches_ - 2;  // decoded: taken from the next batch on
        return filled;
      }
      for (size_t part = 0; part + 1 < block.parts.size(); ++part) {
        NdbcSlot& slot = batch[filled.count++];
        slot.decode = &blocks_[at];
        slot.part = part;
        slot.kind = NdbcEventKind::kEnd;
        slot.notices.clear();
        slot.error = nullptr;
      }
    }
    return filled;
  }

  // Every spectrum is estimated, whatever the output choice: the estimate tells
  // "no MEM soluation" on the console even when no spectrum is written.
  bool Estimate(NdbcSlot& slot, NdbcWork& work, BuoySpectrum& out) const {
    if (slot.decode != nullptr) {
      DecodePart(*slot.decode, slot.part);
      return false;
    }
    if (slot.kind != NdbcEventKind::kSpectrum) return false;
    slot.renormalised = EstimateNdbcBands(tables_, slot.spectrum, work.cartesian, job_.estimator,
                                          job_.diagnose ? &slot.diagnostics : nullptr, arc_);
    if (job_.diagnose && !job_.names.diagnostics.empty()) {
      slot.diagnostics_line =
          FormatEstimatorDiagnosticsRow(EstimatorDiagnosticsRowOf(slot.spectrum.stamp, slot.diagnostics));
    }
    const NdbcSpectrum& spectrum = slot.spectrum;
    const size_t n = static_cast<size_t>(spectrum.n);
    out.line = slot.line;
    out.stamp = spectrum.stamp;
    out.frequencies = std::span<const float>(spectrum.f.data(), n);
    // Cartesian going-to bin k (element k - 1) lies at 2.5 k degrees counterclockwise
    // from east: nautically 90 - 2.5 k, step 35 - (k - 1).
    // Rows estimated on the arc alone are for the projection only.
    if (arc_.count == kDirectionBins) out.going_to = std::span<const DirectionRow>(work.cartesian.data(), n);
    out.first_bin = 35;
    out.sense = -1;
    if (!IsMissingSpeed(slot.last.U) && !IsMissingDirection(slot.last.Udir)) {
      out.wind_speed = slot.last.U;
      out.wind_direction = slot.last.Udir;
    }
    if (job_.buoy_depth > 0.0f) out.depth = job_.buoy_depth;
    if (job_.choice == BuoyOutputChoice::kFullPlane) {
      for (size_t b = 0; b < n; ++b) NauticalRow(work.cartesian[b], work.nautical[b]);
      out.nautical = std::span<const DirectionRow>(work.nautical.data(), n);
      out.full_plane_header.stamp = spectrum.stamp;
      out.full_plane_header.wind_speed = slot.last.U;
      out.full_plane_header.wind_direction = slot.last.Udir;
      // Before any spectrum with energy there is no buoy peak: 0 rather than 1/0.
      out.full_plane_header.peak_frequency = slot.Tb > 0.0f ? 1.0f / slot.Tb : 0.0f;
    }
    if (setup_ != nullptr) ProjectKelmarin(job_, *setup_, arc_, table_depth_, slot, work, out);
    return true;
  }

  // Writes an event's notices, then its parameter row; a spectrum goes on to the
  // writers. A worker's failure ends the run here, after every event before it.
  bool Write(NdbcSlot& slot) {
    if (slot.decode != nullptr) return false;
    for (const std::string& line : slot.notices) status_.Notice(line);
    if (slot.kind == NdbcEventKind::kParameters) {
      const WaveParameterRow& row = slot.outcome.row;
      NoteRecordStamp(MakeTimeStamp(row.yy, row.mm, row.dd, row.hour));
      if (slot.outcome.write_row && outputs_.parameters.is_open()) {
        WriteWaveParameterRow(outputs_.parameters, slot.outcome.row, ParameterVariant::kC);
      }
      return false;
    }
    if (slot.kind != NdbcEventKind::kSpectrum) return false;
    NoteRecordStamp(slot.spectrum.stamp);
    NoticeNoMemSolution(slot.renormalised, slot.spectrum.stamp, state_.last_notice_stamp, status_);
    if (slot.error) std::rethrow_exception(slot.error);
    if (state_.diagnostics) state_.diagnostics->Add(slot.spectrum.stamp, slot.diagnostics);
    if (outputs_.diagnostics.is_open()) WriteLine(outputs_.diagnostics, slot.diagnostics_line);
    if (setup_ != nullptr) {
      state_.kelmarin_written += 1;
      if (job_.include_wind && (IsMissingSpeed(slot.last.U) || IsMissingDirection(slot.last.Udir))) {
        state_.without_wind += 1;
      }
    }
    return true;
  }

 private:
  // A part of a block's lines decoded, and the row and wind of each parameter line made.
  void DecodePart(NdbcBlock& block, size_t part) const {
    DecodeNdbcPart(block.lines, part, file_name_);
    for (size_t k = block.lines.parts[part]; k < block.lines.parts[part + 1]; ++k) {
      const NdbcDecodedLine& line = block.lines.lines[k];
      NdbcParameterWork& work = block.parameters[k];
      work.made = line.kind == 'B' && line.stop == NdbcLineStop::kNone;
      if (!work.made) continue;
      work.notices.clear();
      SlotNotices notices(work.notices);
      work.outcome = ParameterOutcomeOf(line.observation, notices);
    }
  }

  // An event the reader made, with the run state it sees.
  void Take(NdbcSlot& slot, NoticeSink& slot_notices) {
    CountProgress(status_, records_, reader_.file);
    if (slot.kind == NdbcEventKind::kParameters) {
      // The event's line is the one just taken, in the block being taken; its row
      // and wind were made with its decoding.
      const NdbcBlock& block = blocks_[static_cast<size_t>(ordered_ % kBlocks)];
      const NdbcParameterWork& made =
          block.parameters[static_cast<size_t>(reader_.line_number - block.lines.first_line)];
      if (made.made) {
        slot.outcome = made.outcome;
        for (const std::string& line : made.notices) slot_notices.Notice(line);
      } else {
        slot.outcome = ParameterOutcomeOf(reader_.observation, slot_notices);
      }
      if (slot.outcome.count_height) {
        state_.buoy_height_count += 1;
        state_.buoy_height_sum += slot.outcome.row.height;
      }
      state_.last = slot.outcome.last;
    } else if (slot.kind == NdbcEventKind::kIgnoredParameters) {
      state_.last = LastParametersOf(reader_.observation);
    } else {
      state_.Tb = BuoyPeakPeriod(reader_.spectrum, state_.Tb);
      CopyBands(reader_.spectrum, slot.spectrum);
      slot.last = state_.last;
      slot.Tb = state_.Tb;
      slot.line = reader_.line_number;
      slot.renormalised = 0;
    }
  }

  // The bins of the rows that anything reads. Where the Kelmarin set alone is
  // written, from the closed form without diagnostics, that is the projection's
  // arc (about half the circle); the model files, the full 2-D file, the
  // diagnostics and the other estimators take whole rows.
  static DirectionArc RowsArc(const NdbcJob& job, const HalfPlaneSetup* setup, const BuoyOutputs& outputs) {
    const bool projection_alone = setup != nullptr && job.choice == BuoyOutputChoice::kKelmarin &&
                                  outputs.models.empty() && !outputs.diagnostics.is_open() && !job.diagnose &&
                                  job.estimator == DirectionalEstimator::kClosedForm;
    return projection_alone ? ProjectedArc(*setup) : DirectionArc{};
  }

  const NdbcJob& job_;
  const HalfPlaneSetup* setup_;  // the Kelmarin set's, when it is written
  const DirectionArc arc_;       // RowsArc
  float table_depth_;
  const MemTables tables_;
  NdbcReader& reader_;
  BuoyOutputs& outputs_;
  NdbcRunState& state_;
  RunStatus& status_;
  long records_ = 0;  // events read, for the progress
  const std::string file_name_ = reader_.file.name;  // for the errors of the lines the workers decode
  // With two threads or one, the reading thread decodes its blocks itself: the
  // text is still in its caches, and the two cores are busy anyway (on two
  // threads the run took 0.76-0.77 s so against 0.81-0.84 s with the workers
  // decoding). With more, the reading thread would be the limit.
  const bool decode_here_ = (job_.threads > 0 ? job_.threads : DefaultThreads()) <= 2;
  std::array<NdbcBlock, kBlocks> blocks_;
  std::array<long, kBlocks> handed_{};  // the batch each block's decoding was handed out with
  long batches_ = 0;                    // batches filled
  long taken_ = 0;                      // blocks read; block q is blocks_[q % kBlocks]
  long ordered_ = 0;                    // the block the state machine takes lines from
  bool input_done_ = false;             // the last block read ends the file (or a read error)
};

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
  }
  NdbcRunState state;
  if (job.diagnose) state.diagnostics.emplace(job.estimator);

  BuoyWriterSettings settings;
  settings.input = job.input;
  settings.kelmarin = setup ? &*setup : nullptr;
  settings.half_plane = &state.half_plane;
  settings.choice = job.choice;
  settings.full_plane_count_width = kFullPlaneCountWidth;
  settings.model_grid.latitude = job.models.latitude;
  settings.model_grid.longitude = job.models.longitude;
  // A model file holds one grid: an archive whose bands change part way is
  // converted in two runs.
  settings.model_bands = ModelBands::kFail;
  BuoyWriterSet writers = MakeBuoyWriters(outputs, settings);
  writers.Begin();

  if (outputs.diagnostics.is_open()) {
    GatheredText(outputs.diagnostics) += EstimatorDiagnosticsHeader(NameOf(job.estimator));
    EndHeader(outputs.diagnostics);
  }
  const auto reader = std::make_unique<NdbcReader>(StartNdbcReader(std::move(buoy_file), job.window));
  NdbcSource source(job, settings.kelmarin, table_depth, *reader, outputs, state, status);
  RunBuoyPipeline(source, writers, job.threads, kBatchSlots);

  reader->file.stream.close();
  writers.End(status);
  CloseBuoyOutputs(outputs);

  NdbcSummary summary;
  summary.station = reader->station;
  summary.last_parameter_stamp = reader->last_parameter_stamp;
  summary.last_spectrum_stamp = reader->last_spectrum_stamp;
  summary.kelmarin_records = state.kelmarin_written;
  summary.records_without_wind = state.without_wind;
  summary.lines = reader->line_number;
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
