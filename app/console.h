#pragma once
// The console dialogue shared by every converter: how lines are written, how
// answers are read, the input file test and the pause.
//
// Every console line starts with one blank, then its text; an empty line has no
// text at all. Answers are read in free format: numbers separated by blanks or
// commas, spread over as many lines as needed, lines without a value passed
// over, and whatever follows the last wanted value on its line dropped. An
// answer that is not a number, or the end of the console input, ends the
// program (FatalError) with a line that names what was expected. Answer lines
// are read as data lines are (core/text_files.h): a byte-order mark before the
// first answer, CR LF ends and whitespace-only lines are taken as an editor meant
// them, and a line longer than kMaxLineLength ends the program. Every line written
// shows its non-printable bytes escaped (Printable).

#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_status.h"

namespace quellan {

struct Console {
  std::istream& in;
  std::ostream& out;
  bool is_terminal = false;  // standard output is a terminal: clearing is allowed
  long line_number = 0;      // answer lines read, 1 for the first (the one that may carry a byte-order mark)
};

/// The status of a menu run: each notice a console line where the dialogue shows
/// it, no progress line (the dialogue's own lines are the console's), the summary's
/// lines on the console (an empty text an empty line).
class ConsoleStatus final : public RunStatus {
 public:
  explicit ConsoleStatus(Console& console) : console_(console) {}
  void Notice(std::string_view line) override;
  void Progress(const RunProgress&) override {}
  void Summary(const std::vector<std::string>& lines) override;

 private:
  Console& console_;
};

/// Writes one blank, then `text`, then a newline.
void WriteLine(Console& console, std::string_view text);

/// Writes a line with no text.
void WriteEmptyLine(Console& console);

/// Writes `line` exactly as given (the name lines and the few lines that carry their own blanks).
void WriteRawLine(Console& console, std::string_view line);

/// Writes `indent` blanks and `name` left-aligned in a field of `width` characters.
void WriteNameLine(Console& console, int indent, std::string_view name, int width);

/// Writes each text as one console line with its trailing blanks removed (one to eight texts).
void ShowMessage(Console& console, std::initializer_list<std::string_view> texts);

/// Writes `text` without its trailing blanks, one blank, then `value` in free format.
void WriteLineWithNumber(Console& console, std::string_view text, long long value);
void WriteLineWithNumber(Console& console, std::string_view text, float value);

/// Reads `count` values as text fields (free format); `what` names the answer in errors.
std::vector<std::string> ReadAnswerFields(Console& console, int count, std::string_view what);

/// Converts one answer field; a field that is not a whole number (or a real) ends the program.
[[nodiscard]] int ParseIntAnswer(std::string_view field, std::string_view what);
[[nodiscard]] float ParseRealAnswer(std::string_view field, std::string_view what);

/// Reads one integer, one real, or several integers in free format.
[[nodiscard]] int ReadInt(Console& console, std::string_view what);
[[nodiscard]] float ReadReal(Console& console, std::string_view what);
void ReadInts(Console& console, std::span<int> values, std::string_view what);

/// Reads one whole line as a file name: leading and trailing whitespace of any
/// kind (blanks, tabs, CR, form feeds) dropped, cut at `width` characters.
[[nodiscard]] std::string ReadFileName(Console& console, int width, std::string_view what);

/// Reads one whole line and discards it ("Press any key" means Enter).
void PauseForEnter(Console& console);

/// True when `name` exists (a name holding a NUL byte names no file). Otherwise
/// writes "File '<name>' is not found." and
/// "Press any key to start over.", pauses, and returns false: the converter then
/// returns to the menu without having created anything.
[[nodiscard]] bool InputFileFound(Console& console, const std::string& name);

/// Writes "Finished. Press any key to continue." and pauses.
void FinishRun(Console& console);

/// Clears the console when it is a terminal; writes nothing otherwise, so that a
/// replayed run's output holds no control characters.
void ClearConsole(Console& console);

}  // namespace quellan
