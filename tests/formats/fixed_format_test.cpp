/*
 * Checks the integer and real field writers against texts worked out by hand and against snprintf.
 * The small helpers turn an append into a returned string, so that a table row or a random draw
 * can be compared in one line. The tables settle misfits, the dropped zero and ties, and the loops
 * then look for disagreement near the limits and over random values. The random generators have
 * fixed seeds, so a failing value comes back on the next run.
 */
#include "formats/fixed_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/format_reference.h"

namespace quellan {
namespace {

// Starts from an empty string, so the result is the field alone. Appending after other text has
// its own test at the end.
std::string Int(long long value, int width) {
  std::string out;
  AppendInt(out, value, width);
  return out;
}

std::string Real(float value, int width, int decimals) {
  std::string out;
  AppendReal(out, value, width, decimals);
  return out;
}

using testing_support::Hex;

// Takes its arguments in the same order as Real, so a test can pass one set to both and compare.
std::string Reference(float value, int width, int decimals) {
  return testing_support::SnprintfField(value, width, decimals);
}

TEST(FixedFormatTest, Integers) {
  struct Case {
    long long value;
    int width;
    const char* expected;
  };
  // A sign takes a column like a digit: -5 fits two columns but becomes one asterisk in a single
  // column. Text that is too wide fills the field with asterisks and is neither cut nor allowed to
  // widen it. The last row matters because the smallest long long has no positive counterpart, so
  // a plain change of sign would overflow.
  const Case cases[] = {
      {0, 3, "  0"},          {0, 1, "0"},
      {-5, 2, "-5"},          {-5, 1, "*"},
      {123, 2, "**"},         {-99, 3, "-99"},
      {-100, 3, "***"},       {99999999, 8, "99999999"},
      {100000000, 8, "********"}, {1010203, 8, " 1010203"},
      {95123123, 10, "  95123123"}, {64, 5, "   64"},
      {144, 4, " 144"},       {-1, 3, " -1"},
      {std::numeric_limits<long long>::min(), 12, "************"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in I" << c.width);
    EXPECT_EQ(Int(c.value, c.width), c.expected);
  }
}

// Integers against "%*lld" (asterisks where the text is wider than the field):
// every width at every count of digits and its neighbours, both signs, where
// the short path (below 10^16, up to 16 columns) ends, and random magnitudes.
TEST(FixedFormatTest, IntegersAgreeWithTheCLibrary) {
  std::vector<long long> values = {0, std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()};
  // For the power 10 this adds 8 to 12 and their negatives, which covers both sides of the step
  // from one digit to two. The exit comes before the multiplication because 10^19 does not fit a
  // signed 64-bit integer.
  for (long long power = 1;; power *= 10) {
    for (long long near = power - 2; near <= power + 2; ++near) {
      values.push_back(near);
      values.push_back(-near);
    }
    if (power == 1000000000000000000) break;  // the next power is past the type
  }
  std::mt19937_64 random(13);
  for (int i = 0; i < 20000; ++i) {
    const int digits = static_cast<int>(random() % 19);
    // Draws the number of digits first, then a value up to about that size. A plain 64-bit draw
    // would give long numbers nearly every time and hardly test the short ones.
    const long long value = static_cast<long long>(random() % static_cast<std::uint64_t>(std::pow(10.0, digits) + 1));
    values.push_back(random() % 2 == 0 ? value : -value);
  }
  int failures = 0;
  // Width 0 expects an empty field, and width 21 leaves a blank even before the 20 characters of
  // the smallest value.
  for (int width = 0; width <= 21; ++width) {
    for (const long long value : values) {
      char buffer[64];
      const int length = std::snprintf(buffer, sizeof buffer, "%*lld", width, value);
      // The width given to snprintf is only a minimum, so 123 in width 2 still gives three
      // characters. A length above the width therefore marks a misfit, and the expected text
      // becomes two asterisks.
      const std::string want = length > width ? std::string(static_cast<size_t>(width), '*') : buffer;
      std::string got = "x";  // appended to what is there
      AppendInt(got, value, width);
      if (got.substr(1) == want) continue;
      // Reports the first five mismatches but keeps counting, so the check after the loops shows
      // how widespread a failure is.
      if (++failures <= 5) {
        ADD_FAILURE() << value << " in I" << width << ": got \"" << got << "\", want \"x" << want << "\"";
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(FixedFormatTest, RealsByHand) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int width;
    int decimals;
    const char* expected;
  };
  // Only the zero before the point may be dropped to make a value fit: 0.5 is .5 in two columns
  // and an asterisk in one. Zero without decimals keeps its digit, since dropping it would leave a
  // bare point.
  const Case cases[] = {
      {0.000004f, 10, 5, "   0.00000"},  // rounds to zero
      {12345.6f, 10, 5, "**********"},    // 11 characters
      {1234.56f, 10, 5, "1234.56006"},    // the float's own digits
      {-0.5f, 4, 1, "-0.5"},
      {-0.5f, 3, 1, "-.5"},               // no room for the zero
      {0.5f, 3, 1, "0.5"},
      {0.5f, 2, 1, ".5"},
      {0.5f, 1, 1, "*"},
      {45.0f, 9, 0, "      45."},         // the point stays without decimals
      {0.0f, 2, 0, "0."},
      {0.0f, 1, 0, "*"},
      {-0.0f, 5, 1, " -0.0"},
      {-0.04f, 5, 1, " -0.0"},
      {0.125f, 5, 2, " 0.12"},            // exact binary tie goes to even
      {0.375f, 5, 2, " 0.38"},
      {2.5f, 3, 0, " 2."},
      {3.5f, 3, 0, " 4."},
      {1.005f, 5, 2, " 1.00"},            // 1.00499999523... below the tie
      {999.0f, 9, 4, " 999.0000"},
      {-180.0f, 9, 4, "-180.0000"},
      {1000.0f, 6, 2, "******"},
      {273.456f, 8, 1, "   273.5"},
      {-90.0f, 9, 0, "     -90."},
      {std::nanf(""), 6, 2, "******"},
      {inf, 4, 1, "****"},
      {-inf, 4, 1, "****"},
      {99.0f, 6, 1, "  99.0"},
      {0.04f, 8, 5, " 0.04000"},
      {23.5f, 4, 1, "23.5"},
      {12.34f, 5, 2, "12.34"},
      {1234567.89f, 11, 2, " 1234567.88"},  // the float nearest 1234567.89
      {123456789.0f, 11, 2, "***********"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Hex(c.value) << " in F" << c.width << "." << c.decimals);
    EXPECT_EQ(Real(c.value, c.width, c.decimals), c.expected);
  }
}

// Every width from 2 to 12 and every decimal count: the largest value that fits,
// the smallest that does not, both signs, around the rounding step that adds a digit.
TEST(FixedFormatTest, RealsAtEveryWidthLimit) {
  for (int width = 2; width <= 12; ++width) {
    for (int decimals = 0; decimals <= 5; ++decimals) {
      // Columns left for digits before the point: F5.2 has 5 - 1 - 2 = 2, so positive values reach
      // their limit at 100.
      const int whole_digits = width - 1 - decimals;
      if (whole_digits < 0) continue;
      for (int sign : {1, -1}) {
        // The minus sign uses one of those columns, so in F5.2 the negative limit is -10.
        const int digits = sign > 0 ? whole_digits : whole_digits - 1;
        const double limit = std::pow(10.0, digits);
        const double half_step = 0.5 * std::pow(10.0, -decimals);
        // Just under the limit, rounding can add a digit: in F5.2 a value above 99.995 becomes
        // 100.00, which is six characters. Around half_step the result changes from zero to one
        // unit in the last decimal.
        for (double centre : {limit, limit - half_step, half_step, 1.0}) {
          float value = static_cast<float>(sign * centre);
          for (int step = 0; step < 3; ++step) value = std::nextafter(value, 0.0f);
          // After three steps towards zero, seven values are tested: three below the centre in
          // magnitude, the centre itself and three beyond it.
          for (int step = 0; step < 7; ++step, value = std::nextafter(value, sign * 1e30f)) {
            SCOPED_TRACE(testing::Message() << Hex(value) << " in F" << width << "." << decimals);
            EXPECT_EQ(Real(value, width, decimals), Reference(value, width, decimals));
          }
        }
      }
    }
  }
}

TEST(FixedFormatTest, AgreesWithTheCLibraryOnAMillionRandomFloats) {
  std::mt19937 random(20261222);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-8, 7);
  struct Field {
    int width, decimals;
  };
  const Field fields[] = {{10, 5}, {8, 2}, {5, 1}, {6, 0}, {12, 4}, {9, 2}, {11, 2}, {4, 1}};
  int failures = 0;
  // Stops after ten failures, so a broken formatter does not flood the log.
  for (int i = 0; i < 1000000 && failures < 10; ++i) {
    // Scaling by 10^-8 to 10^7 gives values that round to zero as well as values too wide for the
    // narrower fields.
    const float value = mantissa(random) * std::pow(10.0f, static_cast<float>(exponent(random)));
    // The 8 must stay equal to the number of entries in fields. Each field then gets 125,000 of
    // the million values.
    const Field field = fields[i % 8];
    const std::string got = Real(value, field.width, field.decimals);
    const std::string want = Reference(value, field.width, field.decimals);
    if (got != want) {
      ++failures;
      ADD_FAILURE() << Hex(value) << " in F" << field.width << "." << field.decimals << ": got \"" << got
                    << "\", want \"" << want << "\"";
    }
  }
}

// Traces one line: "x", then "  7" in three columns, two blanks, and "  1.50" in six. A count of
// zero blanks adds nothing.
TEST(FixedFormatTest, AppendsToWhatIsThere) {
  std::string line = "x";
  AppendInt(line, 7, 3);
  AppendBlanks(line, 2);
  AppendReal(line, 1.5f, 6, 2);
  AppendBlanks(line, 0);
  EXPECT_EQ(line, "x  7    1.50");
}

}  // namespace
}  // namespace quellan
