#pragma once
// The record adjustments of both Orvane converters: the record direction turned
// into the model grid's frame and limited to a sector facing the grid, records
// outside it zeroed or dropped (Dravok format only), and the height scaled.
// Also the dialogue blocks that ask for these answers.

#include "orvane/parametric_spectrum.h"

namespace quellan {

/// The answers behind the Dravok format adjustments.
struct DravokAdjustments {
  int direction_option = 0;      // 1 turn seaward waves toward shore (limit 90), 2 and above limit 30, 0 or less none
  int outside_range_option = 0;  // 1 zero the height outside the sector, 2 drop the record, other nothing
  float height_factor = 1.0f;    // applied to every height
  float grid_orientation = 0.0f; // grid x-axis, degrees counterclockwise from east, in 0..360
};

struct AdjustedDravokRecord {
  float direction = 0.0f;  // P, degrees, coming from, clockwise from north, in -360..360
  float height = 0.0f;     // H after the outside-range option and the factor
  bool dropped = false;    // outside the sector with outside-range option 2: no output at all
};

/// The Dravok format adjustment of direction D (coming from, degrees) and height H.
[[nodiscard]] AdjustedDravokRecord AdjustForDravok(float direction, float height, const DravokAdjustments& answers);

/// The Kelmarin converter's mean direction θm of a record coming from `direction`:
/// on the half plane going to, counterclockwise from the grid x-axis, limited by
/// the direction option (1: ±70, 2: ±30, above 2: only into -180..180); on the
/// full circle going to, clockwise from north (the option is not used).
[[nodiscard]] float KelmarinMeanDirection(float direction, float grid_orientation, int direction_option,
                                          DirectionLayout layout);

/// The Kelmarin converter's output direction d (coming from, clockwise from north,
/// 0..360) of a built spectrum's mean direction θ̄.
[[nodiscard]] float KelmarinOutputDirection(float mean_direction, float grid_orientation);

}  // namespace quellan
