/*
 * Reads wave parameter lines back without being told their variant. The first line settles it by
 * its length and the character in column 17, and the reader keeps it so that later lines can be
 * held to it. The variant then selects the columns that move; the date and the two periods stand
 * at the same place in all five.
 */
#include "formats/wave_parameter_reader.h"

#include "formats/output_fields.h"

namespace quellan {
namespace {

// These are the sums of the blanks and widths in the tables of FormatWaveParameterRow and have to
// change with them.
size_t LineLength(ParameterVariant variant) {
  switch (variant) {
    case ParameterVariant::kD: return 57;
    case ParameterVariant::kE: return 59;
    default: return 53;
  }
}

// The columns of the hour and height fields, and of the three reals after the periods,
// by variant; B and C share theirs (the height read from column 17 takes either width).
struct VariantColumns {
  FieldColumns hour;
  FieldColumns height;
  FieldColumns direction;
  FieldColumns wind_speed;
  FieldColumns wind_direction;
};

// In D the direction takes 8 columns, 36 to 43, which moves the wind speed to 44 and the wind
// direction to 50; the 9 columns of E move them to 45 and 51.
VariantColumns ColumnsOf(ParameterVariant variant) {
  switch (variant) {
    case ParameterVariant::kA:
      return {{15, 18, "hour"}, {19, 23, "height"}, {36, 41, "direction"}, {42, 47, "wind speed"},
              {48, 53, "wind direction"}};
    case ParameterVariant::kD:
      return {{15, 16, "hour"}, {17, 23, "height"}, {36, 43, "direction"}, {44, 49, "wind speed"},
              {50, 57, "wind direction"}};
    case ParameterVariant::kE:
      return {{15, 16, "hour"}, {17, 23, "height"}, {36, 44, "direction"}, {45, 50, "wind speed"},
              {51, 59, "wind direction"}};
    default:
      return {{15, 16, "hour"}, {17, 23, "height"}, {36, 41, "direction"}, {42, 47, "wind speed"},
              {48, 53, "wind direction"}};
  }
}

}  // namespace

std::optional<ParameterVariant> ParameterVariantOfLine(const std::string& line) {
  if (line.size() == 57) return ParameterVariant::kD;
  if (line.size() == 59) return ParameterVariant::kE;
  if (line.size() != 53) return std::nullopt;
  // Index 16 is column 17. In A an hour of 13.5 fills columns 15 to 18 and has its point there,
  // where B and C have a blank before the height.
  return line[16] == '.' ? ParameterVariant::kA : ParameterVariant::kB;
}

WaveParameterReader OpenWaveParameterReader(const std::string& name) { return {OpenInputFile(name), {}}; }

bool ReadWaveParameterRow(WaveParameterReader& reader, WaveParameterRow& row, NoticeSink& notices) {
  InputFile& file = reader.file;
  std::string line;
  if (!ReadLine(file, line)) return false;
  const std::optional<ParameterVariant> variant = ParameterVariantOfLine(line);
  // This comes before the test for no variant because a cut line can have any length: in an E
  // file, 30 characters match no variant and 57 look like D, yet both are short of 59 and count as
  // cut.
  if (reader.variant && variant != reader.variant) {
    const size_t expected = LineLength(*reader.variant);
    if (line.size() < expected) {
      ReportShortLine(file, file.line_number, line.size(), expected, notices);
      return false;
    }
    Fail(LocatedError(file.name, file.line_number,
                      "the line has " + std::to_string(line.size()) + " characters where the file's rows have " +
                          std::to_string(expected)));
  }
  // Only a first line can get here without a variant, so a first line cut short ends the run.
  if (!variant) {
    Fail(LocatedError(file.name, file.line_number,
                      "a line of " + std::to_string(line.size()) +
                          " characters is no wave parameter row (53, 57 or 59 characters)"));
  }
  reader.variant = variant;
  const VariantColumns columns = ColumnsOf(*variant);
  // Clearing leaves the hour member that the variant does not use at 0: hour in A, hour_of_day in
  // the others.
  row = {};
  row.yy = ReadOutputInt(file, line, {6, 7, "year"}, notices).value_or(-1);
  row.mm = ReadOutputInt(file, line, {9, 10, "month"}, notices).value_or(-1);
  row.dd = ReadOutputInt(file, line, {12, 13, "day"}, notices).value_or(-1);
  if (*variant == ParameterVariant::kA) {
    row.hour_of_day = ReadOutputReal(file, line, columns.hour, notices);
  } else {
    row.hour = ReadOutputInt(file, line, columns.hour, notices).value_or(-1);
  }
  row.height = ReadOutputReal(file, line, columns.height, notices);
  row.peak_period = ReadOutputReal(file, line, {24, 29, "peak period"}, notices);
  row.mean_period = ReadOutputReal(file, line, {30, 35, "mean period"}, notices);
  row.direction = ReadOutputReal(file, line, columns.direction, notices);
  row.wind_speed = ReadOutputReal(file, line, columns.wind_speed, notices);
  row.wind_direction = ReadOutputReal(file, line, columns.wind_direction, notices);
  return true;
}

}  // namespace quellan
