#include "formats/boundary_spectra.h"

#include <algorithm>
#include <cmath>

namespace quellan {
namespace {

constexpr float kRadiansPerDegree = 0.01745329f;
constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace

std::vector<float> BandWidths(std::span<const float> f) {
  const size_t n = f.size();
  std::vector<float> widths(n, 1.0f);
  if (n < 2) return widths;
  for (size_t k = 0; k < n; ++k) {
    const float below = k > 0 ? f[k] - f[k - 1] : f[1] - f[0];
    const float above = k + 1 < n ? f[k + 1] - f[k] : f[n - 1] - f[n - 2];
    widths[k] = 0.5f * (below + above);
  }
  return widths;
}

BoundaryParameters BoundaryParametersOf(std::span<const float> frequencies, std::span<const float> band_widths,
                                        int directions, std::span<const float> density) {
  BoundaryParameters p;
  const size_t nd = static_cast<size_t>(directions);
  const float bin = 360.0f / static_cast<float>(directions);
  float m0 = 0.0f;
  float peak_energy = 0.0f;
  size_t peak = 0;
  for (size_t k = 0; k < frequencies.size(); ++k) {
    float E = 0.0f;  // m^2/Hz
    for (size_t d = 0; d < nd; ++d) E += density[k * nd + d];
    E *= bin;
    m0 += E * band_widths[k];
    if (E > peak_energy) {
      peak_energy = E;
      peak = k;
    }
  }
  if (!(m0 > 0.0f) || !(peak_energy > 0.0f)) return p;
  p.has_energy = true;
  p.Hs = 4.0f * std::sqrt(m0);
  p.Tp = 1.0f / frequencies[peak];
  float c = 0.0f;
  float s = 0.0f;
  float sum = 0.0f;
  for (size_t d = 0; d < nd; ++d) {
    const float D = density[peak * nd + d];
    const float theta = static_cast<float>(d) * bin * kRadiansPerDegree;
    c += D * std::cos(theta);
    s += D * std::sin(theta);
    sum += D;
  }
  float direction = std::atan2(s, c) * kDegreesPerRadian;
  if (direction < 0.0f) direction += 360.0f;
  if (direction >= 360.0f) direction -= 360.0f;
  p.peak_direction = direction;
  // The spread of the first moment m1 = |mean of exp(i theta)| (Kuik et al. 1988, eq. 33).
  const float m1 = std::min(1.0f, std::hypot(c, s) / sum);
  p.peak_spread = std::sqrt(2.0f * (1.0f - m1)) * kDegreesPerRadian;
  return p;
}

bool CanRebinDirections(int from_bins, int to_bins) {
  if (from_bins <= 0 || to_bins <= 0 || from_bins % to_bins != 0) return false;
  const int ratio = from_bins / to_bins;
  return ratio == 1 || ratio % 2 == 0;
}

void ComingFromDensities(std::span<const float> going_to, int nf, int from_bins, int first_bin, int to_bins,
                         std::span<float> out, int sense) {
  const int ratio = from_bins / to_bins;
  const int half = ratio / 2;
  // The source bin of each coming-from step s = -half .. from_bins + half: going to
  // is half a circle on, g = s - from_bins / 2 = first_bin + sense k.
  const size_t steps = static_cast<size_t>(from_bins + 2 * half + 1);
  std::vector<size_t> source(steps);
  for (size_t at = 0; at < steps; ++at) {
    const int s = static_cast<int>(at) - half;
    const int k = sense * (s - from_bins / 2 - first_bin);
    source[at] = static_cast<size_t>((k % from_bins + from_bins) % from_bins);
  }
  std::vector<float> ordered(steps);
  // m^2/Hz/rad summed over `ratio` bins, as a mean per degree of the wider bin.
  const float scale = kRadiansPerDegree / static_cast<float>(ratio);
  for (int f = 0; f < nf; ++f) {
    const float* row = going_to.data() + static_cast<size_t>(f) * static_cast<size_t>(from_bins);
    float* to = out.data() + static_cast<size_t>(f) * static_cast<size_t>(to_bins);
    for (size_t at = 0; at < steps; ++at) ordered[at] = row[source[at]];
    if (ratio == 1) {
      for (int j = 0; j < to_bins; ++j) to[j] = ordered[static_cast<size_t>(j)] * kRadiansPerDegree;
      continue;
    }
    for (int j = 0; j < to_bins; ++j) {
      // Step j ratio lies at ordered[j ratio + half]; the window runs half a bin each way.
      const float* window = ordered.data() + static_cast<size_t>(j * ratio);
      float sum = 0.5f * (window[0] + window[ratio]);
      for (int m = 1; m < ratio; ++m) sum += window[m];
      to[j] = sum * scale;
    }
  }
}

}  // namespace quellan
