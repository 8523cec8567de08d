#include "cdip/cdip_converter.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "cdip/cdip_gauge_reader.h"
#include "cdip/cdip_spectrum.h"
#include "formats/buoy_outputs.h"
#include "formats/frequency_grid.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "spectral/depth.h"
#include "spectral/half_plane.h"

namespace quellan {
namespace {

// Every file name of this converter is read into 50 characters.
constexpr int kNameWidth = 50;

// The most records one run reads.
constexpr long kMaxRecords = 99999999;

// The previous rounded hour before the first record: no record repeats it.
constexpr int kNoPreviousHour = 100;

// The counts of the full 2-D variant's first line, each in 5 columns.
constexpr int kFullPlaneCountWidth = 5;

struct CdipSettings {
  std::string input;        // gauge file name
  int start = 0;            // first TimeStamp of the window, included
  int end = 0;              // last TimeStamp of the window, included
  int interval = 0;         // n, hours; 0 every record (parameter file only)
  BuoyOutputChoice choice = BuoyOutputChoice::kParametersOnly;
  HeightMatchOption height_match = HeightMatchOption::kNone;
  BuoyOutputNames names;    // the output files
};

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

// Steps 2 to 7 of the dialogue; the input name has been read and found.
void AskRunSettings(Console& console, CdipSettings& settings) {
  WriteEmptyLine(console);
  WriteLine(console, "input starting time stamp (yymmddhh or 0)");
  settings.start = ReadInt(console, "the starting time stamp");
  WriteLine(console, "input ending time stamp (yymmddhh or 99999999)");
  settings.end = ReadInt(console, "the ending time stamp");

  WriteEmptyLine(console);
  WriteLine(console, "Type 0 to output all available results");
  WriteLine(console, "  or n to output exact every n-hr data");
  settings.interval = ReadInt(console, "the output interval");

  const int choice = AskBuoyOutputAnswer(console);
  settings.choice = BuoyOutputChoiceFromAnswer(choice);
  if (settings.choice == BuoyOutputChoice::kKelmarin) {
    settings.height_match = HeightMatchOptionFromAnswer(AskHeightMatchAnswer(console, "CDIP"));
  }

  // Spectra are written at whole hours only.
  if (choice > 0 && settings.interval == 0) {
    settings.interval = 1;
    WriteEmptyLine(console);
    WriteLine(console, "*** Output time reset to exact every 1 hour interval");
  }

  settings.names = AskBuoyOutputNames(console, settings.choice, kNameWidth);
}

// The rest of the Kelmarin dialogue after the orientation: the first pass, the
// depths and the grid. Nothing when the gauge file holds no record.
std::optional<KelmarinSetup> AskKelmarinSetup(Console& console, const CdipSettings& settings, float orientation) {
  const std::optional<float> buoy_depth = FirstRecordDepth(settings.input);
  if (!buoy_depth) return std::nullopt;

  WriteEmptyLine(console);
  WriteLineWithNumber(console, "CDIP buoy location depth (m) =", *buoy_depth);

  WriteEmptyLine(console);
  WriteLine(console, "Type the seaward grid boundary depth (m)");
  WriteLine(console, "  or 0 to skip");
  const float typed_depth = ReadReal(console, "the boundary depth");
  if (!(*buoy_depth > 0.0f)) {
    // ln(hb / hd) means nothing without a buoy depth: the spectrum goes to the
    // boundary unchanged (p = 0), and the user is told so.
    WriteLine(console, "*** No buoy depth in the gauge file: no depth factor applied");
  }
  WriteEmptyLine(console);
  const float boundary_depth = BoundaryDepthAfterSkip(*buoy_depth, typed_depth);
  const float p = DepthExponent(*buoy_depth, boundary_depth);

  const FrequencyGrid grid = AskFixedFrequencyGrid(console, GridWording::kCdip);
  return KelmarinSetup{MakeHalfPlaneSetup(orientation, p, grid), boundary_depth};
}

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
  row.wind_speed = kMissingHeightOrPeriod;
  row.wind_direction = kMissingDirection;
  WriteWaveParameterRow(file, row, fractional_hour ? ParameterVariant::kA : ParameterVariant::kB);
}

void WriteFullPlaneRecord(OutputFile& file, const CdipRecord& record, const FullPlaneSpectrum& spectrum, int stamp,
                          int& written) {
  if (written == 0) {
    WriteSpectrumCountLine(file, kCdipBands, kDirectionBins, kFullPlaneCountWidth);
    WriteSpectrumFrequencyLines(file, std::span<const float>(spectrum.frequency.data(), kCdipBands));
  }
  SpectrumRecordHeader header;
  header.stamp = stamp;
  // A record without a peak period has no peak frequency: 0 rather than 1/0.
  header.peak_frequency = record.Tp > 0.0f ? 1.0f / record.Tp : 0.0f;
  WriteSpectrumRecordHeader(file, header, SpectrumHeaderLayout::kBuoy);
  for (int band = 0; band < kCdipBands; ++band) WriteSpectrumDensities(file, spectrum.nautical[static_cast<size_t>(band)]);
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
  row.wind_speed = kMissingHeightOrPeriod;
  row.wind_direction = kMissingDirection;
  WriteWaveParameterRow(outputs.half_plane, row, ParameterVariant::kB);

  const float gamma = 3.0f + std::tanh(parameters.Tp);  // unlike NDBC: Tp without the factor 0.1
  WriteSpectralTableRow(outputs.table, HalfPlaneTableRow(stamp, parameters, gamma, 0.0f, setup.table_depth));
}

void ProcessRecords(const CdipSettings& settings, const std::optional<KelmarinSetup>& kelmarin, BuoyOutputs& outputs,
                    CdipTotals& totals) {
  const MemTables tables = MakeMemTables();
  const auto work = std::make_unique<CdipWork>();
  CdipGaugeReader reader = OpenCdipGaugeReader(settings.input);
  int previous_h = kNoPreviousHour;
  for (long read = 0; read < kMaxRecords; ++read) {
    CdipRecord& record = work->record;
    if (!ReadCdipRecord(reader, record)) break;
    const int stamp = TimeStampOf(record);
    const int h = RoundedHour(record);
    totals.last_stamp = stamp;
    if (stamp > settings.end) break;
    const bool in_window = stamp >= settings.start;
    const bool output_hour = IsOutputHour(h, previous_h, settings.interval);

    if (in_window) {
      totals.height_sum += record.Hs;
      totals.count += 1;
      if (settings.interval == 0) {
        WriteFullPlaneParameters(outputs.parameters, record, h, true);
      } else if (output_hour) {
        WriteFullPlaneParameters(outputs.parameters, record, h, false);
      }
    }

    // Every record read is estimated, and output hours are projected before the
    // window test: the work per record is the same wherever the window falls.
    EstimateCdipSpectrum(tables, record, work->spectrum);

    if (output_hour && settings.choice == BuoyOutputChoice::kFullPlane && in_window) {
      WriteFullPlaneRecord(outputs.spectrum, record, work->spectrum, stamp, totals.full_plane_written);
    }
    if (output_hour && settings.choice == BuoyOutputChoice::kKelmarin && kelmarin) {
      CdipHalfPlaneRows(work->spectrum, kelmarin->projection.grid, work->rows);
      const std::span<const DirectionRow> rows(work->rows.data(), static_cast<size_t>(kelmarin->projection.grid.nf));
      const HalfPlaneParameters parameters =
          Project(kelmarin->projection, rows, record.Hs, record.Dp, settings.height_match, work->half_plane);
      if (in_window) {
        WriteKelmarinSet(outputs, *kelmarin, record, stamp, h, parameters, *work);
        CountRecord(totals.half_plane, parameters);
      }
    }
    previous_h = h;
  }
}

// The buoy average, Hs summed over the records in the window divided by their
// count; nothing when no record was counted or when heights that add up beyond
// float range (a gauge file with absurd heights) leave no average.
std::optional<float> BuoyAverage(const CdipTotals& totals) {
  if (totals.count == 0) return std::nullopt;
  const float average = totals.height_sum / static_cast<float>(totals.count);
  if (!std::isfinite(average)) return std::nullopt;
  return average;
}

// The half-plane average over the buoy average; 0 when there is no buoy
// average to divide by (none, or all heights 0) or the quotient leaves float range.
float ReductionFactor(float half_plane_average, std::optional<float> buoy_average) {
  if (!buoy_average || *buoy_average == 0.0f) return 0.0f;
  const float factor = half_plane_average / *buoy_average;
  return std::isfinite(factor) ? factor : 0.0f;
}

void WriteSummary(Console& console, const CdipSettings& settings, const CdipTotals& totals) {
  WriteEmptyLine(console);
  std::string station = " station id = ";
  station += settings.input;
  if (settings.input.size() < static_cast<size_t>(kNameWidth)) {
    station.append(static_cast<size_t>(kNameWidth) - settings.input.size(), ' ');
  }
  WriteRawLine(console, station);
  // With no record read there is no stamp: 0, as typed for "from the start".
  WriteLineWithNumber(console, "ending wave parameter stamp =", static_cast<long long>(totals.last_stamp.value_or(0)));
  // Nothing in the window: the averages show 0 rather than 0/0; a sum beyond
  // float range shows the missing height 99 rather than "inf".
  const std::optional<float> buoy_average = BuoyAverage(totals);
  const float shown_buoy_average = totals.count == 0 ? 0.0f : buoy_average.value_or(kMissingHeightOrPeriod);
  WriteEmptyLine(console);
  WriteLineWithNumber(console, "Average full-plane  (Buoy)  wave height =", shown_buoy_average);
  if (settings.choice != BuoyOutputChoice::kKelmarin) return;
  const float half_plane_average = AverageReportedHeight(totals.half_plane);
  WriteEmptyLine(console);
  WriteLineWithNumber(console, "Average half-plane (Target) wave height =", half_plane_average);
  WriteEmptyLine(console);
  const bool half_plane_known = std::isfinite(totals.half_plane.height_sum);
  WriteLineWithNumber(console, "Average wave height reduction factor    =",
                      half_plane_known ? ReductionFactor(half_plane_average, buoy_average) : 0.0f);
}

}  // namespace

void RunCdipConverter(Console& console) {
  CdipSettings settings;
  WriteLine(console, "Type in an CDIP (SCRIPPS) gauge data filename");
  WriteLine(console, "        (e.g., sp098_c32b201.txt)");
  settings.input = ReadFileName(console, kNameWidth, "the gauge data file name");
  if (!InputFileFound(console, settings.input)) return;
  AskRunSettings(console, settings);

  BuoyOutputs outputs = CreateBuoyOutputs(console, settings.input, settings.choice, settings.names,
                                          "*** Output CDIP full-plane wave parameter file", kNameWidth);

  std::optional<KelmarinSetup> kelmarin;
  bool has_records = true;
  if (settings.choice == BuoyOutputChoice::kKelmarin) {
    WriteEmptyLine(console);
    const float orientation = ReadGridOrientation(console);
    kelmarin = AskKelmarinSetup(console, settings, orientation);
    has_records = kelmarin.has_value();
    if (kelmarin) {
      WriteSpectralTableHeader(outputs.table);
      WriteKelmarinSpectrumHeader(outputs.spectrum, Frequencies(kelmarin->projection.grid), kHalfPlaneDirections);
    }
  }

  CdipTotals totals;
  if (has_records) ProcessRecords(settings, kelmarin, outputs, totals);
  CloseBuoyOutputs(outputs);
  WriteSummary(console, settings, totals);
  FinishRun(console);
}

}  // namespace quellan
