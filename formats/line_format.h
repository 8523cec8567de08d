#pragma once
// Whole lines of real fields at once, for the dense lines of the output files
// (seven densities, ten frequencies, a row of parameters).
//
// The text is exactly what AppendBlanks and AppendReal (formats/fixed_format.h)
// write field by field, for every value. Where the processor has AVX2 the
// common values go four at a time through vector registers (a run's sixteen
// at a time, four fields a store, where it has AVX-512 with VBMI and CD; lines
// of seven fields of four whole columns or fewer, the densities, fourteen at a
// time, a value in each 32-bit lane); every value
// that path does not cover (asterisks, negative values that round to zero, NaN and
// infinities, more than eight digits before the point, fields of more than 16
// columns with their blanks) and every value on other processors is handed to
// AppendReal itself (AppendInt for an integer field).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quellan {

/// One real column of a line.
struct RealField {
  int blanks = 0;        // blanks before the number
  int width = 0;         // columns of the number, sign and point included
  int decimals = 0;      // digits after the point, 0..5; ignored for an integer
  bool integer = false;  // a whole number without point: AppendInt of the value rounded to nearest
};

/// Whether a whole number goes to an integer field as a float unchanged: below 2^24.
[[nodiscard]] constexpr bool ExactInFloat(long long value) { return value > -16777216 && value < 16777216; }

/// Four fields' constants of the vector path side by side, as its registers
/// take them; fields it does not cover have limits below zero.
struct PreparedGroup {
  alignas(32) double scale[4];       // 10^decimals
  alignas(32) double inverse[4];     // 10^-decimals
  alignas(32) double fraction[4];    // 10^(8 - decimals): the fraction as eight digits
  alignas(32) double positive[4];    // units of 10^-decimals below which a positive value fits
  alignas(32) double negative[4];    // the same for a negative value
  alignas(32) unsigned char layout[64];  // 16 a field: the source byte of each column, 0x80 for `fill`
  alignas(32) char fill[64];             // 16 a field: blanks and the point where `layout` has 0x80
};

/// A line's fields with what the vector path works out from them, built once:
/// writers keep one as a function-local static beside their constexpr fields.
/// Only read while formatting, so one may serve every thread.
struct PreparedLine {
  std::vector<RealField> fields;       // the line's fields in order
  std::vector<size_t> starts;          // first column of each field, then the line's length
  std::vector<PreparedGroup> groups;   // fields 4g..4g+3 in groups[g]; the last repeats its last field
};

/// Where the columns of four fields side by side come from: index[j] < 64 is
/// a byte of the four fields' text, else fill[index[j] - 64].
struct RunChunk {
  alignas(64) unsigned char index[64];
  alignas(64) char fill[64];
};

/// Where the bytes of two lines of seven fields come from, 64 a store: byte j
/// is byte digits[j] of the values' whole and fraction text (64 and on: the
/// fraction's), or, where from_others has bit j, byte others[j] of their first
/// fraction digits and the fill (blank, point, newline).
struct LinePairChunk {
  alignas(64) unsigned char digits[64];
  alignas(64) unsigned char others[64];
  std::uint64_t from_others = 0;
};

/// One field of a run, prepared as PreparedLine prepares a line.
struct PreparedRun {
  RealField field;        // every value's field
  size_t columns;         // blanks and width of the field
  PreparedGroup group;    // the field in all four lanes
  RunChunk chunks[2];     // four fields side by side; three and the newline of a line of seven
  LinePairChunk line_pairs[3];   // two lines of seven, for fields of 1-5 decimals and 4 whole columns or fewer
  size_t line_pair_chunks = 0;   // stores of two lines; 0 where those fields' path does not take the field
};

/// Prepares `fields` for AppendPreparedLine. Any fields: those the vector path
/// does not cover go to the exact path value by value.
PreparedLine PrepareLine(std::span<const RealField> fields);

/// Prepares `field` for AppendPreparedRun.
PreparedRun PrepareRun(RealField field);

/// Appends values[i] in line.fields[i] for every i: the same text as
/// AppendBlanks(out, field.blanks) and AppendReal(out, value, field.width,
/// field.decimals) for each in turn. An integer field writes AppendInt(out, v,
/// field.width) instead, v the value rounded to the nearest integer, ties to
/// even (asterisks for NaN, infinities and magnitudes of 2^62 or more): small
/// integers given as floats, so that a line's integer columns go with its reals
/// in one call. Extra values or extra fields are ignored.
void AppendPreparedLine(std::string& out, std::span<const float> values, const PreparedLine& line);

/// Appends every value of `values` in run.field, one after the other, as
/// AppendPreparedLine does for a line of that field throughout.
void AppendPreparedRun(std::string& out, std::span<const float> values, const PreparedRun& run);

/// Appends `values` as lines of `per_line` values each (the last may hold fewer),
/// each ending with a newline: the text of AppendPreparedRun and a newline for
/// every line, the string grown once for all of them (a record's density lines).
void AppendPreparedRunLines(std::string& out, std::span<const float> values, const PreparedRun& run, size_t per_line);

/// The paths of the formatter, from the narrowest.
enum class LineFormatPath { kExact, kAvx2, kAvx512 };

/// Limits the formatter to `widest` (kAvx512, the default, takes the widest the
/// processor has; QUELLAN_NO_SIMD leaves the exact path alone) and returns the
/// path now in use. Tests and benchmarks limit it to check each path alone.
/// Safe from any thread; a line already being formatted may use either path.
LineFormatPath LimitLineFormatPath(LineFormatPath widest);

}  // namespace quellan
