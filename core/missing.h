#pragma once
// The missing-value markers of the buoy converters' files and their tests.

#include <cmath>

namespace quellan {

/// A missing height, period or wind speed, as written: 99.
inline constexpr float kMissingValue = 99.0f;

/// A missing direction, as written: 999. The spectral table writes it as well in
/// every column the program does not supply.
inline constexpr float kMissingDirection = 999.0f;

/// A direction above 900 degrees is the marker 999, however it was rounded.
[[nodiscard]] inline bool IsMissingDirection(float degrees) { return degrees > 900.0f; }

/// A speed of magnitude above 90 m/s is the marker 99 (or no wind at all).
[[nodiscard]] inline bool IsMissingSpeed(float U) { return std::fabs(U) > 90.0f; }

}  // namespace quellan
