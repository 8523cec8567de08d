#include "orvane/orvane_to_kelmarin.h"

#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>
#include <optional>
#include <string>

#include "formats/companion_names.h"
#include "formats/dravok_format_file.h"
#include "spectral/frequency_grid.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "core/finite_values.h"
#include "core/free_format.h"
#include "core/worker_pool.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "orvane/orvane_reader.h"
#include "orvane/parametric_spectrum.h"
#include "orvane/record_adjustments.h"
#include "spectral/depth.h"
#include "core/time_stamps.h"

namespace quellan {
namespace {

// Lines a worker reads at a time, and groups of them read at a time: enough to
// keep every worker busy.
constexpr size_t kGroupLines = 8;
constexpr size_t kBatchGroups = 32;

// The lines of one record that is written: built by any worker, written in order.
struct OrvaneSlot {
  std::string offshore_row;     // offshore parameter row
  std::string spectrum_text;    // the spectrum record's lines
  std::string dravok_row;       // Kelmarin mode: the Dravok input line
  std::string table_row;        // Kelmarin mode: the spectral table row
  std::string boundary_row;     // Kelmarin mode: the boundary parameter row
  std::vector<float> model_density;      // model files: coming-from densities, m^2/Hz/degree
  BoundaryRecord model;                  // model files: the record handed to their writers
  std::vector<std::string> model_bytes;  // model files: each writer's bytes
  std::exception_ptr error;     // what stopped the worker on this record
};

// Lines of the station file taken in order, read and built by one worker.
struct OrvaneGroup {
  OrvaneLineBlock lines;
  std::array<OrvaneLine, kGroupLines> read;  // line k as read
  std::array<OrvaneSlot, kGroupLines> slots; // line k's output, where it is a record that is written
};

// A worker's spectra: the run's own, a group's at once, and, for the model files in
// Kelmarin mode, the full circle.
struct OrvaneWork {
  std::array<ParametricSpectrum, kGroupLines> spectra;
  ParametricSpectrum full_circle;
};
static_assert(kGroupLines <= kSpectraAtOnce, "a group's spectra are built at once");

// The spectrum a record asks for: its height with the factor, its period, its mean
// direction in the frame of the run's bins.
SpectrumRequest RequestOf(const OrvaneKelmarinJob& job, const OrvaneRecord& record) {
  return {record.height * job.height_factor, record.peak_period,
          KelmarinMeanDirection(record.direction, job.grid_orientation, job.direction_option, job.mode)};
}

// The model files' record of a slot: the station's spectrum over the full circle
// (nautical going-to bins of 5 degrees from 0), without the depth weight.
void FillModelRecord(const OrvaneKelmarinJob& job, const DirectionBins& full_circle, const BoundaryOutputSet& models,
                     const OrvaneRecord& record, const ParametricSpectrum* built, OrvaneSlot& slot,
                     ParametricSpectrum& spectrum) {
  if (!built) {
    const float theta_m = KelmarinMeanDirection(record.direction, job.grid_orientation, 0, DirectionLayout::kFullCircle);
    SynthesizeDirectionalSpectrum(record.height * job.height_factor, record.peak_period, theta_m, job.spreading, job.grid,
                                  full_circle, spectrum);
    built = &spectrum;
  }
  slot.model.time = StampSeconds(record.stamp);
  slot.model.wind_speed = record.wind_speed;
  slot.model.wind_direction = record.wind_direction;
  const std::span<const float> f = Frequencies(job.grid);
  const size_t values = static_cast<size_t>(built->nf * built->directions);
  FillBoundaryRecord(models, f, std::span<const float>(built->density.data(), values), built->directions, 0, 1,
                     slot.model_density, slot.model, slot.model_bytes);
}

// A worker's part: every line of one record, from its spectrum built beforehand.
void BuildSlot(const OrvaneKelmarinJob& job, const DirectionBins& full_circle, const BoundaryOutputSet& models,
               const OrvaneRecord& record, long line, const ParametricSpectrum& spectrum, OrvaneSlot& slot,
               OrvaneWork& work) {
  slot.error = nullptr;
  try {
    const float height = record.height * job.height_factor;
    const float output_direction = KelmarinOutputDirection(spectrum.mean_direction, job.grid_orientation);
    // A height factor or a depth ratio far beyond any sea (a boundary some 10^15
    // times deeper than the station) carries the densities past single precision,
    // and their sums become inf or NaN: say so rather than write a meaningless record.
    if (!std::isfinite(spectrum.Hs_b) || !std::isfinite(spectrum.mean_direction)) {
      Fail(LocatedError(job.input, line,
                        "the spectrum of this record exceeds single precision; check the height correction "
                        "factor and the depths"));
    }

    if (!models.empty()) {
      const bool own = job.mode == DirectionLayout::kFullCircle;
      FillModelRecord(job, full_circle, models, record, own ? &spectrum : nullptr, slot, work.full_circle);
    }
    slot.offshore_row = FormatWaveParameterRow(OrvaneParameterRow(record, height, record.direction), ParameterVariant::kE);
    SpectrumRecordHeader header;
    header.stamp = record.stamp;
    header.wind_speed = record.wind_speed;
    header.wind_direction = 270.0f - record.wind_direction - job.grid_orientation;  // not wrapped
    header.peak_frequency = 1.0f / record.peak_period;
    const size_t values = static_cast<size_t>(spectrum.nf * spectrum.directions);
    slot.spectrum_text.clear();
    AppendSpectrumRecord(slot.spectrum_text, header, SpectrumHeaderLayout::kOrvane, {spectrum.density.data(), values},
                         spectrum.directions);
    if (job.mode != DirectionLayout::kHalfPlane) return;

    DravokRecord dravok;
    dravok.stamp = record.stamp;
    dravok.direction = output_direction;
    dravok.height = spectrum.Hs_b;
    dravok.peak_period = record.peak_period;
    dravok.gamma = spectrum.shape.gamma;
    dravok.nn = spectrum.shape.n;
    dravok.wind_speed = record.wind_speed;
    dravok.wind_direction = record.wind_direction;
    slot.dravok_row = FormatDravokRecord(dravok);

    SpectralTableRow row;
    row.stamp = record.stamp;
    row.angle = spectrum.mean_direction;
    row.height = spectrum.Hs_b;
    row.peak_period = record.peak_period;
    row.gamma = spectrum.shape.gamma;
    row.wind = record.wind_speed;
    row.nn = spectrum.shape.n;
    row.depth = job.boundary_depth;
    slot.table_row = FormatSpectralTableRow(row);

    slot.boundary_row =
        FormatWaveParameterRow(OrvaneParameterRow(record, spectrum.Hs_b, output_direction), ParameterVariant::kE);
  } catch (...) {
    slot.error = std::current_exception();
  }
}

// Writes a slot's lines in input order; a worker's failure ends the run here,
// after every record before it.
void WriteSlot(const OrvaneKelmarinJob& job, const BoundaryGrid& grid, int stamp, OrvaneSlot& slot,
               OrvaneKelmarinFiles& files) {
  NoteRecordStamp(stamp);
  if (slot.error) std::rethrow_exception(slot.error);
  if (!files.models.empty()) (void)files.models.Write(grid, slot.model, slot.model_bytes);  // one grid a run
  if (job.spectrum_name.empty()) return;
  WriteLine(files.offshore, slot.offshore_row);
  WriteRecord(files.spectrum, slot.spectrum_text);
  if (job.mode != DirectionLayout::kHalfPlane) return;
  WriteLine(files.dravok, slot.dravok_row);
  WriteLine(files.table, slot.table_row);
  WriteLine(files.boundary, slot.boundary_row);
}

// Whether the converter writes `record` when it reaches it: within the window and
// on the output interval (a record past the window ends the run before it).
bool Written(const OrvaneKelmarinJob& job, const OrvaneRecord& record) {
  return record.stamp >= job.start && record.stamp <= job.end && OnOutputInterval(record.hh, job.interval);
}

}  // namespace

OrvaneKelmarinNames OrvaneKelmarinNamesOf(const std::string& spectrum_name) {
  const auto companion = [&](const char* suffix) {
    return CompanionName(spectrum_name, kOrvaneKelmarinNameWidth, CompanionStop::kDot, suffix);
  };
  return {spectrum_name, companion("out"), companion("txt"), companion("dat"), companion("doc")};
}

std::vector<std::string> OrvaneKelmarinOutputNames(const OrvaneKelmarinJob& job) {
  std::vector<std::string> all = BoundaryOutputNames(job.models);
  if (!job.spectrum_name.empty()) {
    const OrvaneKelmarinNames names = OrvaneKelmarinNamesOf(job.spectrum_name);
    all.insert(all.end(), {names.spectrum, names.offshore});
    if (job.mode == DirectionLayout::kHalfPlane) all.insert(all.end(), {names.table, names.boundary, names.dravok});
  }
  return all;
}

void RefuseOrvaneKelmarinNames(const OrvaneKelmarinJob& job) { CheckOutputNames(job.input, OrvaneKelmarinOutputNames(job)); }

OrvaneGridCheck CheckOrvaneGrid(const FrequencyGrid& grid) {
  if (!(grid.ff0 > 0.0f && grid.delf > 0.0f)) return {OrvaneGridFault::kNotRising, "ff0 and delf must be above 0"};
  const std::span<const float> frequencies = Frequencies(grid);
  if (!AllFinite(frequencies)) {
    return {OrvaneGridFault::kBeyondSingle, "the highest frequency exceeds single precision"};
  }
  if (auto misfit = FrequencyFieldMisfit(frequencies)) return {OrvaneGridFault::kFrequencyFields, std::move(*misfit)};
  return {};
}

void CreateOrvaneSpectrumFiles(const OrvaneKelmarinJob& job, OrvaneKelmarinFiles& files, RunOutputs& run) {
  // Every Orvane line carries a wind: the model files that have room keep it.
  if (WantsBoundaryOutputs(job.models)) files.models = BoundaryOutputSet(job.models, true, run);
  if (job.spectrum_name.empty()) return;
  const OrvaneKelmarinNames names = OrvaneKelmarinNamesOf(job.spectrum_name);
  files.offshore = CreateOutputFile(names.offshore, run);
  files.spectrum = CreateOutputFile(names.spectrum, run);
  const bool kelmarin = job.mode == DirectionLayout::kHalfPlane;
  WriteKelmarinSpectrumHeader(files.spectrum, Frequencies(job.grid), kelmarin ? 35 : 72);
}

void CreateOrvaneKelmarinSetFiles(const OrvaneKelmarinJob& job, OrvaneKelmarinFiles& files, RunOutputs& run) {
  const OrvaneKelmarinNames names = OrvaneKelmarinNamesOf(job.spectrum_name);
  files.table = CreateOutputFile(names.table, run);
  files.boundary = CreateOutputFile(names.boundary, run);
  files.dravok = CreateOutputFile(names.dravok, run);
  WriteSpectralTableHeader(files.table);
}

std::optional<std::string> OrvaneDepthNotice(float station_depth, float boundary_depth) {
  if (!(station_depth > 0.0f)) return "*** station depth at or below 0: no depth factor is applied";
  if (!(boundary_depth > 0.0f)) {
    return "*** boundary depth at or below 0: the depth factor takes its largest exponent, 30";
  }
  return std::nullopt;
}

OrvaneKelmarinSummary ConvertOrvaneToKelmarin(const OrvaneKelmarinJob& job, OrvaneKelmarinFiles& files,
                                              RunStatus& status) {
  const bool kelmarin = job.mode == DirectionLayout::kHalfPlane;
  const float depth_exponent = kelmarin ? DepthExponent(job.station_depth, job.boundary_depth) : 0.0f;
  const DirectionBins bins = MakeDirectionBins(job.mode, depth_exponent);
  const DirectionBins full_circle = MakeDirectionBins(DirectionLayout::kFullCircle, 0.0f);
  BoundaryGrid grid;
  const std::span<const float> grid_frequencies = Frequencies(job.grid);
  grid.frequencies.assign(grid_frequencies.begin(), grid_frequencies.end());
  grid.directions = files.models.directions();
  grid.latitude = job.models.latitude;
  grid.longitude = job.models.longitude;
  if (job.station_depth > 0.0f) grid.depth = job.station_depth;
  grid.station = job.input;
  OrvaneReader reader = OpenOrvaneReader(job.input, job.layout, OrvaneTool::kKelmarin, &status);
  OrvaneKelmarinSummary summary;
  WorkerPool pool(job.threads > 0 ? job.threads : DefaultThreads(), WorkerPool::Caller::kWorks);
  std::vector<std::unique_ptr<OrvaneWork>> work;
  for (int worker = 0; worker < pool.size(); ++worker) work.push_back(std::make_unique<OrvaneWork>());
  long records = 0;
  bool stopped = false;  // the writer reached the end of the input or of the window
  const auto fill = [&](std::vector<OrvaneGroup>& batch) { return TakeOrvaneGroups(reader, kGroupLines, stopped, batch); };
  // Only a record that is written is built: nothing else uses its spectrum. The
  // spectra of a group are built at once.
  const auto build = [&](OrvaneGroup& group, int worker) {
    OrvaneWork& own = *work[static_cast<size_t>(worker)];
    std::array<size_t, kGroupLines> lines;  // of the records built
    std::array<SpectrumRequest, kGroupLines> requests;
    std::array<ParametricSpectrum*, kGroupLines> spectra;
    size_t built = 0;
    for (size_t k = 0; k < group.lines.size(); ++k) {
      OrvaneLine& read = group.read[k];
      ReadOrvaneLine(OrvaneBlockLine(group.lines, k), job.layout, OrvaneTool::kKelmarin, read);
      if (read.kind != OrvaneLineKind::kRecord || !Written(job, read.record)) continue;
      lines[built] = k;
      requests[built] = RequestOf(job, read.record);
      spectra[built] = &own.spectra[built];
      ++built;
    }
    SynthesizeDirectionalSpectra({requests.data(), built}, job.spreading, job.grid, bins, {spectra.data(), built});
    for (size_t m = 0; m < built; ++m) {
      const size_t k = lines[m];
      BuildSlot(job, full_circle, files.models, group.read[k].record, group.lines.first + static_cast<long>(k),
                *spectra[m], group.slots[k], own);
    }
  };
  // The lines' meaning, the notices, the errors and the end of the window in line
  // order, as one thread reading line by line finds them.
  const auto write = [&](std::vector<OrvaneGroup>& batch, size_t count) {
    for (size_t i = 0; i < count && !stopped; ++i) {
      OrvaneGroup& group = batch[i];
      stopped = !AcceptOrvaneBlock(reader, group.lines, group.read, [&](size_t k) {
        const OrvaneRecord& record = group.read[k].record;
        CountProgress(status, records, OrvaneBlockFraction(reader, group.lines, k));
        summary.last_stamp = record.stamp;
        if (record.stamp < job.start) return true;
        if (record.stamp > job.end) return false;
        if (Written(job, record)) WriteSlot(job, grid, record.stamp, group.slots[k], files);
        return true;
      });
    }
  };
  // Lines are taken in order (only their ends are looked for), in batches of
  // groups; the groups of a batch are read and their spectra built on every
  // worker while the batch before is written in line order: the files, the
  // notices and the errors are those of one thread.
  RunInBatches<OrvaneGroup>(pool, kBatchGroups, fill, build, write);
  reader.file.stream.close();
  if (!files.models.empty()) files.models.End(grid, status);
  CloseOutputFile(files.spectrum);
  CloseOutputFile(files.offshore);
  CloseOutputFile(files.table);
  CloseOutputFile(files.boundary);
  CloseOutputFile(files.dravok);
  return summary;
}

std::optional<std::string> OrvaneKelmarinNothingWritten(const OrvaneKelmarinJob& job,
                                                        const OrvaneKelmarinFiles& files) {
  if (!AnyCreatedFileEmpty({&files.spectrum, &files.offshore, &files.table, &files.boundary, &files.dravok}) &&
      files.models.EmptyFileName().empty()) {
    return std::nullopt;
  }
  return OrvaneNothingWritten(job.input, job.layout, OrvaneTool::kKelmarin, job.start, job.end);
}

std::vector<std::string> OrvaneKelmarinSummaryLines(const OrvaneKelmarinSummary& summary) {
  // No good record at all: there is no stamp to show.
  if (!summary.last_stamp) return {"", "ending wave processed time stamp = none"};
  return {"", TextWithNumber("ending wave processed time stamp = ", static_cast<long long>(*summary.last_stamp))};
}

}  // namespace quellan
