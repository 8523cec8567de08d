// The page of the converters' own files: the numbers it embeds, read back as JSON.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "formats/estimator_diagnostics_file.h"
#include "formats/kelmarin_spectrum_file.h"
#include "support/expect_fatal.h"
#include "view/gather.h"
#include "view/page_writer.h"
#include "view/time_series.h"
#include "view/view_page.h"

namespace quellan {
namespace {

using e2e::GoldenPath;
using test::TempFolder;
using nlohmann::json;

// The page of `files` written to the folder, and its numbers.
struct Page {
  // The bytes of the written file, for checks on the markup.
  std::string html;
  // The JSON embedded in `html`, parsed; tests index it by the order of the files given.
  json numbers;
};

Page ViewOf(const TempFolder& folder, const std::vector<std::string>& files, std::vector<int> records = {}) {
  ViewJob job{files, (folder / "page.html").string(), std::move(records)};
  NoNotices notices;
  WriteViewPage(job, notices, test::TestOutputs());
  Page page;
  page.html = test::ReadText(job.output);
  const std::string open = std::string("<script type=\"application/json\" id=\"") + kPageDataId + "\">\n";
  const size_t start = page.html.find(open) + open.size();
  const size_t end = page.html.find("\n</script>", start);
  page.numbers = json::parse(page.html.substr(start, end - start));
  return page;
}

std::vector<std::string> Golden(const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(GoldenPath(name).string());
  return paths;
}

// Matches the end of the path, because the page holds the full path of a golden file. The result
// refers into `numbers`, so the Page must outlive it.
const json& SeriesOf(const json& numbers, const std::string& file_end, const std::string& quantity) {
  for (const json& series : numbers["series"]) {
    const std::string file = series["file"];
    if (file.ends_with(file_end) && series["quantity"] == quantity) return series;
  }
  // ADD_FAILURE does not stop the test, so the returned reference still needs an object that
  // outlives the call.
  static const json none;
  ADD_FAILURE() << "no series " << quantity << " of " << file_end;
  return none;
}

// The densities of the record whose header is at `line` (1-based) of a golden file, as
// written: seven 11-column values a line.
std::vector<float> WrittenDensities(const std::string& golden, long line, size_t count) {
  const std::vector<std::string> lines = test::SplitLines(test::ReadText(GoldenPath(golden)));
  std::vector<float> values;
  // `line` is 1-based and `lines` is 0-based, so this index is already the row after the header.
  // `count` must not reach past the end of the file, as only the count ends the loop.
  for (size_t l = static_cast<size_t>(line); values.size() < count; ++l) {
    for (size_t at = 0; at + 11 <= lines[l].size() && values.size() < count; at += 11) {
      values.push_back(std::stof(lines[l].substr(at, 11)));
    }
  }
  return values;
}

// Hours since 1970 of 2005-12-31 21h: `date -ud 2005-12-31 +%s` / 3600 = 315552, plus 21.
constexpr double kFirstCdipHour = 315573.0;

TEST(ViewPageTest, CdipKelmarinSetNumbers) {
  TempFolder folder;
  const Page page = ViewOf(folder, Golden({"cdip/bound.eng", "cdip/bound.out", "cdip/bound.txt", "cdip/bound.dat"}));
  const json& n = page.numbers;
  ASSERT_EQ(n["files"].size(), 4u);
  const char* layouts[] = {"Kelmarin spectrum file", "wave parameter file", "spectral table", "wave parameter file"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(n["files"][i]["layout"], layouts[i]);
    EXPECT_EQ(n["files"][i]["records"], 2);
    EXPECT_EQ(n["files"][i]["first_stamp"], 5123121);
    EXPECT_EQ(n["files"][i]["last_stamp"], 5123122);
  }
  EXPECT_EQ(n["axis"]["start_hours"], kFirstCdipHour);
  EXPECT_EQ(n["axis"]["column_hours"], 1.0);
  EXPECT_TRUE(n["notes"].empty());

  // Heights as written in bound.out (full plane) and bound.dat (half plane).
  const json& full = SeriesOf(n, "bound.out", "height");
  EXPECT_EQ(full["plane"], "full");
  EXPECT_EQ(full["points"], json::parse("[[315573,1.5,1.5],[315574,2,2]]"));
  const json& half = SeriesOf(n, "bound.dat", "height");
  EXPECT_EQ(half["plane"], "half");
  EXPECT_EQ(half["points"], json::parse("[[315573,1.14,1.14],[315574,1.64,1.64]]"));
  // The buoy has no wind: 99.0 in every row is a gap, never a value.
  const json& wind = SeriesOf(n, "bound.out", "wind speed");
  EXPECT_EQ(wind["values"], 0);
  EXPECT_EQ(wind["missing"], 2);
  EXPECT_EQ(wind["points"], json::parse("[[315573,null,null],[315574,null,null]]"));
  // (1.14 + 1.64) / (1.50 + 2.00), the summary's ratio of the mean heights.
  EXPECT_NEAR(n["reduction_factor"].get<double>(), 2.78 / 3.5, 1e-6);

  ASSERT_EQ(n["spectra"].size(), 1u);
  const json& grid = n["spectra"][0];
  EXPECT_EQ(grid["frame"], "model");
  EXPECT_EQ(grid["frequencies"].size(), 30u);
  EXPECT_EQ(grid["directions"].front(), -85);
  EXPECT_EQ(grid["directions"].back(), 85);
  ASSERT_EQ(grid["records"].size(), 2u);
  const json& second = grid["records"][1];
  EXPECT_EQ(second["stamp"], 5123122);
  EXPECT_EQ(second["reason"], "highest sea");
  EXPECT_EQ(grid["records"][0]["reason"], "first");
  EXPECT_EQ(grid["default"], 1);
  // The polar grid carries the file's own densities, line 156 being the record's header.
  EXPECT_EQ(second["line"], 156);
  EXPECT_EQ(second["densities"].get<std::vector<float>>(), WrittenDensities("cdip/bound.eng", 156, 30 * 35));
  // 4 sqrt(m0) of the densities is the table's HS(1) of the record, 1.6403, up to the
  // five decimals the densities keep.
  EXPECT_NEAR(second["height"].get<double>(), 1.6403, 2e-3);

  // The time-frequency picture: a column an hour, each the frequency spectrum of its one record.
  const json& picture = grid["picture"];
  EXPECT_EQ(picture["column_hours"], 1.0);
  ASSERT_EQ(picture["columns"].size(), 2u);
  EXPECT_EQ(picture["columns"][1][0], kFirstCdipHour + 1.0);
  EXPECT_EQ(picture["columns"][1][1], second["frequency_spectrum"]);
  EXPECT_EQ(second["date"], "2005-12-31 22:00");

  // The page draws what it carries: one cell per density, one series path per file and quantity.
  EXPECT_NE(page.html.find("data-count=\"1050\""), std::string::npos);
  EXPECT_NE(page.html.find("class=\"outside-half-plane\""), std::string::npos);
  EXPECT_NE(page.html.find("grid x-axis"), std::string::npos);
}

TEST(ViewPageTest, FullTwoDimensionalFileIsNautical) {
  TempFolder folder;
  const Page page = ViewOf(folder, Golden({"cdip/full.eng"}));
  const json& grid = page.numbers["spectra"][0];
  EXPECT_EQ(grid["frame"], "nautical");
  EXPECT_EQ(grid["frequencies"].size(), 64u);
  EXPECT_EQ(grid["directions"].size(), 144u);
  EXPECT_EQ(grid["directions"].front(), 2.5);
  EXPECT_EQ(grid["directions"].back(), 360);
  EXPECT_EQ(SeriesOf(page.numbers, "full.eng", "height")["plane"], "full");
  EXPECT_EQ(page.html.find("class=\"outside-half-plane\""), std::string::npos);
  EXPECT_NE(page.html.find("data-count=\"9216\""), std::string::npos);
  // The gauge has no wind: its headers' 0.0 and 0. are "missing" in the record's table,
  // in the wind direction's own frame.
  EXPECT_TRUE(grid["records"][0]["wind_speed"].is_null());
  EXPECT_NE(page.html.find("<tr><th>wind speed (m/s)</th><td>missing</td></tr>"), std::string::npos);
  EXPECT_NE(page.html.find("<tr><th>wind direction (deg, nautical, coming from)</th><td>missing</td></tr>"),
            std::string::npos);
}

TEST(ViewPageTest, OrvaneKelmarinSet) {
  TempFolder folder;
  const Page page = ViewOf(folder, Golden({"orvane/kelmarin.eng", "orvane/kelmarin.out", "orvane/kelmarin.dat",
                                           "orvane/kelmarin.txt", "orvane/kelmarin.doc"}));
  const json& n = page.numbers;
  // Index 4 is kelmarin.doc, the last name passed to Golden.
  EXPECT_EQ(n["files"][4]["layout"], "Dravok format file");
  // Dravok heights as written in kelmarin.doc, three-hourly from 95010100.
  EXPECT_EQ(SeriesOf(n, "kelmarin.doc", "height")["values"], 3);
  EXPECT_EQ(SeriesOf(n, "kelmarin.doc", "height")["points"][0][1], 1.97);
  EXPECT_EQ(SeriesOf(n, "kelmarin.out", "mean direction")["points"][1][1], 230);
  EXPECT_TRUE(n["notes"].empty());
}

// Asking for stamps replaces the automatic choice: 5123121 is the first record of the file, yet it
// is not kept.
TEST(ViewPageTest, AskedRecordsOnly) {
  TempFolder folder;
  const Page page = ViewOf(folder, Golden({"cdip/bound.eng"}), {5123122, 5010100});
  const json& records = page.numbers["spectra"][0]["records"];
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["stamp"], 5123122);
  EXPECT_EQ(records[0]["reason"], "asked");
  // A stamp that is not found costs one note and does not end the run. Comparing the whole array
  // also rules out other notes.
  EXPECT_EQ(page.numbers["notes"], json::array({GoldenPath("cdip/bound.eng").string() +
                                                ": no record has the time stamp 5010100"}));
}

TEST(ViewPageTest, BadInputIsNotedOrLocated) {
  TempFolder folder;
  const std::string spectrum = (folder / "bad.eng").string();
  const std::vector<float> frequencies = {0.05f, 0.06f, 0.07f};
  std::vector<float> densities(3 * 35, 0.5f);
  OutputFile file = CreateOutputFile(spectrum, test::TestOutputs());
  WriteKelmarinSpectrumHeader(file, frequencies, 35);
  WriteSpectrumRecord(file, {95010100, 0.0f, 0.0f, 0.1f}, SpectrumHeaderLayout::kBuoy, densities, 35);
  densities[40] = 123456.0f;  // too wide: asterisks
  WriteSpectrumRecord(file, {95010101, 0.0f, 0.0f, 0.1f}, SpectrumHeaderLayout::kBuoy, densities, 35);
  // A last record cut after its header.
  WriteSpectrumRecordHeader(GatheredText(file), {95010102, 0.0f, 0.0f, 0.1f}, SpectrumHeaderLayout::kBuoy);
  EndRecord(file);
  CloseOutputFile(file);
  const std::string empty = (folder / "empty.eng").string();
  test::WriteText(empty, "");

  const Page page = ViewOf(folder, {spectrum, empty});
  const json expected_notes = {
      spectrum + ":25: columns 57-66 (density): \"**********\" was too wide for its field; read as missing",
      spectrum + ":35: the last record is cut: 0 of its 15 density lines; left out",
      "1 field too wide in " + spectrum + ", first at line 25; drawn as gaps",
      empty + ": the file is empty; it holds no record to draw",
      "the files are of 2 boundaries (bad, empty), drawn as separate boundaries, each with its own reduction "
      "factor: a boundary is one conversion's files, which share a name",
  };
  EXPECT_EQ(page.numbers["notes"], expected_notes);
  for (const json& note : expected_notes) {
    std::string shown = note.get<std::string>();
    for (size_t at = shown.find('"'); at != std::string::npos; at = shown.find('"', at)) shown.replace(at, 1, "&quot;");
    for (size_t at = shown.find('\''); at != std::string::npos; at = shown.find('\'', at)) shown.replace(at, 1, "&#39;");
    EXPECT_NE(page.html.find("<li class=\"note\">" + shown + "</li>"), std::string::npos) << shown;
  }
  // The record with asterisks has no height: a gap, not a value.
  const json& height = SeriesOf(page.numbers, "bad.eng", "height");
  EXPECT_EQ(height["values"], 1);
  EXPECT_EQ(height["missing"], 1);
  EXPECT_TRUE(height["points"][1][1].is_null());
  EXPECT_EQ(page.numbers["files"][0]["records"], 2);

  const std::string foreign = (folder / "buoy.txt").string();
  test::WriteText(foreign, "46042 1995 11 1 0 0\n");
  EXPECT_FATAL(ViewOf(folder, {spectrum, foreign}),
               foreign + ":1: \"46042 1995 11 1 0 0\" is none of the program's output layouts");
}

// A spectrum file of `records` hourly records from 1995-01-01 00h as the writer writes
// it, with what the page must take alike however the file is read: densities too wide
// (asterisks) every 97th record, a stamp that is no date every 500th, seven hours
// missing after record 1,234, and `out_of_order` stamps swapped at 2,001.
std::string LongSpectrumFile(const TempFolder& folder, const std::string& name, int records, bool out_of_order) {
  std::vector<float> frequencies;
  for (int i = 0; i < 30; ++i) frequencies.push_back(0.04f + 0.01f * static_cast<float>(i));
  const std::string path = (folder / name).string();
  OutputFile file = CreateOutputFile(path, test::TestOutputs());
  WriteKelmarinSpectrumHeader(file, frequencies, 35);
  std::vector<float> densities(30 * 35);
  for (int k = 0; k < records; ++k) {
    int hour = k + (k > 1234 ? 7 : 0);
    if (out_of_order && (k == 2001 || k == 2002)) hour = k == 2001 ? hour + 1 : hour - 1;
    const double hours = 219144.0 + hour;
    const std::string date = DateText(hours);
    int stamp = std::stoi(date.substr(2, 2)) * 1000000 + std::stoi(date.substr(5, 2)) * 10000 +
                std::stoi(date.substr(8, 2)) * 100 + std::stoi(date.substr(11, 2));
    if (k % 500 == 499) stamp = 95023012;  // 30 February
    for (size_t i = 0; i < densities.size(); ++i) {
      densities[i] = static_cast<float>((i * 7 + static_cast<size_t>(k) * 13) % 1000) * 0.00137f;
    }
    if (k % 97 == 5) densities[static_cast<size_t>(k) % densities.size()] = 123456.0f;
    WriteSpectrumRecord(file, {stamp, 0.1f * static_cast<float>(k % 50), -45.0f, 0.1f}, SpectrumHeaderLayout::kBuoy,
                        densities, 35);
  }
  CloseOutputFile(file);
  return path;
}

TEST(ViewPageTest, BlocksOnEveryCoreDrawTheSamePageAsOnePass) {
  TempFolder folder;
  // 3,000 records are nine blocks; out of time order they are read in one pass.
  for (const bool out_of_order : {false, true}) {
    SCOPED_TRACE(out_of_order);
    const std::string path = LongSpectrumFile(folder, "long.eng", 3000, out_of_order);
    std::string one_pass;
    std::vector<std::string> one_pass_notices;
    for (const int threads : {1, 3, 15}) {
      SCOPED_TRACE(threads);
      CollectedNotices notices;
      const PageData page = GatherPage({{path}, (folder / "long.html").string(), {}, threads}, notices);
      const std::string json = PageJson(page);
      if (threads == 1) {
        one_pass = json;
        one_pass_notices = notices.lines();
        EXPECT_EQ(page.spectra[0].record_count, 3000);
        EXPECT_EQ(notices.lines().size(), 2u);  // the counts of asterisk fields and of stamps without a date
        // The seven hours, the five hours of a stamp without a date, and the hour the swap skips.
        EXPECT_EQ(page.series[0].gaps.size(), out_of_order ? 7u : 6u);
        continue;
      }
      EXPECT_EQ(json, one_pass);
      EXPECT_EQ(notices.lines(), one_pass_notices);
    }
  }
  // A field that does not read ends the run at the same line either way.
  std::string text = test::ReadText(LongSpectrumFile(folder, "bad.eng", 3000, false));
  text.replace(text.size() / 2 - text.size() / 2 % 78 + 3, 4, "x.yz");
  test::WriteText(folder / "bad.eng", text);
  std::string message;
  for (const int threads : {1, 15}) {
    try {
      NoNotices notices;
      (void)GatherPage({{(folder / "bad.eng").string()}, (folder / "bad.html").string(), {}, threads}, notices);
      ADD_FAILURE() << "read without an error";
    } catch (const FatalError& error) {
      if (threads == 1) message = error.what();
      EXPECT_EQ(error.what(), message);
      EXPECT_NE(message.find("bad.eng:"), std::string::npos) << message;
    }
  }
}

// Two full 2-D files of one buoy run by two estimators, each with its diagnostics
// file: drawn side by side, each drawn record with its own row, the run's figures in a table.
TEST(ViewPageTest, EstimatorsSideBySideWithTheirDiagnostics) {
  TempFolder folder;
  // The CDIP example's record, and the same again an hour later.
  std::string full = test::ReadText(GoldenPath("cdip/full.eng"));
  const size_t record = full.find(" 5123121 ");
  ASSERT_NE(record, std::string::npos);
  std::string later = full.substr(record);
  later.replace(0, 9, " 5123122 ");
  full += later;
  test::WriteText(folder / "closed.eng", full);
  test::WriteText(folder / "exact.eng", full);
  EstimatorDiagnosticsRow row{5123121, 30, 0.881f, 0.97f, 1.25f, 4.5f, 2, 0, 0, 0.0f};
  std::string closed = EstimatorDiagnosticsHeader("closed-form") + FormatEstimatorDiagnosticsRow(row) + "\n";
  row.stamp = 5123122;
  row.first_ratio = 0.9f;
  row.worst_departure = 6.0f;
  closed += FormatEstimatorDiagnosticsRow(row) + "\n";
  test::WriteText(folder / "closed.est", closed);
  test::WriteText(folder / "exact.est", EstimatorDiagnosticsHeader("exact-mem") +
                                            FormatEstimatorDiagnosticsRow({5123122, 30, 1.0f, 1.0f, 0.0f, 0.01f, 3, 1, 0, 0.0f}) +
                                            "\n");
  const std::vector<std::string> files = {(folder / "closed.eng").string(), (folder / "closed.est").string(),
                                          (folder / "exact.eng").string(), (folder / "exact.est").string()};
  const Page page = ViewOf(folder, files, {5123121, 5123122});
  EXPECT_EQ(page.numbers["files"][1]["layout"], "estimator diagnostics file");
  EXPECT_EQ(page.numbers["files"][1]["records"], 2);

  const json& closed_records = page.numbers["spectra"][0]["records"];
  const json& exact_records = page.numbers["spectra"][1]["records"];
  ASSERT_EQ(closed_records.size(), 2u);
  ASSERT_EQ(exact_records.size(), 2u);
  EXPECT_EQ(closed_records[0]["diagnostics"],
            json::array({"closed-form", "30", "0.881", "0.970", "1.25", "4.50", "2", "0", "0, 0.000 %"}));
  EXPECT_EQ(closed_records[1]["diagnostics"][2], "0.900");
  // A drawn record without a row says so; each file's rows are its own boundary's.
  EXPECT_EQ(exact_records[0]["diagnostics"][0], "none");
  EXPECT_EQ(exact_records[1]["diagnostics"][0], "exact-mem");
  EXPECT_EQ(exact_records[1]["diagnostics"][7], "1");

  // Both sections inside the side-by-side one, in page order.
  const size_t side = page.html.find("<section class=\"side-by-side\">");
  ASSERT_NE(side, std::string::npos);
  EXPECT_NE(page.html.find("Side by side: " + files[0] + ", " + files[2], side), std::string::npos);
  const size_t first = page.html.find("<section class=\"spectrum\" data-grid=\"0\">");
  const size_t second = page.html.find("<section class=\"spectrum\" data-grid=\"1\">");
  EXPECT_GT(first, side);
  EXPECT_GT(second, first);
  // The run's figures: the mean of the records' ratios, the worst departure and its record.
  EXPECT_NE(page.html.find("<td>closed-form</td><td>2</td><td>0.890</td><td>0.970</td><td>1.25</td><td>6.00 at "
                           "2005-12-31 22:00</td><td>4</td><td>0</td><td>0</td>"),
            std::string::npos);

  // Runs in folders of their own, files of the same names: each file's rows go to its own companion.
  std::filesystem::create_directories(folder / "a");
  std::filesystem::create_directories(folder / "b");
  test::WriteText(folder / "a/sp.eng", full);
  test::WriteText(folder / "b/sp.eng", full);
  test::WriteText(folder / "a/sp.est", closed);
  test::WriteText(folder / "b/sp.est", test::ReadText(folder / "exact.est"));
  const Page folders = ViewOf(folder, {(folder / "a/sp.eng").string(), (folder / "a/sp.est").string(),
                                       (folder / "b/sp.eng").string(), (folder / "b/sp.est").string()},
                              {5123121, 5123122});
  EXPECT_EQ(folders.numbers["spectra"][0]["records"][1]["diagnostics"][0], "closed-form");
  EXPECT_EQ(folders.numbers["spectra"][1]["records"][1]["diagnostics"][0], "exact-mem");
  EXPECT_EQ(folders.numbers["spectra"][1]["records"][0]["diagnostics"][0], "none");

  test::WriteText(folder / "bad.est", EstimatorDiagnosticsHeader("fourier") + " 5123121 thirty\n");
  EXPECT_FATAL(ViewOf(folder, {(folder / "bad.est").string()}),
               (folder / "bad.est").string() + ":3: not a line of the estimator diagnostics file");
}

TEST(ViewPageTest, ConventionsAreStatedInTheReadmesWords) {
  TempFolder folder;
  const Page page = ViewOf(folder, Golden({"cdip/bound.eng"}));
  const std::string readme = test::ReadText(e2e::ExamplesPath("../README.md"));
  ASSERT_FALSE(readme.empty());
  ASSERT_EQ(page.numbers["conventions"].size(), 6u);
  for (const json& convention : page.numbers["conventions"]) {
    const std::string words = convention.get<std::string>();
    EXPECT_NE(readme.find("- " + words + "\n"), std::string::npos) << words;
    std::string shown = words;
    for (size_t at = shown.find('"'); at != std::string::npos; at = shown.find('"', at)) shown.replace(at, 1, "&quot;");
    for (size_t at = shown.find('\''); at != std::string::npos; at = shown.find('\'', at)) shown.replace(at, 1, "&#39;");
    EXPECT_NE(page.html.find("<li>" + shown + "</li>"), std::string::npos) << words;
  }
}

}  // namespace
}  // namespace quellan
