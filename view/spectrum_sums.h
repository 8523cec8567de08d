#pragma once
// What the page derives from one record's densities: the frequency bins, the frequency
// spectrum and the height.

#include <span>
#include <vector>

namespace quellan {

/// The bin edges of `frequencies` (Hz, ascending): halfway between neighbours, the
/// outer edges as far out as the nearest inner one (the first no lower than 0). One
/// more edge than frequencies; a single frequency gets a bin of 0.01 Hz.
[[nodiscard]] std::vector<float> FrequencyEdges(std::span<const float> frequencies);

/// The direction step of a file of `directions` (35, 72 or 144), degrees: 5, 5 or 2.5.
[[nodiscard]] float DirectionStep(int directions);

/// Per frequency, the densities summed over direction times the step in radians, m^2/Hz.
/// A frequency with an unreadable density (NaN) gets NaN.
[[nodiscard]] std::vector<float> FrequencySpectrum(std::span<const float> densities, int frequencies,
                                                   int directions);

/// 4 sqrt(m0), m0 the frequency spectrum times each bin's width; NaN when any density is.
[[nodiscard]] float SpectrumHeight(std::span<const float> frequency_spectrum, std::span<const float> edges);

}  // namespace quellan
