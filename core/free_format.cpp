/*
 * Joins a label and a number into one line of text, trimming the label first so that a
 * blank-padded one still gets a single blank before the number.
 */
#include "core/free_format.h"

#include <charconv>

namespace quellan {

std::string_view TrimRight(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

void AppendFreeReal(std::string& out, float value) {
  // The shortest form of a float, such as "-1.1754944e-38", fits easily, so to_chars cannot run
  // out of room.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::string TextWithNumber(std::string_view text, long long value) {
  std::string line(TrimRight(text));
  line += ' ';
  line += std::to_string(value);
  return line;
}

std::string TextWithNumber(std::string_view text, float value) {
  std::string line(TrimRight(text));
  line += ' ';
  AppendFreeReal(line, value);
  return line;
}

}  // namespace quellan
