#pragma once
// Runs the built quellan in a fresh folder with scripted answers on standard
// input, and compares what it wrote with golden files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quellan::e2e {

/// A fresh empty working folder, removed again when the object goes (set
/// QUELLAN_KEEP_E2E=1 to keep it for a look).
struct TempFolder {
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path base;  // holds the console transcripts, outside the working folder
  std::filesystem::path work;  // the working folder quellan runs in

  std::filesystem::path operator/(std::string_view name) const { return work / name; }
};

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

std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, std::string_view text);

/// The lines of `text`, without their newlines.
std::vector<std::string> SplitLines(const std::string& text);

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
