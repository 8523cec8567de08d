// The one number lexer and its three users: fixed-column fields, Orvane lines and
// console answers accept and refuse the same texts.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

#include "app/console.h"
#include "core/errors.h"
#include "core/fixed_fields.h"
#include "core/number_lexer.h"
#include "orvane/orvane_reader.h"

namespace quellan {
namespace {

bool ConsoleReadsReal(const std::string& text) {
  try {
    (void)ParseRealAnswer(text, "a number");
    return true;
  } catch (const FatalError&) {
    return false;
  }
}

bool OrvaneReadsReal(const std::string& text) {
  std::array<double, 1> values{};
  return ParseOrvaneLine(text, 1, values).status == LineParse::kGood;
}

TEST(NumberLexerTest, EveryReaderAgreesOnWhatARealIs) {
  struct Case {
    const char* text;
    bool real;
    const char* lexed;  // the from_chars form, when it is a real
  };
  const Case cases[] = {
      {"12.5", true, "12.5"},      {"+12.5", true, "12.5"},   {"-0.5", true, "-0.5"},  {".5", true, ".5"},
      {"5.", true, "5."},          {"1e3", true, "1e3"},      {"1.5D-2", true, "1.5e-2"}, {"-2d+1", true, "-2e+1"},
      {"7E2", true, "7E2"},        {"+-9", false, ""},        {"-+9", false, ""},      {"++1", false, ""},
      {"-", false, ""},            {"1e", false, ""},         {"1e+", false, ""},      {"inf", false, ""},
      {"nan", false, ""},          {"0x10", false, ""},       {"1.2.3", false, ""},    {"12a", false, ""},
      {"e5", false, ""},           {"1,5", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NumberBuffer buffer;
    const auto lexed = LexReal(c.text, buffer);
    ASSERT_EQ(lexed.has_value(), c.real);
    if (lexed) {
      EXPECT_EQ(*lexed, c.lexed);
    }
    EXPECT_EQ(ParseFixedReal(c.text).has_value(), c.real);
    EXPECT_EQ(ConsoleReadsReal(c.text), c.real);
    if (std::string(c.text) != "1,5") {  // a comma separates Orvane values
      EXPECT_EQ(OrvaneReadsReal(c.text), c.real);
    }
  }
}

TEST(NumberLexerTest, WholeNumbers) {
  struct Case {
    const char* text;
    bool whole;
  };
  const Case cases[] = {{"42", true}, {"+42", true}, {"-7", true},   {"+-1", false}, {"+-9", false},
                        {"4.0", false}, {"1e3", false}, {"", false}, {"-", false},   {"9x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LexWholeNumber(c.text).has_value(), c.whole);
    if (*c.text != '\0') {  // a blank field reads 0
      EXPECT_EQ(ParseFixedInt(c.text).has_value(), c.whole);
    }
    bool console = true;
    try {
      (void)ParseIntAnswer(c.text, "a whole number");
    } catch (const FatalError&) {
      console = false;
    }
    EXPECT_EQ(console, c.whole);
  }
}

// The short path of plain decimals gives the bits std::from_chars gives, for doubles
// (Orvane lines) as for floats (fixed fields, tested with them): random texts of every
// length the path takes, with and without a point and a sign.
TEST(NumberLexerTest, PlainDecimalsAsDoublesReadAsTheGeneralParserReadsThem) {
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 1000000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 15);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    const size_t point = random() % (static_cast<size_t>(digits) + 2);
    if (point <= text.size()) text.insert(point, 1, '.');
    if (text == ".") continue;
    if (random() % 2 == 0) text.insert(0, 1, '-');
    double reference = 0.0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), reference).ec, std::errc()) << text;
    const std::optional<double> value = ReadPlainDecimal<double>(text);
    ASSERT_TRUE(value.has_value()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(reference)) << text;
    // With an exponent: read when the shift is small enough, and then the same bits.
    const std::string scaled = text + "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    ASSERT_EQ(std::from_chars(scaled.data(), scaled.data() + scaled.size(), reference).ec, std::errc()) << scaled;
    if (const std::optional<double> shifted = ReadPlainDecimal<double>(scaled)) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*shifted), std::bit_cast<std::uint64_t>(reference)) << scaled;
    }
  }
  EXPECT_FALSE(ReadPlainDecimal<double>("1234567890123456").has_value());  // 16 digits: the general parser
  EXPECT_FALSE(ReadPlainDecimal<float>("12345678").has_value());
  EXPECT_FALSE(ReadPlainDecimal<float>("+1").has_value());
  EXPECT_EQ(ReadPlainDecimal<float>("1e3"), 1000.0f);
  EXPECT_EQ(ReadPlainDecimal<double>("-2.5D-1"), -0.25);
  // What the general parser must decide: shifts beyond the exact powers, long or missing exponents.
  for (const char* text : {"1e11", "1.5e-10", "1e", "1e+", "1e0001", "e5", "1e5x"}) {
    EXPECT_FALSE(ReadPlainDecimal<float>(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace quellan
