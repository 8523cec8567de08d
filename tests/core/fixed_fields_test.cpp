#include "core/fixed_fields.h"

#include <optional>

#include <gtest/gtest.h>

namespace quellan {
namespace {

TEST(FixedFieldTest, RealFields) {
  struct Case {
    const char* field;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {"   1.25", 1.25f},
      {"       ", 0.0f},        // all blank
      {"", 0.0f},               // beyond the end of a short line
      {"        .", 0.0f},      // the gauge's mark of a missing coefficient
      {" 1 . 5 ", 1.5f},        // blanks inside are ignored
      {" 2.5000E-01", 0.25f},   // exponent forms
      {"  2.5E+01", 25.0f},
      {"   2.5d-1", 0.25f},
      {"  -.5", -0.5f},
      {"   +2", 2.0f},
      {"     12", 12.0f},       // a whole number without a point
      {"  -0.1359", -0.1359f},
      {" 1.0E-40", 0.0f},       // below the smallest normal float
      {" 1.0E-60", 0.0f},       // below even the denormals
      {" 1.0E+39", std::nullopt},  // no float
      {"  1.2x", std::nullopt},
      {"  abc", std::nullopt},
      {"   nan", std::nullopt},
      {"   inf", std::nullopt},
      {"  --1", std::nullopt},
      {"  +-1", std::nullopt},
      {"    +", std::nullopt},
      {"    -", std::nullopt},
      {"  1.2.3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::optional<float> value = ParseFixedReal(c.field);
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (value) {
      EXPECT_EQ(*value, *c.expected);
    }
  }
}

TEST(FixedFieldTest, IntegerFields) {
  struct Case {
    const char* field;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"  262", 262}, {"     ", 0}, {"", 0},          {" 1 2", 12},         {"  -3", -3},
      {"  +4", 4},    {" 1.0", std::nullopt},          {"  x", std::nullopt}, {"   .", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::optional<int> value = ParseFixedInt(c.field);
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    if (value) {
      EXPECT_EQ(*value, *c.expected);
    }
  }
}

TEST(FixedFieldTest, ShortLinesReadAsBlanks) {
  EXPECT_EQ(FieldText("  12", FieldColumns{3, 6, "x"}), "12");
  EXPECT_EQ(FieldText("  12", FieldColumns{5, 6, "x"}), "");
  EXPECT_EQ(ParseFixedInt(FieldText("  12", FieldColumns{5, 6, "x"})), 0);
}

}  // namespace
}  // namespace quellan
