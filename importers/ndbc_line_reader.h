#pragma once
// Reads a data file line by line, gzip-compressed (read directly) or plain.

#include <memory>
#include <string>

namespace quellan {

struct GzipCloser {
  void operator()(void* file) const;
};

/// A data file being read; plain files pass through unchanged.
struct NdbcLineReader {
  std::string name;                         // as given, used in errors
  std::unique_ptr<void, GzipCloser> file;   // zlib's gzFile
  std::string buffer;                       // bytes read, not yet handed out
  size_t at = 0;                            // start of the next line in `buffer`
  bool at_end = false;                      // the file has no more bytes
  long line_number = 0;                     // of the last line read, 1 for the first
};

/// Opens `name`; a refusal ends the run naming the file and the reason.
[[nodiscard]] NdbcLineReader OpenLineReader(const std::string& name);

/// Reads the next line without its end-of-line characters (LF or CR LF) and
/// counts it; returns false at the end of the file. A gzip stream that is cut
/// or damaged ends the run: `file.gz:57: the compressed data ends early`.
[[nodiscard]] bool ReadLine(NdbcLineReader& reader, std::string& line);

}  // namespace quellan
