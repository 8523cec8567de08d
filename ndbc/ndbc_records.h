#pragma once
// The per-record steps of the NDBC converter between the reader and the
// writers: the parameter row with its missing markers, the buoy peak, the
// brackets and interpolation of the buoy bands onto the output grid, and the
// wind of a Kelmarin record header.

#include <array>
#include <span>

#include "spectral/frequency_grid.h"
#include "formats/wave_parameter_file.h"
#include "ndbc/ndbc_coefficients.h"
#include "ndbc/ndbc_reader.h"
#include "ndbc/wind_adjustment.h"

namespace quellan {

/// The values of the last parameter line that the spectra after it use.
struct LastParameters {
  float U = kMissingValue;           // 10-m wind speed, m/s (99 missing)
  float Udir = kMissingDirection;    // wind direction, degrees, nautical, coming from (999, or above 900, missing)
  float Hs = 99.0f;                      // significant wave height, m (above 20 missing)
  float wave_direction = 999.0f;         // mean wave direction, degrees, nautical, coming from (above 900 missing)
};

/// A parameter line ready for the full-plane parameter file.
struct ParameterOutcome {
  bool write_row = false;    // false when both the waves and the wind direction are missing
  bool count_height = false; // the wave data are valid: Hs enters the average
  WaveParameterRow row;      // the row to write (variant C)
  LastParameters last;       // what the following spectra use
};

/// Applies the wave check (Hs above 20 m, or Hs + Tm + Tp below 0.1: 99, 99,
/// 99 and 999) and the missing-wind rules (a direction above 900 or a speed
/// above 90 makes the speed 99, and the direction the marker 999) to one
/// adjusted parameter line.
[[nodiscard]] ParameterOutcome ParameterRowOf(const NdbcObservation& observation, const AdjustedWind& wind);

/// The last parameters of a line the reader ignored: its values as decoded, a
/// missing speed (above 90) or direction (above 900) written as 99 or 999.
[[nodiscard]] LastParameters LastParametersOf(const NdbcObservation& observation);

/// The buoy peak period Tb, s: 1/f of the band of largest band energy (ties to
/// the lower band); `previous` when no band holds positive energy.
[[nodiscard]] float BuoyPeakPeriod(const NdbcSpectrum& spectrum, float previous);

/// The two buoy bands (1-based) an output frequency lies between.
struct FrequencyBracket {
  int lo = 1;  // band with f(lo) ≤ fj, or the nearest end band
  int up = 1;  // lo + 1, or lo itself outside the buoy's bands
};

/// The brackets of every output frequency over the bands of one spectrum,
/// with the band frequencies they were made from.
struct FrequencyBrackets {
  int n = 0;                                       // bands of the spectrum they were made from (0: none yet)
  std::array<float, kNdbcMaxBands> f{};            // those band frequencies, Hz
  std::array<FrequencyBracket, kMaxGridFrequencies> of{};  // bracket of output frequency j in element j - 1
};

/// Makes the brackets of `grid` over the bands of `spectrum`: f(k) ≤ fj < f(k+1)
/// (the last match counts); below the first band band 1, from the last band on band n.
void MakeFrequencyBrackets(const FrequencyGrid& grid, const NdbcSpectrum& spectrum, FrequencyBrackets& brackets);

/// True when `brackets` were made on exactly the band frequencies of `spectrum`.
[[nodiscard]] bool BracketsFit(const FrequencyBrackets& brackets, const NdbcSpectrum& spectrum);

/// Fills one Cartesian row per output frequency: w·C(lo) + (1 - w)·C(up) with
/// w = |(fj - f(up)) / (f(lo) - f(up))|, or C(lo) alone when lo = up; on the
/// bins of `arc` and those beside them in its blocks of 16 bins alone (of
/// `cartesian` only they are read), the others left as they are.
void InterpolatedRows(const FrequencyGrid& grid, const NdbcSpectrum& spectrum, const FrequencyBrackets& brackets,
                      const NdbcDirectionRows& cartesian, std::span<DirectionRow> rows, DirectionArc arc = {});

/// The wind of a Kelmarin record header.
struct HeaderWind {
  float U = 0.0f;          // m/s, 0 when missing
  float direction = 0.0f;  // degrees, going to, counterclockwise from the grid x-axis, -270..90 (-90 missing)
};

/// (270 - Udir) - x brought into -270..90 by one step each way; a missing
/// speed (above 90) or direction (above 900) gives 0 m/s toward -90.
[[nodiscard]] HeaderWind KelmarinWind(float U, float Udir, float orientation);

}  // namespace quellan
