// The fixed-column formatter against snprintf on the same mix of fields.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "formats/fixed_format.h"

namespace {

struct Field {
  int width, decimals;  // decimals < 0: an integer field
};

// The mix of a Kelmarin record and a parameter row: densities, heights, periods, stamps.
constexpr Field kMix[] = {{10, 5}, {10, 5}, {10, 5}, {10, 5}, {8, 2}, {5, 1}, {10, -1}, {10, 5}};
constexpr int kMixSize = sizeof kMix / sizeof kMix[0];

std::vector<float> Values() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(0.0f, 50.0f);
  std::vector<float> values(4096);
  for (float& v : values) v = value(random);
  return values;
}

void BM_FixedFormat(benchmark::State& state) {
  const std::vector<float> values = Values();
  std::string line;
  size_t i = 0;
  for (auto _ : state) {
    line.clear();
    for (int k = 0; k < kMixSize; ++k, ++i) {
      const Field f = kMix[k];
      const float v = values[i & 4095];
      if (f.decimals < 0) quellan::AppendInt(line, static_cast<long long>(v * 1e6f), f.width);
      else quellan::AppendReal(line, v, f.width, f.decimals);
    }
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMixSize);
}
BENCHMARK(BM_FixedFormat);

void BM_Snprintf(benchmark::State& state) {
  const std::vector<float> values = Values();
  char buffer[256];
  size_t i = 0;
  for (auto _ : state) {
    int pos = 0;
    for (int k = 0; k < kMixSize; ++k, ++i) {
      const Field f = kMix[k];
      const float v = values[i & 4095];
      if (f.decimals < 0) {
        pos += std::snprintf(buffer + pos, sizeof buffer - static_cast<size_t>(pos), "%*lld", f.width,
                             static_cast<long long>(v * 1e6f));
      } else {
        pos += std::snprintf(buffer + pos, sizeof buffer - static_cast<size_t>(pos), "%#*.*f", f.width,
                             f.decimals, static_cast<double>(v));
      }
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMixSize);
}
BENCHMARK(BM_Snprintf);

}  // namespace
