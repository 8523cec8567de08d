#pragma once
// The output frequency grid of the Kelmarin spectrum file.

#include <array>
#include <span>

namespace quellan {

/// The most frequencies a grid holds (the parametric spectrum's capacity).
inline constexpr int kMaxGridFrequencies = 95;

struct FrequencyGrid {
  int nf = 0;                               // number of frequencies
  float ff0 = 0.0f;                         // first frequency, Hz
  float delf = 0.0f;                        // increment, Hz
  std::array<float, kMaxGridFrequencies> f{};  // f[0] = ff0, f[i] = f[i-1] + delf, in float
};

/// Builds the grid by running single-precision addition (nf is 0..95).
[[nodiscard]] FrequencyGrid MakeFrequencyGrid(int nf, float ff0, float delf);

/// The frequencies in use, f[0..nf).
[[nodiscard]] inline std::span<const float> Frequencies(const FrequencyGrid& grid) {
  return {grid.f.data(), static_cast<size_t>(grid.nf)};
}

/// The three fixed grids by answer: 2 gives 40 from 0.06 Hz, 3 gives 42 from
/// 0.04 Hz, every other answer 30 from 0.04 Hz; the increment is 0.01 Hz.
[[nodiscard]] FrequencyGrid FixedFrequencyGrid(int answer);

}  // namespace quellan
