// What `quellan import ndbc|cdip` does with files that are too long, odd or
// damaged, through the real executable: each refusal named at its file and
// line, each record kept or dropped as the summary says, and no file left
// behind by a refused run.

#include <zlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/ndbc_station_years.h"
#include "tests/importers/cdip_fixtures.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;

std::string Data(const std::string& relative) { return std::string(QUELLAN_TEST_DATA) + "/" + relative; }

// The ASSERT lines return from this helper alone, so after a failure here the calling test still
// goes on to its run.
void WriteGzip(const fs::path& path, const std::string& text) {
  gzFile out = gzopen(path.c_str(), "wb6");
  ASSERT_NE(out, nullptr);
  // gzwrite returns the number of uncompressed bytes it took and 0 on an error, so equality means
  // the whole text went in.
  ASSERT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  // The last compressed bytes and the trailer are written at the close, so its result has to be
  // checked as well.
  ASSERT_EQ(gzclose(out), Z_OK);
}

// The real 41010 set in the folder as 41010{w,d,i,j,k}2019.txt, plain, each kind's text changed by `edit`.
std::vector<std::string> Write41010(const TempFolder& folder, const std::function<void(char, std::string&)>& edit = {}) {
  // The result is a command line without an output: "import", "ndbc", then five bare file names at
  // indices 2 to 6. Callers append `-o` and a name themselves.
  std::vector<std::string> args = {"import", "ndbc"};
  // The density kind 'w' comes first, so its file name is args[2]; a caller that renames that file
  // relies on this order.
  for (char kind : {'w', 'd', 'i', 'j', 'k'}) {
    std::string text = ReadGzipText(Data(std::string("ndbc-41010-2019-historical/41010") + kind + "2019part.txt.gz"));
    // An empty `edit` tests false and leaves the real text as it is. The edit gets the kind, so a
    // caller can change one file or all five.
    if (edit) edit(kind, text);
    const std::string name = std::string("41010") + kind + "2019.txt";
    WriteText(folder / name, text);
    args.push_back(name);
  }
  return args;
}

// The CDL of the CDIP fixture with texts replaced, built by ncgen as `kind` into `name`.
void WriteCdip(const TempFolder& folder, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& replacements, const std::string& kind = "nc3") {
  std::string cdl = ReadText(fs::path(QUELLAN_CDIP_CDL_DIR) / "cdip_64.cdl");
  for (const auto& [from, to] : replacements) {
    // Only the first occurrence is replaced, and each pair searches the text the earlier pairs
    // left. A text the fixture no longer holds fails the test here, so a case can't pass on an
    // unchanged file.
    const size_t at = cdl.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    cdl.replace(at, from.size(), to);
  }
  WriteText(folder / "in.cdl", cdl);
  // Both paths stand in single quotes because the command goes through a shell, where a space in
  // the folder's path would split them.
  const std::string command = std::string(QUELLAN_NCGEN_PATH) + " -k " + kind + " -o '" + (folder / name).string() +
                              "' '" + (folder / "in.cdl").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Removed so that the folder holds just the netCDF file when the import runs.
  fs::remove(folder / "in.cdl");
}

// `args` must name "out" as the output, since that is the file looked for afterwards, and no
// earlier run in the folder may have made it. `error` is given without the "quellan: " prefix and
// the newline. The whole of both streams is compared, so an extra notice or a partial summary
// fails as well.
void ExpectRefused(const TempFolder& folder, const std::vector<std::string>& args, const std::string& error) {
  const RunResult run = RunQuellan(folder, "", args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quellan: " + error + "\n");
  EXPECT_FALSE(fs::exists(folder / "out"));
  EXPECT_TRUE(test::TemporaryFilesIn(folder.work).empty());
}

TEST(ImportCasesE2eTest, FaultsAreRefusedAtTheFileAndLineOfTheValue) {
  struct Case {
    const char* what;
    char kind;                                   // the file changed
    std::function<void(std::string&)> edit;      // on its text
    std::string error;
  };
  // Lines count from 1 and columns from 0. As many characters are overwritten as are put in, so
  // the columns after them stay where they were. The text must have at least `line` lines.
  const auto replace_in_line = [](std::string& text, int line, size_t column, const std::string& with) {
    size_t at = 0;
    for (int l = 1; l < line; ++l) at = text.find('\n', at) + 1;
    text.replace(at + column, with.size(), with);
  };
  const std::vector<Case> cases = {
      {"a line of a megabyte", 'w', [](std::string& text) { text.insert(text.find('\n') + 1, std::string(1 << 20, ' ') + "1\n"); },
       "41010w2019.txt:2: line longer than 4096 characters: not an NDBC data file, or a damaged one"},
      {"a negative density", 'w', [&](std::string& text) { replace_in_line(text, 4, 17, " -1.50"); },
       "41010w2019.txt:4: density \"-1.50\" at 0.0200 Hz is negative: an energy density is 0 or more"},
      {"an r1 beyond its columns", 'j', [&](std::string& text) { replace_in_line(text, 3, 17, "999999"); },
       "41010j2019.txt:3: record of 2019-02-06 01:40: r1 9999.99 does not fit the archive's 4 columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    // Just the kind of the case is edited; the other four files stay real, so the error has to
    // come from the changed one.
    std::vector<std::string> args = Write41010(folder, [&](char kind, std::string& text) {
      if (kind == c.kind) c.edit(text);
    });
    args.insert(args.end(), {"-o", "out"});
    ExpectRefused(folder, args, c.error);
  }
}

// A realtime file is turned round whole: its rows are bounded, as its lines are.
TEST(ImportCasesE2eTest, ARealtimeFileOfMoreRowsThan45DaysIsRefused) {
  TempFolder folder;
  std::vector<std::string> args = {"import", "ndbc"};
  for (const char* ending : {"data_spec", "swdir", "swdir2", "swr1", "swr2"}) {
    std::string text = ReadGzipText(Data(std::string("ndbc-44013-realtime/44013.") + ending + ".gz"));
    if (std::string(ending) == "data_spec") {
      const size_t first = text.find('\n') + 1;
      // The first data row with its newline, so that copies of it can be joined without a
      // separator.
      const std::string row = text.substr(first, text.find('\n', first) + 1 - first);
      std::string bomb = text.substr(0, first);
      for (int i = 0; i < 20001; ++i) bomb += row;
      text = bomb;
    }
    // All five files are written compressed, so the bound is tested on the text as it comes out of
    // gzip.
    WriteGzip(folder / (std::string("44013.") + ending + ".gz"), text);
    args.push_back(std::string("44013.") + ending + ".gz");
  }
  args.insert(args.end(), {"-o", "out"});
  ExpectRefused(folder, args, "44013.data_spec.gz:20002: more than 20000 rows: a realtime file holds the last 45 days");
}

TEST(ImportCasesE2eTest, NetcdfFaultsAreRefusedNamingTheVariableAndRecord) {
  struct Case {
    const char* type;   // of waveTime
    const char* kind;   // of the file
    const char* from;
    const char* to;
    std::string error;  // empty: the file imports
  };
  // The fixture's first two times, 2019-02-06 00:00 and 00:30 UTC, 1800 seconds apart. A case that
  // changes the second is reported as record 2.
  const char* const times = "waveTime = 1549411200, 1549413000,";
  const char* const beyond = " is not a sample start in seconds since 1970-01-01 of the years 1900-2099";
  // The first case replaces the times by themselves, so the type of waveTime is all that differs
  // and a double must import. 1e15 also needs the double type, being far beyond an int. In the
  // last case -0.5 is the second number of the first row, hence record 1, band 2.
  const Case cases[] = {
      {"double", "nc3", times, times, ""},
      {"double", "nc3", times, "waveTime = 1549411200, 1e15,",
       std::string("cdip.nc: variable waveTime: record 2: 1000000000000000") + beyond},
      {"int", "nc3", "waveEnergyDensity =\n    0, 0,", "waveEnergyDensity =\n    0, -0.5,",
       "cdip.nc: variable waveEnergyDensity: record 1, band 2 (0.03000 Hz): -0.5 is negative: an energy density "
       "is 0 or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    TempFolder folder;
    // The type is set by replacing the declaration in the CDL; for "int" the replacement is the
    // same text and changes nothing.
    WriteCdip(folder, "cdip.nc", {{c.from, c.to}, {"int waveTime(waveTime) ;", std::string(c.type) + " waveTime(waveTime) ;"}},
              c.kind);
    // An accepted file is checked by its exit status alone and then skips the refusal check, which
    // would fail on the "out" it has written.
    if (c.error.empty()) {
      EXPECT_EQ(RunQuellan(folder, "", {"import", "cdip", "cdip.nc", "-o", "out"}).status, 0);
      continue;
    }
    ExpectRefused(folder, {"import", "cdip", "cdip.nc", "-o", "out"}, c.error);
  }
}

TEST(ImportCasesE2eTest, ALongStationNameIsCutAndTheGaugeFileConverts) {
  TempFolder folder;
  const std::string long_name(5000, 'x');
  // The dimension grows together with the name, as the name's characters are stored along it and
  // 5000 don't fit in 32.
  WriteCdip(folder, "long.nc",
            {{"metaStationNameLength = 32 ;", "metaStationNameLength = 5000 ;"},
             {"\"041p1 sample (NDBC 41010 values)\"", "\"" + long_name + "\""}});
  const RunResult import = RunQuellan(folder, "", {"import", "cdip", "long.nc", "-o", "sp.txt"});
  ASSERT_EQ(import.status, 0) << import.err;
  const std::vector<std::string> lines = SplitLines(ReadText(folder / "sp.txt"));
  // Guards the access to lines[1] below, which would be out of range in a short file.
  ASSERT_GT(lines.size(), 2u);
  // The name is cut to its first 64 characters; the other 4936 are dropped without failing the
  // import.
  EXPECT_EQ(lines[1], "Station: " + long_name.substr(0, 64));
  // The cut line has to be readable too: the imported text goes through the converter as a user
  // would do it.
  const RunResult convert = RunQuellan(folder, "", {"cdip", "sp.txt", "--interval", "1", "--full-2d", "full.eng"});
  EXPECT_EQ(convert.status, 0) << convert.err;
}

TEST(ImportCasesE2eTest, RowsOfOneStampGridsAndUnitsFollowOneRuleEach) {
  TempFolder folder;
  // Line 3 (01:40) given again after it in every kind, the density with another value: the later is kept.
  std::vector<std::string> args = Write41010(folder, [](char kind, std::string& text) {
    const size_t third = text.find('\n', text.find('\n') + 1) + 1;
    const size_t fourth = text.find('\n', third) + 1;
    std::string again = text.substr(third, fourth - third);
    // Columns 17 to 22 hold the first band's density, six characters wide with its leading blank,
    // so the rest of the copied row keeps its columns.
    if (kind == 'w') again.replace(17, 6, " 77.00");
    text.insert(fourth, again);
  });
  args.insert(args.end(), {"-o", "out"});
  const RunResult run = RunQuellan(folder, "", args);
  ASSERT_EQ(run.status, 0) << run.err;
  // The repeated density row counts once as a duplicate hour.
  EXPECT_NE(run.out.find("station 41010: 99 records written to out\n"
                         "records dropped: 0 missing directions, 1 duplicate hour, 0 999.00 density\n"),
            std::string::npos)
      << run.out;
  // One repeated row in each of the d, i, j and k files makes the 4; the density row is counted in
  // the line above instead.
  EXPECT_NE(run.out.find("4 directional rows of a stamp given twice passed over (the later row kept)"),
            std::string::npos)
      << run.out;
  // Densities stand in the archive with five decimals and no point, so 77.00 becomes 7700000.
  const std::string archive = ReadText(folder / "out");
  // The 01:40 record's first K line carries the later 77.00 of band 1 (.0200 Hz).
  EXPECT_NE(archive.find("7700000"), std::string::npos);
}

TEST(ImportCasesE2eTest, AHeaderMidFileStartsItsOwnGrid) {
  TempFolder folder;
  // From line 51 on every kind has a header of the same bands a thousandth of a Hz higher.
  std::vector<std::string> args = Write41010(folder, [](char, std::string& text) {
    size_t at = 0;
    for (int l = 1; l < 51; ++l) at = text.find('\n', at) + 1;
    std::string header = text.substr(0, text.find('\n'));
    // Just the first band's label changes, so the second grid still has 47 bands and still ends at
    // 0.4850 Hz; one differing frequency is enough to make it a grid of its own.
    header.replace(header.find(".0200"), 5, ".0210");
    text.insert(at, header + "\n");
  });
  args.insert(args.end(), {"-o", "out"});
  const RunResult run = RunQuellan(folder, "", args);
  ASSERT_EQ(run.status, 0) << run.err;
  // Both grids must be listed in the order they occur, which shows that rows after the second
  // header are read with its frequencies.
  EXPECT_NE(run.out.find("band grids: 47 bands 0.0200-0.4850 Hz; 47 bands 0.0210-0.4850 Hz\n"), std::string::npos)
      << run.out;
}

TEST(ImportCasesE2eTest, OneStrayValueDoesNotDecideTheRUnit) {
  TempFolder folder;
  std::vector<std::string> args = {"import", "ndbc"};
  for (const char* ending : {"data_spec", "swdir", "swdir2", "swr1", "swr2"}) {
    std::string text = ReadGzipText(Data(std::string("ndbc-44013-realtime/44013.") + ending + ".gz"));
    if (std::string(ending) == "swr1") {
      const size_t at = text.find('\n') + 1;
      // A value is followed by its frequency in brackets, so the first " (" after the header marks
      // the end of the first r1, and its five characters start 5 before it.
      const size_t value = text.find(" (", at) - 5;  // the first r1 of the newest row, "0.xxx"
      // 1.010 is above 1, which no fraction can be, while the other values stay as they were. Five
      // characters replace five, so the row keeps its form.
      text.replace(value, 5, "1.010");
    }
    WriteText(folder / (std::string("44013.") + ending), text);
    args.push_back(std::string("44013.") + ending);
  }
  args.insert(args.end(), {"-o", "out"});
  const RunResult run = RunQuellan(folder, "", args);
  ASSERT_EQ(run.status, 0) << run.err;
  // The stray value is counted but the file is still read as fractions. The text stops after "1 of
  // " so that the test doesn't depend on the number of values in the sample.
  EXPECT_NE(run.out.find("r unit of 44013.swr1: fractions, 1 of "), std::string::npos) << run.out;
}

TEST(ImportCasesE2eTest, RecordsWithoutDirectionsAreDroppedByBothImporters) {
  TempFolder folder;
  CopyInto(folder, Data("ndbc-42098-netcdf/42098w9999.nc"), "42098w9999.nc");
  const RunResult run = RunQuellan(folder, "", {"import", "ndbc", "42098w9999.nc", "-o", "42098.arc"});
  ASSERT_EQ(run.status, 0) << run.err;
  // 89 written and 11 dropped account for 100 records: a record without directions is left out and
  // named in the count.
  EXPECT_NE(run.out.find("station 42098: 89 records written to 42098.arc\n"
                         "records dropped: 11 missing directions, 0 duplicate hour, 0 999.00 density\n"),
            std::string::npos)
      << run.out;
  // The summary must not speak of an even spread either, as no direction is made up for the
  // dropped records.
  EXPECT_EQ(run.out.find("even spread"), std::string::npos) << run.out;
}

TEST(ImportCasesE2eTest, WhatNewUsersGiveIsTakenOrNamed) {
  TempFolder folder;
  for (const char* ending : {"data_spec", "swdir", "swdir2", "swr1", "swr2", "spec", "txt"}) {
    CopyInto(folder, Data(std::string("ndbc-44013-realtime/44013.") + ending + ".gz"), std::string("44013.") + ending + ".gz");
  }
  // The .spec summary beside the others is passed over with a notice.
  const RunResult realtime = RunQuellan(folder, "", {"import", "ndbc", "44013.data_spec.gz", "44013.swdir.gz",
                                                     "44013.swdir2.gz", "44013.swr1.gz", "44013.swr2.gz",
                                                     "44013.spec.gz", "-o", "rt.arc"});
  ASSERT_EQ(realtime.status, 0) << realtime.err;
  // The notice is all that stands on the error stream, and the status stays 0: a file that isn't
  // needed does not stop the import.
  EXPECT_EQ(realtime.err,
            "44013.spec.gz: NDBC's realtime spectral summary, which the archive does not need: passed over\n");

  // A density file saved as data.txt is told by its header and its decimals.
  std::vector<std::string> args = Write41010(folder);
  fs::rename(folder / "41010w2019.txt", folder / "data.txt");
  // Index 2 is the density file's name, the first that Write41010 puts after the two command
  // words.
  args[2] = "data.txt";
  args.insert(args.end(), {"-o", "named.arc"});
  const RunResult named = RunQuellan(folder, "", args);
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("station 41010: 99 records written to named.arc"), std::string::npos) << named.out;

  // A meteorological file of another period: the summary says none joined.
  WriteText(folder / "41010h2018.txt",
            "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP  VIS  TIDE\n"
            "2018 01 01 00 40 110  6.0 99.0  1.60 11.00  7.00 210 1011.0  11.0  13.0   9.0 99.0 99.00\n");
  // The output name is the last argument, so this run writes a new archive and leaves named.arc
  // alone.
  args.back() = "met.arc";
  // Inserted two places before the end, ahead of "-o", so the output name stays last.
  args.insert(args.end() - 2, {"41010h2018.txt", "--anemometer-height", "4.1"});
  const RunResult met = RunQuellan(folder, "", args);
  ASSERT_EQ(met.status, 0) << met.err;
  // The one row is of 2018 and the spectra are of 2019, so it is read but joins none of the 99
  // records, and the import still succeeds.
  EXPECT_NE(met.out.find("1 meteorological rows read, 0 of the 99 records joined to a row of their hour"),
            std::string::npos)
      << met.out;

  // Other files: each refused with what to do.
  CopyInto(folder, cdip_fixtures::Fixture("cdip_64", "nc4"), "028p1_d01.nc");
  CopyInto(folder, Data("ndbc-42098-netcdf/42098w9999.nc"), "42098w9999.nc");
  // The content is a real netCDF file, so the compression is the sole reason for the refusals
  // below.
  WriteGzip(folder / "42098w9999.nc.gz", ReadText(folder / "42098w9999.nc"));
  ExpectRefused(folder, {"import", "ndbc", "42098w9999.nc.gz", "-o", "out"},
                "42098w9999.nc.gz: a gzip-compressed netCDF file, which the netCDF library does not read: gunzip it "
                "first (gunzip -k '42098w9999.nc.gz') and import the .nc file");
  ExpectRefused(folder, {"import", "cdip", "42098w9999.nc.gz", "-o", "out"},
                "42098w9999.nc.gz: a gzip-compressed file, which the netCDF library does not read: gunzip it first "
                "(gunzip -k '42098w9999.nc.gz') and import the .nc file");
  // Each importer recognises the other's file by its content, a dimension or a variable, and names
  // the command to use. The earlier runs of this test wrote other names, so "out" is still absent
  // as ExpectRefused needs.
  ExpectRefused(folder, {"import", "ndbc", "028p1_d01.nc", "-o", "out"},
                "028p1_d01.nc: this is a CDIP wave file (dimension waveTime): import it with quellan import cdip");
  ExpectRefused(folder, {"import", "cdip", "42098w9999.nc", "-o", "out"},
                "42098w9999.nc: this is an NDBC spectral file (variable spectral_wave_density): import it with "
                "quellan import ndbc");
}

}  // namespace
}  // namespace quellan::e2e
