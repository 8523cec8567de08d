#include "core/text_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quellan {
namespace {

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

InputFile OpenInputFile(const std::string& name) {
  InputFile file;
  file.name = name;
  errno = 0;
  file.stream.open(name, std::ios::in | std::ios::binary);
  if (!file.stream.is_open()) Fail("cannot open input file '" + name + "': " + SystemReason());
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  if (!error) file.size = static_cast<double>(size);
  return file;
}

void CountProgress(const ProgressSink& progress, long& records, InputFile& file) {
  ++records;
  if (progress && records % 256 == 0) progress({records, FractionRead(file)});
}

double FractionRead(InputFile& file) {
  if (file.size <= 0.0) return 0.0;
  const std::streamoff at = file.stream.tellg();
  return at < 0 ? 1.0 : static_cast<double>(at) / file.size;
}

bool ReadLine(InputFile& file, std::string& line) {
  if (!std::getline(file.stream, line)) {
    if (file.stream.bad()) Fail(LocatedError(file.name, file.line_number + 1, "cannot read the file"));
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++file.line_number;
  return true;
}

}  // namespace quellan
