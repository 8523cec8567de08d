#include "formats/dravok_format_file.h"

#include "formats/fixed_format.h"

namespace quellan {

std::string FormatDravokRecord(const DravokRecord& record) {
  std::string line;
  line += ' ';
  AppendInt(line, record.stamp, 10);
  AppendReal(line, record.direction, 11, 2);
  AppendReal(line, record.height, 11, 2);
  AppendReal(line, record.peak_period, 11, 2);
  AppendReal(line, record.gamma, 11, 2);
  AppendInt(line, record.nn, 6);
  AppendReal(line, record.wind_speed, 10, 1);
  AppendReal(line, record.wind_direction, 8, 0);
  return line;
}

void WriteDravokRecord(OutputFile& file, const DravokRecord& record) { WriteLine(file, FormatDravokRecord(record)); }

}  // namespace quellan
