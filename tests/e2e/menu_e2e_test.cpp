// The menu through the real executable.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

TEST(MenuE2eTest, NineEndsWithoutClearing) {
  TempFolder folder;
  const RunResult run = RunQuellan(folder, "9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, MenuText());
  EXPECT_EQ(run.err, "");
}

// Four of the six answers before the 9 are refused: 0, 5, -3 and 10. The empty line and the line
// of blanks are passed over without a word, so the expected text holds the menu once and the
// notice four times.
TEST(MenuE2eTest, OtherChoicesAreRejectedWithoutRedrawing) {
  TempFolder folder;
  const RunResult run = RunQuellan(folder, "0\n5\n\n   \n-3\n10\n9\n");
  EXPECT_EQ(run.status, 0);
  const std::string rejected = " Selection not available, make another selection\n";
  EXPECT_EQ(run.out, MenuText() + rejected + rejected + rejected + rejected);
}

// A menu answer that is no whole number, or input that ends while the menu still waits, gives
// status 1. The message goes to standard error, and standard output keeps just the one menu. Blank
// lines are no answer: two of them end in the same message as no input at all.
TEST(MenuE2eTest, InputFaultsEndTheProgramWithStatusOne) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {"abc\n", "quellan: expected a whole number for the menu choice, found \"abc\"\n"},
      {"", "quellan: end of console input while waiting for the menu choice\n"},
      {"\n\n", "quellan: end of console input while waiting for the menu choice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TempFolder folder;
    const RunResult run = RunQuellan(folder, c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, MenuText());
    EXPECT_EQ(run.err, c.error);
  }
}

// Blanks typed after a name are dropped: "nothere.11   " is quoted as 'nothere.11'. The empty line
// after the name answers the pause, and the menu is then drawn a second time to take the 9.
TEST(MenuE2eTest, MissingInputFileCreatesNothingAndReturnsToTheMenu) {
  struct Case {
    const char* answers;  // the menu choice, the input name as typed, the key that starts over
    const char* dialogue;  // what the item writes between the two menus
  };
  const Case cases[] = {
      {"1\nnothere.11   \n\n9\n",
       " Type in an NDBC buoy CD-ROM filename\n"
       "         (e.g., 46042_95.11)\n"
       " File 'nothere.11' is not found.\n"
       " Press any key to start over.\n"},
      {"2\nnothere.txt  \n\n9\n",
       " Type in an CDIP (SCRIPPS) gauge data filename\n"
       "         (e.g., sp098_c32b201.txt)\n"
       " File 'nothere.txt' is not found.\n"
       " Press any key to start over.\n"},
      {"3\nnone.txt\n\n9\n",
       " type the input filename\n (e.g., ST81113-1995.txt)\n"
       " File 'none.txt' is not found.\n Press any key to start over.\n"},
      {"4\nnone.txt\n\n9\n",
       " type the input filename\n (e.g., ST81113-1995.txt)\n"
       " File 'none.txt' is not found.\n Press any key to start over.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TempFolder folder;
    const RunResult run = RunQuellan(folder, c.answers);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, MenuText() + c.dialogue + MenuText());
    EXPECT_EQ(run.err, "");
    // The case puts no file in the folder, so anything found here was made by the run before it
    // missed its input.
    EXPECT_TRUE(std::filesystem::is_empty(folder.work));
  }
}

}  // namespace
}  // namespace quellan::e2e
