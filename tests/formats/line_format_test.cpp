// The line formatter against the C library and against the field-by-field
// formatter, with its vector path and without.

#include "formats/line_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/fixed_format.h"
#include "support/format_reference.h"

namespace quellan {
namespace {

using testing_support::Hex;
using testing_support::SnprintfField;
using testing_support::SnprintfIntegerField;

// Every real field the output files write, with the blanks that stand before it.
constexpr RealField kWriterFields[] = {
    {1, 10, 5}, {0, 8, 5}, {2, 6, 1}, {2, 9, 0}, {2, 9, 2}, {2, 5, 3}, {2, 8, 5}, {2, 6, 2},
    {0, 11, 2}, {0, 10, 1}, {0, 8, 0}, {0, 4, 1}, {0, 5, 2}, {0, 6, 2}, {0, 6, 1}, {0, 8, 1},
    {0, 9, 2},  {0, 6, 0},  {3, 9, 4}, {0, 12, 4},
    // and the small integers that go with the reals
    {1, 2, 0, true}, {1, 3, 0, true}, {0, 6, 0, true}};

// Each path alone: the exact one, AVX2 and AVX-512 (skipped where the processor lacks it).
class LineFormatTest : public ::testing::TestWithParam<LineFormatPath> {
 protected:
  void SetUp() override {
    if (LimitLineFormatPath(GetParam()) != GetParam()) GTEST_SKIP() << "the processor lacks this path, or QUELLAN_NO_SIMD is set";
  }
  void TearDown() override { LimitLineFormatPath(LineFormatPath::kAvx512); }
};

std::string PathName(const testing::TestParamInfo<LineFormatPath>& info) {
  const char* const names[] = {"Exact", "Avx2", "Avx512"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Paths, LineFormatTest,
                         ::testing::Values(LineFormatPath::kExact, LineFormatPath::kAvx2, LineFormatPath::kAvx512),
                         PathName);

// The C library's text of values[i] in fields[i], after a "#".
std::string Reference(const std::vector<float>& values, const std::vector<RealField>& fields) {
  std::string text = "#";
  for (size_t i = 0; i < values.size(); ++i) {
    text.append(static_cast<size_t>(fields[i].blanks), ' ');
    text += fields[i].integer ? SnprintfIntegerField(values[i], fields[i].width)
                              : SnprintfField(values[i], fields[i].width, fields[i].decimals);
  }
  return text;
}

// Compares `got` with the reference `want` field by field; returns the number
// of mismatches (reported up to a few).
int CompareFields(const std::string& got, const std::string& want, const std::vector<float>& values,
                  const std::vector<RealField>& fields, const char* how) {
  if (got == want) return 0;
  if (got.size() != want.size()) {
    ADD_FAILURE() << how << ": " << values.size() << " values in " << got.size() - 1 << " characters, want "
                  << want.size() - 1;
    return 1;
  }
  size_t at = 1;
  int failures = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const RealField field = fields[i];
    const size_t columns = static_cast<size_t>(field.blanks + std::max(field.width, 0));
    const std::string got_field = got.substr(at, columns), want_field = want.substr(at, columns);
    at += columns;
    if (got_field == want_field) continue;
    if (++failures <= 5) {
      ADD_FAILURE() << how << ": " << Hex(values[i]) << " in " << field.blanks << (field.integer ? "X,I" : "X,F")
                    << field.width << "." << field.decimals << ": got \"" << got_field << "\", want \"" << want_field << "\"";
    }
  }
  return failures;
}

// Formats `values` as one run in `field` and compares every field with the C
// library's text; returns the number of mismatches.
int CompareRun(const std::vector<float>& values, RealField field) {
  const std::vector<RealField> fields(values.size(), field);
  std::string run = "#";  // the run must append to what is there
  AppendPreparedRun(run, values, PrepareRun(field));
  return CompareFields(run, Reference(values, fields), values, fields, "run");
}

// Formats `values` as lines of `per_line` in `field`, each with its newline,
// and compares every field and newline with the C library's text; returns the
// number of mismatches.
int CompareRunLines(const std::vector<float>& values, RealField field, size_t per_line) {
  std::string lines = "#";
  AppendPreparedRunLines(lines, values, PrepareRun(field), per_line);
  const std::vector<RealField> fields(values.size(), field);
  const std::string want = Reference(values, fields);
  const size_t columns = static_cast<size_t>(field.blanks + field.width);
  std::string got = "#";  // the fields without their newlines, where the newlines are
  for (size_t first = 0; first < values.size(); first += per_line) {
    const size_t count = std::min(per_line, values.size() - first);
    const size_t at = 1 + first * columns + first / per_line;
    got += lines.substr(at, count * columns);
    if (lines.size() < at + count * columns + 1 || lines[at + count * columns] != '\n') {
      ADD_FAILURE() << "lines of " << per_line << ": no newline after value " << first + count;
      return 1;
    }
  }
  if (lines.size() != got.size() + (values.size() + per_line - 1) / per_line) {
    ADD_FAILURE() << "lines of " << per_line << ": " << lines.size() - got.size() << " characters too many";
    return 1;
  }
  return CompareFields(got, want, values, fields, "run lines");
}

// The same for a line of `fields`, one value each.
int CompareLine(const std::vector<float>& values, const std::vector<RealField>& fields) {
  std::string line = "#";
  AppendPreparedLine(line, values, PrepareLine(fields));
  return CompareFields(line, Reference(values, fields), values, fields, "line");
}

// Values that stress each part of the vector path: every float pattern
// (NaN, infinities, subnormals), magnitudes spread over the range that fits the
// fields, and values within a few units in the last place of a rounding tie.
std::vector<float> RandomValues(std::mt19937& random, int decimals, size_t count) {
  std::uniform_int_distribution<std::uint32_t> bits;
  std::uniform_real_distribution<float> exponent(-7.0f, 9.0f);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> ties(0, 99999999);
  std::uniform_int_distribution<int> ulps(-2, 2);
  const double step = std::pow(10.0, -decimals);
  std::vector<float> values(count);
  for (float& value : values) {
    const bool negative = (bits(random) & 1) != 0;
    switch (kind(random)) {
      case 0:
        value = std::bit_cast<float>(bits(random));
        break;
      case 1:
        value = std::pow(10.0f, exponent(random));
        break;
      case 2: {
        const float tie = static_cast<float>((ties(random) % 100000 + 0.5) * step);
        const int nudge = ulps(random);
        value = tie;
        for (int i = 0; i < std::abs(nudge); ++i) value = std::nextafter(value, nudge > 0 ? 1e30f : 0.0f);
        break;
      }
      default:
        // Small binary fractions: exact ties for every decimal count.
        value = static_cast<float>(ties(random) % 4096) / 64.0f;
        break;
    }
    if (negative) value = -value;
  }
  return values;
}

TEST_P(LineFormatTest, AgreesWithTheCLibraryOnMillionsOfRandomFloats) {
  std::mt19937 random(20270113 + static_cast<unsigned>(GetParam()));
  int failures = 0;
  for (int round = 0; round < 8; ++round) {
    for (const RealField field : kWriterFields) {
      failures += CompareRun(RandomValues(random, field.decimals, 40000), field);
      failures += CompareRunLines(RandomValues(random, field.decimals, 40000), field, 7);
      // Short runs: every size of the last group, loaded without reading past it,
      // and of the last two lines of seven.
      for (size_t length = 1; length <= 9; ++length) {
        failures += CompareRun(RandomValues(random, field.decimals, length), field);
      }
      for (size_t length = 1; length <= 15; ++length) {
        failures += CompareRunLines(RandomValues(random, field.decimals, length), field, 7);
      }
    }
    // Every field beside every other in lines of mixed fields.
    std::vector<RealField> fields;
    std::vector<float> values;
    std::uniform_int_distribution<size_t> pick(0, std::size(kWriterFields) - 1);
    for (int i = 0; i < 40000; ++i) {
      fields.push_back(kWriterFields[pick(random)]);
      values.push_back(RandomValues(random, fields.back().decimals, 1)[0]);
    }
    failures += CompareLine(values, fields);
  }
  EXPECT_EQ(failures, 0);
}

// Every width and decimal count: the largest value that fits and the smallest
// that does not, both signs, where the zero before the point goes, 0.5 units,
// negative zero and values that round to it, each with its neighbours, in one
// run so that exact-path fields sit between short-path ones.
TEST_P(LineFormatTest, EveryWidthAtItsLimits) {
  int failures = 0;
  for (int width = 1; width <= 16; ++width) {
    for (int decimals = 0; decimals <= 5 && decimals < width; ++decimals) {
      std::vector<float> values = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max()};
      const int whole_digits = width - 1 - decimals;
      const double half_step = 0.5 * std::pow(10.0, -decimals);
      for (int sign : {1, -1}) {
        for (int digits : {whole_digits + 1, whole_digits, whole_digits - 1, 8, 7}) {
          const double limit = std::pow(10.0, digits);
          for (double centre : {limit, limit - half_step, half_step, 1.0, 0.4 * half_step, 3 * half_step}) {
            float value = static_cast<float>(sign * centre);
            for (int step = 0; step < 3; ++step) value = std::nextafter(value, 0.0f);
            for (int step = 0; step < 7; ++step, value = std::nextafter(value, sign * 1e30f)) values.push_back(value);
          }
        }
      }
      for (int blanks : {0, 1, 3, 20}) {
        failures += CompareRun(values, {blanks, width, decimals});
        failures += CompareRunLines(values, {blanks, width, decimals}, 7);
        if (decimals == 0) failures += CompareRun(values, {blanks, width, 0, true});
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Every whole part of up to four digits with the fractions that carry into it
// or sit at the edge of a digit, both signs, in lines of seven and alone: each
// digit of the whole part and of the fraction, and the sign, in every place.
TEST_P(LineFormatTest, EveryShortWholePartWithItsEdges) {
  int failures = 0;
  for (const RealField field : kWriterFields) {
    if (field.integer || field.decimals == 0) continue;
    const int whole_digits = std::min(field.width - 1 - field.decimals, 4);
    const double step = std::pow(10.0, -field.decimals);
    std::vector<float> values;
    for (int whole = 0; whole < static_cast<int>(std::pow(10.0, whole_digits)); ++whole) {
      for (const double fraction : {0.0, step, 0.1 - step, 0.1, 0.5, 1.0 - step, 1.0 - 0.5 * step}) {
        for (const int sign : {1, -1}) values.push_back(static_cast<float>(sign * (whole + fraction)));
      }
    }
    failures += CompareRunLines(values, field, 7);
    failures += CompareRun(values, field);
  }
  EXPECT_EQ(failures, 0);
}

// A mixed line is the field-by-field text, fields the vector path does not take
// (no room for the point, decimals out of range, negative counts) included.
TEST_P(LineFormatTest, MixedLineIsTheFieldByFieldText) {
  const RealField fields[] = {{1, 10, 5}, {0, 5, 1}, {2, 0, 1},  {0, 3, 3},  {0, 9, 7},
                              {-2, 6, 2}, {0, 4, -1}, {18, 11, 2}, {0, 14, 5}, {0, 2, 1}};
  const float values[] = {0.01592f, -4.25f, 1.0f, 0.5f, 1.5f, 3.125f, 7.0f, -1234567.9f, 123456789.0f, 0.04f};
  std::string want = "x";
  for (size_t i = 0; i < std::size(fields); ++i) {
    AppendBlanks(want, fields[i].blanks);
    AppendReal(want, values[i], fields[i].width, fields[i].decimals);
  }
  const PreparedLine prepared = PrepareLine(fields);
  // Every count of values, fewer than the fields included: each short group.
  for (size_t count = 0; count <= std::size(values); ++count) {
    SCOPED_TRACE(count);
    size_t length = 1;
    for (size_t i = 0; i < count; ++i) length += static_cast<size_t>(std::max(fields[i].blanks, 0) + std::max(fields[i].width, 0));
    std::string got_prepared = "x";
    AppendPreparedLine(got_prepared, std::span(values).first(count), prepared);
    EXPECT_EQ(got_prepared, want.substr(0, length));
  }
  std::string got_extra = "x";  // extra values are ignored
  const float more[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  AppendPreparedLine(got_extra, more, PrepareLine(std::span(fields).first(2)));
  EXPECT_EQ(got_extra, "x    1.00000  2.0");
  std::string empty_run = "x";
  AppendPreparedRun(empty_run, {}, PrepareRun({1, 10, 5}));
  EXPECT_EQ(empty_run, "x");
}

// A record's density lines at once give the text of each line's run and its
// newline: every count of values around the line length and one past a block
// of the vector loop, misfits included at either end of a line, and appended
// to what is there.
TEST_P(LineFormatTest, RunLinesAreTheRunsOfEachLine) {
  std::mt19937 random(20270115 + static_cast<unsigned>(GetParam()));
  for (const RealField field : {RealField{1, 10, 5}, RealField{0, 8, 5}, RealField{2, 9, 0}}) {
    const PreparedRun run = PrepareRun(field);
    for (const size_t per_line : {size_t{1}, size_t{7}, size_t{10}}) {
      std::vector<size_t> counts(3 * per_line + 3);
      std::iota(counts.begin(), counts.end(), size_t{0});
      counts.push_back(150);
      for (const size_t count : counts) {
        const std::vector<float> values = RandomValues(random, field.decimals, count);
        std::string want = "#";
        for (size_t first = 0; first < count; first += per_line) {
          AppendPreparedRun(want, std::span(values).subspan(first, std::min(per_line, count - first)), run);
          want += '\n';
        }
        std::string got = "#";
        AppendPreparedRunLines(got, values, run, per_line);
        ASSERT_EQ(got, want) << count << " values, " << per_line << " a line";
      }
    }
  }
}

TEST_P(LineFormatTest, DensityLineWorkedExample) {
  const float densities[] = {0.01592f, 0.0f, 12.5f, 1234.56f, 12345.6f, -0.000001f, 9.999996f};
  std::string line;
  AppendPreparedRun(line, densities, PrepareRun({1, 10, 5}));
  EXPECT_EQ(line, "    0.01592    0.00000   12.50000 1234.56006 **********   -0.00000   10.00000");
}

}  // namespace
}  // namespace quellan
