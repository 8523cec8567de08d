#pragma once
// The text files every converter writes.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace quellan {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// A text file being written, one whole line at a time.
struct OutputFile {
  std::string name;                               // as typed or derived, used in errors
  std::unique_ptr<std::FILE, FileCloser> stream;  // null once closed
};

/// Creates or replaces `name`; a refusal ends the program naming the file and the reason.
OutputFile CreateOutputFile(const std::string& name);

/// Writes `line` and a newline; a write failure ends the program naming the file.
void WriteLine(OutputFile& file, std::string_view line);

/// Flushes and closes; a failure ends the program naming the file. Closing twice is harmless.
void CloseOutputFile(OutputFile& file);

}  // namespace quellan
