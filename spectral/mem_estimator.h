#pragma once
// The closed-form maximum entropy estimate of one buoy band's directional
// distribution on 144 bins of 2.5 degrees, from the band's energy density and
// its first four Fourier coefficients.

#include <array>
#include <cstdint>
#include <span>

namespace quellan {

/// Direction bins of a full-circle spectrum: bin d (1..144) is centred on 2.5·d degrees.
inline constexpr int kDirectionBins = 144;

/// The bin width in radians, 2.5 degrees; also the integration weight of a bin.
inline constexpr float kDirectionBinWidth = 0.043633226f;

/// One band's values on the 144 bins; element d - 1 holds bin d.
using DirectionRow = std::array<float, kDirectionBins>;

/// The bins of a row that its reader needs: `count` elements from element
/// `first` on (0-based), going round past bin 144 to bin 1 where they reach it.
/// The default is the whole circle.
struct DirectionArc {
  int first = 0;               // 0..143
  int count = kDirectionBins;  // 0..144

  /// True when element i (0..143) lies on the arc.
  [[nodiscard]] constexpr bool Holds(int i) const {
    return (i - first + kDirectionBins) % kDirectionBins < count;
  }
};

/// The shortest arc holding every element named in `bins` (each 0..143): the
/// circle less its longest run of elements not named. Empty (count 0) for no bins.
[[nodiscard]] DirectionArc ArcHolding(std::span<const std::uint8_t> bins);

/// Multipliers longer than this make the exponential too sharp for single
/// precision; they are scaled to length 1, which gives a broad distribution.
inline constexpr float kRenormalisationLimit = 50.0f;

/// cos θ, sin θ, cos 2θ and sin 2θ of the 144 bins, θ = 2.5·d degrees.
struct MemTables {
  DirectionRow cos1{};  // cos θ
  DirectionRow sin1{};  // sin θ
  DirectionRow cos2{};  // cos 2θ, the double angle formed as θ + θ
  DirectionRow sin2{};  // sin 2θ, likewise
};

/// Builds the four direction tables (once per run or per spectrum: the values are the same).
[[nodiscard]] MemTables MakeMemTables();

/// The Lagrange multipliers of a band's closed-form distribution, after renormalisation.
struct MemMultipliers {
  float lambda1 = 0.0f;       // of cos θ
  float lambda2 = 0.0f;       // of sin θ
  float lambda3 = 0.0f;       // of cos 2θ
  float lambda4 = 0.0f;       // of sin 2θ
  bool renormalised = false;  // scaled to length 1, or zero when not finite
};

/// The closed-form multipliers of a1, b1, a2, b2, as EstimateBand uses them
/// (also the start of the exact maximum-entropy solution).
[[nodiscard]] MemMultipliers ClosedFormMultipliers(float a1, float b1, float a2, float b2);

/// Fills `density` (m^2/Hz/rad, bins in the frame of the coefficients) with
/// E (m^2/Hz) times the maximum entropy distribution of a1, b1, a2, b2, which
/// integrates to 1 over the circle. Returns true when the multipliers were
/// renormalised (their length above 50, or not finite: then the distribution
/// is broad, or uniform for non-finite multipliers).
[[nodiscard]] bool EstimateBand(const MemTables& tables, float E, float a1, float b1, float a2, float b2,
                                DirectionRow& density);

/// One band's input to the estimator.
struct MemBand {
  float E = 0.0f;   // energy density, m^2/Hz
  float a1 = 0.0f;  // first-order Fourier coefficients of the distribution
  float b1 = 0.0f;
  float a2 = 0.0f;  // second-order
  float b2 = 0.0f;
};

/// EstimateBand of every bands[k] into densities[k] (the same size), with the
/// same bits; eight bands at a time where VectorMathUsable(), sixteen where
/// VectorMathAvx512Usable() too. Returns how many bands were renormalised.
/// Only the bins of `arc` are sure to be estimated: every other bin holds its
/// estimate (the vector paths estimate the blocks of eight bins that meet the
/// arc) or 0. Each
/// band's sum runs over the whole circle whatever the arc, so a bin estimated
/// has the same bits as with the whole circle.
[[nodiscard]] int EstimateBands(const MemTables& tables, std::span<const MemBand> bands,
                                std::span<DirectionRow> densities, DirectionArc arc = {});

}  // namespace quellan
