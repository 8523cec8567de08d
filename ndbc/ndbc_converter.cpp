#include "ndbc/ndbc_converter.h"

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "buoy/buoy_outputs.h"
#include "spectral/frequency_grid.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "core/free_format.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "ndbc/ndbc_coefficients.h"
#include "ndbc/ndbc_reader.h"
#include "ndbc/ndbc_records.h"
#include "ndbc/wind_adjustment.h"
#include "spectral/depth.h"
#include "spectral/half_plane.h"
#include "core/time_stamps.h"

namespace quellan {
namespace {

// The counts of the full 2-D variant's first line, each in 4 columns.
constexpr int kFullPlaneCountWidth = 4;

// The largest grid of this converter: the 42 frequencies of answer 3.
constexpr int kMaxOutputFrequencies = 42;

// The one observation in memory with its spectra (large: held on the heap).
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
  std::optional<int> last_notice_stamp;  // of the last "no MEM soluation at" notice
};

void ProcessParameters(const NdbcObservation& observation, NoticeSink& notices, BuoyOutputs& outputs,
                       NdbcRunState& state) {
  WindInputs wind;
  wind.U = observation.U;
  wind.Udir = observation.Udir;
  wind.z = observation.z;
  wind.zT = observation.zT;
  wind.Ta = observation.Ta;
  wind.Td = observation.Td;
  wind.Ts = observation.Ts;
  wind.pressure = observation.pressure;
  const ParameterOutcome outcome = ParameterRowOf(observation, AdjustWind(wind, notices));
  if (outcome.count_height) {
    state.buoy_height_count += 1;
    state.buoy_height_sum += outcome.row.height;
  }
  if (outcome.write_row) WriteWaveParameterRow(outputs.parameters, outcome.row, ParameterVariant::kC);
  state.last = outcome.last;
}

void WriteFullPlaneRecord(OutputFile& file, const NdbcSpectrum& spectrum, NdbcRunState& state, NdbcWork& work) {
  const size_t n = static_cast<size_t>(spectrum.n);
  if (state.full_plane_written == 0) {
    WriteSpectrumCountLine(file, spectrum.n, kDirectionBins, kFullPlaneCountWidth);
    WriteSpectrumFrequencyLines(file, std::span<const float>(spectrum.f.data(), n));
    EndHeader(file);
  }
  for (size_t b = 0; b < n; ++b) NauticalRow(work.cartesian[b], work.nautical[b]);
  SpectrumRecordHeader header;
  header.stamp = spectrum.stamp;
  header.wind_speed = state.last.U;
  header.wind_direction = state.last.Udir;
  // Before any spectrum with energy there is no buoy peak: 0 rather than 1/0.
  header.peak_frequency = state.Tb > 0.0f ? 1.0f / state.Tb : 0.0f;
  WriteSpectrumRecordHeader(file, header, SpectrumHeaderLayout::kBuoy);
  for (size_t b = 0; b < n; ++b) WriteSpectrumDensities(file, work.nautical[b]);
  EndRecord(file);
  state.full_plane_written += 1;
}

// With the full-plane height match, a missing buoy height or direction (99,
// 999) would rescale the record to a 99-m sea: that record is not matched.
HeightMatchOption MatchFor(HeightMatchOption option, const LastParameters& last) {
  if (option != HeightMatchOption::kFullPlane) return option;
  if (last.Hs > 20.0f || last.wave_direction > 900.0f) return HeightMatchOption::kNone;
  return option;
}

void WriteKelmarinRecord(const NdbcJob& job, const HalfPlaneSetup& setup, float table_depth, const NdbcSpectrum& spectrum,
                         BuoyOutputs& outputs, NdbcRunState& state, NdbcWork& work) {
  const FrequencyGrid& grid = setup.grid;
  // The brackets are made at the first spectrum; a later spectrum on other
  // band frequencies gets its own, so that the weights stay within 0..1.
  if (!BracketsFit(work.brackets, spectrum)) MakeFrequencyBrackets(grid, spectrum, work.brackets);
  const std::span<DirectionRow> rows(work.rows.data(), static_cast<size_t>(grid.nf));
  InterpolatedRows(grid, spectrum, work.brackets, work.cartesian, rows);
  const HalfPlaneParameters parameters = Project(setup, rows, state.last.Hs, state.last.wave_direction,
                                                 MatchFor(job.height_match, state.last), work.half_plane);

  HeaderWind wind;  // 0.0 and 0. without the wind
  if (job.include_wind) wind = KelmarinWind(state.last.U, state.last.Udir, setup.orientation);

  ScaledSpectrum(setup, work.half_plane, parameters.scale, work.scaled);
  SpectrumRecordHeader header;
  header.stamp = spectrum.stamp;
  header.wind_speed = wind.U;
  header.wind_direction = wind.direction;
  header.peak_frequency = parameters.fp;
  WriteSpectrumRecord(outputs.spectrum, header, SpectrumHeaderLayout::kBuoy,
                      std::span<const float>(work.scaled.values.data(),
                                             static_cast<size_t>(grid.nf * kHalfPlaneDirections)),
                      kHalfPlaneDirections);

  const float gamma = 3.0f + std::tanh(0.1f * parameters.Tp);
  WriteSpectralTableRow(outputs.table,
                        HalfPlaneTableRow(spectrum.stamp, parameters, gamma, wind.U, table_depth));

  WaveParameterRow row;
  const StampParts stamp = SplitTimeStamp(spectrum.stamp);
  row.yy = stamp.yy;
  row.mm = stamp.mm;
  row.dd = stamp.dd;
  row.hour = stamp.hh;
  row.height = parameters.reported_height;
  row.peak_period = parameters.Tp;
  row.mean_period = parameters.Tm;
  row.direction = parameters.nautical_mean_direction;
  // The wind of the parameter line, whether or not the Kelmarin file carries it.
  row.wind_speed = state.last.U == 0.0f && state.last.Udir > 900.0f ? kMissingValue : state.last.U;
  row.wind_direction = state.last.Udir;
  WriteWaveParameterRow(outputs.half_plane, row, ParameterVariant::kC);

  CountRecord(state.half_plane, parameters);
}

void ProcessSpectrum(const NdbcJob& job, const std::optional<HalfPlaneSetup>& setup, float table_depth,
                     const MemTables& tables, const NdbcSpectrum& spectrum, NoticeSink& notices, BuoyOutputs& outputs,
                     NdbcRunState& state, NdbcWork& work) {
  state.Tb = BuoyPeakPeriod(spectrum, state.Tb);
  EstimateNdbcSpectrum(tables, spectrum, state.last_notice_stamp, notices, work.cartesian);
  if (job.choice == BuoyOutputChoice::kFullPlane) WriteFullPlaneRecord(outputs.spectrum, spectrum, state, work);
  if (job.choice == BuoyOutputChoice::kKelmarin && setup) {
    WriteKelmarinRecord(job, *setup, table_depth, spectrum, outputs, state, work);
  }
}

}  // namespace

BuoyOutputs CreateNdbcOutputs(const NdbcJob& job, const OutputAnnouncer& announce) {
  return CreateBuoyOutputs(job.input, job.choice, job.names, kNdbcParameterLabel, announce);
}

NdbcSummary ConvertNdbc(const NdbcJob& job, BuoyOutputs& outputs, NoticeSink& notices) {
  InputFile buoy_file = OpenInputFile(job.input);
  std::optional<HalfPlaneSetup> setup;
  float table_depth = 0.0f;
  if (job.choice == BuoyOutputChoice::kKelmarin) {
    table_depth = BoundaryDepthAfterSkip(job.buoy_depth, job.boundary_depth);
    setup = MakeHalfPlaneSetup(job.orientation, DepthExponent(job.buoy_depth, table_depth), job.grid);
    WriteSpectralTableHeader(outputs.table);
    WriteKelmarinSpectrumHeader(outputs.spectrum, Frequencies(setup->grid), kHalfPlaneDirections);
  }

  const MemTables tables = MakeMemTables();
  const auto work = std::make_unique<NdbcWork>();
  const auto reader = std::make_unique<NdbcReader>(StartNdbcReader(std::move(buoy_file), job.window));
  NdbcRunState state;
  for (;;) {
    const NdbcEventKind event = NextNdbcEvent(*reader, notices);
    if (event == NdbcEventKind::kEnd) break;
    if (event == NdbcEventKind::kParameters) {
      ProcessParameters(reader->observation, notices, outputs, state);
    } else if (event == NdbcEventKind::kIgnoredParameters) {
      state.last = LastParametersOf(reader->observation);
    } else {
      ProcessSpectrum(job, setup, table_depth, tables, reader->spectrum, notices, outputs, state, *work);
    }
  }

  reader->file.stream.close();
  CloseBuoyOutputs(outputs);

  NdbcSummary summary;
  summary.station = reader->station;
  summary.last_parameter_stamp = reader->last_parameter_stamp;
  summary.last_spectrum_stamp = reader->last_spectrum_stamp;
  summary.buoy_average = ShownBuoyAverage(state.buoy_height_sum, state.buoy_height_count);
  summary.kelmarin = job.choice == BuoyOutputChoice::kKelmarin;
  summary.half_plane_average = AverageReportedHeight(state.half_plane);
  summary.reduction =
      ReductionFactor(state.half_plane, BuoyAverage(state.buoy_height_sum, state.buoy_height_count));
  return summary;
}

std::vector<std::string> NdbcSummaryLines(const NdbcSummary& summary) {
  std::vector<std::string> lines = {
      "",
      TextWithNumber("NDBC Station ID = ", static_cast<long long>(summary.station)),
      "",
      TextWithNumber("ending wave parameter time stamp = ", static_cast<long long>(summary.last_parameter_stamp)),
      TextWithNumber("ending wave spectrum  time stamp = ", static_cast<long long>(summary.last_spectrum_stamp)),
      "",
      TextWithNumber("Average full-plane  (Buoy)  wave height =", summary.buoy_average),
  };
  if (!summary.kelmarin) return lines;
  lines.insert(lines.end(), {"", TextWithNumber("Average half-plane (Target) wave height =", summary.half_plane_average),
                             "", TextWithNumber("Average wave height reduction factor    =", summary.reduction)});
  return lines;
}

}  // namespace quellan
