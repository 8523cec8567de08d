/*
 * Lays the spectral table out in columns 12 characters wide, 19 of which make 228. The header
 * comes first, as a title line and a line of right-aligned names. A row is built as a string by
 * FormatSpectralTableRow and then handed to the file by WriteSpectralTableRow. The reader finds
 * values by column number, so a width changed here has to change there too.
 */
#include "formats/spectral_table_file.h"

#include <string_view>

#include "formats/fixed_format.h"
#include "formats/line_format.h"

namespace quellan {
namespace {

// Every 9-column real stands after three blanks, so that it ends its 12-column header field.
constexpr RealField kTableReal = {3, 9, 4};

void AppendTableInt(std::string& line, int value) {
  AppendBlanks(line, 4);
  AppendInt(line, value, 8);
}

}  // namespace

void WriteSpectralTableHeader(OutputFile& file) {
  constexpr std::string_view kNames[] = {
      "METHOD", "OPTION",   "TIME",  "INDEX",    "ANGLE(1)", "HS(1)", "TP(1)",     "GAMMA(1)",  "ANGLE(2)", "HS(2)",
      "TP(2)",  "GAMMA(2)", "WIND",  "FETCH",    "NN(1)",    "NN(2)", "STDDEV(1)", "STDDEV(2)", "DEPTH"};
  std::string header;
  for (std::string_view name : kNames) {
    // Names are padded on the left to 12 characters: TIME gets 8 blanks, STDDEV(1) gets 3.
    AppendBlanks(header, 12 - static_cast<int>(name.size()));
    header += name;
  }
  AppendLine(file, "SPECTRAL TABLE");
  AppendLine(file, header);
  EndHeader(file);
}

std::string FormatSpectralTableRow(const SpectralTableRow& row) {
  std::string line;
  AppendBlanks(line, 9);
  AppendInt(line, 0, 3);  // METHOD
  AppendBlanks(line, 9);
  AppendInt(line, -1, 3);  // OPTION
  AppendReal(line, kMissingDirection, 12, 4);  // TIME
  AppendBlanks(line, 4);
  AppendInt(line, row.stamp, 8);  // INDEX
  // These ten reals fill columns 49 to 168, in the order of the header names from ANGLE(1) to
  // FETCH.
  const float waves[] = {row.angle, row.height, row.peak_period, row.gamma,
                         kMissingDirection, kMissingDirection, kMissingDirection, kMissingDirection,  // the second wave system
                         row.wind, kMissingDirection};  // FETCH
  static const PreparedRun kTable = PrepareRun(kTableReal);
  AppendPreparedRun(line, waves, kTable);
  AppendTableInt(line, row.nn);
  AppendTableInt(line, 0);  // NN(2)
  const float spreads[] = {kMissingDirection, kMissingDirection, row.depth};  // STDDEV(1), STDDEV(2), DEPTH
  AppendPreparedRun(line, spreads, kTable);
  return line;
}

void WriteSpectralTableRow(OutputFile& file, const SpectralTableRow& row) {
  WriteLine(file, FormatSpectralTableRow(row));
}

}  // namespace quellan
