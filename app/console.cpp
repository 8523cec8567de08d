/*
 * Holds a question-and-answer dialogue over the two streams of a Console. Text going out passes
 * through Printable; answers come in through ReadConsoleLine, which counts lines in the Console
 * and ends the program when input runs out. ReadAnswerFields splits lines into fields, the two
 * Parse functions convert them or fail, and ReadInt, ReadReal and ReadInts join both steps. File
 * names and pauses take a whole line instead.
 */
#include "app/console.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <istream>
#include <ostream>

#include "core/free_format.h"
#include "core/number_lexer.h"
#include "core/text_files.h"

namespace quellan {
namespace {

constexpr std::string_view kWhitespace = " \t\r\f\v";

// A run of separators counts as one gap, so "1,,2" holds two values and no empty one between them.
bool IsSeparator(char c) { return c == ',' || kWhitespace.find(c) != std::string_view::npos; }

std::string ReadConsoleLine(Console& console, std::string_view what) {
  std::string line;
  switch (ReadTextLine(console.in, line, console.line_number == 0)) {
    case LineRead::kLine: break;
    case LineRead::kTooLong:
      // The count goes up only after a line is read, so the line at fault is one beyond it. Fail
      // does not return, which is why no break follows.
      Fail(LocatedError("standard input", console.line_number + 1,
                        "answer line longer than " + std::to_string(kMaxLineLength) + " characters while waiting for " +
                            std::string(what)));
    case LineRead::kEnd: Fail("end of console input while waiting for " + std::string(what));
  }
  ++console.line_number;
  return line;
}


}  // namespace

void WriteLine(Console& console, std::string_view text) {
  console.out << ' ' << Printable(text) << '\n';
}

void ConsoleStatus::Notice(std::string_view line) { WriteLine(console_, line); }

void ConsoleStatus::Summary(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.empty()) {
      WriteEmptyLine(console_);
    } else {
      WriteLine(console_, line);
    }
  }
}

void WriteEmptyLine(Console& console) { console.out << '\n'; }

void WriteRawLine(Console& console, std::string_view line) { console.out << Printable(line) << '\n'; }

void WriteNameLine(Console& console, int indent, std::string_view name, int width) {
  std::string line(static_cast<size_t>(indent), ' ');
  const std::string shown = Printable(name);
  line += shown;
  // Padding is counted on the escaped text, as it appears on the console; a name longer than the
  // field is written whole, not cut.
  if (static_cast<int>(shown.size()) < width) line.append(static_cast<size_t>(width) - shown.size(), ' ');
  console.out << line << '\n';
}

void ShowMessage(Console& console, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) WriteLine(console, TrimRight(text));
}

void WriteLineWithNumber(Console& console, std::string_view text, long long value) {
  WriteLine(console, TextWithNumber(text, value));
}

void WriteLineWithNumber(Console& console, std::string_view text, float value) {
  WriteLine(console, TextWithNumber(text, value));
}

std::vector<std::string> ReadAnswerFields(Console& console, int count, std::string_view what) {
  std::vector<std::string> fields;
  while (static_cast<int>(fields.size()) < count) {
    const std::string line = ReadConsoleLine(console, what);
    size_t pos = 0;
    // Stops at the wanted count and leaves the rest of the line behind, so the next question
    // starts on a fresh line. With count 3, the lines "1, 2", "" and "3 4" give 1, 2, 3 and drop
    // the 4.
    while (static_cast<int>(fields.size()) < count) {
      while (pos < line.size() && IsSeparator(line[pos])) ++pos;
      if (pos >= line.size()) break;
      size_t end = pos;
      while (end < line.size() && !IsSeparator(line[end])) ++end;
      fields.emplace_back(line, pos, end - pos);
      pos = end;
    }
  }
  return fields;
}

int ParseIntAnswer(std::string_view field, std::string_view what) {
  const std::optional<std::string_view> number = LexWholeNumber(field);
  int value = 0;
  // Without a number the second branch only supplies a failed result of the same type. A value
  // beyond int, such as 99999999999, comes back as out of range and ends in the same message.
  const auto result = number ? std::from_chars(number->data(), number->data() + number->size(), value)
                             : std::from_chars_result{field.data(), std::errc::invalid_argument};
  if (!number || result.ec != std::errc() || result.ptr != number->data() + number->size()) {
    Fail("expected a whole number for " + std::string(what) + ", found \"" + std::string(field) + "\"");
  }
  return value;
}

float ParseRealAnswer(std::string_view field, std::string_view what) {
  // Declared outside the call because the view that LexReal returns may point into it, and must
  // stay readable for from_chars.
  NumberBuffer buffer;
  const std::optional<std::string_view> number = LexReal(field, buffer);
  float value = 0.0f;
  const auto result = number ? std::from_chars(number->data(), number->data() + number->size(), value)
                             : std::from_chars_result{field.data(), std::errc::invalid_argument};
  if (!number || result.ec != std::errc() || result.ptr != number->data() + number->size() || !std::isfinite(value)) {
    Fail("expected a number for " + std::string(what) + ", found \"" + std::string(field) + "\"");
  }
  return value;
}

int ReadInt(Console& console, std::string_view what) {
  return ParseIntAnswer(ReadAnswerFields(console, 1, what)[0], what);
}

float ReadReal(Console& console, std::string_view what) {
  return ParseRealAnswer(ReadAnswerFields(console, 1, what)[0], what);
}

void ReadInts(Console& console, std::span<int> values, std::string_view what) {
  const auto fields = ReadAnswerFields(console, static_cast<int>(values.size()), what);
  for (size_t i = 0; i < values.size(); ++i) values[i] = ParseIntAnswer(fields[i], what);
}

std::string ReadFileName(Console& console, int width, std::string_view what) {
  const std::string text = ReadConsoleLine(console, what);
  std::string_view line = text;
  const auto first = line.find_first_not_of(kWhitespace);
  line = first == std::string_view::npos ? std::string_view() : line.substr(first);
  // The cut falls between the two trims: with width 8, "  my data file.txt" becomes "my data
  // file.txt", then "my data ", then "my data". Trimming the end first would leave that last blank
  // in the name.
  if (static_cast<int>(line.size()) > width) line = line.substr(0, static_cast<size_t>(width));
  const auto last = line.find_last_not_of(kWhitespace);
  return last == std::string_view::npos ? std::string() : std::string(line.substr(0, last + 1));
}

void PauseForEnter(Console& console) {
  // The prompt has to be visible before the program waits for Enter.
  console.out.flush();
  (void)ReadConsoleLine(console, "Enter at the pause");
}

bool InputFileFound(Console& console, const std::string& name) {
  std::error_code error;
  // The system sees a name only up to a NUL: "a.txt\0x" would open a.txt.
  const bool nameable = name.find('\0') == std::string::npos;
  // With an error code given, status does not throw; a path that cannot be examined counts as not
  // existing and gets the same message as a missing file.
  const auto status = std::filesystem::status(nameable ? name : std::string(), error);
  if (nameable && std::filesystem::exists(status) && !std::filesystem::is_directory(status)) return true;
  std::string line = "File '";
  line += name;
  line += "' is not found.";
  WriteLine(console, line);
  WriteLine(console, "Press any key to start over.");
  PauseForEnter(console);
  return false;
}

void FinishRun(Console& console) {
  WriteLine(console, "Finished. Press any key to continue.");
  PauseForEnter(console);
}

void ClearConsole(Console& console) {
  if (!console.is_terminal) return;
  console.out << "\033[H\033[2J" << std::flush;
}

}  // namespace quellan
