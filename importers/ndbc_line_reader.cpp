#include "importers/ndbc_line_reader.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/text_files.h"

namespace quellan {
namespace {

// Bytes inflated at a time: large blocks, a few system calls and library calls
// for a yearly file, and the same memory whatever the file.
constexpr unsigned kChunk = 1u << 18;
constexpr unsigned kGzipBuffer = 1u << 18;
// The first read is small, so that a short file (a header, a refused download)
// stays cheap to open and classify.
constexpr unsigned kFirstChunk = 1u << 14;

gzFile Gz(const NdbcLineReader& reader) { return static_cast<gzFile>(reader.file.get()); }

// Reads the next chunk onto the buffer; false when nothing more came.
bool Refill(NdbcLineReader& reader) {
  if (reader.at_end) return false;
  reader.buffer.erase(0, reader.at);
  reader.at = 0;
  const size_t old_size = reader.buffer.size();
  const unsigned chunk = reader.line_number == 0 ? kFirstChunk : kChunk;
  reader.buffer.resize(old_size + chunk);
  const int got = gzread(Gz(reader), reader.buffer.data() + old_size, chunk);
  if (got < 0) {
    int code = Z_OK;
    const char* text = gzerror(Gz(reader), &code);
    reader.buffer.resize(old_size);
    Fail(LocatedError(reader.name, reader.line_number + 1,
                      std::string("the compressed data cannot be read (") + (text ? text : "zlib error") + ")"));
  }
  reader.buffer.resize(old_size + static_cast<size_t>(got));
  if (got == 0 || static_cast<unsigned>(got) < chunk) {
    // A short read is the end, or a cut stream: zlib says which.
    int code = Z_OK;
    gzerror(Gz(reader), &code);
    if (code == Z_BUF_ERROR || code == Z_DATA_ERROR) {
      long line = reader.line_number + 1;
      for (size_t i = reader.at; i < reader.buffer.size(); ++i) line += reader.buffer[i] == '\n' ? 1 : 0;
      Fail(LocatedError(reader.name, line, "the compressed data ends early (a cut or damaged .gz file)"));
    }
    if (got == 0) reader.at_end = true;
  }
  return got > 0;
}

}  // namespace

void GzipCloser::operator()(void* file) const { gzclose(static_cast<gzFile>(file)); }

NdbcLineReader OpenLineReader(const std::string& name) {
  NdbcLineReader reader;
  reader.name = name;
  errno = 0;
  gzFile file = gzopen(name.c_str(), "rb");
  if (file == nullptr) {
    Fail("cannot open input file '" + name + "': " + (errno != 0 ? std::strerror(errno) : "out of memory"));
  }
  reader.file.reset(file);
  gzbuffer(file, kGzipBuffer);
  return reader;
}

bool ReadLine(NdbcLineReader& reader, std::string& line) {
  size_t searched = reader.at;  // the bytes before it hold no newline
  for (;;) {
    const size_t newline = reader.buffer.find('\n', searched);
    if (newline != std::string::npos) {
      line.assign(reader.buffer, reader.at, newline - reader.at);
      reader.at = newline + 1;
      break;
    }
    // A line is refused at its bound, before more of it is held: a compressed
    // file of one long line inflates to any size.
    if (reader.buffer.size() - reader.at > kMaxLineLength + 1) {
      Fail(LocatedError(reader.name, reader.line_number + 1,
                        "line longer than " + std::to_string(kMaxLineLength) +
                            " characters: not an NDBC data file, or a damaged one"));
    }
    searched = reader.buffer.size() - reader.at;
    if (!Refill(reader)) {
      if (reader.at >= reader.buffer.size()) return false;
      line.assign(reader.buffer, reader.at, std::string::npos);  // a last line without a newline
      reader.at = reader.buffer.size();
      break;
    }
    searched += reader.at;  // Refill moved the unread bytes to the front
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++reader.line_number;
  return true;
}

}  // namespace quellan
