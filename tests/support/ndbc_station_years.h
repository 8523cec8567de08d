#pragma once
// Long historical NDBC sets made of the real 41010 records of tests/data: the
// 99 hourly rows of each kind (w, d, i, j, k) cycled over whole years, each row
// given the stamp of its new hour (minute 40, as the station reports). For the
// tests that need a long import and the station-decade benchmark, so that no
// file of 100 MB is kept in the repository.

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quellan::test {

/// The lines of a gzip file, inflated, without their newlines.
inline std::vector<std::string> GzipLines(const std::filesystem::path& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) throw std::runtime_error("cannot read " + path.string());
  std::vector<std::string> lines(1);
  char buffer[1 << 16];
  for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;) {
    for (int i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        lines.emplace_back();
      } else {
        lines.back() += buffer[i];
      }
    }
  }
  gzclose(in);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

/// Writes `years` yearly sets of `41010{w,d,i,j,k}{year}.txt.gz` from year
/// `first_year` on (365 days each) into `folder`, from the 41010 files in
/// `data_folder` (tests/data/ndbc); returns the paths and sets `records` to the
/// hourly records of each kind.
inline std::vector<std::string> WriteStationYears(const std::filesystem::path& data_folder,
                                                  const std::filesystem::path& folder, int first_year, int years,
                                                  long& records, int gzip_level = 6) {
  std::vector<std::string> paths;
  records = 0;
  const std::string kinds = "wdijk";
  std::vector<std::vector<std::string>> sources;
  for (char kind : kinds) {
    sources.push_back(GzipLines(data_folder / "ndbc-41010-2019-historical" /
                                (std::string("41010") + kind + "2019part.txt.gz")));
  }
  const std::string mode = "wb" + std::to_string(gzip_level);
  for (int year = first_year; year < first_year + years; ++year) {
    for (size_t k = 0; k < kinds.size(); ++k) {
      const std::filesystem::path path = folder / ("41010" + std::string(1, kinds[k]) + std::to_string(year) + ".txt.gz");
      paths.push_back(path.string());
      gzFile out = gzopen(path.c_str(), mode.c_str());
      if (out == nullptr) throw std::runtime_error("cannot write " + path.string());
      std::string text = sources[k][0] + "\n";
      const size_t rows = sources[k].size() - 1;
      size_t row = 0;
      static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= kDays[month - 1]; ++day) {
          for (int hour = 0; hour < 24; ++hour, ++row) {
            char stamp[48];
            std::snprintf(stamp, sizeof stamp, "%04d %02d %02d %02d 40", year, month, day, hour);
            text += stamp;
            text.append(sources[k][1 + row % rows], 16);
            text += '\n';
          }
        }
        gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
        text.clear();
      }
      gzclose(out);
      if (k == 0) records += static_cast<long>(row);
    }
  }
  return paths;
}

}  // namespace quellan::test
