// What the output files hold when a run is refused, fills the disk or is
// interrupted, through the real executable.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;

// A full 2-D CDIP record: its header line and 64 bands of 144 densities, seven a line.
constexpr int kCdipRecordLines = 1 + 64 * 21;
// The count line and the 64 band frequencies, ten a line.
constexpr int kCdipHeaderLines = 1 + 7;

// The example gauge file's four blocks `copies` times over: a long run.
void WriteLongGaugeFile(const fs::path& path, int copies) {
  const std::string blocks = ReadText(ExamplesPath("sp098_c32b201.txt"));
  std::string text;
  text.reserve(blocks.size() * static_cast<size_t>(copies));
  for (int i = 0; i < copies; ++i) text += blocks;
  WriteText(path, text);
}

long LineCount(const fs::path& path) {
  const std::string text = ReadText(path);
  if (!text.empty() && text.back() != '\n') return -1;  // ends inside a line
  return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// The "NAME: N complete records kept" count that standard error gives for `name`.
long KeptRecords(const std::string& err, const std::string& name) {
  const std::string key = "quellan: " + name + ": ";
  const size_t at = err.find(key);
  if (at == std::string::npos) return -1;
  return std::stol(err.substr(at + key.size()));
}

// A refusal happens before any file is created or emptied.
TEST(OutputSafetyE2eTest, ARefusedRunDestroysNoEarlierResult) {
  struct Case {
    const char* input;
    std::string answers;
    std::vector<std::string> earlier;  // files of an earlier run, which must stay as they were
    const char* directory;             // an output name that is a folder, or nothing
    const char* error;
  };
  const Case cases[] = {
      {"46042_95.11", "1\n46042_95.11\n0\n99999999\n0\n2\n0\n46042_95.11\n",
       {"46042_95.out", "46042_95.txt"}, nullptr,
       "quellan: output file '46042_95.11' would replace the input file '46042_95.11'\n"},
      {"sp098_c32b201.txt", "2\nsp098_c32b201.txt\n0\n99999999\n0\n2\n0\nbound.eng\n",
       {"bound.out", "bound.txt", "bound.eng"}, "bound.dat",
       "quellan: output file 'bound.dat' is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempFolder folder;
    CopyInto(folder, ExamplesPath(c.input), c.input);
    for (const std::string& name : c.earlier) WriteText(folder / name, "an earlier result\n");
    if (c.directory != nullptr) fs::create_directory(folder / c.directory);
    const RunResult run = RunQuellan(folder, c.answers);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    for (const std::string& name : c.earlier) EXPECT_EQ(ReadText(folder / name), "an earlier result\n") << name;
  }
}

// A disk that fills midway: the run stops, each file ends on its last complete
// record, and standard error names every file with the records it kept.
TEST(OutputSafetyE2eTest, AFullDiskLeavesCompleteRecordsAndSaysHowMany) {
  TempFolder folder;
  const fs::path disk = folder / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1536k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  WriteLongGaugeFile(folder / "long.txt", 8);  // 32 records, about 3 MB of 2-D spectra
  const RunResult run = RunQuellan(folder, "", {"cdip", "long.txt", "--interval", "1", "--full-2d", "disk/full.eng"});
  const long spectrum_lines = LineCount(disk / "full.eng");
  const long parameter_lines = LineCount(disk / "full.out");
  umount(disk.c_str());

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("quellan: cannot write output file 'disk/full.eng': No space left on device\n", 0), 0u)
      << run.err;
  const long spectra = KeptRecords(run.err, "disk/full.eng");
  const long rows = KeptRecords(run.err, "disk/full.out");
  ASSERT_GT(spectra, 0) << run.err;
  EXPECT_EQ(spectrum_lines, kCdipHeaderLines + spectra * kCdipRecordLines);
  EXPECT_EQ(parameter_lines, rows);
  EXPECT_EQ(run.out.find("Average"), std::string::npos) << "no summary after lost data";
}

// Ctrl-C midway: status 130, and the same promise as for a full disk.
TEST(OutputSafetyE2eTest, AnInterruptLeavesCompleteRecordsAndSaysHowMany) {
  TempFolder folder;
  WriteLongGaugeFile(folder / "long.txt", 400);  // 1,600 records: far longer than the wait
  const RunResult run =
      RunQuellanInterrupted(folder, {"cdip", "long.txt", "--interval", "1", "--full-2d", "full.eng"},
                            {SIGINT, "full.eng", 4u << 20});  // a few of its 160 MB
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.err.find("quellan: interrupted\n"), std::string::npos) << run.err;
  const long spectra = KeptRecords(run.err, "full.eng");
  const long rows = KeptRecords(run.err, "full.out");
  ASSERT_GT(spectra, 0) << run.err;
  ASSERT_GE(rows, 0) << run.err;
  const long spectrum_lines = LineCount(folder / "full.eng");
  EXPECT_EQ(spectrum_lines, kCdipHeaderLines + spectra * kCdipRecordLines) << "lines for " << spectra << " records";
  EXPECT_EQ(LineCount(folder / "full.out"), rows);
}

}  // namespace
}  // namespace quellan::e2e
