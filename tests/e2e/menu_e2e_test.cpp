// The menu through the real executable.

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

TEST(MenuE2eTest, OtherChoicesAreRejectedWithoutRedrawing) {
  TempFolder folder;
  const RunResult run = RunQuellan(folder, "0\n5\n\n   \n-3\n10\n9\n");
  EXPECT_EQ(run.status, 0);
  const std::string rejected = " Selection not available, make another selection\n";
  EXPECT_EQ(run.out, MenuText() + rejected + rejected + rejected + rejected);
}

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

}  // namespace
}  // namespace quellan::e2e
