#include "formats/output_fields.h"

#include <cmath>
#include <limits>
#include <string>

namespace quellan {
namespace {

std::string ColumnsText(FieldColumns columns) {
  if (columns.first == columns.last) return "column " + std::to_string(columns.first);
  return "columns " + std::to_string(columns.first) + "-" + std::to_string(columns.last);
}

void NoticeTooWide(const InputFile& file, std::string_view field, FieldColumns columns, NoticeSink& notices) {
  notices.Notice(LocatedError(file.name, file.line_number,
                              ColumnsText(columns) + " (" + columns.name + "): \"" + std::string(field) +
                                  "\" was too wide for its field; read as missing"));
}

}  // namespace

bool IsAsteriskField(std::string_view field) {
  bool any = false;
  for (char c : field) {
    if (c == '*') any = true;
    else if (c != ' ') return false;
  }
  return any;
}

float ReadOutputReal(const InputFile& file, std::string_view line, FieldColumns columns, NoticeSink& notices) {
  const std::string_view field = FieldText(line, columns);
  if (!IsAsteriskField(field)) return ReadRealField(file, line, columns);
  NoticeTooWide(file, field, columns, notices);
  return std::numeric_limits<float>::quiet_NaN();
}

std::optional<int> ReadOutputInt(const InputFile& file, std::string_view line, FieldColumns columns,
                                 NoticeSink& notices) {
  const std::string_view field = FieldText(line, columns);
  if (!IsAsteriskField(field)) return ReadIntField(file, line, columns);
  NoticeTooWide(file, field, columns, notices);
  return std::nullopt;
}

void ReportShortLine(InputFile& file, long line_number, size_t length, size_t expected, NoticeSink& notices) {
  const std::string what = "the line has " + std::to_string(length) + " of its " + std::to_string(expected) +
                           " characters";
  std::string probe;
  if (ReadLine(file, probe)) Fail(LocatedError(file.name, line_number, what));
  notices.Notice(LocatedError(file.name, line_number, what + ": the last record is cut; left out"));
}

}  // namespace quellan
