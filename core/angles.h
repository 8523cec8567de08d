#pragma once
// The angle constants, each value once.

namespace quellan {

/// Radians per degree of every direction conversion of the buoy converters and the
/// half-plane projection.
inline constexpr float kRadiansPerDegree = 0.01745329f;

/// Radians per degree of the parametric spectrum's direction bins: 0.01745328, one
/// unit lower in the last digit. Two values exist because the two computations were
/// defined with them, and the stored boundary files of either depend on its own.
inline constexpr float kParametricRadiansPerDegree = 0.01745328f;

/// π to single precision, for the estimator's smoothing weight.
inline constexpr float kPi = 3.1415927f;

/// π to six figures, for the parametric spectrum's spreading normalisation, which was
/// defined with this value.
inline constexpr float kPiSixFigures = 3.14159f;

}  // namespace quellan
