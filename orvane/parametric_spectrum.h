#pragma once
// The parametric directional spectrum of an Orvane record: a peak-enhanced
// frequency shape scaled to the record's height, a cos^n spreading of the half
// angle, and on the half plane the depth weight (cos θ)^p.

#include <array>
#include <span>

#include "spectral/frequency_grid.h"

namespace quellan {

/// The most direction bins a parametric spectrum holds (the full circle).
inline constexpr int kMaxParametricDirections = 72;

/// The two direction grids of 5 degrees.
enum class DirectionLayout {
  kHalfPlane,   // 35 bins, -85 to 85, going to, counterclockwise from the grid x-axis
  kFullCircle,  // 72 bins, 0 to 355, going to, clockwise from north
};

/// The user's spreading answer: 1 is small, every other answer wider.
enum class SpreadingChoice { kSmall, kWider };

/// The direction bins of a run with their sines, cosines and depth weights.
struct DirectionBins {
  DirectionLayout layout = DirectionLayout::kHalfPlane;
  int count = 0;                                           // 35 or 72
  std::array<float, kMaxParametricDirections> theta{};     // bin centres, degrees
  std::array<float, kMaxParametricDirections> sine{};      // sin θ
  std::array<float, kMaxParametricDirections> cosine{};    // cos θ
  std::array<float, kMaxParametricDirections> weight{};    // (cos θ)^p on the half plane, 1 on the full circle
};

struct ShapeParameters {
  float gamma = 0.0f;  // peak enhancement, 3 + tanh(0.1 Tp)
  int n = 0;           // spreading exponent, trunc(c (1 + tanh(0.1 Tp))), c = 40 small, 10 wider
};

/// One record's spectrum and what it holds.
struct ParametricSpectrum {
  int nf = 0;                  // frequencies
  int directions = 0;          // direction bins
  std::array<float, kMaxGridFrequencies * kMaxParametricDirections> density{};  // m^2/Hz/rad, frequency-major
  ShapeParameters shape;       // the γ and n it was built with
  float Hs_b = 0.0f;           // height of the built spectrum, m
  float mean_direction = 0.0f; // θ̄, degrees in the frame of the layout, -180 to 180
};

/// The answer 1 is the small distribution; any other answer the wider one.
[[nodiscard]] SpreadingChoice SpreadingFromAnswer(int answer);

/// G(s) = 2^(2s-1) Γ(s+1)^2 / Γ(2s+1) to six figures, s = 1..100 (clamped into that range).
[[nodiscard]] float SpreadingNorm(int s);

/// γ and n from the peak period Tp (s) and the spreading choice.
[[nodiscard]] ShapeParameters ComputeShapeParameters(float Tp, SpreadingChoice choice);

/// The bins of `layout`; `depth_exponent` p weighs the half plane only.
[[nodiscard]] DirectionBins MakeDirectionBins(DirectionLayout layout, float depth_exponent);

/// Builds the spectrum of height Hs (m), peak period Tp (s) and mean direction
/// theta_m (degrees, frame of the bins) on `grid` and `bins` into `spectrum`.
/// A grid whose energies are not finite and positive (no frequency above 0 Hz)
/// gives a spectrum of zeros; a spectrum beyond float range gives a Hs_b or θ̄
/// that is not finite.
void SynthesizeDirectionalSpectrum(float Hs, float Tp, float theta_m, SpreadingChoice choice,
                                   const FrequencyGrid& grid, const DirectionBins& bins,
                                   ParametricSpectrum& spectrum);

/// The most spectra SynthesizeDirectionalSpectra builds at once.
inline constexpr size_t kSpectraAtOnce = 8;

/// One spectrum of SynthesizeDirectionalSpectra.
struct SpectrumRequest {
  float Hs = 0.0f;       // m
  float Tp = 0.0f;       // s
  float theta_m = 0.0f;  // degrees, frame of the bins
};

/// Builds the spectra of up to kSpectraAtOnce `requests` on one grid and one set
/// of bins, spectrum r into *spectra[r]: each the same, bit for bit, as
/// SynthesizeDirectionalSpectrum builds it alone, but the sums of the spectra run
/// side by side instead of one after another.
void SynthesizeDirectionalSpectra(std::span<const SpectrumRequest> requests, SpreadingChoice choice,
                                  const FrequencyGrid& grid, const DirectionBins& bins,
                                  std::span<ParametricSpectrum* const> spectra);

}  // namespace quellan
