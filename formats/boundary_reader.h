#pragma once
// Reads back the model boundary files this program writes (SWAN's 2-D spectral
// file, the CF / wavespectra netCDF file and the WAVEWATCH III station file), one
// record at a time, into one convention: frequencies in Hz, directions nautical,
// coming from, densities in m^2/Hz/degree.

#include <optional>
#include <string>
#include <vector>

#include "core/text_files.h"

namespace quellan {

/// Whether `name` starts as a netCDF file (classic "CDF" or netCDF-4's HDF5 signature).
[[nodiscard]] bool IsNetcdfFile(const std::string& name);

/// Whether `line` is the first line of a SWAN spectral file.
[[nodiscard]] bool IsSwanFirstLine(const std::string& line);

struct BoundaryFileRecord {
  long long time = 0;            // seconds since 1970-01-01 00:00 UTC
  long line = 0;                 // SWAN: the line of its time; netCDF: its time index + 1
  bool has_data = true;          // false: NODATA, or fill values
  std::vector<float> densities;  // m^2/Hz/degree, frequency-major on `directions` (zeros for ZERO)
};

struct BoundaryReader {
  std::string name;
  bool netcdf = false;
  std::vector<float> frequencies;  // Hz
  std::vector<float> directions;   // degrees, nautical, coming from, in file order (after conversion)
  // SWAN:
  std::optional<InputFile> file;
  // netCDF:
  int id = -1;
  int efth = -1;
  bool ww3 = false;                // WW3 station file: going to and per radian in the file
  size_t times = 0;                // records in the file
  size_t next = 0;                 // the next record to read
  std::vector<double> time_values; // seconds since 1970
  float fill = 0.0f;               // efth's fill value
  ~BoundaryReader();
};

/// Opens `name` and reads its grid; a file that is none of these, or out of its
/// layout, ends the run naming file and line (or variable).
void OpenBoundaryReader(const std::string& name, BoundaryReader& reader);

/// Reads the next record; false at the end.
[[nodiscard]] bool ReadBoundaryFileRecord(BoundaryReader& reader, BoundaryFileRecord& record);

}  // namespace quellan
