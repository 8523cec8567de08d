/*
 * Turns each fixed-width line back into a record by cutting it at the columns FormatDravokRecord
 * fills. The line length is checked first, so every field read lies inside the line.
 */
#include "formats/dravok_format_reader.h"

#include "formats/output_fields.h"

namespace quellan {
namespace {

// One blank, the stamp in 10, four reals of 11, nn in 6, then 10 and 8 for the wind: 1 + 10 + 44 +
// 6 + 10 + 8 = 79.
constexpr size_t kLineLength = 79;

}  // namespace

DravokFormatReader OpenDravokFormatReader(const std::string& name) { return {OpenInputFile(name)}; }

bool ReadDravokRecord(DravokFormatReader& reader, DravokRecord& record, NoticeSink& notices) {
  InputFile& file = reader.file;
  std::string line;
  if (!ReadLine(file, line)) return false;
  if (line.size() < kLineLength) {
    ReportShortLine(file, file.line_number, line.size(), kLineLength, notices);
    // The caller sees the same false as at the end of the file, and `record` keeps its former
    // contents.
    return false;
  }
  if (line.size() != kLineLength) {
    Fail(LocatedError(file.name, file.line_number,
                      "the line has " + std::to_string(line.size()) + " characters where Dravok lines have 79"));
  }
  record = {};
  record.stamp = ReadOutputInt(file, line, {2, 11, "time stamp"}, notices).value_or(-1);
  record.direction = ReadOutputReal(file, line, {12, 22, "direction"}, notices);
  record.height = ReadOutputReal(file, line, {23, 33, "height"}, notices);
  record.peak_period = ReadOutputReal(file, line, {34, 44, "peak period"}, notices);
  record.gamma = ReadOutputReal(file, line, {45, 55, "gamma"}, notices);
  record.nn = ReadOutputInt(file, line, {56, 61, "nn"}, notices).value_or(-1);
  record.wind_speed = ReadOutputReal(file, line, {62, 71, "wind speed"}, notices);
  record.wind_direction = ReadOutputReal(file, line, {72, 79, "wind direction"}, notices);
  return true;
}

}  // namespace quellan
