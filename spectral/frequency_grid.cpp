/*
 * Fills a table of evenly stepped frequencies, its length clamped to the array's capacity.
 */
#include "spectral/frequency_grid.h"

#include <algorithm>

namespace quellan {

FrequencyGrid MakeFrequencyGrid(int nf, float ff0, float delf) {
  FrequencyGrid grid;
  grid.nf = std::clamp(nf, 0, kMaxGridFrequencies);
  grid.ff0 = ff0;
  grid.delf = delf;
  float f = ff0;
  for (int i = 0; i < grid.nf; ++i) {
    grid.f[static_cast<size_t>(i)] = f;
    // Rounding accumulates here, so ff0 + i * delf could differ in the last bits.
    f += delf;
  }
  return grid;
}

FrequencyGrid FixedFrequencyGrid(int answer) {
  if (answer == 2) return MakeFrequencyGrid(40, 0.06f, 0.01f);
  if (answer == 3) return MakeFrequencyGrid(42, 0.04f, 0.01f);
  return MakeFrequencyGrid(30, 0.04f, 0.01f);
}

}  // namespace quellan
