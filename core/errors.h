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

/// Throws a FatalError with `message`.
[[noreturn]] void Fail(const std::string& message);

/// The one form of a located error: `buoy.txt:17: columns 21-26: "12.3x" is not a number`.
[[nodiscard]] std::string LocatedError(std::string_view file, long line, std::string_view what);

}  // namespace quellan
