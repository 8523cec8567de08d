// Each example's page in a real browser: the converters run on the examples through
// the real executable, `quellan view` draws their files, the page opens in headless
// Chromium, and the DOM
// after the script ran holds the polar plots and series with their counts of points;
// the screenshot is not blank and the script reported no error.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "view/page_writer.h"

namespace quellan {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using nlohmann::json;

std::string Chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (fs::exists(path)) return path;
  }
  return "";
}

// Runs headless Chromium on `page` with `action` (--dump-dom, --screenshot=...), its
// standard output to `out` and its log to `log`; returns the exit status.
int RunChromium(const TempFolder& folder, const std::string& url, const std::string& action, const fs::path& out,
                const fs::path& log) {
  std::string command = "timeout 120 '" + Chromium() +
                        "' --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                        " --disable-component-update --disable-sync --enable-logging=stderr --v=0"
                        " --window-size=1280,2400 --user-data-dir='" +
                        (folder.base / "profile").string() + "'";
  if (geteuid() == 0) command += " --no-sandbox";  // Chromium refuses to run as root with its sandbox
  command += " " + action + " '" + url + "' >'" + out.string() + "' 2>'" + log.string() + "'";
  return std::system(command.c_str());
}

using Attributes = std::map<std::string, std::string>;

// The attributes of every element whose class is `css_class`, in DOM order.
std::vector<Attributes> ElementsOf(const std::string& dom, const std::string& css_class) {
  std::vector<Attributes> elements;
  const std::string marker = "class=\"" + css_class + "\"";
  for (size_t at = dom.find(marker); at != std::string::npos; at = dom.find(marker, at + 1)) {
    const size_t open = dom.rfind('<', at);
    const std::string tag = dom.substr(open, dom.find('>', at) - open);
    Attributes attributes;
    for (size_t eq = tag.find("=\""); eq != std::string::npos; eq = tag.find("=\"", eq + 1)) {
      const size_t name_start = tag.rfind(' ', eq) + 1;
      const size_t value_end = tag.find('"', eq + 2);
      attributes[tag.substr(name_start, eq - name_start)] = tag.substr(eq + 2, value_end - eq - 2);
      eq = value_end;
    }
    elements.push_back(attributes);
  }
  return elements;
}

// Every joined step of a compass-direction path stays within half the panel's height
// (180 degrees of 0 to 360): no line across the 0/360 wrap.
void CheckDirectionsDoNotCrossTheWrap(const std::string& dom) {
  constexpr double kHalfPlot = (170.0 - 22.0 - 30.0) / 2.0;
  for (const std::string quantity : {"mean direction", "wind direction"}) {
    for (const Attributes& path : ElementsOf(dom, "series")) {
      if (path.at("data-quantity") != quantity) continue;
      std::istringstream d(path.at("d"));
      std::string command;
      double x = 0.0;
      double y = 0.0;
      double last_y = 0.0;
      while (d >> command >> y) {  // "M12.5" or "L12.5" then y
        x = std::stod(command.substr(1));
        if (command[0] == 'L') {
          EXPECT_LE(std::abs(y - last_y), kHalfPlot + 1.0) << quantity << " at x " << x;
        }
        last_y = y;
      }
    }
  }
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

json PageNumbers(const std::string& html) {
  const std::string open = std::string("<script type=\"application/json\" id=\"") + kPageDataId + "\">\n";
  const size_t start = html.find(open) + open.size();
  return json::parse(html.substr(start, html.find("\n</script>", start) - start));
}

struct Example {
  const char* name;
  const char* input;                 // the example file or folder
  std::vector<std::string> answers;  // the menu choice first, Enter and 9 follow; empty: `commands`
  std::vector<std::vector<std::string>> commands = {};  // command lines run in turn instead
};

// The README's quick start: NDBC's own files of 41010, imported and converted.
const std::vector<std::vector<std::string>> k41010Commands = {
    {"import", "ndbc", "41010/41010w2019part.txt.gz", "41010/41010d2019part.txt.gz", "41010/41010i2019part.txt.gz",
     "41010/41010j2019part.txt.gz", "41010/41010k2019part.txt.gz", "-o", "41010.arc"},
    {"ndbc", "41010.arc", "--kelmarin", "41010.eng", "--orientation", "0", "--buoy-depth", "870", "--boundary-depth",
     "20"},
};

// The answers of examples/README.md.
const Example kExamples[] = {
    {"ndbc_kelmarin", "46042_95.11",
     {"1", "46042_95.11", "0", "99999999", "3", "2", "0", "bound.eng", "0", "100", "20", "1", "3"}},
    {"ndbc_full", "46042_95.11", {"1", "46042_95.11", "0", "99999999", "0", "1", "buoy2d.eng"}},
    {"cdip_kelmarin", "sp098_c32b201.txt",
     {"2", "sp098_c32b201.txt", "0", "99999999", "3", "2", "0", "bound.eng", "0", "20", "1"}},
    {"cdip_full", "sp098_c32b201.txt", {"2", "sp098_c32b201.txt", "0", "99999999", "1", "1", "full.eng"}},
    {"orvane_kelmarin", "ST81113-1995.txt",
     {"3", "ST81113-1995.txt", "0 0 0", "17", "1 16 10 11 5 6", "1", "0 99999999", "6", "2", "1", "1", "ST81113.eng",
      "0", "100", "20"}},
    {"orvane_full", "ST81113-short.txt",
     {"3", "ST81113-short.txt", "0 0 0", "-11", "2 3 4 5 9 6 7 8 10 11", "0 99999999", "0", "1", "short.eng"}},
    {"orvane_dravok", "ST81113-1995.txt",
     {"4", "ST81113-1995.txt", "ST81113.out", "17", "1 16 10 11 5 6", "1", "0 99999999", "0", "1", "1", "0", "0"}},
    {"ndbc_41010", "41010", {}, k41010Commands},
};

// Runs the converter of `example` and returns the files it wrote, by name.
std::vector<std::string> ConvertedFiles(const TempFolder& folder, const Example& example) {
  const fs::path input = e2e::ExamplesPath(example.input);
  if (fs::is_directory(input)) {
    fs::create_directories(folder / example.input);
    for (const fs::directory_entry& entry : fs::directory_iterator(input)) {
      e2e::CopyInto(folder, entry.path(), std::string(example.input) + "/" + entry.path().filename().string());
    }
  } else {
    e2e::CopyInto(folder, input, example.input);
  }
  if (example.answers.empty()) {
    for (const std::vector<std::string>& command : example.commands) {
      const e2e::RunResult run = e2e::RunQuellan(folder, "", command);
      EXPECT_EQ(run.status, 0) << run.err;
    }
  } else {
    std::string script;
    for (const std::string& answer : example.answers) script += answer + "\n";
    const e2e::RunResult run = e2e::RunQuellan(folder, script + "\n9\n");
    EXPECT_EQ(run.status, 0) << run.err;
  }
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.work)) {
    const fs::path name = entry.path().filename();
    if (name != example.input && name.extension() != ".arc") files.push_back(name.string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(BrowserTest, EveryExamplePageDrawsInChromium) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed: the page is not checked in a browser";
  for (const Example& example : kExamples) {
    SCOPED_TRACE(example.name);
    TempFolder folder;
    const std::vector<std::string> files = ConvertedFiles(folder, example);
    ASSERT_FALSE(files.empty());
    const std::string page_name = std::string(example.name) + ".html";
    const fs::path page = folder / page_name;
    std::vector<std::string> args = {"view"};
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), {"-o", page_name});
    const e2e::RunResult view = e2e::RunQuellan(folder, "", args);
    ASSERT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(view.err, "");
    const std::string html = test::ReadText(page);
    EXPECT_LT(html.size(), 4u << 20);
    const json numbers = PageNumbers(html);
    EXPECT_TRUE(numbers["notes"].empty()) << numbers["notes"];

    const fs::path dom_file = folder.base / "dom.html";
    const fs::path log = folder.base / "chromium.log";
    ASSERT_EQ(RunChromium(folder, "file://" + page.string(), "--dump-dom", dom_file, log), 0) << test::ReadText(log);
    const std::string dom = test::ReadText(dom_file);
    EXPECT_NE(dom.find("<body data-ready=\"1\">"), std::string::npos) << "the script did not finish";
    EXPECT_EQ(dom.find("data-script-error=\""), std::string::npos) << "the script failed";
    EXPECT_EQ(test::ReadText(log).find("Uncaught"), std::string::npos) << test::ReadText(log);

    // One polar plot per spectrum file, drawn by the script with one cell per density.
    const json& spectra = numbers["spectra"];
    const std::vector<Attributes> polar_cells = ElementsOf(dom, "cells");
    const std::vector<Attributes> lines = ElementsOf(dom, "spectrum-line");
    ASSERT_EQ(polar_cells.size(), spectra.size());
    ASSERT_EQ(lines.size(), spectra.size());
    size_t cells = 0;
    for (size_t i = 0; i < spectra.size(); ++i) {
      const size_t expected = spectra[i]["frequencies"].size() * spectra[i]["directions"].size();
      EXPECT_EQ(polar_cells[i].at("data-count"), std::to_string(expected));
      cells += expected;
      EXPECT_EQ(lines[i].at("data-points"), std::to_string(spectra[i]["frequencies"].size()));
    }
    EXPECT_EQ(Count(dom, "class=\"cell\""), cells);

    // One path per series that holds values (a wind of 0 throughout is none), with a
    // point for every column that holds a value.
    std::map<std::string, std::string> drawn;  // data-points by file and quantity
    for (const Attributes& path : ElementsOf(dom, "series")) {
      drawn[path.at("data-file") + " " + path.at("data-quantity")] = path.at("data-points");
    }
    size_t with_values = 0;
    for (const json& series : numbers["series"]) {
      const std::string key = series["file"].get<std::string>() + " " + series["quantity"].get<std::string>();
      const bool wind = series["quantity"].get<std::string>().starts_with("wind");
      const json& points = series["points"];
      const auto valued = std::count_if(points.begin(), points.end(), [wind](const json& p) {
        return !p[1].is_null() && (!wind || p[1] != 0 || p[2] != 0);
      });
      if (valued == 0) {
        EXPECT_EQ(drawn.count(key), 0u) << key;
        continue;
      }
      ++with_values;
      EXPECT_EQ(drawn[key], std::to_string(std::count_if(points.begin(), points.end(),
                                                         [](const json& p) { return !p[1].is_null(); })))
          << key;
    }
    EXPECT_EQ(drawn.size(), with_values);
    // Every date on the time axes is a date, every value tick a number without "-0".
    const std::regex date_tick("class=\"date-tick\">([^<]*)<");
    size_t dates = 0;
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), date_tick); it != std::sregex_iterator(); ++it) {
      EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:00"))) << (*it)[1];
      ++dates;
    }
    EXPECT_GT(dates, 0u);
    EXPECT_EQ(Count(dom, ">-0<"), 0u);
    // Every series panel's axis ends on a tick at the plot's top (y 22) and its bottom (y 140).
    for (size_t at = dom.find("class=\"panel\""); at != std::string::npos; at = dom.find("class=\"panel\"", at + 1)) {
      const std::string panel = dom.substr(at, dom.find("</svg>", at) - at);
      EXPECT_NE(panel.find("y1=\"22\" x2=\"548\" y2=\"22\" class=\"grid-line\""), std::string::npos) << panel.substr(0, 80);
      EXPECT_NE(panel.find("y1=\"140\" x2=\"548\" y2=\"140\" class=\"grid-line\""), std::string::npos) << panel.substr(0, 80);
    }
    CheckDirectionsDoNotCrossTheWrap(dom);
    if (std::string(example.name) == "ndbc_41010") {
      // The 7 hours without a record on 8-9 February 2019 are a gap, not a line.
      const std::vector<Attributes> gaps = ElementsOf(dom, "hour-gap");
      EXPECT_TRUE(std::any_of(gaps.begin(), gaps.end(), [](const Attributes& gap) {
        return gap.at("data-from") == "2019-02-08 18:00" && gap.at("data-to") == "2019-02-09 02:00";
      }));
      EXPECT_NE(dom.find("<h1>41010: 2019-02-06 01:00 to 2019-02-10 11:00</h1>"), std::string::npos);
    }

    // A time-frequency picture for every spectrum file, painted with a colour per
    // frequency bin of every column, on pixels that are not blank.
    const std::vector<Attributes> pictures = ElementsOf(dom, "picture");
    ASSERT_EQ(pictures.size(), spectra.size());
    for (size_t i = 0; i < spectra.size(); ++i) {
      const json& columns = spectra[i]["picture"]["columns"];
      EXPECT_EQ(pictures[i].at("data-columns"), std::to_string(columns.size()));
      EXPECT_EQ(pictures[i].at("data-painted"), std::to_string(columns.size() * spectra[i]["frequencies"].size()));
      EXPECT_GT(std::stol(pictures[i].at("data-coloured-pixels")), 1000) << "a blank picture";
    }
    // Each polar plot says its frame in its own title.
    EXPECT_EQ(Count(dom, "class=\"polar-frame\">drawn going to, degrees "), spectra.size());
    // The first chosen record through the page's address, drawn by the script alone, and
    // turned to "coming from" by the switch; a time on the picture draws its nearest record.
    if (!spectra.empty()) {
      const json& last = spectra[0]["records"].back();
      if (!last["hours"].is_null()) {
        const std::string url = "file://" + page.string() + "#time=" + std::to_string(last["hours"].get<double>() + 0.4);
        ASSERT_EQ(RunChromium(folder, url, "--dump-dom", dom_file, log), 0);
        EXPECT_EQ(ElementsOf(test::ReadText(dom_file), "polar").at(0).at("data-stamp"),
                  std::to_string(last["stamp"].get<int>()));
      }
      ASSERT_EQ(RunChromium(folder, "file://" + page.string() + "#record=0&sense=from", "--dump-dom", dom_file, log),
                0);
      const std::string first = test::ReadText(dom_file);
      EXPECT_EQ(ElementsOf(first, "polar").at(0).at("data-stamp"),
                std::to_string(spectra[0]["records"][0]["stamp"].get<int>()));
      EXPECT_EQ(ElementsOf(first, "polar").at(0).at("data-sense"), "from");
      EXPECT_EQ(Count(first, "class=\"polar-frame\">drawn coming from, degrees "), spectra.size());
      EXPECT_EQ(first.find("data-script-error=\""), std::string::npos);
    }

    const fs::path shot = folder.base / "shot.png";
    ASSERT_EQ(RunChromium(folder, "file://" + page.string(), "--screenshot='" + shot.string() + "'",
                          folder.base / "shot.out", log), 0) << test::ReadText(log);
    ASSERT_TRUE(fs::exists(shot));
    const fs::path spread = folder.base / "spread.txt";
    const std::string identify = "identify -format '%[standard-deviation]' '" + shot.string() + "' >'" +
                                 spread.string() + "' 2>&1";
    ASSERT_EQ(std::system(identify.c_str()), 0) << test::ReadText(spread);
    // A blank page has no spread at all; the drawn page spreads its pixels widely.
    EXPECT_GT(std::stod(test::ReadText(spread)), 1000.0) << test::ReadText(spread);
  }
}

TEST(BrowserTest, AHostileFileNameLeavesTheScriptRunning) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed: the page is not checked in a browser";
  TempFolder folder;
  const std::string name = "<!--<script>'&\".eng";
  e2e::CopyInto(folder, e2e::GoldenPath("cdip/bound.eng"), name);
  const e2e::RunResult view = e2e::RunQuellan(folder, "", {"view", name, "-o", "page.html"});
  ASSERT_EQ(view.status, 0) << view.err;
  const fs::path dom_file = folder.base / "dom.html";
  const fs::path log = folder.base / "chromium.log";
  ASSERT_EQ(RunChromium(folder, "file://" + (folder / "page.html").string(), "--dump-dom", dom_file, log), 0)
      << test::ReadText(log);
  const std::string dom = test::ReadText(dom_file);
  EXPECT_NE(dom.find("<body data-ready=\"1\">"), std::string::npos) << "the script did not finish";
  EXPECT_EQ(dom.find("data-script-error=\""), std::string::npos);
  EXPECT_NE(dom.find("<td>&lt;!--&lt;script&gt;'&amp;\".eng</td>"), std::string::npos);
}

}  // namespace
}  // namespace quellan
