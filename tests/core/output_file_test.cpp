#include "core/output_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quellan {
namespace {

// An output file reaches the disk in large blocks: half a megabyte of lines is
// still all in the stream's buffer, and all of it is there once the file is closed.
TEST(OutputFileTest, WritesInLargeBlocksAndLosesNothingAtTheClose) {
  const e2e::TempFolder folder;
  const std::filesystem::path path = folder / "out.txt";
  OutputFile file = CreateOutputFile(path.string(), test::TestOutputs());
  const std::string line(99, 'x');
  constexpr int kLines = 5000;  // 500,000 bytes with the newlines
  for (int i = 0; i < kLines; ++i) WriteLine(file, line);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  CloseOutputFile(file);
  EXPECT_EQ(std::filesystem::file_size(path), 100u * kLines);
  CloseOutputFile(file);  // a second close is harmless
}

// The disk space a file holds, in bytes (its blocks, those beyond its end included).
long long AllocatedBytes(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  return static_cast<long long>(status.st_blocks) * 512;
}

// Blocks allocated ahead of the writes are given back however the file ends:
// closed, dropped unclosed (the destructor) or discarded; the text is whole.
TEST(OutputFileTest, BlocksAllocatedAheadAreGivenBackAtTheEnd) {
  const e2e::TempFolder folder;
  const std::string line(99, 'x');
  constexpr int kLines = 30000;  // 3 MB: several blocks
  for (const int ending : {0, 1, 2}) {
    SCOPED_TRACE(ending);
    const std::filesystem::path path = folder / ("out" + std::to_string(ending) + ".txt");
    {
      OutputFile file = CreateOutputFile(path.string(), test::TestOutputs());
      for (int i = 0; i < kLines; ++i) WriteLine(file, line);
      if (ending == 0) CloseOutputFile(file);
      if (ending == 2) DiscardOutputFile(file);
    }
    const auto size = static_cast<long long>(std::filesystem::file_size(path));
    if (ending != 2) {
      EXPECT_EQ(size, 100LL * kLines);
    }
    // A block of the file system at most beyond the text, not the megabytes allocated ahead.
    EXPECT_LE(AllocatedBytes(path), size + 64 * 1024);
  }
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Large records handed over whole and short lines between them reach the file
// in the order written, across several blocks; the storage handed back is empty.
TEST(OutputFileTest, RecordsHandedOverKeepTheirOrder) {
  const e2e::TempFolder folder;
  const std::filesystem::path path = folder / "out.txt";
  OutputFile file = CreateOutputFile(path.string(), test::TestOutputs());
  std::string expected;
  std::string record;
  for (int i = 0; i < 600; ++i) {
    // Records of 3 to 12 kB, some below the size that is taken rather than copied.
    const std::string line = std::to_string(i) + std::string(99, static_cast<char>('a' + i % 26));
    for (int k = 0; k < 30 + (i * 7) % 90; ++k) record += line + "\n";
    expected += record;
    WriteRecord(file, record);
    EXPECT_TRUE(record.empty());
    if (i % 5 == 0) {
      WriteLine(file, "row " + std::to_string(i));
      expected += "row " + std::to_string(i) + "\n";
    }
  }
  CloseOutputFile(file);
  EXPECT_EQ(expected.size(), std::filesystem::file_size(path));
  EXPECT_TRUE(Slurp(path) == expected);
}

// A failed write of a block keeps nothing of it: the run ends with the error.
TEST(OutputFileTest, AFailedBlockOfRecordsHandedOverIsReported) {
  OutputFile file = CreateOutputFile("/dev/full", test::TestOutputs());
  std::string record(300000, 'x');
  record.back() = '\n';
  EXPECT_THROW(
      {
        for (int i = 0; i < 8; ++i) {
          WriteRecord(file, record);
          record.assign(300000, 'x');
          record.back() = '\n';
        }
        CloseOutputFile(file);
      },
      OutputFailure);
}

// A failure names the files of its own run, each with the complete records it
// kept: every file when `all` is asked, else only the file that lost records
// on the way; the report is taken once, and another run has nothing to tell.
TEST(OutputFileTest, AFailureNamesTheFilesOfItsOwnRunWithTheirRecords) {
  const e2e::TempFolder folder;
  const std::string kept_name = (folder / "kept.eng").string();
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all);
    RunOutputs run;
    RunOutputs other;
    OutputFile unrelated = CreateOutputFile((folder / "other.eng").string(), other);
    try {
      OutputFile kept = CreateOutputFile(kept_name, run);
      WriteLine(kept, "one");
      WriteLine(kept, "two");
      OutputFile full = CreateOutputFile("/dev/full", run);
      std::string record(300000, 'x');
      record.back() = '\n';
      for (int i = 0; i < 8; ++i) {
        WriteRecord(full, record);
        record.assign(300000, 'x');
        record.back() = '\n';
      }
      ADD_FAILURE() << "no failure of /dev/full";
    } catch (const OutputFailure&) {
    }
    std::vector<std::string> expected = {"/dev/full: 0 complete records kept"};
    if (all) expected.push_back(kept_name + ": 2 complete records kept");
    EXPECT_EQ(run.TakeReport(all), expected);
    EXPECT_TRUE(run.TakeReport(true).empty());
    EXPECT_TRUE(other.TakeReport(true).empty());
  }
}

}  // namespace
}  // namespace quellan
