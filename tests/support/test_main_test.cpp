// Tests run in the floating-point mode of the program: a result below the smallest
// normal float is zero, and so is such a value read as input.

#include <limits>

#include <gtest/gtest.h>

namespace quellan {
namespace {

TEST(TestMainTest, SubnormalResultsAndInputsAreZero) {
  volatile float smallest_normal = std::numeric_limits<float>::min();
  EXPECT_EQ(smallest_normal / 2.0f, 0.0f);
  volatile float subnormal = std::numeric_limits<float>::denorm_min();  // stored, never computed
  EXPECT_EQ(subnormal * 1.0f, 0.0f);
}

}  // namespace
}  // namespace quellan
