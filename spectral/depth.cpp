/*
 * Turns the ratio of buoy to boundary depth into a capped logarithmic exponent.
 */
#include "spectral/depth.h"

#include <algorithm>
#include <cmath>

namespace quellan {

float BoundaryDepthAfterSkip(float buoy_depth, float boundary_depth) {
  return boundary_depth < 0.01f ? buoy_depth : boundary_depth;
}

float DepthExponent(float buoy_depth, float boundary_depth) {
  // Written negated so that a NaN depth returns here too.
  if (!(buoy_depth > 0.0f)) return 0.0f;
  if (!(boundary_depth > 0.0f)) return kMaxDepthExponent;
  return std::min(std::log(buoy_depth / boundary_depth), kMaxDepthExponent);
}

}  // namespace quellan
