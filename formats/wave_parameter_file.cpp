#include "formats/wave_parameter_file.h"

#include "formats/fixed_format.h"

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
  switch (variant) {
    case ParameterVariant::kA:
      AppendReal(line, row.hour_of_day, 4, 1);
      AppendReal(line, row.height, 5, 2);
      break;
    case ParameterVariant::kB:
      AppendInt(line, row.hour, 2);
      AppendBlanks(line, 2);
      AppendReal(line, row.height, 5, 2);
      break;
    default:
      AppendInt(line, row.hour, 2);
      line += ' ';
      AppendReal(line, row.height, 6, 2);
      break;
  }
  AppendReal(line, row.peak_period, 6, 1);
  AppendReal(line, row.mean_period, 6, 1);
  switch (variant) {
    case ParameterVariant::kD:
      AppendReal(line, row.direction, 8, 1);
      AppendReal(line, row.wind_speed, 6, 1);
      AppendReal(line, row.wind_direction, 8, 1);
      break;
    case ParameterVariant::kE:
      AppendReal(line, row.direction, 9, 2);
      AppendReal(line, row.wind_speed, 6, 1);
      AppendReal(line, row.wind_direction, 9, 2);
      break;
    default:
      AppendReal(line, row.direction, 6, 0);
      AppendReal(line, row.wind_speed, 6, 1);
      AppendReal(line, row.wind_direction, 6, 0);
      break;
  }
  return line;
}

void WriteWaveParameterRow(OutputFile& file, const WaveParameterRow& row, ParameterVariant variant) {
  WriteLine(file, FormatWaveParameterRow(row, variant));
}

}  // namespace quellan
