/*
 * Reads a spectral table back by fixed column positions. Opening consumes the title and the header
 * line, so the returned reader stands at the first row. Each later call takes one line, checks its
 * length before a field is cut from it, and fills the row the caller passes in.
 */
#include "formats/spectral_table_reader.h"

#include "formats/output_fields.h"

namespace quellan {
namespace {

constexpr size_t kRowLength = 228;

}  // namespace

SpectralTableReader OpenSpectralTableReader(const std::string& name) {
  SpectralTableReader reader{OpenInputFile(name)};
  std::string line;
  if (!ReadLine(reader.file, line) || line != "SPECTRAL TABLE") {
    Fail(LocatedError(name, 1, "a spectral table starts with the title \"SPECTRAL TABLE\""));
  }
  if (!ReadLine(reader.file, line) || line.size() != kRowLength || line.find("INDEX") == std::string::npos) {
    Fail(LocatedError(name, 2, "the column header line of the spectral table is missing"));
  }
  return reader;
}

bool ReadSpectralTableRow(SpectralTableReader& reader, SpectralTableRow& row, NoticeSink& notices) {
  InputFile& file = reader.file;
  std::string line;
  if (!ReadLine(file, line)) return false;
  // A short line gives false as the end of the file does, before row is touched, so the caller's
  // previous values stay.
  if (line.size() < kRowLength) {
    ReportShortLine(file, file.line_number, line.size(), kRowLength, notices);
    return false;
  }
  if (line.size() != kRowLength) {
    Fail(LocatedError(file.name, file.line_number,
                      "the row has " + std::to_string(line.size()) + " characters where the table's have 228"));
  }
  row = {};
  // Columns count from 1 and include both ends: three 12-character columns and four blanks come
  // before INDEX, which puts it at 41 to 48.
  row.stamp = ReadOutputInt(file, line, {41, 48, "INDEX"}, notices).value_or(-1);
  row.angle = ReadOutputReal(file, line, {49, 60, "ANGLE(1)"}, notices);
  row.height = ReadOutputReal(file, line, {61, 72, "HS(1)"}, notices);
  row.peak_period = ReadOutputReal(file, line, {73, 84, "TP(1)"}, notices);
  row.gamma = ReadOutputReal(file, line, {85, 96, "GAMMA(1)"}, notices);
  row.wind = ReadOutputReal(file, line, {145, 156, "WIND"}, notices);
  row.nn = ReadOutputInt(file, line, {169, 180, "NN(1)"}, notices).value_or(-1);
  row.depth = ReadOutputReal(file, line, {217, 228, "DEPTH"}, notices);
  return true;
}

}  // namespace quellan
