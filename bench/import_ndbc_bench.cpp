// Benchmark of `quellan import ndbc`: a generated station-decade of historical
// files (ten yearly sets of w, d, i, j and k, gzipped, 87,600 hourly records of
// 47 bands) joined and written as one archive.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "core/notices.h"
#include "importers/ndbc_import.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstYear = 2010;
constexpr int kYears = 10;
constexpr int kBands = 47;
constexpr float kGrid[kBands] = {0.0200f, 0.0325f, 0.0375f, 0.0425f, 0.0475f, 0.0525f, 0.0575f, 0.0625f, 0.0675f,
                                 0.0725f, 0.0775f, 0.0825f, 0.0875f, 0.0925f, 0.1000f, 0.1100f, 0.1200f, 0.1300f,
                                 0.1400f, 0.1500f, 0.1600f, 0.1700f, 0.1800f, 0.1900f, 0.2000f, 0.2100f, 0.2200f,
                                 0.2300f, 0.2400f, 0.2500f, 0.2600f, 0.2700f, 0.2800f, 0.2900f, 0.3000f, 0.3100f,
                                 0.3200f, 0.3300f, 0.3400f, 0.3500f, 0.3650f, 0.3850f, 0.4050f, 0.4250f, 0.4450f,
                                 0.4650f, 0.4850f};

// Writes the five gzipped files of each year; returns their paths and counts the records.
std::vector<std::string> WriteDecade(const fs::path& folder, long& records) {
  std::vector<std::string> paths;
  records = 0;
  const char kinds[] = {'w', 'd', 'i', 'j', 'k'};
  std::string header = "#YY  MM DD hh mm";
  for (float f : kGrid) {
    char text[16];
    // Rounds before the cast, since a float such as 0.0325 times 10000 may land just under 325 and
    // would be cut to 324; the label printed is .0325.
    std::snprintf(text, sizeof text, "  .%04d", static_cast<int>(std::lround(f * 10000.0f)));
    header += text;
  }
  header += "\n";
  for (int year = kFirstYear; year < kFirstYear + kYears; ++year) {
    // The five files of a year stay open together, because each hour adds one line to each. Their
    // order follows kinds, and the loop over q below relies on it: 0 is w, 1 and 2 are d and i, 3
    // and 4 are j and k.
    std::vector<gzFile> files;
    for (char kind : kinds) {
      const fs::path path = folder / ("41010" + std::string(1, kind) + std::to_string(year) + ".txt.gz");
      paths.push_back(path.string());
      files.push_back(gzopen(path.c_str(), "wb1"));
      gzputs(files.back(), header.c_str());
    }
    // 365 days of 24 hours: a station-decade of 87,600 records.
    for (int day = 0; day < 365; ++day) {
      for (int hour = 0; hour < 24; ++hour, ++records) {
        std::tm start{};
        start.tm_year = year - 1900;
        // Day 31, counted from 0, gives 32 January, which becomes 1 February. In the leap years
        // 2012 and 2016 the 365 days include 29 February and stop at 30 December.
        start.tm_mday = 1 + day;  // timegm carries the days into the months
        start.tm_hour = hour;
        start.tm_min = 40;
        const time_t seconds = timegm(&start);
        std::tm t{};
        gmtime_r(&seconds, &t);
        char time[32];
        std::snprintf(time, sizeof time, "%04d %02d %02d %02d %02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min);
        // The peak swings between 0.07 and 0.10 once in about 628 records, so the spectra change
        // from hour to hour.
        const double peak = 0.07 + 0.03 * (0.5 + 0.5 * std::sin(static_cast<double>(records) * 0.01));
        for (size_t q = 0; q < 5; ++q) {
          std::string line = time;
          for (int b = 0; b < kBands; ++b) {
            const double f = static_cast<double>(kGrid[b]);
            char value[16];
            if (q == 0) {
              // A bell curve around the peak: 8.01 at the peak itself, falling to the floor of
              // 0.01 far from it, so no w value prints as zero.
              std::snprintf(value, sizeof value, " %6.2f", 8.0 * std::exp(-std::pow((f - peak) / 0.015, 2.0)) + 0.01);
            } else {
              std::snprintf(value, sizeof value, " %6d", q <= 2 ? (200 + b * 3) % 360 : 40 + b % 50);
            }
            line += value;
          }
          line += "\n";
          gzputs(files[q], line.c_str());
        }
      }
    }
    // Closing writes out what zlib still holds, so it has to happen before the import reads the
    // files.
    for (gzFile file : files) gzclose(file);
  }
  return paths;
}

void BM_ImportNdbcStationDecade(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("quellan-import-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  long records = 0;
  quellan::NdbcImportJob job;
  job.inputs = WriteDecade(folder, records);
  job.output = (folder / "41010.arc").string();
  // Read after the decade is generated, so memory already taken by then is not counted as growth
  // of the import.
  const long rss_before = quellan::bench::MaxResidentKilobytes();
  quellan::NoNotices notices;
  for (auto _ : state) {
    const quellan::NdbcImportSummary summary = quellan::ImportNdbc(job, notices);
    benchmark::DoNotOptimize(summary.records_written);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * records);
  state.counters["records"] = static_cast<double>(records);
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(job.output)) / 1e6;
  state.counters["rss_growth_MB"] = static_cast<double>(quellan::bench::MaxResidentKilobytes() - rss_before) / 1024.0;
  fs::remove_all(folder);
}
BENCHMARK(BM_ImportNdbcStationDecade)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
