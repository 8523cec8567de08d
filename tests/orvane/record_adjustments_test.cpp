/*
 * Holds hand-worked tables against the arithmetic that turns a recorded direction and height into
 * grid terms, and a grid direction back into a compass one. On the half plane the angle is 270 - D
 * - z, with D the recorded direction and z the grid orientation, before any wrapping or limiting;
 * the full-circle cases turn D by 180 instead. The tests share no state and can run in any order.
 * Floats are compared exactly, which works because the tables keep to values that float holds
 * without rounding.
 */
#include "orvane/record_adjustments.h"

#include "spectral/half_plane.h"

#include <gtest/gtest.h>

namespace quellan {
namespace {

TEST(RecordAdjustmentsTest, GridOrientationIsBroughtIntoRangeOnce) {
  struct Case {
    float typed, expected;
  };
  // Results run from 0 up to but not including 360: -400 needs two turns, through -40 to 320, and
  // 360 itself becomes 0.
  const Case cases[] = {{-30.0f, 330.0f}, {370.0f, 10.0f}, {-400.0f, 320.0f}, {-90.0f, 270.0f},
                        {360.0f, 0.0f},   {0.0f, 0.0f},     {359.5f, 359.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(OrientationInRange(c.typed), c.expected);
  }
}

TEST(RecordAdjustmentsTest, DravokFormatDirectionsAndHeights) {
  struct Case {
    const char* name;
    float z;
    int direction_option, outside_option;
    float factor;
    float D, H;
    float P, adjusted_height;
    bool dropped;
  };
  // N is 270 - D - z, and P is 270 - N - z once N is limited: D = 200 gives N = 70, limited to 30,
  // so P = 240. P is not wrapped, hence the -60 and the 360. A dropped record still carries its
  // limited direction and its height.
  const Case cases[] = {
      {"on the x-axis", 0, 2, 0, 1, 270, 1.5f, 270, 1.5f, false},
      {"N = 70 limited to 30", 0, 2, 0, 1, 200, 1.5f, 240, 1.5f, false},
      {"N = -60 limited to -30", 0, 2, 0, 1, 330, 1.5f, 300, 1.5f, false},
      {"travelling away, limited to 90", 0, 1, 0, 1, 90, 1.5f, 180, 1.5f, false},
      {"outside, height zeroed", 0, 1, 1, 1, 90, 1.5f, 180, 0.0f, false},
      {"outside, dropped", 0, 1, 2, 1, 90, 1.5f, 180, 1.5f, true},
      {"N = 30 is inside", 0, 2, 1, 1, 240, 1.5f, 240, 1.5f, false},
      {"N = -380 is -20, P below 0", 350, 1, 1, 1, 300, 1.5f, -60, 1.5f, false},
      {"option 3 limits to 30", 0, 3, 0, 1, 200, 1.5f, 240, 1.5f, false},
      {"no limit", 0, 0, 0, 1, 90, 1.5f, 90, 1.5f, false},
      {"0 comes out as 360", 0, 0, 0, 1, 0, 1.5f, 360, 1.5f, false},
      {"factor applies to every height", 0, 0, 0, 0.5f, 270, 1.5f, 270, 0.75f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DravokAdjustments answers;
    answers.grid_orientation = c.z;
    answers.direction_option = c.direction_option;
    answers.outside_range_option = c.outside_option;
    answers.height_factor = c.factor;
    const AdjustedDravokRecord adjusted = AdjustForDravok(c.D, c.H, answers);
    EXPECT_EQ(adjusted.direction, c.P);
    EXPECT_EQ(adjusted.height, c.adjusted_height);
    EXPECT_EQ(adjusted.dropped, c.dropped);
  }
}

TEST(RecordAdjustmentsTest, KelmarinMeanDirections) {
  struct Case {
    const char* name;
    DirectionLayout layout;
    float z;
    int option;
    float D, theta_m;
  };
  const DirectionLayout half = DirectionLayout::kHalfPlane;
  // Options 1 and 2 pull the angle in to 70 and 30 degrees and keep its sign, so the wrap must
  // come first: 181 becomes -179 and then -70, not 70.
  const Case cases[] = {
      {"from the west", half, 0, 1, 270, 0},
      {"from the east, option 1", half, 0, 1, 90, 70},
      {"from the east, option 2", half, 0, 2, 90, 30},
      {"from the east, option 3", half, 0, 3, 90, 180},
      {"from the east, no option", half, 0, 0, 90, 180},
      {"181 wraps to -179, option 1", half, 0, 1, 89, -70},
      {"181 wraps to -179, option 2", half, 0, 2, 89, -30},
      {"181 without option stays", half, 0, 0, 89, 181},
      {"below -360 without option", half, 350, 0, 300, -20},
      {"grid turned", half, 90, 1, 180, 0},
      {"full circle: going to, clockwise", DirectionLayout::kFullCircle, 0, 0, 200, 20},
      {"full circle ignores the option", DirectionLayout::kFullCircle, 0, 2, 90, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KelmarinMeanDirection(c.D, c.z, c.option, c.layout), c.theta_m);
  }
}

TEST(RecordAdjustmentsTest, KelmarinOutputDirectionComesFromClockwiseFromNorth) {
  struct Case {
    float mean, z, expected;
  };
  // The result is 270 - mean - z brought into 0 to 360: a mean of 30 on a grid at 300 gives -60,
  // so 300.
  const Case cases[] = {{0, 0, 270}, {-12.5f, 0, 282.5f}, {30, 300, 300}, {-90, 0, 0}, {180, 0, 90}, {-91, 270, 91}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mean << " " << c.z);
    EXPECT_EQ(KelmarinOutputDirection(c.mean, c.z), c.expected);
  }
}

}  // namespace
}  // namespace quellan
