#include "core/output_file.h"

#include <cerrno>
#include <cstring>

namespace quellan {
namespace {

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

OutputFile CreateOutputFile(const std::string& name) {
  errno = 0;
  std::FILE* stream = std::fopen(name.c_str(), "w");
  if (stream == nullptr) Fail("cannot create output file '" + name + "': " + SystemReason());
  return OutputFile{name, std::unique_ptr<std::FILE, FileCloser>(stream)};
}

void WriteLine(OutputFile& file, std::string_view line) {
  std::FILE* stream = file.stream.get();
  if (stream == nullptr) Fail("internal error: writing to closed file '" + file.name + "'");
  if (std::fwrite(line.data(), 1, line.size(), stream) != line.size() || std::fputc('\n', stream) == EOF) {
    Fail("cannot write output file '" + file.name + "': " + SystemReason());
  }
}

void CloseOutputFile(OutputFile& file) {
  std::FILE* stream = file.stream.release();
  if (stream == nullptr) return;
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  if (!flushed || !closed) Fail("cannot finish output file '" + file.name + "': " + SystemReason());
}

}  // namespace quellan
