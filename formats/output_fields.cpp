/*
 * Reads reals and integers out of fixed-column output lines, trying the quick plain reading of a
 * real first and leaving what it cannot take to the general field readers. A field of asterisks
 * becomes NaN or an empty optional plus a notice, so one overflowed value does not stop the run.
 * Short lines go to a separate check, which reads ahead to tell a cut last record from a broken
 * one earlier in the file.
 */
#include "formats/output_fields.h"

#include <charconv>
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
                                  "\" " + std::string(kTooWideEnding)));
}

// The writers' own form of a real, right-aligned "[-]digits.digits", read straight by
// from_chars (correctly rounded, as the general parser is); anything else, blanks
// inside or exponents included, takes the general parser and its errors.
std::optional<float> PlainFixedPoint(std::string_view field) {
  size_t start = field.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view text = field.substr(start);
  bool point = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    // A minus counts only in front of something else: "-" alone goes to the general parser, while
    // "-." passes this scan and is turned away by from_chars below.
    if (c == '-' && i == 0 && text.size() > 1) continue;
    return std::nullopt;
  }
  float value = 0.0f;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, and a value outside the range of float sets an error code, so
  // both cases are left to the general parser.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool IsAsteriskField(std::string_view field) {
  bool any = false;
  for (char c : field) {
    if (c == '*') any = true;
    else if (c != ' ') return false;
  }
  // False for an empty or blank field, which therefore reaches the ordinary field readers.
  return any;
}

float ReadOutputRealField(const InputFile& file, std::string_view line, FieldColumns columns, NoticeSink& notices) {
  const std::string_view field = FieldText(line, columns);
  if (const std::optional<float> plain = PlainFixedPoint(field)) return *plain;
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
  // The line number is a parameter because this read moves `file` on from the short line that the
  // message must name.
  if (ReadLine(file, probe)) Fail(LocatedError(file.name, line_number, what));
  notices.Notice(LocatedError(file.name, line_number, what + ": the last record is cut; left out"));
}

}  // namespace quellan
