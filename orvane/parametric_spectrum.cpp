#include "orvane/parametric_spectrum.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/angles.h"

namespace quellan {
namespace {

// The half of kParametricRadiansPerDegree for the half angle of the spreading
// function, and the 5-degree bin width in radians, as the model's own tools use them.
constexpr float kHalfRadiansPerDegree = 0.00872664f;
constexpr float kBinWidth = 0.0872664f;

// G(s) = 2^(2s-1) Γ(s+1)^2 / Γ(2s+1) for s = 1..100, to six significant figures;
// G(s)/π normalises cos^(2s)(θ/2) over the full circle (Longuet-Higgins et al. 1963).
constexpr float kSpreadingNorm[100] = {
    1.0f,     1.33333f, 1.6f,     1.82857f, 2.03175f, 2.21645f, 2.38695f, 2.54608f, 2.69585f, 2.83773f,
    2.97286f, 3.10212f, 3.2262f,  3.34569f, 3.46106f, 3.57271f, 3.68097f, 3.78614f, 3.88847f, 3.98817f,
    4.08545f, 4.18046f, 4.27335f, 4.36428f, 4.45334f, 4.54066f, 4.62634f, 4.71045f, 4.79309f, 4.87433f,
    4.95424f, 5.03288f, 5.11031f, 5.18658f, 5.26175f, 5.33586f, 5.40895f, 5.48107f, 5.55225f, 5.62253f,
    5.69195f, 5.76053f, 5.8283f,  5.89529f, 5.96153f, 6.02704f, 6.09185f, 6.15597f, 6.21943f, 6.28226f,
    6.34446f, 6.40605f, 6.46706f, 6.5275f,  6.58739f, 6.64673f, 6.70556f, 6.76386f, 6.82168f, 6.879f,
    6.93585f, 6.99224f, 7.04818f, 7.10368f, 7.15874f, 7.21339f, 7.26763f, 7.32146f, 7.3749f,  7.42796f,
    7.48064f, 7.53295f, 7.5849f,  7.6365f,  7.68775f, 7.73866f, 7.78924f, 7.8395f,  7.88943f, 7.93905f,
    7.98836f, 8.03737f, 8.08608f, 8.1345f,  8.18263f, 8.23048f, 8.27806f, 8.32536f, 8.3724f,  8.41917f,
    8.46569f, 8.51195f, 8.55796f, 8.60372f, 8.64924f, 8.69453f, 8.73958f, 8.7844f,  8.82899f, 8.87335f,
};

// The unnormalised shape of one frequency: a JONSWAP-type peak whose enhancement
// uses one width on both sides (100 = 1/(2σ²), σ about 0.07), and a low-frequency
// exponent capped at 20 so the far tail stays small but above zero.
float FrequencyShape(float f, float fp, float gamma) {
  if (!(f > 0.0f)) return 0.0f;  // a frequency at or below 0 Hz holds no energy
  const float x = f / fp - 1.0f;
  const float r = std::exp(-100.0f * (x * x));
  const float ratio = fp / f;
  const float ratio2 = ratio * ratio;
  const float q = std::min(20.0f, 1.25f * (ratio2 * ratio2));
  const float f2 = f * f;
  return std::pow(gamma, r) * std::exp(-q) / (f2 * f2 * f);
}

// θ(j) - θm into -180..180. Record directions are within a few turns; a far-off
// value is first reduced exactly so the single steps always suffice.
float AngleDifference(float theta, float theta_m) {
  float delta = theta - theta_m;
  if (delta > 540.0f || delta < -540.0f) delta = std::fmod(delta, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  if (delta < -180.0f) delta += 360.0f;
  return delta;
}

}  // namespace

SpreadingChoice SpreadingFromAnswer(int answer) {
  return answer == 1 ? SpreadingChoice::kSmall : SpreadingChoice::kWider;
}

float SpreadingNorm(int s) { return kSpreadingNorm[std::clamp(s, 1, 100) - 1]; }

ShapeParameters ComputeShapeParameters(float Tp, SpreadingChoice choice) {
  const float t = std::tanh(0.1f * Tp);
  const float c = choice == SpreadingChoice::kSmall ? 40.0f : 10.0f;
  ShapeParameters shape;
  shape.gamma = 3.0f + t;
  shape.n = static_cast<int>(c * (1.0f + t));
  return shape;
}

DirectionBins MakeDirectionBins(DirectionLayout layout, float depth_exponent) {
  DirectionBins bins;
  bins.layout = layout;
  bins.count = layout == DirectionLayout::kHalfPlane ? 35 : 72;
  for (int j = 0; j < bins.count; ++j) {
    const size_t k = static_cast<size_t>(j);
    const int degrees = layout == DirectionLayout::kHalfPlane ? 5 * (j + 1) - 90 : 5 * j;
    bins.theta[k] = static_cast<float>(degrees);
    bins.sine[k] = std::sin(bins.theta[k] * kParametricRadiansPerDegree);
    bins.cosine[k] = std::cos(bins.theta[k] * kParametricRadiansPerDegree);
    // cos θ is at least 0.0872 on the half plane (|θ| <= 85), so the weight is defined.
    bins.weight[k] = layout == DirectionLayout::kHalfPlane ? std::pow(bins.cosine[k], depth_exponent) : 1.0f;
  }
  return bins;
}

namespace {

// What a spectrum is built from before its sums: the scaled frequency shape and
// the spreading of each bin, with the spectrum's sizes and shape parameters set.
struct SpectrumFactors {
  std::array<float, kMaxGridFrequencies> energy{};
  std::array<float, kMaxParametricDirections> spreads{};
};

void PrepareSpectrum(float Hs, float Tp, float theta_m, SpreadingChoice choice, const FrequencyGrid& grid,
                     const DirectionBins& bins, ParametricSpectrum& spectrum, SpectrumFactors& factors) {
  const int nf = std::clamp(grid.nf, 0, kMaxGridFrequencies);
  const int ndir = std::clamp(bins.count, 0, kMaxParametricDirections);
  spectrum.nf = nf;
  spectrum.directions = ndir;
  spectrum.shape = ComputeShapeParameters(Tp, choice);
  const float fp = 1.0f / Tp;

  // Frequency shape, scaled so that 4 sqrt(delf ΣE) is Hs.
  std::array<float, kMaxGridFrequencies>& energy = factors.energy;
  float sum = 0.0f;
  for (int i = 0; i < nf; ++i) {
    const size_t k = static_cast<size_t>(i);
    energy[k] = FrequencyShape(grid.f[k], fp, spectrum.shape.gamma);
    sum += energy[k];
  }
  const float Hs_squared = Hs * Hs;
  float scale = 0.0f;
  if (std::isfinite(sum) && sum > 0.0f && grid.delf > 0.0f) scale = Hs_squared / (16.0f * grid.delf * sum);
  // A grid whose energies vanish in float holds nothing; a height whose square is
  // beyond float range is left to overflow, so that the caller sees it and says so.
  if (!std::isfinite(scale) && std::isfinite(Hs_squared)) scale = 0.0f;
  for (int i = 0; i < nf; ++i) {
    const size_t k = static_cast<size_t>(i);
    energy[k] = scale == 0.0f ? 0.0f : energy[k] * scale;
  }

  // Spreading: the norm belongs to the even exponent 2s; the power is n itself.
  const int n = spectrum.shape.n;
  const float norm = SpreadingNorm(n / 2) / kPiSixFigures;
  // Each direction's power is a chain of n multiplications: the chains of every
  // direction step together, so that they overlap instead of waiting on each other.
  std::array<float, kMaxParametricDirections> half_cosine{};
  std::array<float, kMaxParametricDirections> power{};
  for (int j = 0; j < ndir; ++j) {
    const size_t k = static_cast<size_t>(j);
    half_cosine[k] = std::cos(AngleDifference(bins.theta[k], theta_m) * kHalfRadiansPerDegree);
    power[k] = 1.0f;
  }
  for (int m = 0; m < n; ++m) {
    for (size_t k = 0; k < kMaxParametricDirections; ++k) power[k] *= half_cosine[k];
  }
  for (int j = 0; j < ndir; ++j) {
    const size_t k = static_cast<size_t>(j);
    factors.spreads[k] = norm * power[k] * bins.weight[k];
  }
}

// The densities, frequency-major: each the product of its frequency's energy and its bin's spread.
void StoreDensities(const SpectrumFactors& factors, ParametricSpectrum& spectrum) {
  const size_t nf = static_cast<size_t>(spectrum.nf);
  const size_t ndir = static_cast<size_t>(spectrum.directions);
  for (size_t i = 0; i < nf; ++i) {
    for (size_t j = 0; j < ndir; ++j) spectrum.density[i * ndir + j] = factors.energy[i] * factors.spreads[j];
  }
}

void FinishSpectrum(float total, float sine_sum, float cosine_sum, const FrequencyGrid& grid,
                    ParametricSpectrum& spectrum) {
  const float m0 = total * grid.delf * kBinWidth;
  spectrum.Hs_b = 4.0f * std::sqrt(std::max(m0, 0.0f));
  spectrum.mean_direction = std::atan2(sine_sum, cosine_sum) / kParametricRadiansPerDegree;
}

}  // namespace

void SynthesizeDirectionalSpectrum(float Hs, float Tp, float theta_m, SpreadingChoice choice,
                                   const FrequencyGrid& grid, const DirectionBins& bins,
                                   ParametricSpectrum& spectrum) {
  SpectrumFactors factors;
  PrepareSpectrum(Hs, Tp, theta_m, choice, grid, bins, spectrum, factors);
  StoreDensities(factors, spectrum);
  // The sums run bin by bin, each bin's frequencies in turn: their order fixes
  // the rounding of the height and the mean direction.
  const int nf = spectrum.nf;
  const int ndir = spectrum.directions;
  float total = 0.0f;
  float sine_sum = 0.0f;
  float cosine_sum = 0.0f;
  for (int j = 0; j < ndir; ++j) {
    const size_t k = static_cast<size_t>(j);
    const float spread = factors.spreads[k];
    for (int i = 0; i < nf; ++i) {
      const float s = factors.energy[static_cast<size_t>(i)] * spread;
      total += s;
      sine_sum += s * bins.sine[k];
      cosine_sum += s * bins.cosine[k];
    }
  }
  FinishSpectrum(total, sine_sum, cosine_sum, grid, spectrum);
}

void SynthesizeDirectionalSpectra(std::span<const SpectrumRequest> requests, SpreadingChoice choice,
                                  const FrequencyGrid& grid, const DirectionBins& bins,
                                  std::span<ParametricSpectrum* const> spectra) {
  // Lane r of the two halves of each vector pair holds spectrum r; the lanes past
  // `count` hold zeros and are not kept. Each lane's operations are those of
  // SynthesizeDirectionalSpectrum in its order: single-precision products and sums,
  // lane by lane. Four lanes a vector: the width every x86-64 processor has.
  typedef float Lanes __attribute__((vector_size(4 * sizeof(float))));
  static_assert(kSpectraAtOnce == 8, "two vectors of four lanes");
  const size_t count = std::min({requests.size(), spectra.size(), kSpectraAtOnce});
  std::array<Lanes, 2 * kMaxGridFrequencies> energy{};         // frequency i: energy[2 i], energy[2 i + 1]
  std::array<Lanes, 2 * kMaxParametricDirections> spreads{};   // bin j: spreads[2 j], spreads[2 j + 1]
  SpectrumFactors factors;
  for (size_t r = 0; r < count; ++r) {
    const SpectrumRequest& request = requests[r];
    PrepareSpectrum(request.Hs, request.Tp, request.theta_m, choice, grid, bins, *spectra[r], factors);
    StoreDensities(factors, *spectra[r]);
    for (size_t i = 0; i < kMaxGridFrequencies; ++i) energy[2 * i + r / 4][r % 4] = factors.energy[i];
    for (size_t j = 0; j < kMaxParametricDirections; ++j) spreads[2 * j + r / 4][r % 4] = factors.spreads[j];
  }
  // Every spectrum has the grid's and the bins' sizes. One lane's sum waits on its
  // previous step; the other lanes' steps fill the wait.
  const size_t nf = static_cast<size_t>(std::clamp(grid.nf, 0, kMaxGridFrequencies));
  const size_t ndir = static_cast<size_t>(std::clamp(bins.count, 0, kMaxParametricDirections));
  Lanes total_low{}, total_high{};
  Lanes sine_low{}, sine_high{};
  Lanes cosine_low{}, cosine_high{};
  for (size_t j = 0; j < ndir; ++j) {
    const float sine = bins.sine[j];
    const float cosine = bins.cosine[j];
    const Lanes spread_low = spreads[2 * j];
    const Lanes spread_high = spreads[2 * j + 1];
    for (size_t i = 0; i < nf; ++i) {
      const Lanes low = energy[2 * i] * spread_low;
      const Lanes high = energy[2 * i + 1] * spread_high;
      total_low += low;
      total_high += high;
      sine_low += low * sine;
      sine_high += high * sine;
      cosine_low += low * cosine;
      cosine_high += high * cosine;
    }
  }
  for (size_t r = 0; r < count; ++r) {
    const bool low = r < 4;
    const size_t lane = r % 4;
    FinishSpectrum(low ? total_low[lane] : total_high[lane], low ? sine_low[lane] : sine_high[lane],
                   low ? cosine_low[lane] : cosine_high[lane], grid, *spectra[r]);
  }
}

}  // namespace quellan
