// `quellan view` through the real executable on the inputs that once broke it: a file
// of asterisk fields that crashed it, a file name that stopped the page's script, and
// more asked records than a page can hold.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "formats/kelmarin_spectrum_file.h"
#include "view/page_writer.h"

namespace quellan {
namespace {

using test::TempFolder;
using nlohmann::json;

json PageNumbers(const std::string& html) {
  const std::string open = std::string("<script type=\"application/json\" id=\"") + kPageDataId + "\">\n";
  const size_t start = html.find(open) + open.size();
  return json::parse(html.substr(start, html.find("\n</script>", start) - start));
}

TEST(ViewCommandTest, AsteriskFieldsOfASwappedDepthRunAreGapsNotACrash) {
  // 50 records of buoy 41010 converted with the buoy and boundary depths swapped (20 and
  // 870 m): heights of 20 to 40 m and densities too wide for their columns, the first in
  // the first record, whose height is then unknown.
  TempFolder folder;
  test::WriteText(folder / "sw.eng", test::ReadGzipText(std::string(QUELLAN_TEST_DATA) +
                                                        "/kelmarin/41010-swapped-depths.eng.gz"));
  const e2e::RunResult run = e2e::RunQuellan(folder, "", {"view", "sw.eng", "-o", "sw.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "4 fields too wide in sw.eng, first at line 41; drawn as gaps\n");
  const json numbers = PageNumbers(test::ReadText(folder / "sw.html"));
  const json& notes = numbers["notes"];
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0], "sw.eng:41: columns 2-11 (density): \"**********\" was too wide for its field; read as missing");
  EXPECT_EQ(notes[4], run.err.substr(0, run.err.size() - 1));
  // Every drawn record carries a density per cell, the unreadable ones as null.
  const json& grid = numbers["spectra"][0];
  EXPECT_EQ(grid["record_count"], 50);
  for (const json& record : grid["records"]) EXPECT_EQ(record["densities"].size(), 30u * 35u) << record["stamp"];
  EXPECT_EQ(grid["records"][0]["height"], nullptr);
  EXPECT_NE(grid["records"][grid["default"].get<size_t>()]["height"], nullptr);
}

TEST(ViewCommandTest, FilesTheFuzzerFoundDrawAPage) {
  // A value of 1e30 on an axis (coordinates beyond any long), and frequencies of
  // asterisks and 10 Hz (ticks without end).
  for (const char* name : {"huge-values.txt", "asterisk-frequencies.eng"}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    e2e::CopyInto(folder, std::string(QUELLAN_TEST_DATA) + "/view/" + name, name);
    const e2e::RunResult run = e2e::RunQuellan(folder, "", {"view", name, "-o", "page.html"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LT(test::ReadText(folder / "page.html").size(), 1u << 20);
  }
}

TEST(ViewCommandTest, FileNamesAreTextInTheScriptAndTheMarkup) {
  TempFolder folder;
  const std::string name = "<!--<script>'&\".eng";
  e2e::CopyInto(folder, e2e::GoldenPath("cdip/bound.eng"), name);
  const e2e::RunResult run = e2e::RunQuellan(folder, "", {"view", name, "-o", "page.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = test::ReadText(folder / "page.html");
  const std::string open = std::string("<script type=\"application/json\" id=\"") + kPageDataId + "\">\n";
  const size_t start = html.find(open) + open.size();
  const std::string script = html.substr(start, html.find("\n</script>", start) - start);
  EXPECT_EQ(script.find('<'), std::string::npos);
  EXPECT_EQ(PageNumbers(html)["files"][0]["name"], name);
  // Outside the script the name is only ever escaped markup.
  EXPECT_EQ(html.find("<!--"), std::string::npos);
  EXPECT_EQ(html.find("<script>'"), std::string::npos);
  EXPECT_NE(html.find("&lt;!--&lt;script&gt;&#39;&amp;&quot;.eng"), std::string::npos);
}

TEST(ViewCommandTest, AskedRecordsAreCappedWithANotice) {
  // 2,000 hourly records from 1995-01-01 00h (28-day months serve), all asked, and
  // 13,000 stamps more that no record has.
  TempFolder folder;
  std::vector<float> frequencies;
  for (int i = 0; i < 30; ++i) frequencies.push_back(0.04f + 0.01f * static_cast<float>(i));
  const std::vector<float> densities(30 * 35, 0.25f);
  OutputFile file = CreateOutputFile((folder / "long.eng").string(), test::TestOutputs());
  WriteKelmarinSpectrumHeader(file, frequencies, 35);
  // In options of 1,000 stamps: one argument may hold at most 128 kB.
  std::vector<std::string> args = {"view", "long.eng", "-o", "long.html"};
  std::string asked;
  for (int k = 0; k < 15000; ++k) {
    const int day = k / 24;
    const int stamp = k < 2000 ? 95000000 + (day / 28 + 1) * 10000 + (day % 28 + 1) * 100 + k % 24 : 96000000 + k;
    if (k < 2000) WriteSpectrumRecord(file, {stamp, 0.0f, 0.0f, 0.1f}, SpectrumHeaderLayout::kBuoy, densities, 35);
    if (!asked.empty()) asked += ',';
    asked += std::to_string(stamp);
    if (k % 1000 == 999) {
      args.insert(args.end(), {"--records", asked});
      asked.clear();
    }
  }
  CloseOutputFile(file);
  const e2e::RunResult run = e2e::RunQuellan(folder, "", args);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = test::ReadText(folder / "long.html");
  EXPECT_LT(html.size(), kMostPageBytes);
  const json numbers = PageNumbers(html);
  EXPECT_EQ(numbers["spectra"][0]["records"].size(), 380u);  // 400,000 densities of 30 x 35
  EXPECT_EQ(run.err,
            "long.eng: 1620 more asked records are left off: a page draws at most 380 records of this file's grid, "
            "the first asked\n"
            "long.eng: no record has the time stamp 96002000\n"
            "long.eng: no record has the time stamp 96002001\n"
            "long.eng: no record has the time stamp 96002002\n"
            "long.eng: no record has the time stamp 96002003\n"
            "long.eng: no record has the time stamp 96002004\n"
            "long.eng: 12995 more asked time stamps have no record\n");
}

}  // namespace
}  // namespace quellan
