// The view page of a ten-year hourly Kelmarin spectrum file (about 1 GB): 87,600 records
// of 30 frequencies by 35 directions read in blocks on every core, the series and the
// time-frequency picture reduced per column and up to 49 records kept; the page stays a
// megabyte and the memory flat. Beside it, in the same run, a plain read() of the same
// file, and the page read on one thread.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "core/notices.h"
#include "core/text_files.h"
#include "formats/kelmarin_spectrum_file.h"
#include "view/gather.h"
#include "view/page_writer.h"
#include "view/time_series.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTenYearsHourly = 87600;

// A ten-year hourly Kelmarin file written by the converters' own writer, made once.
struct SpectrumFolder {
  fs::path path;
  SpectrumFolder() {
    path = fs::temp_directory_path() / ("quellan-view-bench-" + std::to_string(getpid()));
    fs::create_directories(path);
    std::vector<float> frequencies;
    for (int i = 0; i < 30; ++i) frequencies.push_back(0.04f + 0.01f * static_cast<float>(i));
    quellan::RunOutputs run;
    quellan::OutputFile file = quellan::CreateOutputFile((path / "ten.eng").string(), run);
    quellan::WriteKelmarinSpectrumHeader(file, frequencies, 35);
    std::vector<float> densities(30 * 35);
    for (int k = 0; k < kTenYearsHourly; ++k) {
      const double hours = 219144.0 + k;  // from 1995-01-01 00h
      const std::string date = quellan::DateText(hours);
      const int stamp = std::stoi(date.substr(2, 2)) * 1000000 + std::stoi(date.substr(5, 2)) * 10000 +
                        std::stoi(date.substr(8, 2)) * 100 + std::stoi(date.substr(11, 2));
      const float scale = 0.5f + 0.4f * std::sin(static_cast<float>(k) * 0.003f);
      for (size_t i = 0; i < densities.size(); ++i) {
        densities[i] = scale * static_cast<float>((i * 7 + static_cast<size_t>(k)) % 31) * 0.01f;
      }
      quellan::WriteSpectrumRecord(file, {stamp, 8.0f, -45.0f, 0.1f}, quellan::SpectrumHeaderLayout::kBuoy,
                                   densities, 35);
    }
    quellan::CloseOutputFile(file);
  }
  ~SpectrumFolder() { fs::remove_all(path); }
};

// One file for every benchmark of the run, made at the first.
const SpectrumFolder& TenYears() {
  static const SpectrumFolder folder;
  return folder;
}

// The page; the argument is the threads (0: every core).
void BM_ViewTenYearsKelmarin(benchmark::State& state) {
  const SpectrumFolder& folder = TenYears();
  const quellan::ViewJob job{{(folder.path / "ten.eng").string()},
                             (folder.path / "ten.html").string(),
                             {},
                             static_cast<int>(state.range(0))};
  size_t page_bytes = 0;
  for (auto _ : state) {
    quellan::NoNotices notices;
    const quellan::PageData page = quellan::GatherPage(job, notices);
    const std::string html = quellan::RenderPage(page);
    page_bytes = html.size();
    benchmark::DoNotOptimize(html.data());
  }
  const auto file_bytes = static_cast<int64_t>(fs::file_size(folder.path / "ten.eng"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file_bytes);
  state.counters["page_MB"] = static_cast<double>(page_bytes) / 1048576.0;
  state.counters["file_MB"] = static_cast<double>(file_bytes) / 1048576.0;
  state.counters["peak_MB"] = static_cast<double>(quellan::bench::MaxResidentKilobytes()) / 1024.0;
}
BENCHMARK(BM_ViewTenYearsKelmarin)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same file read() whole into a buffer of 1 MiB, once.
void BM_ReadTenYearsKelmarin(benchmark::State& state) {
  const SpectrumFolder& folder = TenYears();
  std::vector<char> buffer(size_t{1} << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open((folder.path / "ten.eng").c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("cannot open the ten-year file");
      return;
    }
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += got;
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadTenYearsKelmarin)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
