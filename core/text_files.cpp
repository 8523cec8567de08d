#include "core/text_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quellan {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kDosEndOfFile = '\x1A';

std::string SystemReason() { return std::strerror(errno); }

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos; }

}  // namespace

LineRead ReadTextLine(std::istream& in, std::string& line, bool first) {
  // One character more than the longest line, for the CR of a CR LF end; one more
  // for the terminating NUL that getline stores.
  char buffer[kMaxLineLength + 2];
  in.getline(buffer, sizeof buffer);
  const auto count = static_cast<size_t>(in.gcount());
  if (in.bad()) return LineRead::kEnd;
  if (in.fail() && !in.eof()) return LineRead::kTooLong;  // the buffer filled before the line ended
  if (in.fail() && count == 0) return LineRead::kEnd;
  // gcount counts the LF taken off the stream but not stored.
  const size_t stored = in.eof() ? count : count - 1;
  line.assign(buffer, stored);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineLength) return LineRead::kTooLong;
  if (first && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  if (line.size() == 1 && line[0] == kDosEndOfFile && in.peek() == std::char_traits<char>::eof()) {
    return LineRead::kEnd;
  }
  if (IsBlankLine(line)) line.clear();
  return LineRead::kLine;
}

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
  switch (ReadTextLine(file.stream, line, file.line_number == 0)) {
    case LineRead::kLine:
      ++file.line_number;
      return true;
    case LineRead::kTooLong:
      Fail(LocatedError(file.name, file.line_number + 1,
                        "line longer than " + std::to_string(kMaxLineLength) +
                            " characters, more than any layout holds: is this a text file of the kind asked for?"));
    case LineRead::kEnd:
      break;
  }
  if (file.stream.bad()) Fail(LocatedError(file.name, file.line_number + 1, "cannot read the file"));
  return false;
}

}  // namespace quellan
