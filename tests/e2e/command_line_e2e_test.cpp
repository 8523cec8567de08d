// The command line through the real executable: each converter's options give
// the same files as the menu's answers that say the same, and usage errors,
// failed runs and a full standard output end with the right status.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

// One case of the menu against the command line. Only the files named in `files` are compared, and
// `input` serves both as the example's name and as the name of its copy, so `answers` and `args`
// must use that same name.
struct Equivalence {
  const char* input;                  // example file copied into the folder
  std::string answers;                // the menu's answers, one per line, ending with exit
  std::vector<std::string> args;      // the command line saying the same
  std::vector<std::string> files;     // every file both write
};

// The answers of one menu item, each on its own line, then Enter at the pause and 9.
std::string Answers(std::initializer_list<const char*> lines) {
  // Answers({"1", "a"}) gives "1\na\n\n9\n": the loop ends each answer with a newline, so the
  // newline put in front of 9 makes an empty line, and that is the Enter.
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return text + "\n9\n";
}

// Runs each case twice, once through the menu and once through the options, in two folders, then
// compares the listed files byte for byte. The expected text comes from the menu's run and not
// from a golden file, so a change that alters both ways alike passes here.
TEST(CommandLineE2eTest, OptionsWriteTheSameFilesAsTheMenu) {
  // The menu asks for everything, while a command leaves out what it takes by default. The answers
  // 0 and 99999999 pair with no --start and --end, an interval of 0 with no --interval, and "0 0
  // 0" with no --grid of orvane. For ndbc and cdip the grid is a menu number: answer 3 pairs with
  // --grid 42 and answer 2 with --grid 40, while answer 1 pairs with no --grid. A layout is given
  // with spaces in some cases and with commas in one, and both must read the same.
  const Equivalence cases[] = {
      {"46042_95.11",
       Answers({"1", "46042_95.11", "0", "99999999", "3", "2", "0", "bound.eng", "0", "100", "20", "1", "3"}),
       {"ndbc", "46042_95.11", "--kelmarin", "bound.eng", "--grid", "42", "--orientation", "0", "--buoy-depth", "100",
        "--boundary-depth", "20", "--wind", "--interval", "3"},
       {"bound.eng", "bound.txt", "bound.dat", "bound.out"}},
      {"46042_95.11", Answers({"1", "46042_95.11", "0", "99999999", "0", "1", "buoy2d.eng"}),
       {"ndbc", "46042_95.11", "--full-2d", "buoy2d.eng"},
       {"buoy2d.eng", "buoy2d.out"}},
      {"46042_95.11", Answers({"1", "46042_95.11", "95110102", "95110104", "0", "0", "p.out"}),
       {"ndbc", "46042_95.11", "--start", "95110102", "--end", "95110104", "--parameters", "p.out"},
       {"p.out"}},
      {"46042_95.11",
       Answers({"1", "46042_95.11", "0", "99999999", "0", "2", "2", "b.eng", "30", "100", "0", "0", "2"}),
       {"ndbc", "46042_95.11", "--kelmarin", "b.eng", "--height-match", "full-plane", "--orientation", "30",
        "--buoy-depth", "100", "--grid", "40"},
       {"b.eng", "b.txt", "b.dat", "b.out"}},
      {"sp098_c32b201.txt",
       Answers({"2", "sp098_c32b201.txt", "0", "99999999", "3", "2", "0", "bound.eng", "0", "20", "1"}),
       {"cdip", "sp098_c32b201.txt", "--interval", "3", "--kelmarin", "bound.eng", "--orientation", "0",
        "--boundary-depth", "20"},
       {"bound.eng", "bound.txt", "bound.dat", "bound.out"}},
      {"sp098_c32b201.txt", Answers({"2", "sp098_c32b201.txt", "0", "99999999", "1", "1", "full.eng"}),
       {"cdip", "sp098_c32b201.txt", "--interval", "1", "--full-2d", "full.eng"},
       {"full.eng", "full.out"}},
      {"sp098_c32b201.txt", Answers({"2", "sp098_c32b201.txt", "0", "99999999", "0", "0", "p.out"}),
       {"cdip", "sp098_c32b201.txt", "--parameters", "p.out"},
       {"p.out"}},
      {"sp098_c32b201.txt",
       Answers({"2", "sp098_c32b201.txt", "0", "99999999", "0", "2", "1", "k.eng", "45", "0", "3"}),
       {"cdip", "sp098_c32b201.txt", "--kelmarin", "k.eng", "--height-match", "half-plane", "--orientation", "45",
        "--grid", "42"},
       {"k.eng", "k.txt", "k.dat", "k.out"}},
      {"ST81113-1995.txt",
       Answers({"3", "ST81113-1995.txt", "0 0 0", "17", "1 16 10 11 5 6", "1", "0 99999999", "6", "2", "1", "1",
                "ST81113.eng", "0", "100", "20"}),
       {"orvane", "ST81113-1995.txt", "--columns", "17", "--layout", "1 16 10 11 5 6", "--stamp-form", "1",
        "--interval", "6", "--kelmarin", "ST81113.eng", "--direction-option", "1", "--spreading", "small",
        "--orientation", "0", "--station-depth", "100", "--boundary-depth", "20"},
       {"ST81113.eng", "ST81113.out", "ST81113.txt", "ST81113.dat", "ST81113.doc"}},
      {"ST81113-short.txt",
       Answers({"3", "ST81113-short.txt", "0 0 0", "-11", "2 3 4 5 9 6 7 8 10 11", "0 99999999", "0", "1",
                "short.eng"}),
       {"orvane", "ST81113-short.txt", "--columns", "-11", "--layout", "2 3 4 5 9 6 7 8 10 11", "--full-2d",
        "short.eng"},
       {"short.eng", "short.out"}},
      {"ST81113-1995.txt",
       Answers({"3", "ST81113-1995.txt", "40 .06 .01", "17", "1 16 10 11 5 6", "1", "0 99999999", "0", "2", "2",
                "2", "0.5", "w.eng", "30", "50", "10"}),
       {"orvane", "ST81113-1995.txt", "--grid", "40", "0.06", "0.01", "--columns", "17", "--layout",
        "1,16,10,11,5,6", "--stamp-form", "1", "--kelmarin", "w.eng", "--direction-option", "2", "--spreading",
        "wider", "--height-factor", "0.5", "--orientation", "30", "--station-depth", "50", "--boundary-depth", "10"},
       {"w.eng", "w.out", "w.txt", "w.dat", "w.doc"}},
      {"ST81113-1995.txt",
       Answers({"4", "ST81113-1995.txt", "ST81113.out", "17", "1 16 10 11 5 6", "1", "0 99999999", "0", "1", "1",
                "0", "0"}),
       {"dravok", "ST81113-1995.txt", "-o", "ST81113.out", "--columns", "17", "--layout", "1 16 10 11 5 6",
        "--stamp-form", "1", "--direction-option", "1", "--spreading", "small", "--orientation", "0"},
       {"ST81113.out", "ST81113.dat"}},
      {"ST81113-short.txt",
       Answers({"4", "ST81113-short.txt", "short.out", "-11", "2 3 4 5 9 6 7 8 10 11", "0 99999999", "3", "1", "1",
                "0", "0"}),
       {"dravok", "ST81113-short.txt", "--output", "short.out", "--columns", "-11", "--layout",
        "2 3 4 5 9 6 7 8 10 11", "--interval", "3", "--direction-option", "1", "--spreading", "small",
        "--orientation", "0", "--outside-range", "0"},
       {"short.out", "short.dat"}},
      {"ST81113-1995.txt",
       Answers({"4", "ST81113-1995.txt", "e.out", "17", "1 16 10 11 5 6", "1", "0 99999999", "0", "2", "1", "0",
                "2"}),
       {"dravok", "ST81113-1995.txt", "-o", "e.out", "--columns", "17", "--layout", "1 16 10 11 5 6",
        "--stamp-form", "1", "--direction-option", "2", "--spreading", "small", "--orientation", "0",
        "--outside-range", "2"},
       {"e.out", "e.dat"}},
      {"ST81113-1995.txt",
       Answers({"4", "ST81113-1995.txt", "f.out", "17", "1 16 10 11 5 6", "1", "0 99999999", "0", "0", "2", "0.5"}),
       {"dravok", "ST81113-1995.txt", "-o", "f.out", "--columns", "17", "--layout", "1 16 10 11 5 6",
        "--stamp-form", "1", "--direction-option", "0", "--spreading", "wider", "--height-factor", "0.5"},
       {"f.out", "f.dat"}},
  };
  for (const Equivalence& c : cases) {
    std::string command;
    for (const std::string& arg : c.args) command += arg + " ";
    // The cases have no names, so the command itself labels a failure.
    SCOPED_TRACE(command);
    // Each way gets its own folder because both write the same file names. In a shared folder the
    // second run would replace the first one's files, and the comparison would read one file
    // twice.
    TempFolder menu;
    CopyInto(menu, ExamplesPath(c.input), c.input);
    const RunResult menu_run = RunQuellan(menu, c.answers);
    // A failed ASSERT leaves the whole test, so the cases after this one do not run. The EXPECT
    // checks below let the loop go on.
    ASSERT_EQ(menu_run.status, 0) << menu_run.err;
    TempFolder line;
    CopyInto(line, ExamplesPath(c.input), c.input);
    // The input is empty, so a command that wrongly asked a question would meet the end of input
    // and get no answer.
    const RunResult line_run = RunQuellan(line, "", c.args);
    ASSERT_EQ(line_run.status, 0) << line_run.err;
    EXPECT_EQ(line_run.out.find("Type"), std::string::npos) << "no prompt on the command line";
    for (const std::string& file : c.files) {
      SCOPED_TRACE(file);
      const std::string expected = ReadText(menu / file);
      // Two empty texts would compare equal and prove nothing, so the menu's file must hold
      // something first.
      ASSERT_FALSE(expected.empty());
      // Comparing inside EXPECT_TRUE keeps both whole files out of the failure message, which
      // EXPECT_EQ would print. The two traces already name the command and the file.
      EXPECT_TRUE(expected == ReadText(line / file)) << "the files differ";
    }
  }
}

// Keeps the two streams apart, so that a caller can redirect the summary without the notices mixed
// in. The head of standard output is matched as a prefix, since the diagnostics go on after it.
TEST(CommandLineE2eTest, SummaryOnStandardOutputNoticesOnStandardError) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  const RunResult run = RunQuellan(folder, "", {"cdip", "sp098_c32b201.txt", "--full-2d", "full.eng"});
  EXPECT_EQ(run.status, 0);
  // The menu's summary, then the estimator's diagnostics (estimator_e2e_test.cpp).
  EXPECT_TRUE(run.out.starts_with("\n station id = sp098_c32b201.txt                                 \n"
                                  " ending wave parameter stamp = 6010100\n\n"
                                  " Average full-plane  (Buoy)  wave height = 1.675\n\n"
                                  " Directional estimator: closed-form\n"))
      << run.out;
  // The whole of standard error is compared, so one more notice fails the test. The notice is
  // expected although the command gives no --interval.
  EXPECT_EQ(run.err, "*** Output time reset to exact every 1 hour interval\n");
}

// Each case is a command that must be refused before any work is done: status 2, the message on
// standard error, nothing on standard output. Status 2 tells a usage error from a failed run,
// which ends with 1.
TEST(CommandLineE2eTest, UsageErrorsNameTheOptionWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // the start of standard error
  };
  // The NDBC example is also given to cdip, orvane and dravok. It only has to exist, because the
  // error expected is about the options and not about the file's contents; the case of missing.txt
  // covers a file that is not there. Some cases sit just past a limit: with --columns 17 a layout
  // of 5 numbers is one short of the 6 needed, and column 18 is one beyond the last. The --grid of
  // orvane takes three values, and its nf of 5 is below the lowest allowed, 11.
  const Case cases[] = {
      {{"ndbc", "46042_95.11", "--kelmarin", "b.eng", "--buoy-depth", "100"},
       "quellan: --kelmarin needs --orientation (the Kelmarin x-axis orientation, Cartesian degrees)\n"},
      {{"ndbc", "46042_95.11", "--kelmarin", "b.eng", "--orientation", "0"},
       "quellan: --kelmarin needs --buoy-depth (the offshore NDBC buoy depth, m)\n"},
      {{"ndbc", "46042_95.11", "--parameters", "p.out", "--wind"}, "quellan: --wind applies with --kelmarin only\n"},
      {{"ndbc", "46042_95.11"}, "At least 1 option from [--parameters,--full-2d,--kelmarin,--swan,--tpar,--ww3,--netcdf] is required\n"},
      {{"cdip", "46042_95.11", "--parameters", "p.out", "--full-2d", "f.eng"},
       "--parameters, --full-2d and --kelmarin exclude each other"},
      {{"cdip", "missing.txt", "--parameters", "p.out"}, "input: File does not exist: missing.txt"},
      {{"ndbc", "46042_95.11", "--ww3", "b.nc"},
       "quellan: --ww3 needs --position LAT,LON (ww3_bounc places each station by its position)\n"},
      {{"ndbc", "46042_95.11", "--swan", "b.sp2", "--position", "95,0"},
       "quellan: --position: latitude -90 to 90 and longitude -180 to 360, found \"95,0\"\n"},
      {{"ndbc", "46042_95.11", "--kelmarin", "b.eng", "--directions", "72", "--orientation", "0", "--buoy-depth", "9"},
       "quellan: --directions applies with --swan, --tpar, --ww3 or --netcdf only\n"},
      {{"ndbc", "46042_95.11", "--parameters", "p.out", "--grid", "35"}, "--grid: 35 not in {30,40,42}"},
      {{"orvane", "46042_95.11", "--columns", "17", "--layout", "1 16 10 11 5 6", "--stamp-form", "1", "--grid", "5",
        "0.04", "0.01", "--full-2d", "s.eng"},
       "quellan: --grid needs nf of 11 to 95 and ff0 and delf above 0\n"},
      {{"orvane", "46042_95.11", "--columns", "17", "--layout", "1 16 10 11 5", "--full-2d", "s.eng"},
       "quellan: --layout needs 6 column numbers for --columns 17, found 5\n"},
      {{"orvane", "46042_95.11", "--columns", "17", "--layout", "1 16 10 11 5 18", "--stamp-form", "1",
        "--full-2d", "s.eng"},
       "quellan: column number 18 for the wind direction is outside 1 to 17, the values of a line\n"},
      {{"dravok", "46042_95.11", "-o", "d.out", "--columns", "-11", "--layout", "2 3 4 5 9 6 7 8 10 11",
        "--direction-option", "1", "--spreading", "small"},
       "quellan: --direction-option above 0 needs --orientation (the grid x-axis orientation, degrees)\n"},
      {{"dravok", "46042_95.11", "-o", "d.out", "--columns", "-11", "--layout", "2 3 4 5 9 6 7 8 10 11",
        "--direction-option", "0", "--spreading", "small", "--height-factor", "0.5"},
       "quellan: --height-factor applies with --spreading wider only\n"},
      {{"convert"}, "quellan: unknown command 'convert'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new folder for each case, so that nothing left by an earlier command can be taken for the
    // output of this one.
    TempFolder folder;
    CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
    const RunResult run = RunQuellan(folder, "", c.args);
    EXPECT_EQ(run.status, 2);
    // The message is searched for and not compared whole, because some cases quote only a part of
    // it and more text may follow.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::filesystem::directory_iterator(folder.work)->path().filename(), "46042_95.11")
        << "a usage error creates nothing";
  }
}

// Help and version must work in an empty folder, with no input file and no other option, and end
// with status 0. Each command's help must show its own usage line, which tells it from the general
// help.
TEST(CommandLineE2eTest, HelpAndVersion) {
  TempFolder folder;
  for (const char* command : {"ndbc", "cdip", "orvane", "dravok", "import"}) {
    SCOPED_TRACE(command);
    const RunResult run = RunQuellan(folder, "", {command, "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage: quellan " + std::string(command)), std::string::npos);
  }
  const RunResult help = RunQuellan(folder, "", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Without arguments quellan starts the menu"), std::string::npos);
  const RunResult version = RunQuellan(folder, "", {"--version"});
  EXPECT_EQ(version.status, 0);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  // The version after the name is left open, and a new release does not break the test.
  EXPECT_EQ(version.out.rfind("quellan ", 0), 0u);
}

// A bad value in the data is a failed run and not a usage error, so the status is 1. Standard
// error is compared whole: it must be a single line giving the file, the line, the columns and the
// text found.
TEST(CommandLineE2eTest, FailedRunIsOneLocatedLineWithStatusOne) {
  TempFolder folder;
  // Counted from 1, the nine spaces fill columns 1-9, A is column 10, 46042 fills 11-15 and a
  // space is column 16. The "9x" thus falls on columns 17-18, the year that the message names.
  WriteText(folder / "bad.txt", "         A46042 9x11011200\n");
  const RunResult run = RunQuellan(folder, "", {"ndbc", "bad.txt", "--parameters", "p.out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quellan: bad.txt:1: columns 17-18 (year): \"9x\" is not a whole number\n");
}

// An output that cannot be written ends the run naming it, and the menu never says
// "Finished" after lost data. (The command line refuses a device as an output name
// before writing anything; it reports a full disk with the same lines.)
TEST(CommandLineE2eTest, FullOutputFileIsReported) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
  // On Linux /dev/full can be opened, but every write to it fails with "No space left on device",
  // so a full disk is had without filling one. The two answers before it are interval 0 and output
  // choice 0, the parameter file.
  const RunResult menu = RunQuellan(folder, Answers({"1", "46042_95.11", "0", "99999999", "0", "0", "/dev/full"}));
  EXPECT_EQ(menu.status, 1);
  EXPECT_EQ(menu.err,
            "quellan: cannot finish output file '/dev/full': No space left on device\n"
            "quellan: /dev/full: 0 complete records kept\n");
  // Only the output file is the device here. Standard output is captured as usual, so it can be
  // searched for the word.
  EXPECT_EQ(menu.out.find("Finished"), std::string::npos);
}

// Here standard output itself is the device. The harness then captures none of it, which leaves
// the status and standard error to show that the loss was noticed.
TEST(CommandLineE2eTest, FullStandardOutputIsReported) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
  // The only answer is 9, so the menu exits without converting anything, and the text of the menu
  // itself is what cannot be written.
  const RunResult menu = RunQuellan(folder, "9\n", {}, "/dev/full");
  EXPECT_EQ(menu.status, 1);
  EXPECT_EQ(menu.err, "quellan: cannot write standard output\n");
  // p.out goes to the working folder as usual, yet the run must still end with status 1, because
  // its summary is lost.
  const RunResult line = RunQuellan(folder, "", {"ndbc", "46042_95.11", "--parameters", "p.out"}, "/dev/full");
  EXPECT_EQ(line.status, 1);
  EXPECT_EQ(line.err, "quellan: cannot write standard output\n");
}

}  // namespace
}  // namespace quellan::e2e
