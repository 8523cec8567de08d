// Benchmarks of the orvane converters: one record of item 3 (synthesis and all
// its output lines), and a ten-year hourly station file through items 4 and 3.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/console.h"
#include "bench/io_reference.h"
#include "bench/peak_memory.h"
#include "bench/reference_program.h"
#include "bench/run_goal.h"
#include "formats/dravok_format_file.h"
#include "formats/kelmarin_spectrum_file.h"
#include "formats/spectral_table_file.h"
#include "formats/wave_parameter_file.h"
#include "app/dialogues.h"
#include "orvane/orvane_to_dravok.h"
#include "orvane/orvane_to_kelmarin.h"
#include "orvane/parametric_spectrum.h"
#include "orvane/record_adjustments.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTenYearsHourly = 87600;

void BM_OrvaneKelmarinRecord(benchmark::State& state) {
  const quellan::FrequencyGrid grid = quellan::MakeFrequencyGrid(30, 0.04f, 0.01f);
  const quellan::DirectionBins bins = quellan::MakeDirectionBins(quellan::DirectionLayout::kHalfPlane, 1.609f);
  quellan::ParametricSpectrum spectrum;
  quellan::RunOutputs run;
  quellan::OutputFile sink = quellan::CreateOutputFile("/dev/null", run);
  float direction = 250.0f;
  for (auto _ : state) {
    direction = direction > 300.0f ? 240.0f : direction + 1.0f;
    const float theta_m = quellan::KelmarinMeanDirection(direction, 0.0f, 1, bins.layout);
    quellan::SynthesizeDirectionalSpectrum(1.8f, 9.5f, theta_m, quellan::SpreadingChoice::kWider, grid, bins,
                                           spectrum);
    const float d = quellan::KelmarinOutputDirection(spectrum.mean_direction, 0.0f);
    quellan::WriteSpectrumRecord(sink, {95010100, 8.5f, 10.0f, 1.0f / 9.5f}, quellan::SpectrumHeaderLayout::kOrvane,
                                 {spectrum.density.data(), 30 * 35}, 35);
    quellan::WriteWaveParameterRow(sink, {95, 1, 1, 0, 0.0f, 1.8f, 9.5f, 8.55f, direction, 8.5f, 260.0f},
                                   quellan::ParameterVariant::kE);
    quellan::WriteWaveParameterRow(sink, {95, 1, 1, 0, 0.0f, spectrum.Hs_b, 9.5f, 8.55f, d, 8.5f, 260.0f},
                                   quellan::ParameterVariant::kE);
    quellan::WriteSpectralTableRow(sink, {95010100, spectrum.mean_direction, spectrum.Hs_b, 9.5f,
                                          spectrum.shape.gamma, 8.5f, spectrum.shape.n, 20.0f});
    quellan::WriteDravokRecord(sink, {95010100, d, spectrum.Hs_b, 9.5f, spectrum.shape.gamma, spectrum.shape.n,
                                      8.5f, 260.0f});
    benchmark::DoNotOptimize(spectrum.Hs_b);
  }
  quellan::CloseOutputFile(sink);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_OrvaneKelmarinRecord);

// Runs the same synthesis as the record benchmark, with the same height, period, grid and bins,
// but writes nothing. The difference between the two times is roughly the cost of the direction
// conversions and the output lines.
void BM_OrvaneSynthesis(benchmark::State& state) {
  const quellan::FrequencyGrid grid = quellan::MakeFrequencyGrid(30, 0.04f, 0.01f);
  const quellan::DirectionBins bins = quellan::MakeDirectionBins(quellan::DirectionLayout::kHalfPlane, 1.609f);
  quellan::ParametricSpectrum spectrum;
  float theta_m = -40.0f;
  for (auto _ : state) {
    theta_m = theta_m > 40.0f ? -40.0f : theta_m + 1.0f;
    quellan::SynthesizeDirectionalSpectrum(1.8f, 9.5f, theta_m, quellan::SpreadingChoice::kWider, grid, bins,
                                           spectrum);
    benchmark::DoNotOptimize(spectrum.Hs_b);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_OrvaneSynthesis);

// The same spectra eight at once, as the converter builds a group's: items are spectra.
void BM_OrvaneSynthesisAtOnce(benchmark::State& state) {
  const quellan::FrequencyGrid grid = quellan::MakeFrequencyGrid(30, 0.04f, 0.01f);
  const quellan::DirectionBins bins = quellan::MakeDirectionBins(quellan::DirectionLayout::kHalfPlane, 1.609f);
  std::array<quellan::ParametricSpectrum, quellan::kSpectraAtOnce> spectra;
  std::array<quellan::ParametricSpectrum*, quellan::kSpectraAtOnce> pointers;
  std::array<quellan::SpectrumRequest, quellan::kSpectraAtOnce> requests;
  for (size_t r = 0; r < spectra.size(); ++r) pointers[r] = &spectra[r];
  float theta_m = -40.0f;
  for (auto _ : state) {
    for (quellan::SpectrumRequest& request : requests) {
      theta_m = theta_m > 40.0f ? -40.0f : theta_m + 1.0f;
      request = {1.8f, 9.5f, theta_m};
    }
    quellan::SynthesizeDirectionalSpectra(requests, quellan::SpreadingChoice::kWider, grid, bins, pointers);
    benchmark::DoNotOptimize(spectra[0].Hs_b);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * quellan::kSpectraAtOnce));
}
BENCHMARK(BM_OrvaneSynthesisAtOnce);

// A folder holding a ten-year hourly station file of 17 columns (stamps
// yyyymmddhhmmss in column 1), made once; the converters run inside it.
struct StationFolder {
  fs::path path;
  fs::path previous;
  // The file is written by its full path first; only then does the process move into the folder,
  // so that the relative names in the converters' answers resolve here. The old working directory
  // is kept for the destructor.
  StationFolder() {
    path = fs::temp_directory_path() / ("quellan-orvane-bench-" + std::to_string(getpid()));
    fs::create_directories(path);
    std::FILE* file = std::fopen((path / "station.txt").c_str(), "w");
    int day = 0;
    for (int k = 0; k < kTenYearsHourly; ++k) {
      const int hour = k % 24;
      if (hour == 0) ++day;
      // The calendar is simplified to twelve months of 30 days. Day 361 becomes 1 January 1996,
      // and the last, day 3650, becomes 20 February 2005.
      const int year = 1995 + (day - 1) / 360;
      const int month = (day - 1) % 360 / 30 + 1;
      const int dom = (day - 1) % 30 + 1;
      // Height, period and direction repeat after 37, 53 and 140 rows. These lengths share no
      // factor, so the three together would repeat only after 274,540 rows, more than the file
      // holds.
      const float hs = 1.0f + 0.5f * static_cast<float>(k % 37) / 37.0f;
      const float tp = 6.0f + 4.0f * static_cast<float>(k % 53) / 53.0f;
      const float dir = 200.0f + static_cast<float>(k % 140);
      // The column order is tied to the answers further down: 17 columns, then 1 16 10 11 5 6 for
      // the stamp, dir, hs, tp and the two values derived from hs and dir. Moving a column here
      // means changing both answer strings.
      std::fprintf(file,
                   "%04d%02d%02d%02d0000  81113  27.50  -93.50  %5.1f  %5.1f  0.352  1.25  0.41  %5.2f  %5.1f  "
                   "6.1  5.6  5.2  262.0  %5.1f  28.5\n",
                   year, month, dom, hour, static_cast<double>(8.0f + hs), static_cast<double>(dir + 10.0f),
                   static_cast<double>(hs), static_cast<double>(tp), static_cast<double>(dir));
    }
    std::fclose(file);
    previous = fs::current_path();
    fs::current_path(path);
  }
  // Leaves the folder before deleting it, so the process does not stay in a directory that no
  // longer exists.
  ~StationFolder() {
    fs::current_path(previous);
    fs::remove_all(path);
  }
};

// The five files of item 3's Kelmarin set as links to /dev/null: the work is
// then timed, not the disk (writing a gigabyte takes a second or more here).
void DiscardOutputs(const fs::path& folder) {
  for (const char* name : {"bound.eng", "bound.out", "bound.txt", "bound.dat", "bound.doc"}) {
    // The links have to be in place before the converter opens its outputs, and their names have
    // to match the ones it writes.
    fs::create_symlink("/dev/null", folder / name);
  }
}

void RunConverter(benchmark::State& state, void (*converter)(quellan::Console&, quellan::RunOutputs&), const std::string& answers,
                  bool discard = false) {
  StationFolder folder;
  if (discard) DiscardOutputs(folder.path);
  const auto run = [&] {
    std::istringstream in(answers);
    std::ostringstream out;
    quellan::Console console{in, out, false};
    quellan::RunOutputs outputs;
    converter(console, outputs);
    benchmark::DoNotOptimize(out.str().size());
  };
  // No estimate: the goal is the run's own I/O, none where its outputs are discarded.
  if (discard) {
    for (auto _ : state) run();
  } else {
    quellan::bench::TimeAgainstGoal(state, 0.0, folder.path, folder.path / "station.txt", run);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTenYearsHourly);
  state.counters["peak_MB"] = static_cast<double>(quellan::bench::MaxResidentKilobytes()) / 1024.0;
}

void BM_OrvaneToDravokTenYears(benchmark::State& state) {
  RunConverter(state, quellan::RunOrvaneToDravok,
               "station.txt\nstation.out\n17\n1 16 10 11 5 6\n1\n0 99999999\n0\n2\n2\n0.5\n0\n0\n\n");
}
BENCHMARK(BM_OrvaneToDravokTenYears)->Unit(benchmark::kMillisecond);

// Item 3 on the station file: the Kelmarin set, hourly, boundary 20 m.
constexpr const char* kKelmarinAnswers =
    "station.txt\n0 0 0\n17\n1 16 10 11 5 6\n1\n0 99999999\n0\n2\n1\n2\n1.0\nbound.eng\n0\n100\n20\n\n";

void BM_OrvaneToKelmarinTenYears(benchmark::State& state) {
  const bool discard = state.range(1) != 0;
  if (state.range(0) < 0) {
    StationFolder folder;
    if (discard) DiscardOutputs(folder.path);
    quellan::bench::RunReferenceProgram(state, folder.path, std::string("3\n") + kKelmarinAnswers + "9\n");
    return;
  }
  const quellan::bench::RunThreads threads(static_cast<int>(state.range(0)));
  RunConverter(state, quellan::RunOrvaneToKelmarin, kKelmarinAnswers, discard);
}
// First argument: threads, each on as many cores (0: every thread and core; -1:
// the earlier release named by QUELLAN_REFERENCE, through its menu); second: 1
// when the outputs go to /dev/null. The counters set the run beside its goal
// (bench/run_goal.h), where the outputs are written.
BENCHMARK(BM_OrvaneToKelmarinTenYears)
    ->ArgsProduct({{1, 2, 0, -1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
