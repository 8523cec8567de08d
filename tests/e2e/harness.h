#pragma once
// Runs the built quellan in a fresh folder with scripted answers on standard
// input, and compares what it wrote with golden files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"

namespace quellan::e2e {

// The folder and file helpers every test shares, under the names the e2e tests use.
using test::ReadGzipText;
using test::ReadText;
using test::SplitLines;
using test::TempFolder;
using test::WriteText;

struct RunResult {
  int status = -1;   // exit status, or -1 when the program did not exit normally
  std::string out;   // standard output, with the working folder shown as <folder>
  std::string err;   // standard error, likewise
};

/// Runs quellan in `folder.work` with `input` as its standard input and `args` as
/// its arguments (none: the menu). Standard output goes to `stdout_path` when one
/// is given (such as /dev/full), and is then not captured.
RunResult RunQuellan(const TempFolder& folder, std::string_view input, const std::vector<std::string>& args = {},
                     const char* stdout_path = nullptr);

/// A signal sent to a run once the file `watched` (in the working folder) holds
/// `after_bytes` bytes: midway through its writing, however fast the machine.
struct Interrupt {
  int signal = 0;
  std::string watched;
  std::uintmax_t after_bytes = 0;
  bool prefix = false;  // `watched` begins the name (a temporary file of a unique name)
};

/// Runs quellan as RunQuellan does and sends it `interrupt` on the way.
RunResult RunQuellanInterrupted(const TempFolder& folder, const std::vector<std::string>& args, Interrupt interrupt);

/// A file below tests/e2e/golden, or below examples/.
std::filesystem::path GoldenPath(std::string_view relative);
std::filesystem::path ExamplesPath(std::string_view relative);

/// Copies a file into the working folder under `name`.
void CopyInto(const TempFolder& folder, const std::filesystem::path& source, std::string_view name);

/// Expects `actual` to equal the golden file's text and names the first line that
/// differs. With QUELLAN_UPDATE_GOLDEN=1 the golden file is written instead (check
/// every such file by hand before committing it).
void ExpectMatchesGolden(std::string_view actual, std::string_view golden_relative);

/// The banner and menu exactly as drawn in a folder shown as <folder>.
std::string MenuText();

}  // namespace quellan::e2e
