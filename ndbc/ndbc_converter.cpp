#include "ndbc/ndbc_converter.h"

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "formats/buoy_outputs.h"
#include "formats/frequency_grid.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "ndbc/ndbc_coefficients.h"
#include "ndbc/ndbc_reader.h"
#include "ndbc/ndbc_records.h"
#include "ndbc/wind_adjustment.h"
#include "spectral/depth.h"
#include "spectral/half_plane.h"

namespace quellan {
namespace {

// Every file name of this converter is read into 30 characters.
constexpr int kNameWidth = 30;

// The counts of the full 2-D variant's first line, each in 4 columns.
constexpr int kFullPlaneCountWidth = 4;

// The largest grid of this converter: the 42 frequencies of answer 3.
constexpr int kMaxOutputFrequencies = 42;

struct NdbcSettings {
  std::string input;            // buoy file name
  NdbcWindow window;            // start, end and interval (0 already made 1)
  BuoyOutputChoice choice = BuoyOutputChoice::kParametersOnly;
  HeightMatchOption height_match = HeightMatchOption::kNone;
  BuoyOutputNames names;        // the output files
  bool include_wind = false;    // wind in the Kelmarin record headers and the table
  float table_depth = 0.0f;     // boundary depth after the skip rule, m
};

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

// Steps 2 to 6 of the dialogue; the input name has been read and found.
void AskRunSettings(Console& console, NdbcSettings& settings) {
  WriteLine(console, "Type starting time stamp (yymmddhh or 0)");
  settings.window.start = ReadInt(console, "the starting time stamp");
  WriteLine(console, "Type ending time stamp (yymmddhh or 99999999)");
  settings.window.end = ReadInt(console, "the ending time stamp");

  WriteEmptyLine(console);
  WriteLine(console, "Type the time interval (hr) for the output data");
  WriteLine(console, "     (e.g., 3 for 0 3 6 9 12 15 18 21 hr result");
  WriteLine(console, "            6 for 0 6 9 12 18 hr result        ");
  WriteLine(console, "            0 for writing out all of the result");
  settings.window.interval = ReadInt(console, "the output interval");
  if (settings.window.interval == 0) settings.window.interval = 1;

  settings.choice = BuoyOutputChoiceFromAnswer(AskBuoyOutputAnswer(console));
  if (settings.choice == BuoyOutputChoice::kKelmarin) {
    settings.height_match = HeightMatchOptionFromAnswer(AskHeightMatchAnswer(console, "NDBC"));
  }
  settings.names = AskBuoyOutputNames(console, settings.choice, kNameWidth);
}

// Step 9 after the files are created: orientation, depths, wind and grid.
HalfPlaneSetup AskKelmarinSetup(Console& console, NdbcSettings& settings) {
  WriteEmptyLine(console);
  const float orientation = ReadGridOrientation(console);

  WriteEmptyLine(console);
  WriteLine(console, "Type the offshore NDBC buoy depth (m)");
  const float buoy_depth = ReadReal(console, "the buoy depth");

  WriteEmptyLine(console);
  WriteLine(console, "Type the seaward grid boundary depth (m)");
  WriteLine(console, "  or 0 to skip");
  const float typed_depth = ReadReal(console, "the boundary depth");
  WriteEmptyLine(console);
  settings.table_depth = BoundaryDepthAfterSkip(buoy_depth, typed_depth);
  const float p = DepthExponent(buoy_depth, settings.table_depth);

  WriteEmptyLine(console);
  WriteLine(console, "Type 1 to include wind data in the Kelmarin file");
  WriteLine(console, "     0 to skip");
  settings.include_wind = ReadInt(console, "the wind answer") != 0;

  const FrequencyGrid grid = AskFixedFrequencyGrid(console, GridWording::kNdbc);
  return MakeHalfPlaneSetup(orientation, p, grid);
}

void ProcessParameters(const NdbcObservation& observation, Console& console, BuoyOutputs& outputs,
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
  const ParameterOutcome outcome = ParameterRowOf(observation, AdjustWind(wind, console));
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
  state.full_plane_written += 1;
}

// With the full-plane height match, a missing buoy height or direction (99,
// 999) would rescale the record to a 99-m sea: that record is not matched.
HeightMatchOption MatchFor(HeightMatchOption option, const LastParameters& last) {
  if (option != HeightMatchOption::kFullPlane) return option;
  if (last.Hs > 20.0f || last.wave_direction > 900.0f) return HeightMatchOption::kNone;
  return option;
}

void WriteKelmarinRecord(const NdbcSettings& settings, const HalfPlaneSetup& setup, const NdbcSpectrum& spectrum,
                         BuoyOutputs& outputs, NdbcRunState& state, NdbcWork& work) {
  const FrequencyGrid& grid = setup.grid;
  // The brackets are made at the first spectrum; a later spectrum on other
  // band frequencies gets its own, so that the weights stay within 0..1.
  if (!BracketsFit(work.brackets, spectrum)) MakeFrequencyBrackets(grid, spectrum, work.brackets);
  const std::span<DirectionRow> rows(work.rows.data(), static_cast<size_t>(grid.nf));
  InterpolatedRows(grid, spectrum, work.brackets, work.cartesian, rows);
  const HalfPlaneParameters parameters = Project(setup, rows, state.last.Hs, state.last.wave_direction,
                                                 MatchFor(settings.height_match, state.last), work.half_plane);

  HeaderWind wind;  // 0.0 and 0. without the wind
  if (settings.include_wind) wind = KelmarinWind(state.last.U, state.last.Udir, setup.orientation);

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
                        HalfPlaneTableRow(spectrum.stamp, parameters, gamma, wind.U, settings.table_depth));

  WaveParameterRow row;
  row.yy = spectrum.stamp / 1000000;
  row.mm = spectrum.stamp / 10000 % 100;
  row.dd = spectrum.stamp / 100 % 100;
  row.hour = spectrum.stamp % 100;
  row.height = parameters.reported_height;
  row.peak_period = parameters.Tp;
  row.mean_period = parameters.Tm;
  row.direction = parameters.nautical_mean_direction;
  // The wind of the parameter line, whether or not the Kelmarin file carries it.
  row.wind_speed = state.last.U == 0.0f && state.last.Udir > 900.0f ? kMissingWindSpeed : state.last.U;
  row.wind_direction = state.last.Udir;
  WriteWaveParameterRow(outputs.half_plane, row, ParameterVariant::kC);

  CountRecord(state.half_plane, parameters);
}

void ProcessSpectrum(const NdbcSettings& settings, const std::optional<HalfPlaneSetup>& setup,
                     const MemTables& tables, const NdbcSpectrum& spectrum, Console& console, BuoyOutputs& outputs,
                     NdbcRunState& state, NdbcWork& work) {
  state.Tb = BuoyPeakPeriod(spectrum, state.Tb);
  EstimateNdbcSpectrum(tables, spectrum, state.last_notice_stamp, console, work.cartesian);
  if (settings.choice == BuoyOutputChoice::kFullPlane) WriteFullPlaneRecord(outputs.spectrum, spectrum, state, work);
  if (settings.choice == BuoyOutputChoice::kKelmarin && setup) {
    WriteKelmarinRecord(settings, *setup, spectrum, outputs, state, work);
  }
}

// The average of `sum` over `count`, 0 when nothing was counted.
float Average(float sum, int count) { return count > 0 ? sum / static_cast<float>(count) : 0.0f; }

void WriteSummary(Console& console, const NdbcSettings& settings, const NdbcReader& reader,
                  const NdbcRunState& state) {
  WriteEmptyLine(console);
  WriteLineWithNumber(console, "NDBC Station ID = ", static_cast<long long>(reader.station));
  WriteEmptyLine(console);
  WriteLineWithNumber(console, "ending wave parameter time stamp = ",
                      static_cast<long long>(reader.last_parameter_stamp));
  WriteLineWithNumber(console, "ending wave spectrum  time stamp = ",
                      static_cast<long long>(reader.last_spectrum_stamp));
  // Nothing counted: the averages show 0 rather than 0/0.
  const float buoy_average = Average(state.buoy_height_sum, state.buoy_height_count);
  WriteEmptyLine(console);
  WriteLineWithNumber(console, "Average full-plane  (Buoy)  wave height =", buoy_average);
  if (settings.choice != BuoyOutputChoice::kKelmarin) return;
  const float half_plane_average = AverageReportedHeight(state.half_plane);
  WriteEmptyLine(console);
  WriteLineWithNumber(console, "Average half-plane (Target) wave height =", half_plane_average);
  WriteEmptyLine(console);
  WriteLineWithNumber(console, "Average wave height reduction factor    =",
                      buoy_average != 0.0f ? half_plane_average / buoy_average : 0.0f);
}

}  // namespace

void RunNdbcConverter(Console& console) {
  NdbcSettings settings;
  WriteLine(console, "Type in an NDBC buoy CD-ROM filename");
  WriteLine(console, "        (e.g., 46042_95.11)");
  settings.input = ReadFileName(console, kNameWidth, "the NDBC buoy file name");
  if (!InputFileFound(console, settings.input)) return;
  InputFile buoy_file = OpenInputFile(settings.input);
  AskRunSettings(console, settings);

  BuoyOutputs outputs = CreateBuoyOutputs(console, settings.input, settings.choice, settings.names,
                                          "*** Output NDBC full-plane wave parameter file", kNameWidth);
  std::optional<HalfPlaneSetup> setup;
  if (settings.choice == BuoyOutputChoice::kKelmarin) {
    setup = AskKelmarinSetup(console, settings);
    WriteSpectralTableHeader(outputs.table);
    WriteKelmarinSpectrumHeader(outputs.spectrum, Frequencies(setup->grid), kHalfPlaneDirections);
  }

  const MemTables tables = MakeMemTables();
  const auto work = std::make_unique<NdbcWork>();
  const auto reader = std::make_unique<NdbcReader>(StartNdbcReader(std::move(buoy_file), settings.window));
  NdbcRunState state;
  for (;;) {
    const NdbcEventKind event = NextNdbcEvent(*reader, console);
    if (event == NdbcEventKind::kEnd) break;
    if (event == NdbcEventKind::kParameters) {
      ProcessParameters(reader->observation, console, outputs, state);
    } else if (event == NdbcEventKind::kIgnoredParameters) {
      state.last = LastParametersOf(reader->observation);
    } else {
      ProcessSpectrum(settings, setup, tables, reader->spectrum, console, outputs, state, *work);
    }
  }

  reader->file.stream.close();
  CloseBuoyOutputs(outputs);
  WriteSummary(console, settings, *reader, state);
  FinishRun(console);
}

}  // namespace quellan
