#pragma once
// The depth factor (cos θ)^p that carries a spectrum from the buoy or station
// depth to the model grid's seaward boundary.

namespace quellan {

/// The largest exponent used: beyond it the oblique directions are zero in float anyway.
inline constexpr float kMaxDepthExponent = 30.0f;

/// The boundary depth (m) after the skip rule of the buoy converters: an answer
/// below 0.01 m ("0 to skip", or negative) takes the buoy depth.
[[nodiscard]] float BoundaryDepthAfterSkip(float buoy_depth, float boundary_depth);

/// p = min(30, ln(buoy_depth / boundary_depth)), no lower limit.
/// A depth of 0 or below makes the ratio meaningless: a buoy (station) depth of
/// 0 or below gives p = 0, so no depth factor is applied; a boundary depth of 0
/// or below with a real buoy depth counts as an infinitely deep ratio, p = 30.
[[nodiscard]] float DepthExponent(float buoy_depth, float boundary_depth);

}  // namespace quellan
