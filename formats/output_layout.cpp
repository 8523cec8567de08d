/*
 * Tells a file's layout by tests in a fixed order, the first match deciding, and gives each layout
 * a display name. The netCDF signature is tested before a line is read as text; the tests of what
 * the first line says come next, ahead of the one that goes by length alone.
 */
#include "formats/output_layout.h"

#include "core/text_files.h"
#include "formats/boundary_reader.h"
#include "formats/estimator_diagnostics_file.h"
#include "formats/kelmarin_spectrum_reader.h"
#include "formats/wave_parameter_reader.h"

namespace quellan {

OutputLayout RecogniseOutputLayout(const std::string& name) {
  InputFile file = OpenInputFile(name);
  if (IsNetcdfFile(name)) return OutputLayout::kNetcdfSpectra;
  std::string line;
  if (!ReadLine(file, line)) return OutputLayout::kEmpty;
  if (IsSwanFirstLine(line)) return OutputLayout::kSwanSpectra;
  if (line == "SPECTRAL TABLE") return OutputLayout::kSpectralTable;
  if (EstimatorOfDiagnosticsLine(line)) return OutputLayout::kEstimatorDiagnostics;
  if (SpectrumCountsOfLine(line)) return OutputLayout::kSpectrum;
  // Only the length counts here, so a 79-character line that an earlier test accepts never gets
  // this far.
  if (line.size() == 79) return OutputLayout::kDravok;
  if (ParameterVariantOfLine(line) && line.starts_with("   0 ")) return OutputLayout::kWaveParameters;
  // A line of 50 characters is quoted as its first 40 and "...", one of exactly 40 in full.
  std::string shown = line.substr(0, 40);
  if (shown.size() < line.size()) shown += "...";
  Fail(LocatedError(name, 1, "\"" + shown + "\" is none of the program's output layouts"));
}

const char* OutputLayoutName(OutputLayout layout) {
  switch (layout) {
    case OutputLayout::kEmpty: return "empty file";
    case OutputLayout::kSpectrum: return "Kelmarin spectrum file";
    case OutputLayout::kWaveParameters: return "wave parameter file";
    case OutputLayout::kSpectralTable: return "spectral table";
    case OutputLayout::kDravok: return "Dravok format file";
    case OutputLayout::kSwanSpectra: return "SWAN spectral file";
    case OutputLayout::kNetcdfSpectra: return "netCDF spectra";
    case OutputLayout::kEstimatorDiagnostics: return "estimator diagnostics file";
  }
  return "";
}

}  // namespace quellan
