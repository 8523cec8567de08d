#pragma once
// The directional spectra that the model boundary writers take (SWAN, TPAR,
// WAVEWATCH III, CF netCDF), and the writer interface they share: Begin with the
// run's grid, Record per time in order, End. A record is formatted into its bytes
// by Format, which may run on any thread; Record then writes them in input order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/notices.h"

namespace quellan {

/// What every file of a run shares: the grid and the station.
struct BoundaryGrid {
  std::vector<float> frequencies;  // band centres, Hz, increasing
  int directions = 36;             // bins centred on 0, 360/n, ... degrees, nautical, coming from
  std::optional<float> latitude;   // degrees north, when known
  std::optional<float> longitude;  // degrees east, when known
  std::optional<float> depth;      // water depth at the station, m, when known
  std::string station;             // the station's name (the input file's name)
};

/// What TPAR and the summary lines give of a record, computed from its densities.
struct BoundaryParameters {
  float Hs = 0.0f;              // 4 sqrt(m0), m
  float Tp = 0.0f;              // 1 / fp, s (0 without energy)
  float peak_direction = 0.0f;  // mean direction of the peak band, degrees, nautical, coming from
  float peak_spread = 0.0f;     // directional spread of the peak band, degrees, sqrt(2 (1 - m1))
  bool has_energy = false;      // some band holds energy
};

/// One time of a run.
struct BoundaryRecord {
  long long time = 0;              // seconds since 1970-01-01 00:00 UTC
  std::span<const float> density;  // m^2/Hz/degree, frequency-major on the grid; empty: no data
  BoundaryParameters parameters;   // of `density`
  std::optional<float> wind_speed;      // 10-m wind, m/s, when known
  std::optional<float> wind_direction;  // degrees, nautical, coming from, when known
};

/// One model file. Begin, Record and End run on the thread that writes the run's
/// files, in input order; Format on any thread, before its Record.
class BoundaryWriter {
 public:
  virtual ~BoundaryWriter() = default;
  /// Writes the header of the run's grid (called once, before the first record).
  virtual void Begin(const BoundaryGrid& grid) = 0;
  /// Formats `record` into `bytes` (left empty by writers that store values, not text).
  virtual void Format(const BoundaryRecord& record, std::string& bytes) const = 0;
  /// Writes one record, with what Format gave; `bytes` may be taken.
  virtual void Record(const BoundaryRecord& record, std::string& bytes) = 0;
  /// Finishes and closes the file (a failure ends the run naming it); tells what
  /// was left out to `notices`.
  virtual void End(NoticeSink& notices) = 0;
};

/// Band widths of centres `f` (Hz): half the distance to each neighbour on either
/// side, the outer bands mirrored (as xarray-based tools integrate). One band: 1.
[[nodiscard]] std::vector<float> BandWidths(std::span<const float> f);

/// Hs, Tp and the peak band's mean direction and spread of `density` (m^2/Hz/degree,
/// frequency-major, `directions` bins centred on 0, 360/n, ... nautical, coming from).
[[nodiscard]] BoundaryParameters BoundaryParametersOf(std::span<const float> frequencies,
                                                      std::span<const float> band_widths, int directions,
                                                      std::span<const float> density);

/// Re-bins going-to densities (m^2/Hz/rad, `nf` rows of `from_bins` bins, bin k of a
/// row centred on (first_bin + sense k) 360 / from_bins degrees, nautical, with sense
/// +1, or -1 for rows that run counterclockwise) onto `to_bins` coming-from bins
/// centred on 0, 360 / to_bins, ... degrees, in m^2/Hz/degree. Energy is kept: each
/// source bin goes whole to the output bin it lies in, or half to each of the two it
/// borders. from_bins / to_bins must be 1 or even.
void ComingFromDensities(std::span<const float> going_to, int nf, int from_bins, int first_bin, int to_bins,
                         std::span<float> out, int sense = 1);

/// Whether ComingFromDensities can take `from_bins` onto `to_bins`.
[[nodiscard]] bool CanRebinDirections(int from_bins, int to_bins);

}  // namespace quellan
