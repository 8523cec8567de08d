// Benchmark of `quellan import ndbc` on a station-decade: ten yearly sets of
// 41010's w, d, i, j and k files (gzipped, 87,600 hourly records of 47 bands)
// made at benchmark time from the real records in tests/data, joined and written
// as one archive; beside it the same files' plain inflate and the archive's
// bytes written in 1 MiB blocks (the import's I/O floor), in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/peak_memory.h"
#include "core/notices.h"
#include "importers/ndbc_import.h"
#include "tests/support/ndbc_station_years.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBlock = size_t{1} << 20;

// The decade, made once for every benchmark of this file and removed at exit.
struct Decade {
  fs::path folder = fs::temp_directory_path() / ("quellan-import-bench-" + std::to_string(getpid()));
  std::vector<std::string> inputs;
  long records = 0;
  std::uintmax_t archive_bytes = 0;

  Decade() {
    fs::create_directories(folder);
    inputs = quellan::test::WriteStationYears(QUELLAN_TEST_DATA, folder, 2010, 10, records);
  }
  ~Decade() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Decade& TheDecade() {
  static Decade decade;
  return decade;
}

void BM_ImportNdbcStationDecade(benchmark::State& state) {
  Decade& decade = TheDecade();
  quellan::NdbcImportJob job;
  job.inputs = decade.inputs;
  job.output = (decade.folder / "41010.arc").string();
  const long rss_before = quellan::bench::MaxResidentKilobytes();
  quellan::NoNotices notices;
  for (auto _ : state) {
    const quellan::NdbcImportSummary summary = quellan::ImportNdbc(job, notices);
    benchmark::DoNotOptimize(summary.records_written);
  }
  decade.archive_bytes = fs::file_size(job.output);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * decade.records);
  state.counters["records"] = static_cast<double>(decade.records);
  state.counters["archive_MB"] = static_cast<double>(decade.archive_bytes) / 1e6;
  state.counters["rss_growth_MB"] = static_cast<double>(quellan::bench::MaxResidentKilobytes() - rss_before) / 1024.0;
}
BENCHMARK(BM_ImportNdbcStationDecade)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// Inflates `paths` whole with zlib in 1 MiB blocks, nothing parsed; returns the bytes.
std::uintmax_t Inflate(const std::vector<std::string>& paths) {
  std::string block(kBlock, ' ');
  std::uintmax_t bytes = 0;
  for (const std::string& path : paths) {
    gzFile in = gzopen(path.c_str(), "rb");
    gzbuffer(in, static_cast<unsigned>(kBlock));
    for (int n; (n = gzread(in, block.data(), static_cast<unsigned>(kBlock))) > 0;) bytes += static_cast<std::uintmax_t>(n);
    gzclose(in);
  }
  return bytes;
}

void WriteArchiveBytes(const fs::path& path, std::uintmax_t size) {
  static const std::string block(kBlock, ' ');
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  for (std::uintmax_t left = size; left > 0;) {
    const ssize_t n = ::write(out, block.data(), static_cast<size_t>(std::min<std::uintmax_t>(left, kBlock)));
    if (n <= 0) break;
    left -= static_cast<std::uintmax_t>(n);
  }
  ::close(out);
}

// The floor: the files inflated one after the other on one thread (arg 0), or
// each kind's ten files on a thread of its own, as the import reads them (arg 1),
// then the archive's bytes written.
void BM_ImportNdbcStationDecadeIoFloor(benchmark::State& state) {
  Decade& decade = TheDecade();
  if (decade.archive_bytes == 0) {
    quellan::NdbcImportJob job;
    job.inputs = decade.inputs;
    job.output = (decade.folder / "41010.arc").string();
    quellan::NoNotices notices;
    (void)quellan::ImportNdbc(job, notices);
    decade.archive_bytes = fs::file_size(job.output);
  }
  const bool parallel = state.range(0) == 1;
  std::uintmax_t inflated = 0;
  for (auto _ : state) {
    inflated = 0;
    if (parallel) {
      std::vector<std::vector<std::string>> kinds(5);
      for (size_t i = 0; i < decade.inputs.size(); ++i) kinds[i % 5].push_back(decade.inputs[i]);
      std::vector<std::uintmax_t> bytes(5, 0);
      std::vector<std::thread> threads;
      for (size_t k = 0; k < 5; ++k) threads.emplace_back([&, k] { bytes[k] = Inflate(kinds[k]); });
      for (std::thread& thread : threads) thread.join();
      for (std::uintmax_t b : bytes) inflated += b;
    } else {
      inflated = Inflate(decade.inputs);
    }
    WriteArchiveBytes(decade.folder / "floor.arc", decade.archive_bytes);
  }
  state.counters["inflated_MB"] = static_cast<double>(inflated) / 1e6;
  state.counters["archive_MB"] = static_cast<double>(decade.archive_bytes) / 1e6;
}
BENCHMARK(BM_ImportNdbcStationDecadeIoFloor)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
