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

/// A height, period, speed or temperature above 90 is the marker 99 (99.0, 99.99).
[[nodiscard]] inline bool IsMissingValue(float value) { return value > 90.0f; }

/// A wave height above 20 m is no sea the buoys report: the archive's wave check
/// (the marker 99 included).
[[nodiscard]] inline bool IsImpossibleWaveHeight(float Hs) { return Hs > 20.0f; }

/// A speed of magnitude above 90 m/s is the marker 99 (or no wind at all).
[[nodiscard]] inline bool IsMissingSpeed(float U) { return std::fabs(U) > 90.0f; }

}  // namespace quellan
