// End-to-end cases of `quellan import ndbc`: today's NDBC files imported, then
// converted by menu item 1 to the Kelmarin set.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;

std::string DataFile(const std::string& relative) { return std::string(QUELLAN_TEST_DATA) + "/" + relative; }

// Menu item 1 on `archive`: every hour, the Kelmarin set without height
// matching, grid x-axis east, buoy 100 m, boundary 20 m, wind, 42 frequencies.
RunResult ConvertWithItem1(const TempFolder& folder, const std::string& archive) {
  // One answer per line in prompt order; the blank line near the end is Enter at the pause, and 9
  // leaves the menu.
  return RunQuellan(folder, "1\n" + archive + "\n0\n99999999\n0\n2\n0\nbound.eng\n0\n100\n20\n1\n3\n\n9\n");
}

// The search covers the raw text of the four files, so a single asterisk, "nan" or "inf" fails the
// test wherever it stands, headings included.
void ExpectNoNanOrAsterisks(const TempFolder& folder) {
  for (const char* name : {"bound.eng", "bound.txt", "bound.dat", "bound.out"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadText(folder / name);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('*'), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
  }
}

// Hs of the full-plane parameter file by archive hour "yy mm dd hh".
std::map<std::string, float> HeightsByHour(const std::string& out) {
  std::map<std::string, float> heights;
  for (const std::string& line : SplitLines(out)) {
    std::istringstream in(line);
    int zero = 0, yy = 0, mm = 0, dd = 0, hh = 0;
    float Hs = 0.0f;
    // Lines that do not start with five whole numbers and a height, such as headings, are skipped.
    if (!(in >> zero >> yy >> mm >> dd >> hh >> Hs)) continue;
    char key[32];
    // The zero padding has to match HourKey, because the keys are compared as text: 19 1 2 3
    // becomes "19 01 02 03".
    std::snprintf(key, sizeof key, "%02d %02d %02d %02d", yy, mm, dd, hh);
    // A repeated hour overwrites the earlier one, so the size of the map counts distinct hours,
    // not lines.
    heights[key] = Hs;
  }
  return heights;
}

// The archive hour of a time: minutes 30-59 count as the next hour.
std::string HourKey(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  // Adding 30 minutes and dropping the minutes afterwards rounds to the nearest hour. timegm
  // carries the overflow through day, month and year: 2019-12-31 23:50 becomes minute 80, that is
  // 00:20 on 1 January, and gives "20 01 01 00". It also works in UTC, so the time zone of the
  // machine plays no part.
  t.tm_min = minute + 30;
  const time_t seconds = timegm(&t);
  std::tm r{};
  gmtime_r(&seconds, &r);
  char key[32];
  std::snprintf(key, sizeof key, "%02d %02d %02d %02d", r.tm_year % 100, r.tm_mon + 1, r.tm_mday, r.tm_hour);
  return key;
}

// The archive's B line holds Hs in decimetres, so small seas round by up to 0.05 m.
void ExpectHeightClose(float written, float source) {
  // The fixed part is the rounding of 0.05 m plus a millimetre of slack. The 3 % takes over above
  // 1.7 m, where 0.03 x 1.7 = 0.051; at 4 m the tolerance is 0.12 m.
  EXPECT_NEAR(written, source, std::max(0.03f * source, 0.051f));
}

TEST(ImportNdbcE2eTest, HistoricalFilesOf41010ImportAndConvertWithTheirSpectralHeights) {
  TempFolder folder;
  std::vector<std::string> args = {"import", "ndbc"};
  for (char kind : {'w', 'd', 'i', 'j', 'k'}) {
    args.push_back(DataFile(std::string("ndbc-41010-2019-historical/41010") + kind + "2019part.txt.gz"));
  }
  args.insert(args.end(), {"-o", "41010_19.arc"});
  const RunResult import = RunQuellan(folder, "", args);
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err, "");
  EXPECT_NE(import.out.find("station 41010: 99 records written to 41010_19.arc\n"), std::string::npos) << import.out;
  EXPECT_NE(import.out.find("band grids: 47 bands 0.0200-0.4850 Hz\n"), std::string::npos) << import.out;
  EXPECT_NE(import.out.find("41010j2019part.txt.gz: hundredths (divided by 100), "), std::string::npos);

  const RunResult convert = ConvertWithItem1(folder, "41010_19.arc");
  ASSERT_EQ(convert.status, 0) << convert.err;
  // The wind was asked for and the archive has none: the menu writes 0.0 m/s and says so.
  EXPECT_EQ(convert.err,
            "quellan: 99 of 99 records have no wind: 0.0 m/s is written for them (the archive holds no wind: import "
            "the station's meteorological file {station}h{year}.txt.gz with the others)\n");
  ExpectNoNanOrAsterisks(folder);

  // Without a meteorological file Hs is 4·sqrt(m0) of the spectrum, its bands
  // as wide as the midpoints between neighbours (the end bands as their gap).
  const std::map<std::string, float> heights = HeightsByHour(ReadText(folder / "bound.out"));
  const std::vector<std::string> rows = SplitLines(ReadText(folder / "41010_19.arc"));
  ASSERT_EQ(heights.size(), 99u);
  int checked = 0;
  // The K lines carry the densities with five decimals: m0 from them is m0 of the source.
  std::vector<float> f, E;
  std::string stamp;
  auto finish = [&] {
    if (f.empty()) return;
    double m0 = 0.0;
    for (size_t k = 0; k < f.size(); ++k) {
      const double width = k == 0 ? f[1] - f[0] : k + 1 == f.size() ? f[k] - f[k - 1] : 0.5 * (f[k + 1] - f[k - 1]);
      m0 += static_cast<double>(E[k]) * width;
    }
    const std::string key = HourKey(2000 + std::stoi(stamp.substr(0, 2)), std::stoi(stamp.substr(2, 2)),
                                    std::stoi(stamp.substr(4, 2)), std::stoi(stamp.substr(6, 2)),
                                    std::stoi(stamp.substr(8, 2)));
    ASSERT_EQ(heights.count(key), 1u) << key;
    SCOPED_TRACE(key);
    ExpectHeightClose(heights.at(key), static_cast<float>(4.0 * std::sqrt(m0)));
    ++checked;
    f.clear();
    E.clear();
  };
  for (const std::string& line : rows) {
    if (line.size() < 10) continue;
    if (line[9] == 'A') {
      finish();
      stamp = line.substr(16, 10);
    }
    if (line[9] != 'K') continue;
    const int count = line[33] - '0';
    for (int g = 0; g < count; ++g) {
      const size_t at = 34 + static_cast<size_t>(g) * 17;
      f.push_back(std::stof(line.substr(at, 4)) / 10000.0f);
      E.push_back(std::stof(line.substr(at + 9, 8)) / 100000.0f);
    }
  }
  finish();
  EXPECT_EQ(checked, 99);
}

TEST(ImportNdbcE2eTest, RealtimeFilesOf44013ImportOldestFirstWithTheMeasuredHeights) {
  TempFolder folder;
  std::vector<std::string> args = {"import", "ndbc"};
  for (const char* ending : {"data_spec", "swdir", "swdir2", "swr1", "swr2", "txt"}) {
    args.push_back(DataFile(std::string("ndbc-44013-realtime/44013.") + ending + ".gz"));
  }
  args.insert(args.end(), {"--anemometer-height", "3.8", "-o", "44013_rt.arc"});
  const RunResult import = RunQuellan(folder, "", args);
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err, "");
  // 1,075 spectra: 6 without directional records, 2 earlier copies of an hour.
  EXPECT_NE(import.out.find("station 44013: 1067 records written to 44013_rt.arc\n"
                            "records dropped: 6 missing directions, 2 duplicate hour, 0 999.00 density\n"
                            "first 2022-04-21 00:50, last 2022-06-05 12:50 (UTC)\n"
                            "band grids: 46 bands 0.0325-0.4850 Hz\n"),
            std::string::npos)
      << import.out;
  EXPECT_NE(import.out.find("44013.swr1.gz: fractions, 0 of "), std::string::npos);

  const RunResult convert = ConvertWithItem1(folder, "44013_rt.arc");
  ASSERT_EQ(convert.status, 0) << convert.err;
  ExpectNoNanOrAsterisks(folder);

  // Every hour's height is one of the WVHT of the meteorological rows of that hour.
  std::map<std::string, std::vector<float>> source;
  for (const std::string& line : SplitLines(ReadGzipText(DataFile("ndbc-44013-realtime/44013.txt.gz")))) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    std::string wdir, wspd, gst, wvht;
    in >> year >> month >> day >> hour >> minute >> wdir >> wspd >> gst >> wvht;
    if (wvht == "MM") continue;
    source[HourKey(year, month, day, hour, minute)].push_back(std::stof(wvht));
  }
  const std::map<std::string, float> heights = HeightsByHour(ReadText(folder / "bound.out"));
  EXPECT_EQ(heights.size(), 1067u);
  int with_source = 0;
  for (const auto& [hour, Hs] : heights) {
    const auto found = source.find(hour);
    if (found == source.end()) continue;  // an hour without WVHT takes 4·sqrt(m0)
    ++with_source;
    SCOPED_TRACE(hour);
    float nearest = found->second.front();
    for (float v : found->second) nearest = std::fabs(v - Hs) < std::fabs(nearest - Hs) ? v : nearest;
    ExpectHeightClose(Hs, nearest);
  }
  EXPECT_GT(with_source, 1000);
}

TEST(ImportNdbcE2eTest, AFailedImportEndsWithStatusOneAndLeavesNoOutput) {
  TempFolder folder;
  WriteText(folder / "41010w2019.txt", "<html><body>404 Not Found</body></html>\n");
  for (char kind : {'d', 'i', 'j', 'k'}) {
    CopyInto(folder, DataFile(std::string("ndbc-41010-2019-historical/41010") + kind + "2019part.txt.gz"),
             std::string("41010") + kind + "2019.txt.gz");
  }
  const RunResult run = RunQuellan(folder, "", {"import", "ndbc", "41010w2019.txt", "41010d2019.txt.gz",
                                            "41010i2019.txt.gz", "41010j2019.txt.gz", "41010k2019.txt.gz",
                                            "-o", "41010.arc"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quellan: 41010w2019.txt:1: this is a web page, not an NDBC data file (was the download refused?)\n");
  EXPECT_FALSE(fs::exists(folder / "41010.arc"));
  EXPECT_TRUE(test::TemporaryFilesIn(folder.work).empty());

  WriteText(folder / "41010h2019.txt", "#YY  MM DD hh mm WDIR WSPD WVHT\n");
  const RunResult height = RunQuellan(folder, "", {"import", "ndbc", "41010d2019.txt.gz", "41010h2019.txt", "-o", "x.arc"});
  EXPECT_EQ(height.status, 2);
  EXPECT_EQ(height.err,
            "quellan: --anemometer-height METRES is required with the meteorological file 41010h2019.txt: no NDBC "
            "data file holds the height; the station's page on the NDBC web site gives it\n"
            "Run with --help for more information.\n");
}

}  // namespace
}  // namespace quellan::e2e
