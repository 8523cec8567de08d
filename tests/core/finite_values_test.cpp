#include "core/finite_values.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace quellan {
namespace {

// A value anywhere in a row, the last included, that is not a float number spoils it.
TEST(FiniteValuesTest, OneInfinityOrNaNAnywhereSpoilsTheRow) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> row(37, 1.5f);
  row[5] = -kMax;
  row[6] = kMax;
  row[7] = std::numeric_limits<float>::denorm_min();
  EXPECT_TRUE(AllFinite(row));
  EXPECT_TRUE(AllFinite({}));
  for (const float bad : {kInf, -kInf, kNaN}) {
    for (const size_t at : {size_t{0}, size_t{17}, row.size() - 1}) {
      std::vector<float> spoilt = row;
      spoilt[at] = bad;
      EXPECT_FALSE(AllFinite(spoilt)) << bad << " at " << at;
    }
  }
}

}  // namespace
}  // namespace quellan
