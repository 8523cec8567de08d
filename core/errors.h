#pragma once
// Errors that end a run, and the one form of their location.

#include <stdexcept>
#include <string>
#include <string_view>

namespace quellan {

/// Ends the run: the menu's `main` and the command line write the message on standard
/// error and exit with status 1. Files still open are flushed and closed as the stack unwinds.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Throws a FatalError with `message` made Printable.
[[noreturn]] void Fail(const std::string& message);

/// The one form of a located error: `buoy.txt:17: columns 21-26: "12.3x" is not a number`.
/// The file name and `what` are made Printable.
[[nodiscard]] std::string LocatedError(std::string_view file, long line, std::string_view what);

/// `text` with every byte that a terminal would not show as a character written as
/// `\xNN` (two lower-case hex digits): control bytes (NUL, tab, ESC, ...), DEL, the C1
/// controls U+0080..U+009F and bytes that are not UTF-8. Printable text, UTF-8 letters
/// included, comes back unchanged, so applying it twice changes nothing.
[[nodiscard]] std::string Printable(std::string_view text);

}  // namespace quellan
