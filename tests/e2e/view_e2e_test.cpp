// `quellan view` through the real executable: the page of a converter's files, and the
// statuses of bad input and bad options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

TEST(ViewE2eTest, ThePageOfTheCdipKelmarinSet) {
  TempFolder folder;
  for (const char* name : {"bound.eng", "bound.out", "bound.txt", "bound.dat"}) {
    CopyInto(folder, GoldenPath(std::string("cdip/") + name), name);
  }
  const RunResult run =
      RunQuellan(folder, "", {"view", "bound.eng", "bound.out", "bound.txt", "bound.dat", "-o", "bound.html",
                              "--records", "5123121,5123122"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, " Page bound.html drawn from 4 files\n");
  EXPECT_EQ(run.err, "");
  const std::string page = ReadText(folder / "bound.html");
  // The boundary (the files' shared name) and the period, in dates.
  EXPECT_NE(page.find("<title>bound: 2005-12-31 21:00 to 2005-12-31 22:00</title>"), std::string::npos);
  // No address outside the page: no link, no script or style from elsewhere.
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  EXPECT_EQ(page.find("@import"), std::string::npos);
}

TEST(ViewE2eTest, BadInputAndBadOptions) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
  CopyInto(folder, GoldenPath("cdip/bound.eng"), "bound.eng");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  // Status 1 goes with files that are refused, and its message starts with the program's name.
  // Status 2 goes with a command line that is refused, and its message has no such prefix.
  const Case cases[] = {
      {{"view", "46042_95.11", "-o", "p.html"}, 1, "quellan: 46042_95.11:1: \""},
      {{"view", "bound.eng", "-o", "bound.eng"}, 1, "quellan: output file 'bound.eng' would replace"},
      {{"view", "bound.eng"}, 2, "--output is required"},
      {{"view", "missing.eng", "-o", "p.html"}, 2, "files: File does not exist: missing.eng"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const RunResult run = RunQuellan(folder, "", c.args);
    EXPECT_EQ(run.status, c.status);
    // Compares only the start of the message. A message shorter than the expected start is no
    // problem, because substr stops at the end of the string and the comparison then fails.
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start) << run.err;
  }
  // The first and last cases name p.html and share this folder, so one check after the loop shows
  // that neither left a page behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "p.html"));
}

}  // namespace
}  // namespace quellan::e2e
