#include "spectral/mem_estimator.h"

#include <cmath>

#include "core/angles.h"

namespace quellan {
namespace {

// Multipliers longer than this make the exponential too sharp for single
// precision; they are scaled to length 1, which gives a broad distribution.
constexpr float kRenormalisationLimit = 50.0f;

}  // namespace

MemTables MakeMemTables() {
  MemTables tables;
  for (int d = 1; d <= kDirectionBins; ++d) {
    const float theta = static_cast<float>(d) * kDirectionBinWidth;
    const float two_theta = theta + theta;
    tables.cos1[d - 1] = std::cos(theta);
    tables.sin1[d - 1] = std::sin(theta);
    tables.cos2[d - 1] = std::cos(two_theta);
    tables.sin2[d - 1] = std::sin(two_theta);
  }
  return tables;
}

bool EstimateBand(const MemTables& tables, float E, float a1, float b1, float a2, float b2,
                  DirectionRow& density) {
  // Damping of the coefficients: g runs from 0.75 (sum of squares 1) to 1
  // (sum of squares 0 or 2), which keeps the closed form away from its poles.
  const float sum_of_squares = a1 * a1 + b1 * b1 + a2 * a2 + b2 * b2;
  const float g = 0.875f - 0.125f * std::cos(kPi * (sum_of_squares - 1.0f));
  const float a1g = g * a1;
  const float b1g = g * b1;
  const float a2g = g * a2;
  const float b2g = g * b2;
  const float D = 1.0f + a1g * a1g + b1g * b1g + a2g * a2g + b2g * b2g;

  float lambda1 = 2.0f * a1g * (a2g - D) + 2.0f * b1g * b2g;
  float lambda2 = -2.0f * b1g * (a2g + D) + 2.0f * a1g * b2g;
  float lambda3 = a1g * a1g - b1g * b1g - 2.0f * a2g * D;
  float lambda4 = 2.0f * a1g * b1g - 2.0f * b2g * D;

  const float n = std::sqrt(lambda1 * lambda1 + lambda2 * lambda2 + lambda3 * lambda3 + lambda4 * lambda4);
  bool renormalised = false;
  if (!std::isfinite(n)) {
    // Coefficients far outside [-1, 1] overflow the multipliers: nothing can be
    // said of the direction, so the band spreads evenly over the circle.
    lambda1 = lambda2 = lambda3 = lambda4 = 0.0f;
    renormalised = true;
  } else if (n > kRenormalisationLimit) {
    lambda1 /= n;
    lambda2 /= n;
    lambda3 /= n;
    lambda4 /= n;
    renormalised = true;
  }

  float Z = 0.0f;
  for (int i = 0; i < kDirectionBins; ++i) {
    Z += std::exp(-(lambda1 * tables.cos1[i] + lambda2 * tables.sin1[i] + lambda3 * tables.cos2[i] +
                    lambda4 * tables.sin2[i]));
  }
  const float lambda0 = -std::log(Z * kDirectionBinWidth);
  for (int i = 0; i < kDirectionBins; ++i) {
    const float spread = std::exp(lambda0 - lambda1 * tables.cos1[i] - lambda2 * tables.sin1[i] -
                                  lambda3 * tables.cos2[i] - lambda4 * tables.sin2[i]);
    density[i] = E * spread;
  }
  return renormalised;
}

}  // namespace quellan
