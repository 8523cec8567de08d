// `quellan view` on the model boundary files: the SWAN file and both netCDF files of a
// run drawn as the full 2-D file of the same run is, with the same heights; a cut SWAN
// file ends the run at its line.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

using nlohmann::json;

// Takes the text between the newline that follows the opening tag and the newline before the
// closing one, so the JSON must start on a line of its own; text that is not JSON makes
// `json::parse` throw, which fails the test.
json PageNumbers(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"quellan-data\">";
  const size_t start = html.find('\n', html.find(open)) + 1;
  const size_t end = html.find("\n</script>", start);
  return json::parse(html.substr(start, end - start));
}

TEST(ModelFilesViewTest, SwanAndNetcdfFilesDrawWithTheHeightsOfTheFullPlaneFile) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
  const RunResult run = RunQuellan(folder, "",
                                   {"ndbc", "46042_95.11", "--full-2d", "f.eng", "--swan", "m.sp2", "--netcdf", "m.nc",
                                    "--ww3", "m.ww3.nc", "--position", "37.75,-122.82"});
  ASSERT_EQ(run.status, 0) << run.err;
  const RunResult view = RunQuellan(folder, "", {"view", "f.eng", "m.sp2", "m.nc", "m.ww3.nc", "-o", "p.html"});
  ASSERT_EQ(view.status, 0) << view.err;
  const json page = PageNumbers(ReadText(folder / "p.html"));
  ASSERT_EQ(page["spectra"].size(), 4u);
  // The spectra are taken in the order of the command line: index 0 is `f.eng`, the reference, and
  // 1 to 3 are the SWAN file and the two netCDF files held against it.
  const json& reference = page["spectra"][0]["records"];
  for (size_t s = 1; s < 4; ++s) {
    const json& grid = page["spectra"][s];
    SCOPED_TRACE(grid["file"].get<std::string>());
    EXPECT_EQ(grid["frame"], "nautical");
    EXPECT_EQ(grid["directions"].size(), 36u);
    EXPECT_EQ(grid["record_count"], 6);
    // Stops the test here on a mismatch, since the loop below indexes both lists with the same
    // `r`.
    ASSERT_EQ(grid["records"].size(), reference.size());
    for (size_t r = 0; r < reference.size(); ++r) {
      EXPECT_EQ(grid["records"][r]["stamp"], reference[r]["stamp"]);
      const float own = reference[r]["height"].get<float>();
      // The tolerance is relative, half a percent of the reference height: 0.01 for a height of 2.
      EXPECT_NEAR(grid["records"][r]["height"].get<float>(), own, 0.005f * own);
    }
  }
}

TEST(ModelFilesViewTest, ACutSwanFileEndsTheRunAtItsLine) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
  ASSERT_EQ(RunQuellan(folder, "", {"ndbc", "46042_95.11", "--swan", "m.sp2", "--end", "95110100"}).status, 0);
  std::vector<std::string> lines = SplitLines(ReadText(folder / "m.sp2"));
  // With the last three lines dropped, `kept` is also the 1-based number of the last line left,
  // the one the error must name: 100 lines cut to 97 give `m.sp2:97:`.
  const size_t kept = lines.size() - 3;
  std::string cut;
  for (size_t i = 0; i < kept; ++i) cut += lines[i] + "\n";
  WriteText(folder / "m.sp2", cut);
  const RunResult view = RunQuellan(folder, "", {"view", "m.sp2", "-o", "p.html"});
  EXPECT_EQ(view.status, 1);
  EXPECT_EQ(view.err, "quellan: m.sp2:" + std::to_string(kept) +
                          ": the file ends where the record's values should follow\n");
}

}  // namespace
}  // namespace quellan::e2e
