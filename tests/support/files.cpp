/*
 * Gives tests a scratch folder that lives as long as its object, plus helpers that read, write and
 * split whole files. Reading helpers return empty text for a file that won't open, whereas a
 * failed write is reported to the running test.
 */
#include "support/files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <zlib.h>

namespace quellan::test {

RunOutputs& TestOutputs() {
  static RunOutputs outputs;
  return outputs;
}
namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "quellan-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  base = fs::canonical(buffer.data());
  work = base / "work";
  fs::create_directory(work);
}

TempFolder::~TempFolder() {
  const char* keep = std::getenv("QUELLAN_KEEP_E2E");
  if (keep != nullptr && std::string(keep) == "1") return;
  // With an error code remove_all reports failure without throwing a filesystem error, which would
  // end the process if it left this destructor.
  std::error_code ignored;
  fs::remove_all(base, ignored);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadGzipText(const fs::path& path) {
  std::string text;
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) return text;
  char block[1 << 16];
  int got = 0;
  while ((got = gzread(in, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(got));
  gzclose(in);
  return text;
}

void WriteText(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closing flushes the buffer first, so the check below also sees late write errors.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line: "a\nb\n" gives two lines, "a\n\nb" three.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) names.push_back(name);
  }
  return names;
}

}  // namespace quellan::test
