/*
 * Rotates a record's compass direction into the model grid's frame, where 0 points along the grid
 * x-axis, and limits it to a sector there. The Dravok path then rotates the limited angle back to
 * a compass direction and settles the height. The Kelmarin path keeps the angle in the layout's
 * frame, and a separate step turns a mean direction back.
 */
#include "orvane/record_adjustments.h"

#include "spectral/half_plane.h"

namespace quellan {
namespace {

// The Dravok format limits: 1 allows every wave travelling into the grid, 2 and
// above a sector of ±30 degrees about the x-axis.
float DravokLimit(int option) { return option == 1 ? 90.0f : 30.0f; }

}  // namespace

AdjustedDravokRecord AdjustForDravok(float direction, float height, const DravokAdjustments& answers) {
  const float z = answers.grid_orientation;
  float n = 270.0f - direction - z;
  // Folds into -180..180 so that the limits compare the short way round: direction 350 with z =
  // 300 gives -380, then -20.
  if (n > 360.0f) n -= 360.0f;
  if (n < -360.0f) n += 360.0f;
  if (n > 180.0f) n -= 360.0f;
  if (n < -180.0f) n += 360.0f;

  bool outside = false;
  if (answers.direction_option > 0) {
    const float limit = DravokLimit(answers.direction_option);
    if (n > limit) {
      n = limit;
      outside = true;
    } else if (n < -limit) {
      n = -limit;
      outside = true;
    }
  }

  AdjustedDravokRecord adjusted;
  adjusted.height = height;
  if (outside && answers.outside_range_option == 1) adjusted.height = 0.0f;
  if (outside && answers.outside_range_option == 2) adjusted.dropped = true;
  adjusted.height *= answers.height_factor;

  // Not brought into 0..360: the Dravok front end takes -60 as well as 300.
  float p = 270.0f - z - n;
  if (p > 360.0f) p -= 360.0f;
  if (p < -360.0f) p += 360.0f;
  adjusted.direction = p;
  return adjusted;
}

float KelmarinMeanDirection(float direction, float grid_orientation, int direction_option,
                            DirectionLayout layout) {
  const bool half_plane = layout == DirectionLayout::kHalfPlane;
  float theta = half_plane ? 270.0f - direction - grid_orientation : direction + 180.0f;
  if (theta > 360.0f) theta -= 360.0f;
  if (theta < -360.0f) theta += 360.0f;
  if (!half_plane || direction_option <= 0) return theta;
  if (theta > 180.0f) theta -= 360.0f;
  if (theta < -180.0f) theta += 360.0f;
  const float limit = direction_option == 1 ? 70.0f : direction_option == 2 ? 30.0f : 0.0f;
  // Options above 2 leave here folded but unlimited, since 0 stands for no limit.
  if (limit == 0.0f) return theta;
  if (theta > limit) theta = limit;
  if (theta < -limit) theta = -limit;
  return theta;
}

float KelmarinOutputDirection(float mean_direction, float grid_orientation) {
  float d = 270.0f - grid_orientation - mean_direction;
  if (d < 0.0f) d += 360.0f;
  // Runs second because a tiny negative d plus 360 can round to exactly 360, which must become 0.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

}  // namespace quellan
