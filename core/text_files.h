#pragma once
// The text files every converter reads and writes.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace quellan {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// The stdio buffer of every output file: large writes instead of one system call per 4 KiB.
constexpr size_t kOutputBufferSize = size_t{1} << 20;

/// A text file being written, one whole line at a time.
struct OutputFile {
  std::string name;                               // as typed or derived, used in errors
  std::unique_ptr<char[]> buffer;                 // the stream's buffer; declared first, so freed after the close
  std::unique_ptr<std::FILE, FileCloser> stream;  // null once closed
};

/// Creates or replaces `name`; a refusal ends the program naming the file and the reason.
OutputFile CreateOutputFile(const std::string& name);

/// Writes `line` and a newline; a write failure ends the program naming the file.
void WriteLine(OutputFile& file, std::string_view line);

/// Flushes and closes; a failure ends the program naming the file. Closing twice is harmless.
void CloseOutputFile(OutputFile& file);

/// A text file being read line by line.
struct InputFile {
  std::string name;     // as typed, used in errors
  std::ifstream stream;
  long line_number = 0;  // of the last line read, 1 for the first
};

/// Opens `name` for reading; a refusal ends the program naming the file and the reason.
InputFile OpenInputFile(const std::string& name);

/// Reads the next line without its end-of-line characters (LF or CR LF) and counts it.
/// Returns false at the end of the file; a read error ends the program.
[[nodiscard]] bool ReadLine(InputFile& file, std::string& line);

}  // namespace quellan
