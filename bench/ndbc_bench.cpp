// Benchmarks of the ndbc converters: the 10-m wind of one parameter line, one
// record's spectral work for the Kelmarin set, and a whole ten-year hourly buoy
// file through menu item 1 with the Kelmarin set.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/io_reference.h"
#include "bench/peak_memory.h"
#include "bench/reference_program.h"
#include "bench/run_goal.h"
#include "app/console.h"
#include "app/dialogues.h"
#include "ndbc/ndbc_coefficients.h"
#include "ndbc/ndbc_converter.h"
#include "ndbc/ndbc_reader.h"
#include "ndbc/ndbc_records.h"
#include "ndbc/wind_adjustment.h"
#include "spectral/depth.h"
#include "spectral/half_plane.h"
#include "tests/ndbc/ndbc_test_lines.h"

namespace {

namespace fs = std::filesystem;
using namespace quellan::testing_lines;

// A spread of realistic lines: light to strong winds, stable to unstable air,
// a few with the air temperature missing (power law).
std::vector<quellan::WindInputs> WindLines() {
  std::vector<quellan::WindInputs> lines;
  for (int i = 0; i < 256; ++i) {
    quellan::WindInputs in;
    in.U = 1.5f + static_cast<float>(i % 19);
    in.Udir = static_cast<float>((i * 37) % 360);
    in.z = 5.0f;
    in.zT = 4.0f;
    in.Ta = 8.0f + static_cast<float>(i % 13);
    in.Td = in.Ta - 1.0f - static_cast<float>(i % 5);
    in.Ts = 10.0f + static_cast<float>(i % 11) * 0.7f;
    in.pressure = 1002.0f + static_cast<float>(i % 23);
    if (i % 17 == 0) in.Ta = 999.9f;
    lines.push_back(in);
  }
  return lines;
}

void BM_NdbcWindAdjustment(benchmark::State& state) {
  const std::vector<quellan::WindInputs> lines = WindLines();
  quellan::NoNotices notices;
  size_t i = 0;
  for (auto _ : state) {
    const quellan::AdjustedWind wind = quellan::AdjustWind(lines[i++ & 255], notices);
    benchmark::DoNotOptimize(wind);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NdbcWindAdjustment);

// What a worker does with one record of the ten years below for the Kelmarin
// set alone (38 bands, the 42 frequencies, x-axis east, 100 m to 20 m): the
// estimate on the projection's arc, the grid's rows, the projection and the
// scaled values to write. The bands: a swell from the west-southwest, the
// spreading wider and the direction veering away from the peak.
void BM_NdbcKelmarinRecord(benchmark::State& state) {
  quellan::NdbcSpectrum s;
  s.n = 38;
  for (size_t b = 0; b < 38; ++b) {
    const float f = 0.03f + 0.01f * static_cast<float>(b);
    const float ratio = 0.08f / f;
    s.f[b] = f;
    s.E[b] = 2.0e-3f + 6.0f * std::exp(-1.25f * std::pow(ratio, 4.0f)) * std::pow(ratio, 5.0f);
    s.r1[b] = std::max(0.3f, 0.85f - 1.5f * std::fabs(f - 0.08f));
    s.r2[b] = std::max(0.1f, 0.6f - 1.8f * std::fabs(f - 0.08f));
    s.alpha1[b] = 250.0f + 60.0f * (f - 0.08f);
    s.alpha2[b] = 255.0f + 50.0f * (f - 0.08f);
  }
  const quellan::MemTables tables = quellan::MakeMemTables();
  const quellan::FrequencyGrid grid = quellan::FixedFrequencyGrid(3);
  const quellan::HalfPlaneSetup setup =
      quellan::MakeHalfPlaneSetup(0.0f, quellan::DepthExponent(100.0f, 20.0f), grid);
  const quellan::DirectionArc arc = quellan::ProjectedArc(setup);
  quellan::FrequencyBrackets brackets;
  quellan::MakeFrequencyBrackets(grid, s, brackets);
  const auto cartesian = std::make_unique<quellan::NdbcDirectionRows>();
  const auto rows = std::make_unique<std::array<quellan::DirectionRow, 42>>();
  const std::span<quellan::DirectionRow> used(rows->data(), static_cast<size_t>(grid.nf));
  const auto half_plane = std::make_unique<quellan::HalfPlaneSpectrum>();
  const auto scaled = std::make_unique<quellan::HalfPlaneSpectrum>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(quellan::EstimateNdbcBands(tables, s, *cartesian,
                                                        quellan::DirectionalEstimator::kClosedForm, nullptr, arc));
    quellan::InterpolatedRows(grid, s, brackets, *cartesian, used, arc);
    const quellan::HalfPlaneParameters p =
        quellan::Project(setup, used, 2.0f, 250.0f, quellan::HeightMatchOption::kNone, *half_plane);
    benchmark::DoNotOptimize(quellan::ScaledSpectrum(setup, *half_plane, p.scale, *scaled));
    benchmark::DoNotOptimize(scaled->values.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NdbcKelmarinRecord);

constexpr int kYears = 10;
constexpr int kBands = 38;  // 0.03 to 0.40 Hz, as the archive's directional buoys report

bool IsLeap(int year) { return year % 4 == 0; }

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Writes observation number `observation`, at time `t`: an A, a B, 13 I and 8 K lines.
void WriteObservation(std::ostream& out, long observation, const std::string& t) {
  std::vector<DirectionalBand> directional(kBands);
  std::vector<DensityBand> density(kBands);
  const double phase = static_cast<double>(observation) * 0.01;
  const double peak = 0.07 + 0.03 * (0.5 + 0.5 * std::sin(phase));
  ParameterFields p;
  p.U = 300 + static_cast<int>(observation % 1200);
  p.Udir = static_cast<int>((observation * 7) % 3600);
  p.Ta = 100 + static_cast<int>(observation % 90);
  p.Hs = 10 + static_cast<int>(observation % 40);
  p.Tp = static_cast<int>(10.0 / peak);
  for (int b = 0; b < kBands; ++b) {
    const double f = 0.03 + 0.01 * b;
    const double E = 8.0 * std::exp(-std::pow((f - peak) / 0.015, 2.0)) + 0.003;
    directional[static_cast<size_t>(b)] = {static_cast<int>(std::lround(f * 10000.0)), 75, 45,
                                           2850 + b * 5, 2830 + b * 5, static_cast<int>(E * 1000.0)};
    density[static_cast<size_t>(b)] = {static_cast<int>(std::lround(f * 10000.0)), static_cast<int>(E * 100000.0)};
  }
  out << HeaderLine(46042, t, kBands) << '\n' << ParameterLine(46042, t, p) << '\n';
  for (int b = 0; b < kBands; b += 3) {
    const auto last = directional.begin() + std::min(b + 3, kBands);
    out << DirectionalLine(46042, t, {directional.begin() + b, last}) << '\n';
  }
  for (int b = 0; b < kBands; b += 5) {
    const auto last = density.begin() + std::min(b + 5, kBands);
    out << DensityLine(46042, t, {density.begin() + b, last}) << '\n';
  }
}

// Writes ten years of hourly observations from 1995 on; returns their number.
long WriteTenYearFile(const fs::path& path) {
  std::ofstream file(path);
  long observations = 0;
  for (int year = 1995; year < 1995 + kYears; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysIn(year, month); ++day) {
        for (int hour = 0; hour < 24; ++hour, ++observations) {
          WriteObservation(file, observations, Time(year % 100, month, day, hour, 50 * (hour % 2)));
        }
      }
    }
  }
  return observations;
}

// The lines of a day of hourly observations, decoded one by one as the converter's
// workers decode them. Argument: 1 as the converter decodes (in vectors where it
// can), 0 field by field.
void BM_NdbcDecodeLines(benchmark::State& state) {
  const auto decode = state.range(0) == 1 ? quellan::DecodeNdbcLine : quellan::DecodeNdbcLineByFields;
  std::ostringstream text;
  for (int hour = 0; hour < 24; ++hour) WriteObservation(text, hour, Time(95, 1, 1, hour, 50 * (hour % 2)));
  const std::vector<std::string> lines = SplitLines(text.str());
  std::vector<quellan::NdbcDecodedLine> decoded(lines.size());
  for (auto _ : state) {
    for (size_t k = 0; k < lines.size(); ++k) {
      decode(quellan::LineOrigin{"buoy.11", static_cast<long>(k + 1)}, lines[k], decoded[k]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_NdbcDecodeLines)->Arg(0)->Arg(1);

// A folder holding the ten-year buoy file, made once; the converter runs inside it.
struct BuoyFolder {
  fs::path path;
  fs::path previous;
  long observations = 0;
  BuoyFolder() {
    path = fs::temp_directory_path() / ("quellan-ndbc-bench-" + std::to_string(getpid()));
    fs::create_directories(path);
    previous = fs::current_path();
    fs::current_path(path);
    observations = WriteTenYearFile("46042_years.11");
  }
  ~BuoyFolder() {
    fs::current_path(previous);
    fs::remove_all(path);
  }
};

// Menu item 1 on the whole file: every hour, the Kelmarin set with the wind on
// the 42-frequency grid, grid x-axis east, buoy 100 m, boundary 20 m.
constexpr const char* kTenYearsAnswers = "46042_years.11\n0\n99999999\n1\n2\n0\nbound.eng\n0\n100\n20\n1\n3\n\n";

void ConvertTenYears() {
  std::istringstream in(kTenYearsAnswers);
  std::ostringstream out;
  quellan::Console console{in, out};
  quellan::RunOutputs outputs;
  quellan::RunNdbcConverter(console, outputs);
  benchmark::DoNotOptimize(out.str().size());
}

void BM_NdbcTenYearsToKelmarin(benchmark::State& state) {
  const quellan::bench::RunThreads threads(static_cast<int>(state.range(0)));
  const BuoyFolder folder;
  if (state.range(0) < 0) {
    quellan::bench::RunReferenceProgram(state, folder.path, std::string("1\n") + kTenYearsAnswers + "9\n");
    return;
  }
  const long rss_before = quellan::bench::MaxResidentKilobytes();
  quellan::bench::TimeAgainstGoal(state, static_cast<double>(folder.observations) * kBands, folder.path,
                                  folder.path / "46042_years.11", ConvertTenYears);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * folder.observations);
  state.counters["observations"] = static_cast<double>(folder.observations);
  state.counters["file_MB"] = static_cast<double>(fs::file_size("46042_years.11")) / 1e6;
  state.counters["rss_growth_MB"] = static_cast<double>(quellan::bench::MaxResidentKilobytes() - rss_before) / 1024.0;
}
// Argument: threads, each on as many cores (0: every thread and core; -1: the
// earlier release named by QUELLAN_REFERENCE, through its menu). The counters set
// the run beside its goal (bench/run_goal.h).
BENCHMARK(BM_NdbcTenYearsToKelmarin)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Arg(-1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The same ten years to SWAN's 2-D spectral file alone (36 directions), through the
// converter's job as the command line fills it: beside the Kelmarin set above, in the same run.
void BM_NdbcTenYearsToSwan(benchmark::State& state) {
  const quellan::bench::RunThreads threads(static_cast<int>(state.range(0)));
  const BuoyFolder folder;
  for (auto _ : state) {
    quellan::NdbcJob job;
    job.input = "46042_years.11";
    job.choice = quellan::BuoyOutputChoice::kNone;
    job.models.swan = "bound.sp2";
    job.threads = static_cast<int>(state.range(0));
    quellan::RunOutputs run;
    quellan::BuoyOutputs outputs = quellan::CreateNdbcOutputs(job, {}, run);
    quellan::CollectedStatus status;
    benchmark::DoNotOptimize(quellan::ConvertNdbc(job, outputs, status).station);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * folder.observations);
  state.counters["file_MB"] = static_cast<double>(fs::file_size("bound.sp2")) / 1e6;
}
// Argument: threads (0: every core).
BENCHMARK(BM_NdbcTenYearsToSwan)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
