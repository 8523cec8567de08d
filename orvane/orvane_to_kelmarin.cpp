#include "orvane/orvane_to_kelmarin.h"

#include <cmath>
#include <optional>
#include <string>

#include "formats/companion_names.h"
#include "formats/dravok_format_file.h"
#include "formats/frequency_grid.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "core/text_files.h"
#include "formats/wave_parameter_file.h"
#include "orvane/orvane_reader.h"
#include "orvane/parametric_spectrum.h"
#include "orvane/record_adjustments.h"
#include "spectral/depth.h"

namespace quellan {
namespace {

constexpr int kNameWidth = 30;

// The answers of one run.
struct KelmarinRun {
  FrequencyGrid grid;
  int start = 0;                      // first TimeStamp of the window
  int end = 0;                        // last TimeStamp of the window
  int interval = 0;                   // hours; 0 writes every record
  DirectionLayout layout = DirectionLayout::kHalfPlane;
  int direction_option = 0;           // Kelmarin mode only
  SpreadingChoice spreading = SpreadingChoice::kWider;
  float height_factor = 1.0f;
  float grid_orientation = 0.0f;      // degrees, 0..360; 0 in full 2-D mode
  float boundary_depth = 0.0f;        // m, as typed
};

// The files of one run; the last three are written in Kelmarin mode only.
struct KelmarinFiles {
  OutputFile spectrum;
  OutputFile offshore;
  OutputFile table;
  OutputFile boundary;
  OutputFile dravok;
};

FrequencyGrid AskGrid(Console& console) {
  FrequencyGrid grid = AskTypedFrequencyGrid(console);
  if (grid.ff0 > 0.0f && grid.delf > 0.0f) return grid;
  // A grid that starts at or below 0 Hz, or does not rise, cannot hold the spectrum's energy.
  WriteLine(console, "*** ff0 and delf must be above 0; the default settings are kept");
  return MakeFrequencyGrid(30, 0.04f, 0.01f);
}

void WriteRecord(KelmarinFiles& files, const KelmarinRun& run, const OrvaneRecord& record, float height,
                 const ParametricSpectrum& spectrum, float output_direction) {
  WriteWaveParameterRow(files.offshore, OrvaneParameterRow(record, height, record.direction), ParameterVariant::kE);
  SpectrumRecordHeader header;
  header.stamp = record.stamp;
  header.wind_speed = record.wind_speed;
  header.wind_direction = 270.0f - record.wind_direction - run.grid_orientation;  // not wrapped
  header.peak_frequency = 1.0f / record.peak_period;
  const size_t values = static_cast<size_t>(spectrum.nf * spectrum.directions);
  WriteSpectrumRecord(files.spectrum, header, SpectrumHeaderLayout::kOrvane, {spectrum.density.data(), values},
                      spectrum.directions);
  if (run.layout != DirectionLayout::kHalfPlane) return;

  DravokRecord dravok;
  dravok.stamp = record.stamp;
  dravok.direction = output_direction;
  dravok.height = spectrum.Hs_b;
  dravok.peak_period = record.peak_period;
  dravok.gamma = spectrum.shape.gamma;
  dravok.nn = spectrum.shape.n;
  dravok.wind_speed = record.wind_speed;
  dravok.wind_direction = record.wind_direction;
  WriteDravokRecord(files.dravok, dravok);

  SpectralTableRow row;
  row.stamp = record.stamp;
  row.angle = spectrum.mean_direction;
  row.height = spectrum.Hs_b;
  row.peak_period = record.peak_period;
  row.gamma = spectrum.shape.gamma;
  row.wind = record.wind_speed;
  row.nn = spectrum.shape.n;
  row.depth = run.boundary_depth;
  WriteSpectralTableRow(files.table, row);

  WriteWaveParameterRow(files.boundary, OrvaneParameterRow(record, spectrum.Hs_b, output_direction),
                        ParameterVariant::kE);
}

}  // namespace

void RunOrvaneToKelmarin(Console& console) {
  WriteLine(console, "type the input filename");
  WriteLine(console, "(e.g., ST81113-1995.txt)");
  const std::string input_name = ReadFileName(console, kNameWidth, "the input file name");
  if (!InputFileFound(console, input_name)) return;

  KelmarinRun run;
  run.grid = AskGrid(console);
  const OrvaneColumnLayout layout = AskOrvaneColumnLayout(console, OrvaneTool::kKelmarin);

  WriteEmptyLine(console);
  WriteLine(console, "type start and end time stamps (yymmddhh)");
  WriteLine(console, "    (i.e., 0 99999999)");
  int window[2] = {};
  ReadInts(console, window, "the start and end time stamps");
  run.start = window[0];
  run.end = window[1];
  WriteEmptyLine(console);
  WriteLine(console, "type n to output very n-hr data");
  WriteLine(console, "  or 0 to output all data");
  run.interval = ReadInt(console, "the output interval");

  WriteEmptyLine(console);
  WriteLine(console, "Type 1 to write a full 2-D spectral file");
  WriteLine(console, "  or 2 to write a Kelmarin spectral file");
  const int output_choice = ReadInt(console, "the output choice");
  if (output_choice != 1 && output_choice != 2) {
    Fail("output choice " + std::to_string(output_choice) + " is neither 1 nor 2; no file was created");
  }
  const bool kelmarin = output_choice == 2;
  run.layout = kelmarin ? DirectionLayout::kHalfPlane : DirectionLayout::kFullCircle;
  if (kelmarin) {
    run.direction_option = AskDirectionOption(console);
    const int spreading_answer = AskSpreadingAnswer(console);
    run.spreading = SpreadingFromAnswer(spreading_answer);
    run.height_factor = AskHeightFactor(console, spreading_answer, FactorWording::kKelmarin);
  }

  WriteEmptyLine(console);
  WriteLine(console, "Type output spectrum filename (*.eng)");
  const std::string spectrum_name = ReadFileName(console, kNameWidth, "the output spectrum file name");
  WriteEmptyLine(console);

  const auto companion = [&](const char* suffix) {
    return CompanionName(spectrum_name, kNameWidth, CompanionStop::kDot, suffix);
  };
  const std::string offshore_name = companion("out");
  const std::string table_name = companion("txt");
  const std::string boundary_name = companion("dat");
  const std::string dravok_name = companion("doc");
  RefuseToReplaceInput(input_name, spectrum_name);
  RefuseToReplaceInput(input_name, offshore_name);
  if (kelmarin) {
    RefuseToReplaceInput(input_name, table_name);
    RefuseToReplaceInput(input_name, boundary_name);
    RefuseToReplaceInput(input_name, dravok_name);
  }

  KelmarinFiles files;
  files.offshore = CreateOutputFile(offshore_name);
  files.spectrum = CreateOutputFile(spectrum_name);
  WriteKelmarinSpectrumHeader(files.spectrum, Frequencies(run.grid), kelmarin ? 35 : 72);

  WriteEmptyLine(console);
  WriteLine(console, "***** Additional output files *****");
  WriteEmptyLine(console);
  WriteLine(console, "  Offshore wave Orvane-short file:");
  WriteNameLine(console, 12, offshore_name, kNameWidth);

  float depth_exponent = 0.0f;
  if (kelmarin) {
    files.table = CreateOutputFile(table_name);
    files.boundary = CreateOutputFile(boundary_name);
    files.dravok = CreateOutputFile(dravok_name);
    WriteLine(console, "  Kelmarin txt:");
    WriteNameLine(console, 12, table_name, kNameWidth);
    WriteLine(console, "  Kelmarin boundary Orvane-short file:");
    WriteNameLine(console, 12, boundary_name, kNameWidth);
    WriteLine(console, "  Optional Dravok Kelmarin input:");
    WriteNameLine(console, 12, dravok_name, kNameWidth);
    WriteEmptyLine(console);
    WriteSpectralTableHeader(files.table);

    run.grid_orientation = AskGridOrientation(console);
    WriteEmptyLine(console);
    WriteLine(console, "Type station depth (m)");
    const float station_depth = ReadReal(console, "the station depth");
    WriteEmptyLine(console);
    WriteLine(console, "Type the seaward grid boundary depth (m)");
    run.boundary_depth = ReadReal(console, "the seaward grid boundary depth");
    // ln(station / boundary) has no meaning for a depth at or below 0.
    if (!(station_depth > 0.0f)) {
      WriteLine(console, "*** station depth at or below 0: no depth factor is applied");
    } else if (!(run.boundary_depth > 0.0f)) {
      WriteLine(console, "*** boundary depth at or below 0: the depth factor takes its largest exponent, 30");
    }
    depth_exponent = DepthExponent(station_depth, run.boundary_depth);
  }

  const DirectionBins bins = MakeDirectionBins(run.layout, depth_exponent);
  OrvaneReader reader = OpenOrvaneReader(input_name, layout, OrvaneTool::kKelmarin);
  ParametricSpectrum spectrum;
  std::optional<int> last_stamp;
  OrvaneRecord record;
  while (ReadOrvaneRecord(reader, record)) {
    last_stamp = record.stamp;
    if (record.stamp < run.start) continue;
    if (record.stamp > run.end) break;
    const float theta_m =
        KelmarinMeanDirection(record.direction, run.grid_orientation, run.direction_option, run.layout);
    const float height = record.height * run.height_factor;
    // Every record in the window is built, written or not.
    SynthesizeDirectionalSpectrum(height, record.peak_period, theta_m, run.spreading, run.grid, bins, spectrum);
    const float output_direction = KelmarinOutputDirection(spectrum.mean_direction, run.grid_orientation);
    if (!OnOutputInterval(record.hh, run.interval)) continue;
    // A height factor or a depth ratio far beyond any sea (a boundary some 10^15
    // times deeper than the station) carries the densities past single precision,
    // and their sums become inf or NaN: say so rather than write a meaningless record.
    if (!std::isfinite(spectrum.Hs_b) || !std::isfinite(spectrum.mean_direction)) {
      Fail(LocatedError(reader.file.name, reader.file.line_number,
                        "the spectrum of this record exceeds single precision; check the height correction "
                        "factor and the depths"));
    }
    WriteRecord(files, run, record, height, spectrum, output_direction);
  }
  reader.file.stream.close();
  CloseOutputFile(files.spectrum);
  CloseOutputFile(files.offshore);
  CloseOutputFile(files.table);
  CloseOutputFile(files.boundary);
  CloseOutputFile(files.dravok);

  WriteEmptyLine(console);
  if (last_stamp) {
    WriteLineWithNumber(console, "ending wave processed time stamp = ", static_cast<long long>(*last_stamp));
  } else {
    // No good record at all: there is no stamp to show.
    WriteLine(console, "ending wave processed time stamp = none");
  }
  FinishRun(console);
}

}  // namespace quellan
