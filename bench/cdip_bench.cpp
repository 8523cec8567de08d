// Benchmarks of the CDIP converter: the band estimator against the bare cost
// of its 288 exponentials, the half-plane projection, and a whole 10-year
// hourly gauge file through the Kelmarin set.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/io_reference.h"
#include "bench/peak_memory.h"
#include "bench/reference_program.h"
#include "bench/run_goal.h"
#include "app/console.h"
#include "app/dialogues.h"
#include "buoy/buoy_outputs.h"
#include "cdip/cdip_converter.h"
#include "cdip/cdip_gauge_reader.h"
#include "cdip/cdip_spectrum.h"
#include "spectral/depth.h"
#include "spectral/half_plane.h"
#include "spectral/mem_estimator.h"
#include "tests/cdip/gauge_file_text.h"

namespace {

namespace fs = std::filesystem;
using quellan::gauge_text::Block;

// A swell-and-sea record: a peaked spectrum from the west, narrow at the peak
// and broader away from it, the direction veering with frequency.
Block SeaState(int variant) {
  Block block = quellan::gauge_text::UniformBlock();
  const float fp = 0.07f + 0.005f * static_cast<float>(variant % 6);
  const float from = 250.0f + 4.0f * static_cast<float>(variant % 7);
  block.Hs = 1.0f + 0.1f * static_cast<float>(variant % 9);
  block.Tp = 1.0f / fp;
  block.Dp = from;
  block.depth = 550.0f;
  for (auto& band : block.bands) {
    const float f = band.frequency;
    const float ratio = fp / f;
    band.E = 2.0e-4f + 5.0f * std::exp(-1.25f * ratio * ratio * ratio * ratio) * ratio * ratio * ratio * ratio * ratio;
    const float r1 = std::max(0.35f, 0.85f - 1.5f * std::fabs(f - fp));
    const float r2 = std::max(0.15f, 0.6f - 1.8f * std::fabs(f - fp));
    const float t = (from + 40.0f * (f - fp)) * 0.01745329f;
    band.a1 = r1 * std::cos(t);
    band.b1 = r1 * std::sin(t);
    band.a2 = r2 * std::cos(2.0f * t);
    band.b2 = r2 * std::sin(2.0f * t);
  }
  return block;
}

// The bands of a few sea states, as the estimator sees them.
std::vector<quellan::gauge_text::Band> Bands() {
  std::vector<quellan::gauge_text::Band> bands;
  for (int variant = 0; variant < 8; ++variant) {
    const Block block = SeaState(variant);
    bands.insert(bands.end(), block.bands.begin(), block.bands.end());
  }
  return bands;
}

void BM_CdipEstimateBand(benchmark::State& state) {
  const quellan::MemTables tables = quellan::MakeMemTables();
  const auto bands = Bands();
  quellan::DirectionRow density{};
  size_t i = 0;
  for (auto _ : state) {
    const auto& b = bands[i++ % bands.size()];
    benchmark::DoNotOptimize(quellan::EstimateBand(tables, b.E, b.a1, b.b1, b.a2, b.b2, density));
    benchmark::DoNotOptimize(density.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CdipEstimateBand);

// The floor of the estimator: 288 exponentials of arguments of the same size,
// in two passes of 144 like the estimator's.
void BM_CdipPlain288Exp(benchmark::State& state) {
  std::array<float, 144> args{};
  for (int d = 0; d < 144; ++d) args[static_cast<size_t>(d)] = 3.0f * std::cos(0.043633226f * static_cast<float>(d + 1));
  std::array<float, 144> out{};
  float shift = 0.0f;
  for (auto _ : state) {
    float sum = 0.0f;
    for (int d = 0; d < 144; ++d) sum += std::exp(args[static_cast<size_t>(d)] + shift);
    for (int d = 0; d < 144; ++d) out[static_cast<size_t>(d)] = std::exp(args[static_cast<size_t>(d)] - shift);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(out.data());
    shift = shift > 0.5f ? 0.0f : shift + 0.001f;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CdipPlain288Exp);

// The bands of `block` as a record (on the heap: it is large).
std::unique_ptr<quellan::CdipRecord> RecordOf(const Block& block) {
  auto record = std::make_unique<quellan::CdipRecord>();
  for (size_t b = 0; b < 64; ++b) {
    record->bands[b].frequency = block.bands[b].frequency;
    record->bands[b].E = block.bands[b].E;
    record->bands[b].a1 = block.bands[b].a1;
    record->bands[b].b1 = block.bands[b].b1;
    record->bands[b].a2 = block.bands[b].a2;
    record->bands[b].b2 = block.bands[b].b2;
  }
  return record;
}

// One record's estimate: 64 bands into both copies.
void BM_CdipEstimateRecord(benchmark::State& state) {
  const quellan::MemTables tables = quellan::MakeMemTables();
  const auto record = RecordOf(SeaState(3));
  auto spectrum = std::make_unique<quellan::FullPlaneSpectrum>();
  for (auto _ : state) {
    quellan::EstimateCdipSpectrum(tables, *record, *spectrum);
    benchmark::DoNotOptimize(spectrum->cartesian[0].data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CdipEstimateRecord);

// One record's projection on the 42-frequency grid with a depth factor and
// height matching to the full-plane height.
void BM_CdipProjectRecord(benchmark::State& state) {
  const quellan::MemTables tables = quellan::MakeMemTables();
  const Block block = SeaState(2);
  const auto record = RecordOf(block);
  auto spectrum = std::make_unique<quellan::FullPlaneSpectrum>();
  quellan::EstimateCdipSpectrum(tables, *record, *spectrum);
  const quellan::FrequencyGrid grid = quellan::FixedFrequencyGrid(3);
  const quellan::HalfPlaneSetup setup =
      quellan::MakeHalfPlaneSetup(10.0f, quellan::DepthExponent(550.0f, 20.0f), grid);
  std::array<quellan::DirectionRow, quellan::kCdipOutputFrequencies> rows{};
  quellan::CdipHalfPlaneRows(*spectrum, grid, rows);
  const std::span<const quellan::DirectionRow> used(rows.data(), static_cast<size_t>(grid.nf));
  quellan::HalfPlaneSpectrum half_plane;
  for (auto _ : state) {
    const quellan::HalfPlaneParameters p =
        quellan::Project(setup, used, block.Hs, block.Dp, quellan::HeightMatchOption::kFullPlane, half_plane);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(half_plane.values.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CdipProjectRecord);

// One block's 64 band lines read into a record, as each worker reads them.
void BM_CdipReadBands(benchmark::State& state) {
  const std::string text = quellan::gauge_text::BlockText(SeaState(4));
  quellan::CdipBandLines lines;
  size_t at = 0;
  for (int header = 0; header < 10; ++header) at = text.find('\n', at) + 1;
  for (size_t b = 0; b < quellan::kCdipBands; ++b) {
    const size_t end = text.find('\n', at);
    lines.starts[b] = static_cast<std::uint32_t>(lines.text.size());
    lines.text += text.substr(at, end - at);
    at = end + 1;
  }
  lines.starts[quellan::kCdipBands] = static_cast<std::uint32_t>(lines.text.size());
  const auto record = std::make_unique<quellan::CdipRecord>();
  for (auto _ : state) {
    quellan::ReadCdipBands("g.txt", lines, *record);
    benchmark::DoNotOptimize(record->bands.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * quellan::kCdipBands);
}
BENCHMARK(BM_CdipReadBands);

bool IsLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Writes `hours` hourly blocks from 1 January 2000, streamed block by block
// (the band lines of a few sea states, only the time line changing).
void WriteGaugeFile(const fs::path& path, int hours) {
  std::vector<std::string> band_texts;
  for (int variant = 0; variant < 24; ++variant) {
    const std::string text = quellan::gauge_text::BlockText(SeaState(variant));
    band_texts.push_back(text.substr(text.find('\n') + 1));
  }
  std::ofstream out(path, std::ios::binary);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2000, month = 1, day = 1, hour = 0;
  char line[64];
  for (int n = 0; n < hours; ++n) {
    std::snprintf(line, sizeof line, "%-20s%02d%02d%02d%02d%02d\n", "Sample time (UTC):", year % 100, month, day, hour, 0);
    out << line << band_texts[static_cast<size_t>((n / 3) % 24)];
    if (++hour == 24) {
      hour = 0;
      const int days = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
      if (++day > days) {
        day = 1;
        if (++month > 12) {
          month = 1;
          ++year;
        }
      }
    }
  }
}

// A whole hourly gauge file through the Kelmarin set (hourly output, 42
// frequencies, depth factor, height matching). The four output files are
// links to /dev/null: the formatting is timed, not the disk. The peak memory
// of the process is reported before and after, to show it stays flat.
void BM_CdipGaugeFileKelmarin(benchmark::State& state) {
  const int hours = static_cast<int>(state.range(0));
  const quellan::bench::RunThreads threads(static_cast<int>(state.range(1)));
  const fs::path folder = fs::temp_directory_path() / ("quellan-cdip-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path gauge = folder / "g.txt";
  WriteGaugeFile(gauge, hours);
  for (const char* name : {"b.eng", "b.txt", "b.dat", "b.out"}) {
    fs::remove(folder / name);
    fs::create_symlink("/dev/null", folder / name);
  }
  const std::string answers = gauge.string() + "\n0\n99999999\n1\n2\n2\n" + (folder / "b.eng").string() +
                              "\n10\n20\n3\n\n";
  if (state.range(1) < 0) {
    quellan::bench::RunReferenceProgram(state, folder, "2\n" + answers + "9\n");
    fs::remove_all(folder);
    return;
  }
  const long rss_before = quellan::bench::MaxResidentKilobytes();
  quellan::bench::TimeAgainstGoal(state, static_cast<double>(hours) * quellan::kCdipBands, folder, gauge, [&] {
    std::istringstream in(answers);
    std::ostringstream out;
    quellan::Console console{in, out, false};
    quellan::RunOutputs outputs;
    quellan::RunCdipConverter(console, outputs);
    benchmark::DoNotOptimize(out.str().size());
  });
  state.counters["max_rss_before_MB"] = static_cast<double>(rss_before) / 1024.0;
  state.counters["max_rss_after_MB"] = static_cast<double>(quellan::bench::MaxResidentKilobytes()) / 1024.0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * hours);
  fs::remove_all(folder);
}
// Second argument: threads, each on as many cores (0: every thread and core; -1:
// the earlier release named by QUELLAN_REFERENCE, through its menu). The counters
// set the run beside its goal (bench/run_goal.h): numpy's estimate of all 64 bands
// of every block, as the file holds them.
BENCHMARK(BM_CdipGaugeFileKelmarin)
    ->Args({8760, 1})
    ->Args({87600, 1})
    ->Args({87600, 2})
    ->Args({87600, 0})
    ->Args({87600, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Full 2-D spectra of every hour, 6,000 hours (about 620 MB written to the disk,
// not /dev/null: this run is mostly formatting and writing).
constexpr int kFullPlaneHours = 6000;

struct FullPlaneFolder {
  fs::path path = fs::temp_directory_path() / ("quellan-cdip-full-bench-" + std::to_string(getpid()));
  FullPlaneFolder() {
    fs::create_directories(path);
    WriteGaugeFile(path / "g.txt", kFullPlaneHours);
  }
  ~FullPlaneFolder() { fs::remove_all(path); }
};

void ConvertFullPlane(const fs::path& folder) {
  quellan::CdipJob job;
  job.input = (folder / "g.txt").string();
  job.interval = 1;
  job.choice = quellan::BuoyOutputChoice::kFullPlane;
  job.names = quellan::BuoyOutputNamesOf(job.choice, (folder / "f.eng").string(), 200);
  quellan::PrepareCdipRun(job);
  quellan::RunOutputs run;
  quellan::BuoyOutputs outputs = quellan::CreateCdipOutputs(job, {}, run);
  quellan::CollectedStatus status;
  benchmark::DoNotOptimize(quellan::ConvertCdip(job, outputs, status).last_stamp);
}

void BM_CdipGaugeFileFullPlane(benchmark::State& state) {
  const quellan::bench::RunThreads threads(static_cast<int>(state.range(0)));
  const FullPlaneFolder folder;
  if (state.range(0) < 0) {
    quellan::bench::RunReferenceProgram(state, folder.path, "2\ng.txt\n0\n99999999\n1\n1\nf.eng\n\n9\n");
    return;
  }
  quellan::bench::TimeAgainstGoal(state, double{kFullPlaneHours} * quellan::kCdipBands, folder.path,
                                  folder.path / "g.txt", [&] { ConvertFullPlane(folder.path); });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFullPlaneHours);
  state.counters["MB_written"] = static_cast<double>(fs::file_size(folder.path / "f.eng")) / 1e6;
}
// Argument: threads, each on as many cores (0: every thread and core; -1: the
// earlier release named by QUELLAN_REFERENCE). Counters as above.
BENCHMARK(BM_CdipGaugeFileFullPlane)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Arg(-1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
