#include "spectral/depth.h"

#include <cmath>

#include <gtest/gtest.h>

namespace quellan {
namespace {

TEST(DepthTest, ExponentFollowsTheDepthRatio) {
  struct Case {
    float buoy, boundary, expected;
  };
  const Case cases[] = {
      {100.0f, 20.0f, 1.6094379f},   // ln 5
      {20.0f, 100.0f, -1.6094379f},  // boundary deeper: no lower limit
      {35.0f, 35.0f, 0.0f},          // equal depths
      {100.0f, 0.0f, 30.0f},         // infinite ratio takes the cap
      {100.0f, -5.0f, 30.0f},        // a boundary at or below 0 likewise
      {0.0f, 20.0f, 0.0f},           // no buoy depth: no depth factor
      {-3.0f, 20.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.buoy << " / " << c.boundary);
    const float p = DepthExponent(c.buoy, c.boundary);
    EXPECT_FALSE(std::isnan(p));
    EXPECT_NEAR(p, c.expected, 1e-6);
  }
}

TEST(DepthTest, SkipRuleTakesTheBuoyDepthBelowOneCentimetre) {
  EXPECT_EQ(BoundaryDepthAfterSkip(42.0f, 0.0f), 42.0f);
  EXPECT_EQ(BoundaryDepthAfterSkip(42.0f, 0.005f), 42.0f);
  EXPECT_EQ(BoundaryDepthAfterSkip(42.0f, -5.0f), 42.0f);
  EXPECT_EQ(BoundaryDepthAfterSkip(42.0f, 0.01f), 0.01f);
  EXPECT_EQ(BoundaryDepthAfterSkip(42.0f, 20.0f), 20.0f);
}

}  // namespace
}  // namespace quellan
