// Lygre and Krogstad's maximum-entropy distribution in its closed form.

#include <cmath>

#include "spectral/directional_estimators.h"

namespace quellan {
namespace {

// Twice π to single precision: the closed form's 1/(2π).
constexpr float kTwoPi = 6.2831855f;

// Sum × bin width of a row.
float IntegralOf(const DirectionRow& row) {
  float sum = 0.0f;
  for (float v : row) sum += v;
  return sum * kDirectionBinWidth;
}

}  // namespace

// Lygre, A. and Krogstad, H. E. (1986), Maximum entropy estimation of the
// directional distribution in ocean wave spectra, J. Phys. Oceanogr. 16,
// 2052-2060: with the complex moments c1 = a1 + i b1 and
// c2 = a2 + i b2,
//   φ1 = (c1 - c2 c1*) / (1 - |c1|²),   φ2 = c2 - c1 φ1,
//   D(θ) = (1 - φ1 c1* - φ2 c2*) / (2π |1 - φ1 e^(-iθ) - φ2 e^(-2iθ)|²),
// which holds c1 and c2 as its own first two moments. It needs |c1| < 1 and
// |φ2| < 1 (the denominator's roots outside the unit circle).
bool LygreKrogstadDistribution(const MemTables& tables, float a1, float b1, float a2, float b2,
                               DirectionRow& distribution) {
  const float c1_squared = a1 * a1 + b1 * b1;
  if (!(c1_squared < 1.0f)) return false;
  // c2 c1* = (a1 a2 + b1 b2) + i (a1 b2 - a2 b1)
  const float scale = 1.0f / (1.0f - c1_squared);
  const float p1 = (a1 - (a1 * a2 + b1 * b2)) * scale;  // φ1 = p1 + i q1
  const float q1 = (b1 - (a1 * b2 - a2 * b1)) * scale;
  const float p2 = a2 - (a1 * p1 - b1 * q1);  // φ2 = p2 + i q2
  const float q2 = b2 - (a1 * q1 + b1 * p1);
  if (!(p2 * p2 + q2 * q2 < 1.0f)) return false;
  // The real numerator: its imaginary part is zero by construction.
  const float numerator = 1.0f - (p1 * a1 + q1 * b1) - (p2 * a2 + q2 * b2);
  const float factor = numerator / kTwoPi;
  for (int i = 0; i < kDirectionBins; ++i) {
    // 1 - φ1 e^(-iθ) - φ2 e^(-2iθ), with e^(-iθ) = cos θ - i sin θ
    const float re = 1.0f - (p1 * tables.cos1[i] + q1 * tables.sin1[i]) - (p2 * tables.cos2[i] + q2 * tables.sin2[i]);
    const float im = -(q1 * tables.cos1[i] - p1 * tables.sin1[i]) - (q2 * tables.cos2[i] - p2 * tables.sin2[i]);
    distribution[static_cast<size_t>(i)] = factor / (re * re + im * im);
  }
  // The closed form integrates to 1 over the circle; on the bins a sharp peak
  // leaves a little over or under, which the normalisation takes out.
  const float integral = IntegralOf(distribution);
  if (!std::isfinite(integral) || !(integral > 0.0f)) return false;
  for (float& v : distribution) v /= integral;
  return true;
}

}  // namespace quellan
