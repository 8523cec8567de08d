#include "core/output_file.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quellan {
namespace {

// An output file reaches the disk in large blocks: half a megabyte of lines is
// still all in the stream's buffer, and all of it is there once the file is closed.
TEST(OutputFileTest, WritesInLargeBlocksAndLosesNothingAtTheClose) {
  const e2e::TempFolder folder;
  const std::filesystem::path path = folder / "out.txt";
  OutputFile file = CreateOutputFile(path.string());
  const std::string line(99, 'x');
  constexpr int kLines = 5000;  // 500,000 bytes with the newlines
  for (int i = 0; i < kLines; ++i) WriteLine(file, line);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  CloseOutputFile(file);
  EXPECT_EQ(std::filesystem::file_size(path), 100u * kLines);
  CloseOutputFile(file);  // a second close is harmless
}

}  // namespace
}  // namespace quellan
