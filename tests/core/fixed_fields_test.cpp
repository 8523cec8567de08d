#include "core/fixed_fields.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>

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
      // Nine digits and fewer are read without std::from_chars; longer ones with it.
      {" 007", 7},    {"-0", 0},  {" - 5", -5},  {"    -", std::nullopt}, {"1-", std::nullopt}, {"--1", std::nullopt},
      {"999999999", 999999999},   {"-999999999", -999999999}, {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"2147483648", std::nullopt}, {"12345678901", std::nullopt},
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

// A plain fixed-point field is read without the general parser: every such text must
// give the same bits as std::from_chars, the reference. Every 7-digit mantissa at the
// decimals the files use most, and random texts of every shape the short path takes.
TEST(FixedFieldTest, PlainDecimalsReadAsTheGeneralParserReadsThem) {
  const auto expect_same = [](const std::string& text) {
    float reference = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), reference);
    ASSERT_EQ(result.ec, std::errc()) << text;
    if (reference == 0.0f) reference = 0.0f;  // a field's zero has no sign
    const std::optional<float> value = ParseFixedReal(text);
    ASSERT_TRUE(value.has_value()) << text;
    std::uint32_t want = 0;
    std::uint32_t got = 0;
    std::memcpy(&want, &reference, sizeof want);
    std::memcpy(&got, &*value, sizeof got);
    ASSERT_EQ(got, want) << text << ": " << *value << " against " << reference;
  };
  for (int decimals : {2, 5}) {
    for (int mantissa = 0; mantissa < 10000000; mantissa += decimals == 2 ? 1 : 7) {
      std::string text = std::to_string(mantissa);
      if (text.size() <= static_cast<size_t>(decimals)) text.insert(0, static_cast<size_t>(decimals) + 1 - text.size(), '0');
      text.insert(text.size() - static_cast<size_t>(decimals), 1, '.');
      expect_same(text);
      if (mantissa % 3 == 0) expect_same("-" + text);
    }
  }
  std::mt19937 random(20261222);
  for (int i = 0; i < 2000000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 7);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    const size_t point = random() % (static_cast<size_t>(digits) + 2);
    if (point <= text.size()) text.insert(point, 1, '.');  // "12." and ".12" as well; sometimes no point
    if (text == ".") continue;
    if (random() % 2 == 0) text.insert(0, 1, '-');
    expect_same(text);
    // The same digits with an exponent, as the gauge files write their densities,
    // across and beyond the shifts read by one division or multiplication.
    const int exponent = static_cast<int>(random() % 41) - 20;
    const char* letters[] = {"E", "e", "D", "d"};
    std::string scaled = text + letters[random() % 4] + (exponent < 0 ? "-" : random() % 2 == 0 ? "+" : "");
    if (random() % 3 == 0) scaled += '0';
    scaled += std::to_string(std::abs(exponent));
    std::string normal = scaled;  // from_chars reads only the letter e
    for (char& c : normal) {
      if (c == 'D' || c == 'd' || c == 'E') c = 'e';
    }
    float reference = 0.0f;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), reference);
    ASSERT_EQ(result.ec, std::errc()) << normal;
    if (reference == 0.0f) reference = 0.0f;
    const std::optional<float> value = ParseFixedReal(scaled);
    ASSERT_TRUE(value.has_value()) << scaled;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(*value), std::bit_cast<std::uint32_t>(reference)) << scaled;
  }
}

}  // namespace
}  // namespace quellan
