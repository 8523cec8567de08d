#pragma once
// Temporary folders and whole files of text, for unit and end-to-end tests alike.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_file.h"

namespace quellan::test {

/// The run the files a test creates belong to (a test checks its own failures).
[[nodiscard]] RunOutputs& TestOutputs();

/// A fresh empty working folder, removed again when the object goes (set
/// QUELLAN_KEEP_E2E=1 to keep it for a look).
struct TempFolder {
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path base;  // the folder made for this object; holds console transcripts beside `work`
  std::filesystem::path work;  // the empty working folder inside `base` that tests write to

  std::filesystem::path operator/(std::string_view name) const { return work / name; }
};

/// The whole file as bytes; empty when the file cannot be read.
std::string ReadText(const std::filesystem::path& path);

/// The whole of a gzip file, inflated; empty when the file cannot be read.
std::string ReadGzipText(const std::filesystem::path& path);

/// Creates or replaces the file with exactly `text`; a failure to write fails the test.
void WriteText(const std::filesystem::path& path, std::string_view text);

/// The names in `folder` of the temporary files an output is written to before
/// its rename (`NAME.XXXXXX.part`); none once a run has ended.
std::vector<std::string> TemporaryFilesIn(const std::filesystem::path& folder);

/// The lines of `text`, without their newlines.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace quellan::test
