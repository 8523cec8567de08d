#pragma once
// The projection of a buoy's full-circle spectrum onto the Kelmarin grid's half
// plane: 35 directions, -85 to +85 degrees by 5 from the grid's x-axis, with the
// depth factor (cos θ)^p, the integrated parameters, optional height matching,
// and the run totals behind the average half-plane height.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/angles.h"
#include "core/missing.h"
#include "spectral/frequency_grid.h"
#include "spectral/full_plane_spectrum.h"
#include "spectral/mem_estimator.h"

namespace quellan {

/// The number of half-plane directions.
inline constexpr int kHalfPlaneDirections = 35;

/// The two bins an output direction falls between (1-based bins of a DirectionRow).
struct DirectionBracket {
  int lower = 1;             // bin Lk, 1..144
  int upper = 144;           // bin Uk, 1..144
  float lower_weight = 0.0f; // Wk, 0..1; the upper bin gets 1 - Wk
};

/// The direction tables as the projection reads them, in groups of four
/// directions (the padding takes bin 1 with no weight). Between bin 144 and
/// bin 1 the two bins stand the other way round, with their weights.
inline constexpr size_t kPaddedDirections = 36;
inline constexpr size_t kDirectionGroups = kPaddedDirections / 4;
struct ProjectionTables {
  std::array<std::uint8_t, kPaddedDirections> lower{};  // 0-based bin of lower_weight
  std::array<std::uint8_t, kPaddedDirections> upper{};  // 0-based bin of upper_weight
  std::array<float, kPaddedDirections> lower_weight{};
  std::array<float, kPaddedDirections> upper_weight{};
  std::array<float, kPaddedDirections> depth_factor{};
  std::array<float, kPaddedDirections> cos_theta{};
  std::array<float, kPaddedDirections> sin_theta{};
  std::array<int, kDirectionGroups> pairs_at{};  // per group: where its eight bins start when they stand
                                                 // side by side (lower, upper, lower, ...), else -1
};

/// Everything fixed for a run: orientation, grid and direction tables with their depth factors.
struct HalfPlaneSetup {
  float orientation = 0.0f;     // GridOrientation x, Cartesian degrees, after OrientationInRange
  FrequencyGrid grid;           // output frequencies, Hz
  std::array<float, kHalfPlaneDirections> theta{};         // θk = 5k - 90, degrees from the x-axis
  std::array<float, kHalfPlaneDirections> cos_theta{};     // cos θk
  std::array<float, kHalfPlaneDirections> sin_theta{};     // sin θk
  std::array<float, kHalfPlaneDirections> depth_factor{};  // (cos θk)^p
  std::array<DirectionBracket, kHalfPlaneDirections> brackets{};  // source bins of each θk
  ProjectionTables tables;  // the same, as Project reads them
};

/// The bins of a row that Project reads for the 35 directions: every bin their
/// brackets name, whatever its weight (about 70 bins, round past bin 144 for
/// some orientations). Bins off the arc never reach Project's results; some
/// are loaded beside those of the arc into lanes it sets aside.
[[nodiscard]] inline DirectionArc ProjectedArc(const HalfPlaneSetup& setup) {
  std::array<std::uint8_t, 2 * kHalfPlaneDirections> bins{};
  for (size_t k = 0; k < kHalfPlaneDirections; ++k) {
    bins[2 * k] = setup.tables.lower[k];
    bins[2 * k + 1] = setup.tables.upper[k];
  }
  return ArcHolding(bins);
}

/// How the written spectrum is rescaled; any other answer behaves as kNone.
enum class HeightMatchOption {
  kNone = 0,       // no rescaling
  kHalfPlane = 1,  // match the half-plane height before the depth factor
  kFullPlane = 2,  // match the buoy's full-plane height, weighted by direction
};

/// The option of a typed answer: 1 and 2 as such, anything else kNone.
[[nodiscard]] HeightMatchOption HeightMatchOptionFromAnswer(int answer);

/// The orientation as typed brought into 0..360: below 0 add 360, then 360 or more
/// subtract 360, and what is still outside (beyond one turn) takes the remainder of
/// whole turns (800 gives 80, -800 gives 280). Infinities and NaN come back unchanged.
[[nodiscard]] float OrientationInRange(float typed_degrees);

/// The bracket of the Cartesian going-to direction a (0..360 degrees): a bin
/// centre 2.5·i (i ≤ 143) takes bin i alone; a below 2.5 lies between bin 144
/// (0 degrees) and bin 1; a = 360 takes bin 144 alone.
[[nodiscard]] DirectionBracket BracketOf(float a);

/// Builds the run's tables from the typed orientation, p and the output grid.
[[nodiscard]] HalfPlaneSetup MakeHalfPlaneSetup(float typed_orientation, float depth_exponent,
                                                const FrequencyGrid& grid);

/// The half-plane spectrum before scaling, m^2/Hz/rad: frequency j (0-based)
/// holds values[35·j .. 35·j + 34], directions -85 to +85.
struct HalfPlaneSpectrum {
  std::array<float, kMaxGridFrequencies * kHalfPlaneDirections> values{};
};

/// One record's integrated half-plane parameters.
struct HalfPlaneParameters {
  bool has_energy = false;         // false: no energy reaches the half plane (see Project)
  float half_height = 0.0f;        // after the depth factor, m
  float buoy_half_height = 0.0f;   // before the depth factor, m
  float fp = 0.0f;                 // peak frequency, Hz (0 without energy)
  float Tp = 0.0f;                 // peak period 1/fp, s (99 without energy)
  float Tm = 0.0f;                 // mean period, s (99 without energy)
  float grid_mean_direction = 0.0f;       // degrees from the x-axis, counterclockwise, going to, -180..180 (999 without energy)
  float nautical_mean_direction = 0.0f;   // degrees, clockwise from north, coming from, 0..<360 (999 without energy)
  float scale = 1.0f;              // factor applied to every written spectral value
  float reported_height = 0.0f;    // height for the parameter files and the table, m
};

/// Projects one record. `rows` holds one Cartesian going-to row per output
/// frequency (setup.grid.nf rows, m^2/Hz/rad; missing rows count as zero),
/// chosen or interpolated by the caller; Hs (m) and Dp (degrees, nautical, coming from) are the buoy's own
/// values. Fills `spectrum` (unscaled) and returns the parameters. A record
/// whose half-plane spectrum holds no positive energy (or sums beyond float
/// range) has has_energy false, heights 0, fp 0, periods 99, directions 999 and
/// scale 1; no parameter is NaN or infinite as long as the rows are finite.
[[nodiscard]] HalfPlaneParameters Project(const HalfPlaneSetup& setup, std::span<const DirectionRow> rows,
                                          float Hs, float Dp, HeightMatchOption option,
                                          HalfPlaneSpectrum& spectrum);

/// The scaled values to write: Scale · S for the setup's nf × 35 values, frequency-major.
/// Returns whether every one of them is finite.
[[nodiscard]] bool ScaledSpectrum(const HalfPlaneSetup& setup, const HalfPlaneSpectrum& spectrum, float scale,
                    HalfPlaneSpectrum& scaled);

/// The count and sum of the reported heights of the records written.
struct HalfPlaneTotals {
  int count = 0;             // records written
  float height_sum = 0.0f;   // sum of their reported heights, m
};

/// Adds one written record to the totals.
void CountRecord(HalfPlaneTotals& totals, const HalfPlaneParameters& parameters);

/// The average reported height, m; 0 when no record was written, 99 (missing)
/// when the heights add up beyond float range.
[[nodiscard]] float AverageReportedHeight(const HalfPlaneTotals& totals);

}  // namespace quellan
