/*
 * Turns a wave parameter row into a fixed-width line. The variant picks a table of eleven fields,
 * and the values are listed in the same order as those fields. A date whose integers survive
 * conversion to float goes through the prepared line in one call; otherwise a loop writes field by
 * field with the same widths and prints the integers as integers.
 */
#include "formats/wave_parameter_file.h"

#include <iterator>
#include <span>

#include "formats/fixed_format.h"
#include "formats/line_format.h"

namespace quellan {

namespace {

constexpr RealField kZero = {1, 3, 0, true};
constexpr RealField kTwoDigits = {1, 2, 0, true};

}  // namespace

std::string FormatWaveParameterRow(const WaveParameterRow& row, ParameterVariant variant) {
  // A zero, the date, the hour, then height, periods, direction, wind speed and wind direction.
  constexpr RealField kA[] = {kZero,     kTwoDigits, kTwoDigits, kTwoDigits, {1, 4, 1}, {0, 5, 2},
                              {0, 6, 1}, {0, 6, 1},  {0, 6, 0},  {0, 6, 1},  {0, 6, 0}};
  // B and C differ just in how they split the seven columns of the height: two blanks and 5
  // characters, or one blank and 6. A height of 12.34 gives the same text in both, while 123.45
  // needs the width of C.
  constexpr RealField kB[] = {kZero,     kTwoDigits, kTwoDigits, kTwoDigits, kTwoDigits, {2, 5, 2},
                              {0, 6, 1}, {0, 6, 1},  {0, 6, 0},  {0, 6, 1},  {0, 6, 0}};
  constexpr RealField kC[] = {kZero,     kTwoDigits, kTwoDigits, kTwoDigits, kTwoDigits, {1, 6, 2},
                              {0, 6, 1}, {0, 6, 1},  {0, 6, 0},  {0, 6, 1},  {0, 6, 0}};
  // D matches C up to column 35; its 8-character directions then make 35 + 8 + 6 + 8 = 57, and the
  // 9-character ones of E make 59.
  constexpr RealField kD[] = {kZero,     kTwoDigits, kTwoDigits, kTwoDigits, kTwoDigits, {1, 6, 2},
                              {0, 6, 1}, {0, 6, 1},  {0, 8, 1},  {0, 6, 1},  {0, 8, 1}};
  constexpr RealField kE[] = {kZero,     kTwoDigits, kTwoDigits, kTwoDigits, kTwoDigits, {1, 6, 2},
                              {0, 6, 1}, {0, 6, 1},  {0, 9, 2},  {0, 6, 1},  {0, 9, 2}};
  static const PreparedLine kLines[] = {PrepareLine(kA), PrepareLine(kB), PrepareLine(kC), PrepareLine(kD),
                                        PrepareLine(kE)};
  const bool a = variant == ParameterVariant::kA;
  // The indices follow the A to E order of kLines. The reference stays valid because kLines is
  // static.
  const PreparedLine& fields = [&]() -> const PreparedLine& {
    switch (variant) {
      case ParameterVariant::kA: return kLines[0];
      case ParameterVariant::kB: return kLines[1];
      case ParameterVariant::kD: return kLines[3];
      case ParameterVariant::kE: return kLines[4];
      default: return kLines[2];
    }
  }();
  // Just the first five fields are marked integer in the tables above; a sixth would make the loop
  // below read past the end of this array.
  const int integers[] = {0, row.yy, row.mm, row.dd, row.hour};
  const float values[] = {0.0f,
                          static_cast<float>(row.yy),
                          static_cast<float>(row.mm),
                          static_cast<float>(row.dd),
                          a ? row.hour_of_day : static_cast<float>(row.hour),
                          row.height,
                          row.peak_period,
                          row.mean_period,
                          row.direction,
                          row.wind_speed,
                          row.wind_direction};
  std::string line;
  // The date's integers (a zero, year, month, day; the hour after them but in
  // variant A) go through the line formatter with the reals, as floats, as every
  // real date can.
  if (ExactInFloat(row.yy) && ExactInFloat(row.mm) && ExactInFloat(row.dd) && (a || ExactInFloat(row.hour))) {
    AppendPreparedLine(line, values, fields);
    return line;
  }
  for (size_t i = 0; i < std::size(values); ++i) {
    const RealField field = fields.fields[i];
    AppendBlanks(line, field.blanks);
    if (field.integer) AppendInt(line, integers[i], field.width);
    else AppendReal(line, values[i], field.width, field.decimals);
  }
  return line;
}

void WriteWaveParameterRow(OutputFile& file, const WaveParameterRow& row, ParameterVariant variant) {
  WriteLine(file, FormatWaveParameterRow(row, variant));
}

}  // namespace quellan
