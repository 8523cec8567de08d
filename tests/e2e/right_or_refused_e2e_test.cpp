// The command line is right or it refuses: status 0 only when every file holds what
// was asked, a usage error for an answer the menu would refuse, and the menu's own
// dialogue kept where it decides otherwise.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the program in a temporary folder, either with a list of arguments or with typed menu
// answers, then checks its exit status, its two output streams and the files it leaves. Most tests
// start from a Station, whose constructor builds 41010.arc, and form their arguments by adding
// options to a shared base list through With. The runs of one test share a folder, so a later run
// sees what an earlier one wrote, and two results to be compared need names of their own. Tests of
// refusals list the folder before and after a run, so whatever they need there must exist before
// the first listing.
std::string TestData(const std::string& relative) { return std::string(QUELLAN_TEST_DATA) + "/" + relative; }

// A folder with the NDBC and Orvane examples and buoy 41010 (six days of 2019,
// imported without meteorological data, so with no wind) as 41010.arc.
struct Station {
  TempFolder folder;
  // A constructor cannot use ASSERT, so a failed import is reported by EXPECT and the test goes
  // on. When a test fails at its first run, look first for this import among the reported
  // failures.
  Station() {
    CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
    CopyInto(folder, ExamplesPath("ST81113-1995.txt"), "ST81113-1995.txt");
    std::vector<std::string> args = {"import", "ndbc"};
    // The five files go into one import and become one archive. For "w" the name is
    // 41010w2019part.txt.gz, used both for the copy and as the argument, since the program runs in
    // that folder. There is no "h" file among them, and the wind test depends on that.
    for (const char* kind : {"w", "d", "i", "j", "k"}) {
      const std::string name = std::string("41010") + kind + "2019part.txt.gz";
      CopyInto(folder, TestData("ndbc-41010-2019-historical/" + name), name);
      args.push_back(name);
    }
    args.insert(args.end(), {"-o", "41010.arc"});
    const RunResult run = RunQuellan(folder, "", args);
    EXPECT_EQ(run.status, 0) << run.err;
  }
  // Lists the names directly in the work folder, without descending. The set sorts them, so two
  // listings compare equal whatever order the directory gives. A file whose contents changed under
  // the same name is not noticed.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.work)) names.insert(entry.path().filename().string());
    return names;
  }
};

// Takes the base list by value, so kOrvaneKelmarin and kDravok stay unchanged when a case adds to
// them. The added options come last, after the command and its input.
std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<const char*> more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The Kelmarin set of 41010 into `name`, the buoy 870 m deep, without the orientation.
std::vector<std::string> NdbcKelmarin(const std::string& name = "b.eng", const std::string& buoy_depth = "870") {
  // The depth is passed as text so that a case can hand over a value such as "0" for the program
  // to refuse. Callers add the orientation and, where they need it, the boundary depth.
  return {"ndbc", "41010.arc", "--kelmarin", name, "--grid", "42", "--buoy-depth", buoy_depth};
}
// Orientation, station depth and boundary depth are left for the cases to add. The layout is one
// argument with spaces in it, while the three numbers of --grid are passed as three arguments.
const std::vector<std::string> kOrvaneKelmarin = {
    "orvane", "ST81113-1995.txt", "--columns",   "17",    "--layout", "1 16 10 11 5 6", "--stamp-form", "1",
    "--kelmarin", "o.eng",       "--direction-option", "1", "--spreading", "small"};
// Spreading and orientation are missing here and come from the cases, so that each can combine a
// good value of one option with a bad value of another.
const std::vector<std::string> kDravok = {"dravok",       "ST81113-1995.txt", "-o",  "d.out", "--columns", "17",
                                          "--layout",     "1 16 10 11 5 6",   "--stamp-form", "1",
                                          "--direction-option", "1"};

// Options that the menu would refuse, or that would write a file no model can use,
// are usage errors: status 2, one line naming the option, nothing created.
TEST(RightOrRefusedE2eTest, AnswersTheMenuWouldRefuseAreUsageErrors) {
  // The text in `why` is printed with a failing expectation through SCOPED_TRACE, and its leading
  // number groups cases of one kind.
  struct Case {
    const char* why;
    std::vector<std::string> args;
    const char* message;  // a part of standard error
  };
  // Some messages show the value as the program read it, not as it was typed: 2019020800 comes
  // back as 19020800, and 1e-9 as 1e-09. The grid cases follow from a field of 8 columns with 5
  // decimals: 1000.00000 needs 10 columns, and 0.04 and 0.040000001 both print as 0.04000. A
  // message that ends in a newline also fixes where the line ends.
  const Case cases[] = {
      {"2: start after end", {"ndbc", "46042_95.11", "--parameters", "p.out", "--start", "95110104", "--end", "95110102"},
       "quellan: --start 95110104 is after --end 95110102\n"},
      {"2: the same in yyyymmddhh",
       {"cdip", "46042_95.11", "--parameters", "p.out", "--start", "2019020800", "--end", "2019020700"},
       "quellan: --start 19020800 is after --end 19020700\n"},
      {"2: a negative interval", {"ndbc", "46042_95.11", "--parameters", "p.out", "--interval", "-5"},
       "--interval: must be a number of 0 or more, found -5"},
      {"2: nine digits are no stamp", {"ndbc", "46042_95.11", "--parameters", "p.out", "--end", "201902070"},
       "yymmddhh has 8 digits, yyyymmddhh 10"},
      {"2: month 13", {"orvane", "46042_95.11", "--start", "19130100", "--columns", "-11", "--layout",
                       "2 3 4 5 9 6 7 8 10 11", "--full-2d", "s.eng"},
       "month 1-12, day 1-31 and hour 0-23"},
      {"3: boundary deeper than the buoy",
       With(NdbcKelmarin("b.eng", "20"), {"--orientation", "180", "--boundary-depth", "870"}),
       "quellan: the boundary depth 870 m is deeper than the buoy depth 20 m: the depth factor would grow the sea "
       "(give --allow-deeper-boundary if that is meant)\n"},
      {"3: boundary deeper than the station",
       With(kOrvaneKelmarin, {"--orientation", "0", "--station-depth", "20", "--boundary-depth", "100"}),
       "deeper than the station depth 20 m"},
      {"4: orientation nan", With(NdbcKelmarin(), {"--orientation", "nan"}), "--orientation: \"nan\" is not a finite number"},
      {"4: orvane orientation inf",
       With(kOrvaneKelmarin, {"--orientation", "inf", "--station-depth", "100", "--boundary-depth", "20"}),
       "--orientation: \"inf\" is not a finite number"},
      {"4: boundary depth nan",
       With(kOrvaneKelmarin, {"--orientation", "0", "--station-depth", "100", "--boundary-depth", "nan"}),
       "--boundary-depth: must be a number above 0, found nan"},
      {"4: station depth nan",
       With(kOrvaneKelmarin, {"--orientation", "0", "--station-depth", "nan", "--boundary-depth", "20"}),
       "--station-depth: must be a number above 0, found nan"},
      {"4: buoy depth 0", With(NdbcKelmarin("b.eng", "0"), {"--orientation", "0"}),
       "--buoy-depth: must be a number above 0, found 0"},
      {"4: negative boundary depth", With(NdbcKelmarin(), {"--orientation", "0", "--boundary-depth", "-20"}),
       "--boundary-depth: must be a number of 0 or more, found -20"},
      {"6: negative height factor, orvane",
       {"orvane", "ST81113-1995.txt", "--columns", "17", "--layout", "1 16 10 11 5 6", "--stamp-form", "1",
        "--kelmarin", "o.eng", "--direction-option", "1", "--spreading", "wider", "--height-factor", "-5",
        "--orientation", "0", "--station-depth", "100", "--boundary-depth", "20"},
       "--height-factor: must be a number above 0, found -5"},
      {"6: negative height factor",
       With(kDravok, {"--spreading", "wider", "--height-factor", "-5", "--orientation", "0"}),
       "--height-factor: must be a number above 0, found -5"},
      {"6: grid too wide for its fields",
       With(kOrvaneKelmarin, {"--grid", "95", "1000", "1000", "--orientation", "0", "--station-depth", "100",
                              "--boundary-depth", "20"}),
       "quellan: --grid 95 1000 1000: frequency 1 is too wide for its field of 8 columns with 5 decimals\n"},
      {"6: grid steps below the fields' decimals",
       With(kOrvaneKelmarin, {"--grid", "95", "0.04", "1e-9", "--orientation", "0", "--station-depth", "100",
                              "--boundary-depth", "20"}),
       "quellan: --grid 95 0.04 1e-09: frequencies 1 and 2 both show as 0.04000 at 5 decimals\n"},
      {"6: outside-range 7", With(kDravok, {"--spreading", "small", "--orientation", "0", "--outside-range", "7"}),
       "--outside-range: 7 not in {0,1,2}"},
      {"9: a misspelt command", {"nbdc", "46042_95.11", "--parameters", "p.out"},
       "quellan: unknown command 'nbdc'; did you mean 'ndbc'?\n"},
      {"9: a misspelt importer", {"import", "ndcb", "x.txt", "-o", "x.arc"},
       "quellan: unknown command 'ndcb'; did you mean 'ndbc'?\n"},
      {"9: no command near it", {"convert"},
       "quellan: unknown command 'convert'; the commands are ndbc, cdip, orvane, dravok, view, import, fetch, batch\n"},
      {"10: a device as the output", {"ndbc", "46042_95.11", "--full-2d", "/dev/null"},
       "quellan: output file '/dev/null' is a character device"},
      {"10: a FIFO as the output", {"ndbc", "46042_95.11", "--kelmarin", "fifo", "--orientation", "0",
                                    "--buoy-depth", "100"},
       "quellan: output file 'fifo' is a FIFO"},
      {"10: a FIFO as a companion", {"dravok", "ST81113-1995.txt", "-o", "fifo.out", "--columns", "17", "--layout",
                                     "1 16 10 11 5 6", "--stamp-form", "1", "--direction-option", "0",
                                     "--spreading", "small"},
       "quellan: output file 'fifo.dat' is a FIFO"},
  };
  Station station;
  // Opening a FIFO for writing blocks until something reads it, and nothing reads this one. The
  // program must therefore refuse the name before it opens it, or the test would hang instead of
  // failing.
  ASSERT_EQ(mkfifo((station.folder.work / "fifo").c_str(), 0644), 0);
  // This one stands in the way of a companion file: the case asks for fifo.out, which does not
  // exist, and the refusal has to name fifo.dat, which the same run would write.
  ASSERT_EQ(mkfifo((station.folder.work / "fifo.dat").c_str(), 0644), 0);
  // Taken after the FIFOs are made, so that they belong to the expected listing. One listing
  // serves all the cases, because none of them may add or remove a name.
  const std::set<std::string> before = station.Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult run = RunQuellan(station.folder, "", c.args);
    // Status 2 is kept for options and arguments that are refused. A run that is well formed but
    // fails on its data gives 1, as the next test expects.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(station.Files(), before) << "a usage error creates nothing";
  }
}

// A run that leaves a requested file without a record fails on the command line
// with the cause in one line; the menu keeps its dialogue and its status 0 and
// tells the same cause on standard error.
TEST(RightOrRefusedE2eTest, NoRecordWrittenIsAFailureNamingTheCause) {
  // The menu text holds the typed answers, one a line, in the order of the questions. It ends with
  // an empty line for the key press after the run and a 9 that leaves the menu.
  struct Case {
    const char* why;
    std::vector<std::string> args;
    std::string menu;     // the same run in the menu, or empty
    const char* message;  // the whole last line of standard error, after "quellan: "
  };
  // Both ways of running must give this same text, though the command line gets 2018020700 and the
  // menu 18020700. The string has to outlive the cases, which keep only a pointer to its
  // characters.
  const std::string window_message =
      "no record of 41010.arc lies in 18020700-18020800; 41010.arc holds 19020601-19021011";
  // Stamps are shown as plain numbers, so the leading zero of a year such as 2007 is gone:
  // 2007010100 becomes 7010100, and the CDIP file holds 5123121, which is 21 h on 31 December
  // 2005. An end that was not given shows as 99999999.
  const Case cases[] = {
      {"1: a raw NDBC file, import forgotten",
       {"ndbc", "41010w2019part.txt.gz", "--kelmarin", "t.eng", "--orientation", "0", "--buoy-depth", "100"},
       "1\n41010w2019part.txt.gz\n0\n99999999\n0\n0\nt.out\n\n9\n",
       "no NDBC archive line in 41010w2019part.txt.gz: NDBC's own files are imported first: quellan import ndbc "
       "41010w2019part.txt.gz ... -o station.arc"},
      {"2: a window before the file",
       {"ndbc", "41010.arc", "--parameters", "p.out", "--start", "2018020700", "--end", "2018020800"},
       "1\n41010.arc\n18020700\n18020800\n0\n0\np.out\n\n9\n", window_message.c_str()},
      {"2: a window past the file, CDIP",
       {"cdip", "sp098_c32b201.txt", "--parameters", "p.out", "--start", "2007010100"},
       "2\nsp098_c32b201.txt\n7010100\n99999999\n0\n0\np.out\n\n9\n",
       "no record of sp098_c32b201.txt lies in 7010100-99999999; sp098_c32b201.txt holds 5123121-6010100"},
      {"2: a window past the file, Orvane",
       {"orvane", "ST81113-1995.txt", "--columns", "17", "--layout", "1 16 10 11 5 6", "--stamp-form", "1",
        "--full-2d", "f.eng", "--start", "96010100"},
       "3\nST81113-1995.txt\n0 0 0\n17\n1 16 10 11 5 6\n1\n96010100 99999999\n0\n1\nf.eng\n\n9\n",
       "no record of ST81113-1995.txt lies in 96010100-99999999; ST81113-1995.txt holds 95010100-95010121"},
      {"2: an empty Orvane file", {"dravok", "empty.txt", "-o", "d.out", "--columns", "17", "--layout",
                                   "1 16 10 11 5 6", "--stamp-form", "1", "--direction-option", "0",
                                   "--spreading", "small"},
       "", "empty.txt is empty: nothing to convert"},
      {"8: an empty CDIP file", {"cdip", "empty.txt", "--kelmarin", "k.eng", "--orientation", "0"}, "",
       "no CDIP gauge block in empty.txt (the file is empty or blank): nothing to convert"},
  };
  Station station;
  CopyInto(station.folder, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  // A file of no bytes serves two cases with different causes: one converter reports that the file
  // is empty, the other that it holds no gauge block.
  WriteText(station.folder / "empty.txt", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult line = RunQuellan(station.folder, "", c.args);
    EXPECT_EQ(line.status, 1);
    const std::vector<std::string> err = SplitLines(line.err);
    // Stops the test here if nothing was printed, because back() on an empty vector is undefined.
    ASSERT_FALSE(err.empty());
    // The last line must match as a whole, while lines before it are allowed. The menu check below
    // looks for the same line anywhere in standard error.
    EXPECT_EQ(err.back(), "quellan: " + std::string(c.message));
    EXPECT_EQ(line.out, "") << "no summary after a failed run";
    if (c.menu.empty()) continue;
    const RunResult menu = RunQuellan(station.folder, c.menu);
    EXPECT_EQ(menu.status, 0);
    EXPECT_NE(menu.err.find("quellan: " + std::string(c.message) + "\n"), std::string::npos) << menu.err;
    // The dialogue must still reach its normal end. Status 0 alone would not show that the
    // question after the conversion was asked.
    EXPECT_NE(menu.out.find(" Finished. Press any key to continue."), std::string::npos);
  }
}

// A value too wide for its field ends a command-line run at its record, the files
// cut back to their last complete record, none with asterisks; the menu keeps the
// asterisks of the layout and counts them beside the dialogue.
TEST(RightOrRefusedE2eTest, FieldsTooWideEndTheCommandLineAndAreCountedByTheMenu) {
  Station station;
  // 3: a boundary 870 m deep below a buoy said to be 20 m deep grows the sea past the density columns.
  const RunResult line = RunQuellan(station.folder, "",
                                    With(NdbcKelmarin("s.eng", "20"), {"--orientation", "180", "--boundary-depth",
                                                                       "870", "--allow-deeper-boundary"}));
  // The option that allows a deeper boundary lifts the usage error of the first test, so the run
  // gets as far as the data and fails there with 1 instead of 2.
  EXPECT_EQ(line.status, 1);
  // With 5 decimals the value prints as 11123.80200, which is 11 characters for a field of 10. The
  // whole of standard error is compared, so nothing else may be printed beside this line.
  EXPECT_EQ(line.err,
            "quellan: 41010.arc: record 19020601: the value 11123.802 is too wide for its field of 10 columns with 5 "
            "decimals; likely cause: the depths (a boundary far deeper than the buoy grows the sea), or buoy values "
            "beyond the files' columns (no file holds a field of asterisks: each ends on its last complete record)\n");
  // The four files of the set share the stem of the name given to --kelmarin. They are written
  // together, so all of them must be free of asterisks, not just the one whose field overflowed.
  for (const char* name : {"s.eng", "s.txt", "s.dat", "s.out"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadText(station.folder / name).find('*'), std::string::npos);
  }
  // The overflow is in the first record, 19020601. Cutting back to the last complete record
  // therefore leaves no record at all, just the 6 header lines.
  EXPECT_EQ(SplitLines(ReadText(station.folder / "s.eng")).size(), 6u) << "the header only";

  // The same numbers as above, typed as answers: orientation 180, buoy depth 20, boundary depth
  // 870. The menu takes them without an option to allow the deeper boundary.
  const RunResult menu =
      RunQuellan(station.folder, "1\n41010.arc\n0\n99999999\n0\n2\n0\nm.eng\n180\n20\n870\n0\n3\n\n9\n");
  EXPECT_EQ(menu.status, 0);
  // The menu goes on to the end and counts, so one line stands for all 115 fields. Its first
  // record is the one at which the command line stopped.
  EXPECT_EQ(menu.err, "quellan: 115 fields too wide for their columns in m.eng, first at record 19020601\n");
  // Ten asterisks fill one whole field of 10 columns, the width named in the command line's
  // message.
  EXPECT_NE(ReadText(station.folder / "m.eng").find("**********"), std::string::npos);

  // 4: an orientation of -1e30 is a whole number of turns and some degrees: no asterisks.
  const RunResult far = RunQuellan(station.folder, "", With(NdbcKelmarin("far.eng"), {"--orientation", "-1e30",
                                                                                      "--boundary-depth", "20"}));
  EXPECT_EQ(far.status, 0) << far.err;
  // The depths of this run are ordinary, 870 m and 20 m, so an asterisk could come only from the
  // orientation. Written out unreduced, 1e30 has 31 digits.
  EXPECT_EQ(ReadText(station.folder / "far.eng").find('*'), std::string::npos);
}

// 7: --wind on an archive without any wind is refused before a file is written;
// records without wind among others are counted in the summary.
TEST(RightOrRefusedE2eTest, WindThatIsNotThereIsRefusedAndCounted) {
  Station station;
  const std::set<std::string> before = station.Files();
  const RunResult none = RunQuellan(station.folder, "", With(NdbcKelmarin(), {"--orientation", "0", "--wind"}));
  // Status 1 and not 2: the option itself is valid, and the archive has to be read before it is
  // known that no line carries a wind.
  EXPECT_EQ(none.status, 1);
  // No window was given, so the message shows the full range 0-99999999. A narrower window would
  // appear here instead.
  EXPECT_EQ(none.err,
            "quellan: --wind: no parameter line of 41010.arc in 0-99999999 carries a wind: import the station's "
            "meteorological file with the others (quellan import ndbc ... {station}h{year}.txt.gz "
            "--anemometer-height H -o ...), or drop --wind\n");
  EXPECT_EQ(station.Files(), before);

  // The second parameter line of the example loses its wind (speed 99.99, direction 999.9).
  std::vector<std::string> lines = SplitLines(ReadText(station.folder / "46042_95.11"));
  int b_lines = 0;
  std::string calm;
  for (std::string& text : lines) {
    // Character 9, counted from 0, marks a parameter line with a B. The length test comes first,
    // so neither that index nor the replacement of characters 42 to 49 can run past the end. The
    // counter moves only on B lines and equals 2 once, so one line is changed. Eight characters
    // replace eight, which keeps the later columns in place.
    if (text.size() > 50 && text[9] == 'B' && ++b_lines == 2) text.replace(42, 8, "99999999");
    calm += text + "\n";
  }
  WriteText(station.folder / "calm.11", calm);
  const RunResult some = RunQuellan(station.folder, "",
                                    {"ndbc", "calm.11", "--kelmarin", "c.eng", "--orientation", "0", "--buoy-depth",
                                     "100", "--boundary-depth", "20", "--wind"});
  EXPECT_EQ(some.status, 0) << some.err;
  // One wind was removed from a file of 6 records, hence 1 of 6. The newlines on both sides make
  // the text match a complete line of the summary.
  EXPECT_NE(some.out.find("\n 1 of 6 records have no wind: 0.0 m/s is written for them\n"), std::string::npos)
      << some.out;
}

// Stamps of either length, with leading zeros read as decimal, and --threads before the command.
TEST(RightOrRefusedE2eTest, StampsOfEitherFormAndThreadsBeforeTheCommand) {
  Station station;
  const RunResult eight = RunQuellan(
      station.folder, "", {"ndbc", "41010.arc", "--parameters", "eight.out", "--start", "19020700", "--end", "19020800"});
  ASSERT_EQ(eight.status, 0) << eight.err;
  const std::string expected = ReadText(station.folder / "eight.out");
  // Both ends of the window count: 00 h on 7 February to 00 h on 8 February is 25 hourly records,
  // one line each.
  EXPECT_EQ(SplitLines(expected).size(), 25u);
  const RunResult ten = RunQuellan(station.folder, "",
                                   {"--threads", "2", "ndbc", "41010.arc", "--parameters", "ten.out", "--start",
                                    "2019020700", "--end", "2019020800"});
  ASSERT_EQ(ten.status, 0) << ten.err;
  // The long stamps name the same window as the short ones, so the files must be equal byte for
  // byte. This also requires that two threads write the records in the same order.
  EXPECT_EQ(ReadText(station.folder / "ten.out"), expected);

  // 05 is a year, not an octal digit: a window of 2005 on a 1995 file holds nothing,
  // and 0095110102 is the year 95.
  const RunResult zeros = RunQuellan(station.folder, "",
                                     {"ndbc", "46042_95.11", "--parameters", "z.out", "--start", "0095110102",
                                      "--end", "095110104"});
  ASSERT_EQ(zeros.status, 0) << zeros.err;
  // Leading zeros do not count towards the length: 095110104 has nine characters but is read as
  // 95110104. The window is then 02 h to 04 h on 1 November 1995, which gives 3 lines.
  EXPECT_EQ(SplitLines(ReadText(station.folder / "z.out")).size(), 3u);
}

// Two checks on the process as a whole: a bad thread count in the environment stops the program
// before it does anything else, and a help or version text that cannot be written is a failure.
TEST(RightOrRefusedE2eTest, ThreadsVariableAndFailedHelpWrites) {
  TempFolder folder;
  const char* const suite_threads = std::getenv("QUELLAN_THREADS");  // the suite's own, set again after
  // Copied into a string at once, because setenv may overwrite or release what getenv pointed to.
  // The pointer itself is used later only to tell whether the variable was set.
  const std::string kept = suite_threads != nullptr ? suite_threads : "";
  for (const char* value : {"0", "-1", "abc", "4x"}) {
    SCOPED_TRACE(value);
    setenv("QUELLAN_THREADS", value, 1);
    // There is no file "x" in the folder. As the whole of standard error must be the message about
    // the variable, the variable has to be checked before the input is looked for.
    const RunResult line = RunQuellan(folder, "", {"ndbc", "x", "--parameters", "p.out"});
    const RunResult menu = RunQuellan(folder, "9\n");
    // Put back before the expectations and before the next value, so that the bad setting reaches
    // just these two runs. A variable that was not set is removed again, not left empty.
    if (suite_threads != nullptr) {
      setenv("QUELLAN_THREADS", kept.c_str(), 1);
    } else {
      unsetenv("QUELLAN_THREADS");
    }
    const std::string message =
        "quellan: QUELLAN_THREADS=\"" + std::string(value) + "\" is not a number of threads (a whole number of 1 or more)\n";
    // The same bad value gives 2 on the command line, as for any usage error, but 1 in the menu,
    // which has no command line to blame.
    EXPECT_EQ(line.status, 2);
    EXPECT_EQ(line.err, message);
    EXPECT_EQ(menu.status, 1);
    EXPECT_EQ(menu.err, message);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"ndbc", "--help"}, {"import", "cdip", "--help"}}) {
    SCOPED_TRACE(args.front());
    // Standard output goes to /dev/full, where every write fails as if the disk were full. The
    // error may show up only when buffered text is flushed, so the program has to check that too.
    const RunResult run = RunQuellan(folder, "", args, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quellan: cannot write standard output\n");
  }
}

// Any finite orientation is reduced by whole turns, in the menu and on the command
// line: -800 is the axis of 280, 1000 that of 280.
TEST(RightOrRefusedE2eTest, OrientationIsReducedByWholeTurns) {
  Station station;
  for (const char* orientation : {"280", "-800"}) {
    // The orientation also names the set, so the two runs leave 280.eng and -800.eng side by side.
    // The second name starts with a dash and must still be taken as the value of --kelmarin. Three
    // turns make the two equal: -800 + 3 * 360 = 280.
    const RunResult run = RunQuellan(station.folder, "",
                                     With(NdbcKelmarin(std::string(orientation) + ".eng"),
                                          {"--orientation", orientation, "--boundary-depth", "20"}));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  for (const char* suffix : {".eng", ".txt", ".dat", ".out"}) {
    SCOPED_TRACE(suffix);
    EXPECT_EQ(ReadText(station.folder / ("-800" + std::string(suffix))),
              ReadText(station.folder / ("280" + std::string(suffix))));
  }
  for (const char* orientation : {"280", "1000"}) {
    // The last answers are the file name, the orientation, the station depth 100 and the boundary
    // depth 20. The "m" in the name keeps these files apart from those of the first half. Here two
    // turns are taken off: 1000 - 2 * 360 = 280.
    const std::string answers = "3\nST81113-1995.txt\n0 0 0\n17\n1 16 10 11 5 6\n1\n0 99999999\n6\n2\n1\n1\nm" +
                                std::string(orientation) + ".eng\n" + orientation + "\n100\n20\n\n9\n";
    const RunResult run = RunQuellan(station.folder, answers);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // This run also leaves a .doc file, and the orientation must appear there in its reduced form as
  // well, or the two files would differ.
  for (const char* suffix : {".eng", ".txt", ".dat", ".out", ".doc"}) {
    SCOPED_TRACE(suffix);
    EXPECT_EQ(ReadText(station.folder / ("m1000" + std::string(suffix))),
              ReadText(station.folder / ("m280" + std::string(suffix))));
  }
}

// The menu's typed grid refuses what the command line refuses, and keeps its defaults.
TEST(RightOrRefusedE2eTest, MenuTypedGridKeepsItsDefaultsForGridsThatDoNotFit) {
  struct Case {
    const char* grid;
    const char* line;
  };
  const Case cases[] = {
      {"95 1000 1000", " *** frequency 1 is too wide for its field of 8 columns with 5 decimals; the default settings "
                       "are kept\n"},
      {"95 0.04 1e-9", " *** frequencies 1 and 2 both show as 0.04000 at 5 decimals; the default settings are kept\n"},
  };
  Station station;
  // The answers after the grid. The text starts with the newline that ends the grid answer and
  // stops just before the file name, so that each run can add its own.
  const std::string rest = "\n17\n1 16 10 11 5 6\n1\n0 99999999\n6\n1\n";
  // A grid of "0 0 0" takes the defaults and gives the file to compare with. Without it the later
  // comparisons mean nothing, so a failure ends the test.
  ASSERT_EQ(RunQuellan(station.folder, "3\nST81113-1995.txt\n0 0 0" + rest + "default.eng\n\n9\n").status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    const RunResult run = RunQuellan(station.folder, "3\nST81113-1995.txt\n" + std::string(c.grid) + rest + "g.eng\n\n9\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // The refusal belongs to the dialogue and is looked for on standard output. The run then
    // continues with status 0, unlike the command line, which stops with 2 for the same grid.
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    EXPECT_EQ(ReadText(station.folder / "g.eng"), ReadText(station.folder / "default.eng"));
  }
}

}  // namespace
}  // namespace quellan::e2e
