// The page of the converters' own files: the numbers it embeds, read back as JSON.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "view/page_writer.h"
#include "view/view_page.h"

namespace quellan {
namespace {

using e2e::GoldenPath;
using e2e::TempFolder;
using nlohmann::json;

// The page of `files` written to the folder, and its numbers.
struct Page {
  std::string html;
  json numbers;
};

Page ViewOf(const TempFolder& folder, const std::vector<std::string>& files, std::vector<int> records = {}) {
  ViewJob job{files, (folder / "page.html").string(), std::move(records)};
  NoNotices notices;
  WriteViewPage(job, notices);
  Page page;
  page.html = e2e::ReadText(job.output);
  const std::string open = std::string("<script type=\"application/json\" id=\"") + kPageDataId + "\">\n";
  const size_t start = page.html.find(open) + open.size();
  const size_t end = page.html.find("\n</script>", start);
  page.numbers = json::parse(page.html.substr(start, end - start));
  return page;
}

TEST(ViewPageTest, Smoke) {
  TempFolder folder;
  const Page page = ViewOf(folder, {GoldenPath("cdip/bound.eng").string(), GoldenPath("cdip/bound.out").string(),
                                    GoldenPath("cdip/bound.txt").string(), GoldenPath("cdip/bound.dat").string()});
  e2e::WriteText("/tmp/smoke.html", page.html);
  EXPECT_EQ(page.numbers["files"].size(), 4u);
}

}  // namespace
}  // namespace quellan
