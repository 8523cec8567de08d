#include "formats/wave_parameter_file.h"

#include <span>

#include "formats/fixed_format.h"
#include "formats/line_format.h"

namespace quellan {

std::string FormatWaveParameterRow(const WaveParameterRow& row, ParameterVariant variant) {
  std::string line;
  line += ' ';
  AppendInt(line, 0, 3);
  line += ' ';
  AppendInt(line, row.yy, 2);
  line += ' ';
  AppendInt(line, row.mm, 2);
  line += ' ';
  AppendInt(line, row.dd, 2);
  line += ' ';
  // The hour, then height, periods, direction, wind speed and wind direction.
  const float values[] = {row.hour_of_day, row.height,    row.peak_period,   row.mean_period,
                          row.direction,   row.wind_speed, row.wind_direction};
  constexpr RealField kA[] = {{0, 4, 1}, {0, 5, 2}, {0, 6, 1}, {0, 6, 1}, {0, 6, 0}, {0, 6, 1}, {0, 6, 0}};
  constexpr RealField kB[] = {{2, 5, 2}, {0, 6, 1}, {0, 6, 1}, {0, 6, 0}, {0, 6, 1}, {0, 6, 0}};
  constexpr RealField kC[] = {{1, 6, 2}, {0, 6, 1}, {0, 6, 1}, {0, 6, 0}, {0, 6, 1}, {0, 6, 0}};
  constexpr RealField kD[] = {{1, 6, 2}, {0, 6, 1}, {0, 6, 1}, {0, 8, 1}, {0, 6, 1}, {0, 8, 1}};
  constexpr RealField kE[] = {{1, 6, 2}, {0, 6, 1}, {0, 6, 1}, {0, 9, 2}, {0, 6, 1}, {0, 9, 2}};
  static const PreparedLine kLines[] = {PrepareLine(kA), PrepareLine(kB), PrepareLine(kC), PrepareLine(kD),
                                        PrepareLine(kE)};
  if (variant == ParameterVariant::kA) {
    AppendPreparedLine(line, values, kLines[0]);
    return line;
  }
  AppendInt(line, row.hour, 2);
  const std::span<const float> after_hour = std::span(values).subspan(1);
  switch (variant) {
    case ParameterVariant::kB: AppendPreparedLine(line, after_hour, kLines[1]); break;
    case ParameterVariant::kD: AppendPreparedLine(line, after_hour, kLines[3]); break;
    case ParameterVariant::kE: AppendPreparedLine(line, after_hour, kLines[4]); break;
    default: AppendPreparedLine(line, after_hour, kLines[2]); break;
  }
  return line;
}

void WriteWaveParameterRow(OutputFile& file, const WaveParameterRow& row, ParameterVariant variant) {
  WriteLine(file, FormatWaveParameterRow(row, variant));
}

}  // namespace quellan
