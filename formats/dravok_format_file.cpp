#include "formats/dravok_format_file.h"

#include "formats/fixed_format.h"
#include "formats/line_format.h"

namespace quellan {

std::string FormatDravokRecord(const DravokRecord& record) {
  std::string line;
  line += ' ';
  AppendInt(line, record.stamp, 10);
  const float wave[] = {record.direction, record.height, record.peak_period, record.gamma};
  static const PreparedRun kWave = PrepareRun({0, 11, 2});
  AppendPreparedRun(line, wave, kWave);
  AppendInt(line, record.nn, 6);
  const float wind[] = {record.wind_speed, record.wind_direction};
  constexpr RealField kWindFields[] = {{0, 10, 1}, {0, 8, 0}};
  static const PreparedLine kWind = PrepareLine(kWindFields);
  AppendPreparedLine(line, wind, kWind);
  return line;
}

void WriteDravokRecord(OutputFile& file, const DravokRecord& record) { WriteLine(file, FormatDravokRecord(record)); }

}  // namespace quellan
