/*
 * Integrates a record's densities in two steps: over direction into one value per frequency, then
 * over the frequency bins into m0 and the height. A NaN density carries through both sums, so it
 * shows in the height too.
 */
#include "view/spectrum_sums.h"

#include <algorithm>
#include <cmath>

#include "core/angles.h"

namespace quellan {

std::vector<float> FrequencyEdges(std::span<const float> frequencies) {
  std::vector<float> edges;
  const size_t n = frequencies.size();
  if (n == 0) return edges;
  if (n == 1) return {std::max(0.0f, frequencies[0] - 0.005f), frequencies[0] + 0.005f};
  // For 0.04, 0.05 and 0.07 the edges are 0.035, 0.045, 0.06 and 0.08.
  edges.push_back(std::max(0.0f, frequencies[0] - 0.5f * (frequencies[1] - frequencies[0])));
  for (size_t i = 1; i < n; ++i) edges.push_back(0.5f * (frequencies[i - 1] + frequencies[i]));
  edges.push_back(frequencies[n - 1] + 0.5f * (frequencies[n - 1] - frequencies[n - 2]));
  return edges;
}

// 35 directions are the half plane's 5-degree bins; any other count spans the circle.
float DirectionStep(int directions) {
  if (directions == 35 || directions <= 0) return 5.0f;
  return 360.0f / static_cast<float>(directions);
}

std::vector<float> FrequencySpectrum(std::span<const float> densities, int frequencies, int directions) {
  const float step = DirectionStep(directions) * kRadiansPerDegree;
  std::vector<float> out(static_cast<size_t>(frequencies), 0.0f);
  for (size_t f = 0; f < out.size(); ++f) {
    float sum = 0.0f;
    for (size_t d = 0; d < static_cast<size_t>(directions); ++d) {
      // Densities lie frequency by frequency, direction running fastest; positions past the end of
      // a short span add nothing.
      const size_t at = f * static_cast<size_t>(directions) + d;
      if (at < densities.size()) sum += densities[at];
    }
    out[f] = sum * step;
  }
  return out;
}

float SpectrumHeight(std::span<const float> frequency_spectrum, std::span<const float> edges) {
  float m0 = 0.0f;
  // A bin needs both its edges, so a value without an upper edge is left out of m0.
  for (size_t f = 0; f < frequency_spectrum.size() && f + 1 < edges.size(); ++f) {
    m0 += frequency_spectrum[f] * (edges[f + 1] - edges[f]);
  }
  return 4.0f * std::sqrt(m0);
}

}  // namespace quellan
