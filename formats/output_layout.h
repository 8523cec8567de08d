#pragma once
// Which of the program's own files a file is, told by its first line.

#include <string>

namespace quellan {

enum class OutputLayout {
  kEmpty,           // no line at all (a full 2-D run that wrote no record)
  kSpectrum,        // Kelmarin spectrum file, either variant
  kWaveParameters,  // wave parameter file, any variant
  kSpectralTable,   // spectral table
  kDravok,          // Dravok format file
  kSwanSpectra,     // SWAN 2-D spectral file (--swan)
  kNetcdfSpectra,   // netCDF spectra (--netcdf, --ww3)
  kEstimatorDiagnostics,  // estimator diagnostics file
};

/// The layout of `name` by its first line: "SPECTRAL TABLE", a count line, a line of
/// 53, 57 or 59 characters starting "   0 " (wave parameters) or a 79-character line
/// (Dravok), "# quellan estimator diagnostics: " (estimator diagnostics), "SWAN" (a SWAN
/// spectral file) or netCDF's signature. Any other first line ends the run: `x.txt:1: "..." is none of the program's
/// output layouts`; a file that cannot be opened ends it naming the file.
[[nodiscard]] OutputLayout RecogniseOutputLayout(const std::string& name);

/// "Kelmarin spectrum file", "wave parameter file", ... for notes and titles.
[[nodiscard]] const char* OutputLayoutName(OutputLayout layout);

}  // namespace quellan
