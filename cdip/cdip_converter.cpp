#include "cdip/cdip_converter.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "cdip/cdip_gauge_reader.h"
#include "cdip/cdip_spectrum.h"
#include "buoy/buoy_outputs.h"
#include "spectral/frequency_grid.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "core/free_format.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "spectral/depth.h"
#include "spectral/half_plane.h"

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

// The one record in memory, with its spectra (large: held on the heap).
struct CdipWork {
  CdipRecord record;
  FullPlaneSpectrum spectrum;
  std::array<DirectionRow, kCdipOutputFrequencies> rows{};
  HalfPlaneSpectrum half_plane;
  HalfPlaneSpectrum scaled;
};

struct CdipTotals {
  float height_sum = 0.0f;  // sum of the buoy heights Hs of the records in the window, m
  int count = 0;            // records in the window
  int full_plane_written = 0;  // full 2-D records written
  HalfPlaneTotals half_plane;  // records written to the Kelmarin set
  std::optional<int> last_stamp;  // of the last record read
};

bool IsOutputHour(int h, int previous_h, int interval) {
  if (interval == 0 || h == previous_h || h == 24) return false;
  return static_cast<long long>(h) % std::llabs(static_cast<long long>(interval)) == 0;
}

void WriteFullPlaneParameters(OutputFile& file, const CdipRecord& record, int h, bool fractional_hour) {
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
  WriteWaveParameterRow(file, row, fractional_hour ? ParameterVariant::kA : ParameterVariant::kB);
}

void WriteFullPlaneRecord(OutputFile& file, const CdipRecord& record, const FullPlaneSpectrum& spectrum, int stamp,
                          int& written) {
  if (written == 0) {
    WriteSpectrumCountLine(file, kCdipBands, kDirectionBins, kFullPlaneCountWidth);
    WriteSpectrumFrequencyLines(file, std::span<const float>(spectrum.frequency.data(), kCdipBands));
    EndHeader(file);
  }
  SpectrumRecordHeader header;
  header.stamp = stamp;
  // A record without a peak period has no peak frequency: 0 rather than 1/0.
  header.peak_frequency = record.Tp > 0.0f ? 1.0f / record.Tp : 0.0f;
  WriteSpectrumRecordHeader(file, header, SpectrumHeaderLayout::kBuoy);
  for (int band = 0; band < kCdipBands; ++band) WriteSpectrumDensities(file, spectrum.nautical[static_cast<size_t>(band)]);
  EndRecord(file);
  ++written;
}

void WriteKelmarinSet(BuoyOutputs& outputs, const KelmarinSetup& setup, const CdipRecord& record, int stamp, int h,
                      const HalfPlaneParameters& parameters, CdipWork& work) {
  const int nf = setup.projection.grid.nf;
  ScaledSpectrum(setup.projection, work.half_plane, parameters.scale, work.scaled);
  SpectrumRecordHeader header;
  header.stamp = stamp;
  header.peak_frequency = parameters.fp;
  WriteSpectrumRecord(outputs.spectrum, header, SpectrumHeaderLayout::kBuoy,
                      std::span<const float>(work.scaled.values.data(), static_cast<size_t>(nf * kHalfPlaneDirections)),
                      kHalfPlaneDirections);

  WaveParameterRow row;
  row.yy = record.yy;
  row.mm = record.mo;
  row.dd = record.dd;
  row.hour = h;
  row.height = parameters.reported_height;
  row.peak_period = parameters.Tp;
  row.mean_period = parameters.Tm;
  row.direction = parameters.nautical_mean_direction;
  row.wind_speed = kMissingValue;
  row.wind_direction = kMissingDirection;
  WriteWaveParameterRow(outputs.half_plane, row, ParameterVariant::kB);

  const float gamma = 3.0f + std::tanh(parameters.Tp);  // unlike NDBC: Tp without the factor 0.1
  WriteSpectralTableRow(outputs.table, HalfPlaneTableRow(stamp, parameters, gamma, 0.0f, setup.table_depth));
}

void ProcessRecords(const CdipJob& job, const std::optional<KelmarinSetup>& kelmarin, BuoyOutputs& outputs,
                    CdipTotals& totals) {
  const MemTables tables = MakeMemTables();
  const auto work = std::make_unique<CdipWork>();
  CdipGaugeReader reader = OpenCdipGaugeReader(job.input);
  int previous_h = kNoPreviousHour;
  for (long read = 0; read < kMaxRecords; ++read) {
    CdipRecord& record = work->record;
    if (!ReadCdipRecord(reader, record)) break;
    const int stamp = TimeStampOf(record);
    const int h = RoundedHour(record);
    totals.last_stamp = stamp;
    if (stamp > job.end) break;
    const bool in_window = stamp >= job.start;
    const bool output_hour = IsOutputHour(h, previous_h, job.interval);

    if (in_window) {
      totals.height_sum += record.Hs;
      totals.count += 1;
      if (job.interval == 0) {
        WriteFullPlaneParameters(outputs.parameters, record, h, true);
      } else if (output_hour) {
        WriteFullPlaneParameters(outputs.parameters, record, h, false);
      }
    }

    previous_h = h;
    // Only a spectrum that is written is estimated: nothing else uses it.
    const bool full_plane = job.choice == BuoyOutputChoice::kFullPlane;
    const bool half_plane = job.choice == BuoyOutputChoice::kKelmarin && kelmarin;
    if (!output_hour || !in_window || !(full_plane || half_plane)) continue;
    EstimateCdipSpectrum(tables, record, work->spectrum);
    if (full_plane) {
      WriteFullPlaneRecord(outputs.spectrum, record, work->spectrum, stamp, totals.full_plane_written);
      continue;
    }
    CdipHalfPlaneRows(work->spectrum, kelmarin->projection.grid, work->rows);
    const std::span<const DirectionRow> rows(work->rows.data(), static_cast<size_t>(kelmarin->projection.grid.nf));
    const HalfPlaneParameters parameters =
        Project(kelmarin->projection, rows, record.Hs, record.Dp, job.height_match, work->half_plane);
    WriteKelmarinSet(outputs, *kelmarin, record, stamp, h, parameters, *work);
    CountRecord(totals.half_plane, parameters);
  }
}

}  // namespace

bool ResetCdipInterval(CdipJob& job, int output_answer) {
  if (output_answer <= 0 || job.interval != 0) return false;
  job.interval = 1;
  return true;
}

BuoyOutputs CreateCdipOutputs(const CdipJob& job, const OutputAnnouncer& announce) {
  return CreateBuoyOutputs(job.input, job.choice, job.names, kCdipParameterLabel, announce);
}

CdipSummary ConvertCdip(const CdipJob& job, BuoyOutputs& outputs) {
  std::optional<KelmarinSetup> kelmarin;
  bool has_records = true;
  if (job.choice == BuoyOutputChoice::kKelmarin) {
    const std::optional<float> buoy_depth = FirstRecordDepth(job.input);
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
  if (has_records) ProcessRecords(job, kelmarin, outputs, totals);
  CloseBuoyOutputs(outputs);

  CdipSummary summary;
  summary.input = job.input;
  // With no record read there is no stamp: 0, as typed for "from the start".
  summary.last_stamp = totals.last_stamp.value_or(0);
  summary.buoy_average = ShownBuoyAverage(totals.height_sum, totals.count);
  summary.kelmarin = job.choice == BuoyOutputChoice::kKelmarin;
  summary.half_plane_average = AverageReportedHeight(totals.half_plane);
  summary.reduction = ReductionFactor(totals.half_plane, BuoyAverage(totals.height_sum, totals.count));
  return summary;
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
      TextWithNumber("Average full-plane  (Buoy)  wave height =", summary.buoy_average),
  };
  if (!summary.kelmarin) return lines;
  lines.insert(lines.end(), {"", TextWithNumber("Average half-plane (Target) wave height =", summary.half_plane_average),
                             "", TextWithNumber("Average wave height reduction factor    =", summary.reduction)});
  return lines;
}

}  // namespace quellan
