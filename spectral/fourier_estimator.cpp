// The directional distribution as the Fourier series of the buoy's four
// coefficients, plain or weighted, clipped at zero.

#include <cmath>

#include "spectral/directional_estimators.h"

namespace quellan {

// The truncated Fourier series of the distribution (Longuet-Higgins, Cartwright
// and Smith 1963):
//   D(θ) = (1/π) (½ + w1 r1 cos(θ - α1) + w2 r2 cos 2(θ - α2))
//        = (1/π) (½ + w1 (a1 cos θ + b1 sin θ) + w2 (a2 cos 2θ + b2 sin 2θ)),
// w1 = w2 = 1 plain, or w1 = 2/3 and w2 = 1/6 (the weights that keep it from
// going far negative, as wavespectra's construct_spectra(weight_coeff=True)).
// Negative bins are set to zero and the rest rescaled to keep the integral 1.
bool FourierDistribution(const MemTables& tables, float a1, float b1, float a2, float b2, float w1, float w2,
                         DirectionRow& distribution, float& negative_part) {
  constexpr float kInversePi = 0.31830987f;
  const float first_cos = w1 * a1;
  const float first_sin = w1 * b1;
  const float second_cos = w2 * a2;
  const float second_sin = w2 * b2;
  float negative = 0.0f;
  float positive = 0.0f;
  for (int i = 0; i < kDirectionBins; ++i) {
    const float value = kInversePi * (0.5f + (first_cos * tables.cos1[i] + first_sin * tables.sin1[i]) +
                                      (second_cos * tables.cos2[i] + second_sin * tables.sin2[i]));
    if (value < 0.0f) {
      negative -= value;
      distribution[static_cast<size_t>(i)] = 0.0f;
    } else {
      positive += value;
      distribution[static_cast<size_t>(i)] = value;
    }
  }
  // Over the bins the harmonics sum to zero, so the positive part is at least
  // the constant's 1 and the rescaling never divides by zero.
  // Coefficients far beyond any buoy's overflow it.
  const float integral = positive * kDirectionBinWidth;
  if (!std::isfinite(integral) || !std::isfinite(negative)) return false;
  for (float& v : distribution) v /= integral;
  negative_part = negative * kDirectionBinWidth;
  return true;
}

}  // namespace quellan
