#include "formats/dravok_format_file.h"

#include <span>

#include "formats/fixed_format.h"
#include "formats/line_format.h"

namespace quellan {

std::string FormatDravokRecord(const DravokRecord& record) {
  std::string line;
  line += ' ';
  AppendInt(line, record.stamp, 10);
  // Direction, height, peak period and gamma, the spreading exponent, then the wind.
  constexpr RealField kFields[] = {{0, 11, 2}, {0, 11, 2}, {0, 11, 2}, {0, 11, 2},
                                   {0, 6, 0, true}, {0, 10, 1}, {0, 8, 0}};
  static const PreparedLine kLine = PrepareLine(kFields);
  static const PreparedLine kWave = PrepareLine(std::span(kFields).first(4));
  static const PreparedLine kWind = PrepareLine(std::span(kFields).subspan(5));
  // The exponent goes with the reals as a float where a float holds it exactly.
  if (ExactInFloat(record.nn)) {
    const float values[] = {record.direction, record.height, record.peak_period, record.gamma,
                            static_cast<float>(record.nn), record.wind_speed, record.wind_direction};
    AppendPreparedLine(line, values, kLine);
    return line;
  }
  const float wave[] = {record.direction, record.height, record.peak_period, record.gamma};
  AppendPreparedLine(line, wave, kWave);
  AppendInt(line, record.nn, 6);
  const float wind[] = {record.wind_speed, record.wind_direction};
  AppendPreparedLine(line, wind, kWind);
  return line;
}

void WriteDravokRecord(OutputFile& file, const DravokRecord& record) { WriteLine(file, FormatDravokRecord(record)); }

}  // namespace quellan
