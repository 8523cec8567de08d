// What `quellan import ndbc|cdip` leaves behind when its output name is refused,
// when it is interrupted, and when two imports write one name at once: inputs
// untouched, nothing but a regular file replaced, no temporary file left.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/ndbc_station_years.h"
#include "tests/importers/cdip_fixtures.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;

using cdip_fixtures::Fixture;

std::string Data(const std::string& relative) { return std::string(QUELLAN_TEST_DATA) + "/" + relative; }

// Every entry of the folder: its kind and, for regular files, its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // The map is ordered by name, so two snapshots compare equal whatever order the directory is
  // listed in. Subfolders are listed but not entered.
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // symlink_status doesn't follow a link, so a link replaced by a regular file shows up as a
    // change of kind.
    const fs::file_status status = fs::symlink_status(entry.path());
    std::string what = "kind " + std::to_string(static_cast<int>(status.type()));
    // Bytes are read from regular files alone: opening a FIFO that has no writer would block the
    // test.
    if (status.type() == fs::file_type::regular) what += ": " + ReadText(entry.path());
    // The target is recorded too, so a link that is pointed elsewhere counts as a change.
    if (status.type() == fs::file_type::symlink) what += " -> " + fs::read_symlink(entry.path()).string();
    entries[entry.path().filename().string()] = what;
  }
  return entries;
}

// The 41010 set of tests/data under its own names, the netCDF files beside it,
// and the names an output may not take.
void PrepareFolder(const TempFolder& folder) {
  // The files stay compressed and keep their own names, because NdbcImport lists exactly these
  // five.
  for (char kind : {'w', 'd', 'i', 'j', 'k'}) {
    const std::string name = std::string("41010") + kind + "2019part.txt.gz";
    CopyInto(folder, Data("ndbc-41010-2019-historical/" + name), name);
  }
  CopyInto(folder, Data("ndbc-42098-netcdf/42098w9999.nc"), "42098w9999.nc");
  CopyInto(folder, Fixture("cdip_64", "nc4"), "cdip.nc");
  // The target is relative and so resolves inside the folder, to the density file that NdbcImport
  // reads.
  fs::create_symlink("41010w2019part.txt.gz", folder / "density-link");
  fs::create_symlink("/dev/null", folder / "null-link");
  fs::create_directory(folder / "folder");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
  // Only root may make a device node: the system's null device under another name.
  if (geteuid() == 0) {
    ASSERT_EQ(mknod((folder / "mynull").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  WriteText(folder / "44013.data_spec", "an earlier file of this name\n");
}

// The output goes last, which lets the cases below be traced by args.back().
std::vector<std::string> NdbcImport(const std::string& output) {
  return {"import", "ndbc", "41010w2019part.txt.gz", "41010d2019part.txt.gz", "41010i2019part.txt.gz",
          "41010j2019part.txt.gz", "41010k2019part.txt.gz", "-o", output};
}

TEST(ImportSafetyE2eTest, AnOutputNameThatIsNotTheImportsToReplaceIsRefusedBeforeAnyWork) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::string only_regular = ": only a regular file is replaced by an output\n";
  // An input is recognised under its own name, under a "./" path and through a link, where the
  // error names the file behind the link. The other cases are things that exist but are no regular
  // file: a directory with and without a trailing slash, a FIFO, and a device directly or through
  // a link.
  std::vector<Case> cases = {
      {NdbcImport("41010k2019part.txt.gz"),
       "output file '41010k2019part.txt.gz' would replace the input file '41010k2019part.txt.gz'\n"},
      {NdbcImport("./41010w2019part.txt.gz"),
       "output file './41010w2019part.txt.gz' would replace the input file '41010w2019part.txt.gz'\n"},
      {NdbcImport("density-link"), "output file 'density-link' would replace the input file '41010w2019part.txt.gz'\n"},
      {{"import", "ndbc", "42098w9999.nc", "-o", "42098w9999.nc"},
       "output file '42098w9999.nc' would replace the input file '42098w9999.nc'\n"},
      {{"import", "cdip", "cdip.nc", "-o", "./cdip.nc"}, "output file './cdip.nc' would replace the input file 'cdip.nc'\n"},
      {NdbcImport("folder"), "output file 'folder' is a directory\n"},
      {NdbcImport("fifo"), "output file 'fifo' is a FIFO" + only_regular},
      {NdbcImport("null-link"), "output file 'null-link' is a character device" + only_regular},
      {NdbcImport("/dev/null"), "output file '/dev/null' is a character device" + only_regular},
      {{"import", "cdip", "cdip.nc", "-o", "fifo"}, "output file 'fifo' is a FIFO" + only_regular},
      {{"import", "cdip", "cdip.nc", "-o", "folder/"}, "output file 'folder/' is a directory\n"},
  };
  // PrepareFolder makes this node under the same condition; without root the name wouldn't exist
  // and the import would be free to create it.
  if (geteuid() == 0) cases.push_back({NdbcImport("mynull"), "output file 'mynull' is a character device" + only_regular});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // A new folder for each case, so an input harmed by one case can't change the outcome of the
    // next.
    TempFolder folder;
    PrepareFolder(folder);
    const std::map<std::string, std::string> before = Snapshot(folder.work);
    const RunResult run = RunQuellan(folder, "", c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The error texts of this test carry their own newline.
    EXPECT_EQ(run.err, "quellan: " + c.error);
    // Equal snapshots show in one check that no input changed, no special file was replaced and no
    // temporary file was left.
    EXPECT_EQ(Snapshot(folder.work), before);
  }
}

// The temporary file has a name of its own: an input called like it is read, not emptied.
TEST(ImportSafetyE2eTest, AnInputNamedLikeTheTemporaryFileIsReadWhole) {
  for (const char* kind : {"nc3", "nc4"}) {
    SCOPED_TRACE(kind);
    TempFolder folder;
    // The input is the output's name with ".part" added, the name a simple scheme for temporary
    // files would pick.
    CopyInto(folder, Fixture("cdip_64", kind), "in4.part");
    // Read before the run, to be compared with what is there after it.
    const std::string input = ReadText(folder / "in4.part");
    const RunResult run = RunQuellan(folder, "", {"import", "cdip", "in4.part", "-o", "in4"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("in4: 2 records written"), std::string::npos) << run.out;
    EXPECT_EQ(ReadText(folder / "in4.part"), input);
    const std::vector<std::string> lines = SplitLines(ReadText(folder / "in4"));
    // Two records of 74 lines each, so the input was read to its end.
    EXPECT_EQ(lines.size(), 2u * 74u);
    // The input and the output, with no third file beside them.
    EXPECT_EQ(Snapshot(folder.work).size(), 2u);
  }
}

TEST(ImportSafetyE2eTest, AnInterruptedImportLeavesTheEarlierFileAndNoTemporaryFile) {
  TempFolder folder;
  long records = 0;
  std::vector<std::string> args = {"import", "ndbc"};
  for (const std::string& path : test::WriteStationYears(QUELLAN_TEST_DATA, folder.work, 2010, 1, records, 1)) {
    // Bare names, as the run works in the folder that holds the files.
    args.push_back(fs::path(path).filename().string());
  }
  args.insert(args.end(), {"-o", "41010.arc"});
  // The name is shown escaped: an ESC in it never reaches the terminal.
  for (const auto& [signal, name, shown] : {std::tuple{SIGTERM, "41010.arc", "41010.arc"},
                                             std::tuple{SIGINT, "41010\x1b[2J.arc", "41010\\x1b[2J.arc"}}) {
    SCOPED_TRACE(signal);
    // A file already stands under the output name, so the test can tell an untouched file from a
    // truncated or missing one.
    WriteText(folder / name, "an earlier archive\n");
    // Taken after the earlier file is written. In the second round it also covers the 41010.arc
    // left by the first.
    const std::map<std::string, std::string> before = Snapshot(folder.work);
    std::vector<std::string> named = args;
    // Replaces the output name in a copy; `args` itself serves both rounds.
    named.back() = name;
    const RunResult run = RunQuellanInterrupted(folder, named, {signal, std::string(name) + ".", 1 << 20, true});
    // 130 is the shell's convention for an end by SIGINT, 128 + 2; SIGTERM gives the plain failure
    // status 1.
    EXPECT_EQ(run.status, signal == SIGINT ? 130 : 1);
    EXPECT_EQ(run.err, std::string("\nquellan: interrupted\nquellan: ") + shown +
                           ": not written (its temporary file is removed)\n");
    EXPECT_EQ(Snapshot(folder.work), before);
  }
}

// Each import writes a temporary file of its own: the name ends holding one whole archive.
TEST(ImportSafetyE2eTest, TwoImportsToOneNameAtOnceLeaveOneWholeArchive) {
  // The two imports share the output folder alone; each has its inputs in a folder of its own, so
  // the output name is all they compete for.
  TempFolder shared;
  TempFolder first;
  TempFolder second;
  std::vector<std::vector<std::string>> args(2, std::vector<std::string>{"import", "ndbc"});
  long records = 0;
  const TempFolder* folders[] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    // Different years, 2010 and 2011, give two different archives, so a mixture of them would
    // equal neither.
    for (const std::string& path : test::WriteStationYears(QUELLAN_TEST_DATA, folders[i]->work, 2010 + i, 1, records, 1)) {
      args[static_cast<size_t>(i)].push_back(path);
    }
  }
  // Each archive alone, for comparison.
  std::vector<std::string> alone;
  // Run one after the other. The second replaces the first's alone.arc, so each is read into
  // memory before the next run starts.
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> a = args[static_cast<size_t>(i)];
    a.insert(a.end(), {"-o", (shared / "alone.arc").string()});
    ASSERT_EQ(RunQuellan(*folders[i], "", a).status, 0);
    alone.push_back(ReadText(shared / "alone.arc"));
  }
  // Removed so that the final count of entries in the shared folder sees only what the
  // simultaneous runs leave.
  fs::remove(shared / "alone.arc");
  RunResult runs[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> a = args[static_cast<size_t>(i)];
    a.insert(a.end(), {"-o", (shared / "41010.arc").string()});
    // `i` and `a` are copied, as both change or end with the loop's round while the thread still
    // runs. `runs` and `folders` outlive the joins, and each thread writes its own element of
    // `runs`, so no lock is needed.
    threads[i] = std::thread([&runs, i, a, &folders] { runs[i] = RunQuellan(*folders[i], "", a); });
  }
  // The results may be read only after both joins.
  for (std::thread& thread : threads) thread.join();
  for (const RunResult& run : runs) EXPECT_EQ(run.status, 0) << run.err;
  const std::string archive = ReadText(shared / "41010.arc");
  // Whichever import finishes last holds the name, so either archive is right. Comparing inside
  // EXPECT_TRUE keeps a failure from printing whole archives.
  EXPECT_TRUE(archive == alone[0] || archive == alone[1]);
  EXPECT_EQ(Snapshot(shared.work).size(), 1u);
}

// The kinds are read on threads of their own and the records formatted on every
// core: the archive is the same byte for byte with one thread.
TEST(ImportSafetyE2eTest, TheArchiveIsTheSameWithOneThread) {
  TempFolder folder;
  long records = 0;
  std::vector<std::string> args = {"import", "ndbc"};
  for (const std::string& path : test::WriteStationYears(QUELLAN_TEST_DATA, folder.work, 2018, 2, records, 1)) {
    args.push_back(fs::path(path).filename().string());
  }
  // The first run takes the thread count of the environment as it is; the second differs from it
  // in QUELLAN_THREADS and the output name alone.
  args.insert(args.end(), {"-o", "every.arc"});
  ASSERT_EQ(RunQuellan(folder, "", args).status, 0);
  args.back() = "one.arc";
  const char* const before = std::getenv("QUELLAN_THREADS");
  // The value is copied because setenv may overwrite or free the string getenv returned. After
  // that `before` is used just to tell a set variable from an unset one.
  const std::string kept = before != nullptr ? before : "";
  ::setenv("QUELLAN_THREADS", "1", 1);
  const RunResult one = RunQuellan(folder, "", args);
  // Restored before the assertions below, so a failed run can't leave the single thread set for
  // later tests in this process. An unset variable is removed again, not set to an empty text.
  if (before != nullptr) {
    ::setenv("QUELLAN_THREADS", kept.c_str(), 1);
  } else {
    ::unsetenv("QUELLAN_THREADS");
  }
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string every = ReadText(folder / "every.arc");
  EXPECT_TRUE(every == ReadText(folder / "one.arc"));
  // `records` was filled by WriteStationYears, so the summary is checked against the number of
  // records generated.
  EXPECT_NE(one.out.find("station 41010: " + std::to_string(records) + " records written"), std::string::npos)
      << one.out;
}

// A header may declare more records than its file holds: refused before anything is allocated for them.
TEST(ImportSafetyE2eTest, ADeclaredCountBeyondTheFileIsRefusedWithoutAllocatingIt) {
  TempFolder folder;
  const std::string cdl = ReadText(fs::path(QUELLAN_CDIP_CDL_DIR) / "cdip_64.cdl");
  std::string unlimited = cdl;
  // The replaced text is 14 characters long. The dimension is made unlimited because the classic
  // header keeps a record count for that kind alone; a fixed length would leave nothing to
  // overstate in bytes 4 to 7.
  unlimited.replace(unlimited.find("waveTime = 3 ;"), 14, "waveTime = UNLIMITED ;");
  WriteText(folder / "u.cdl", unlimited);
  const std::string ncgen = std::string(QUELLAN_NCGEN_PATH) + " -k nc3 -o " + (folder / "cdip.nc").string() + " " +
                            (folder / "u.cdl").string();
  ASSERT_EQ(std::system(ncgen.c_str()), 0);
  fs::remove(folder / "u.cdl");
  // The classic header's record count, bytes 4-7, big-endian.
  std::string bytes = ReadText(folder / "cdip.nc");
  struct Case {
    const char* count;
    std::string error;
  };
  // The bytes 7f ff ff ff are 2147483647, above the limit of 2000000 on any file. 00 01 00 00 is
  // 65536, below that limit, but at 1813 bytes a record it needs 118816768 bytes, far more than
  // the file has.
  const Case cases[] = {
      {"\x7f\xff\xff\xff", "quellan: cdip.nc: dimension waveTime declares 2147483647 records, more than the 2000000 "
                           "an import reads\n"},
      {"\x00\x01\x00\x00", "quellan: cdip.nc: dimension waveTime declares 65536 records of 1813 bytes, more than "
                           "the file's " + std::to_string(bytes.size()) + " bytes hold (a damaged or cut file)\n"},
  };
  for (const Case& c : cases) {
    // The length 4 is given because the second count starts with a zero byte, where a C string
    // would end. Overwriting four bytes with four keeps the file's size, which the expected
    // message quotes.
    bytes.replace(4, 4, c.count, 4);
    WriteText(folder / "cdip.nc", bytes);
    const RunResult run = RunQuellan(folder, "", {"import", "cdip", "cdip.nc", "-o", "sp.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
    // The input is the one entry left: neither sp.txt nor a temporary file was made.
    EXPECT_EQ(Snapshot(folder.work).size(), 1u);
  }
}

}  // namespace
}  // namespace quellan::e2e
