#include "core/text_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quellan {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kDosEndOfFile = '\x1A';

std::string SystemReason() { return std::strerror(errno); }

bool IsBlankLine(std::string_view line) {
  for (const char c : line) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

// What ReadTextLine does to a line once its end is found; `at_end()` tells
// whether the text ends after it (asked only of a DOS end-of-file mark).
template <typename AtEnd>
LineRead Tidy(std::string& line, bool first, AtEnd at_end) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineLength) return LineRead::kTooLong;
  if (first && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  if (line.size() == 1 && line[0] == kDosEndOfFile && at_end()) return LineRead::kEnd;
  if (IsBlankLine(line)) line.clear();
  return LineRead::kLine;
}

// Bytes read from an input file at a time.
constexpr size_t kReadAhead = size_t{256} << 10;

// Reads the next block into file.ahead; false at the end of the stream or on an error.
bool ReadAhead(InputFile& file) {
  // Not filled beforehand: a short file touches a page or two of it.
  if (!file.ahead) file.ahead.reset(new char[kReadAhead]);
  file.stream.read(file.ahead.get(), static_cast<std::streamsize>(kReadAhead));
  file.ahead_size = static_cast<size_t>(file.stream.gcount());
  file.next = 0;
  return file.ahead_size > 0;
}

// How far the next line of a file was taken.
struct LineTaken {
  size_t length = 0;      // its characters before the LF
  bool any = false;       // a character or the line's end was taken: not the end of the file
  bool too_long = false;  // more than one character beyond kMaxLineLength (room for the CR of a CR LF)
};

// Appends the next line's bytes to `text`, the LF too with kWithEnd, reading
// the file's blocks as the line goes on: what ReadLine and TakeRawLines share.
template <bool kWithEnd>
[[gnu::always_inline]] inline LineTaken AppendLineBytes(InputFile& file, std::string& text) {
  LineTaken taken;
  for (;;) {
    if (file.next == file.ahead_size && !ReadAhead(file)) break;
    const char* begin = file.ahead.get() + file.next;
    const size_t available = file.ahead_size - file.next;
    const char* end = static_cast<const char*>(std::memchr(begin, '\n', available));
    const size_t characters = end ? static_cast<size_t>(end - begin) : available;
    if (taken.length + characters > kMaxLineLength + 1) {
      taken.too_long = true;
      return taken;
    }
    const size_t used = characters + (end ? 1 : 0);
    text.append(begin, kWithEnd ? used : characters);
    taken.length += characters;
    file.next += used;
    file.taken += static_cast<double>(used);
    taken.any = true;
    if (end) break;
  }
  return taken;
}

// ReadTextLine on the file's blocks.
LineRead NextLine(InputFile& file, std::string& line, bool first) {
  line.clear();
  const LineTaken taken = AppendLineBytes<false>(file, line);
  if (taken.too_long) return LineRead::kTooLong;
  if (!taken.any || file.stream.bad()) return LineRead::kEnd;
  return Tidy(line, first, [&file] { return file.next == file.ahead_size && !ReadAhead(file); });
}

[[noreturn]] void FailTooLong(const InputFile& file) {
  Fail(LocatedError(file.name, file.line_number + 1,
                    "line longer than " + std::to_string(kMaxLineLength) +
                        " characters, more than any layout holds: is this a text file of the kind asked for?"));
}

[[noreturn]] void FailUnreadable(const InputFile& file) {
  Fail(LocatedError(file.name, file.line_number + 1, "cannot read the file"));
}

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
  return Tidy(line, first, [&in] { return in.peek() == std::char_traits<char>::eof(); });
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

void CountProgress(RunStatus& status, long& records, InputFile& file) {
  CountProgress(status, records, FractionRead(file));
}

void CountProgress(RunStatus& status, long& records, double fraction) {
  ++records;
  if (records % 256 == 0) status.Progress({records, fraction});
}

double FractionRead(InputFile& file) {
  if (file.size <= 0.0) return 0.0;
  return std::min(1.0, file.taken / file.size);
}

bool ReadLine(InputFile& file, std::string& line) {
  switch (NextLine(file, line, file.line_number == 0)) {
    case LineRead::kLine:
      ++file.line_number;
      return true;
    case LineRead::kTooLong:
      FailTooLong(file);
    case LineRead::kEnd:
      break;
  }
  if (file.stream.bad()) FailUnreadable(file);
  return false;
}

size_t TakeRawLines(InputFile& file, size_t count, std::string& text, std::span<std::uint32_t> starts) {
  // NextLine and ReadLine step by step, without copying each line apart.
  size_t taken = 0;
  for (; taken < count; ++taken) {
    const size_t start = text.size();
    const LineTaken line_taken = AppendLineBytes<true>(file, text);
    if (line_taken.too_long) FailTooLong(file);
    if (file.stream.bad()) FailUnreadable(file);
    if (!line_taken.any) break;
    std::string_view line(text.data() + start, line_taken.length);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineLength) FailTooLong(file);
    if (line.size() == 1 && line[0] == kDosEndOfFile && file.next == file.ahead_size && !ReadAhead(file)) {
      if (file.stream.bad()) FailUnreadable(file);
      text.resize(start);
      break;
    }
    starts[taken] = static_cast<std::uint32_t>(start);
    ++file.line_number;
  }
  starts[taken] = static_cast<std::uint32_t>(text.size());
  return taken;
}

std::string_view RawLineText(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  if (IsBlankLine(raw)) return {};
  return raw;
}

}  // namespace quellan
