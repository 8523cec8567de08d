// The band estimator in batches, on the widest vector path (sixteen bands a
// group with AVX-512 where the CPU has it), on AVX2 alone and with the vector
// paths off, to be read beside BM_CdipEstimateBand (one band at a time) and
// BM_CdipPlain288Exp (the bare cost of its 288 scalar exponentials) of the
// same run: `quellan_bench --benchmark_filter='Estimate|Exp'`.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/vector_paths.h"
#include "spectral/directional_estimators.h"
#include "spectral/estimator_diagnostics.h"
#include "spectral/frequency_grid.h"
#include "spectral/half_plane.h"
#include "spectral/mem_estimator.h"
#include "spectral/real_bands.h"
#include "spectral/vector_math.h"

namespace {

// The 64 bands of a swell-and-sea record from the west, narrow at the peak
// and broader away from it, the direction veering with frequency (the same
// shape as the CDIP benchmarks' records).
std::vector<quellan::MemBand> RecordBands() {
  std::vector<quellan::MemBand> bands;
  const float fp = 0.08f;
  for (int b = 0; b < 64; ++b) {
    const float f = 0.025f + 0.0075f * static_cast<float>(b);
    const float ratio = fp / f;
    const float r1 = std::max(0.35f, 0.85f - 1.5f * std::fabs(f - fp));
    const float r2 = std::max(0.15f, 0.6f - 1.8f * std::fabs(f - fp));
    const float t = (262.0f + 40.0f * (f - fp)) * 0.01745329f;
    const float E = 2.0e-4f + 5.0f * std::exp(-1.25f * ratio * ratio * ratio * ratio) * ratio * ratio * ratio * ratio * ratio;
    bands.push_back({E, r1 * std::cos(t), r1 * std::sin(t), r2 * std::cos(2.0f * t), r2 * std::sin(2.0f * t)});
  }
  return bands;
}

// The vector path of a run: the widest, AVX2 alone, or none.
enum class Path { kWidest, kAvx2, kScalar };

// A record's first `count` bands per iteration (64: all of them; 38: as many as
// an NDBC record has); items are bands. With `kelmarin_arc` the second loop
// runs on the bins a Kelmarin set of orientation 0 reads alone.
void BM_EstimateBands(benchmark::State& state, Path path, bool kelmarin_arc = false, size_t count = 64) {
  quellan::SetVectorPathsAllowed(path != Path::kScalar);
  quellan::SetAvx512PathsAllowed(path == Path::kWidest);
  if (path != Path::kScalar && !quellan::VectorMathUsable()) {
    state.SkipWithError("no AVX2 and FMA here, or the vector paths are switched off");
  } else {
    if (path == Path::kWidest) state.SetLabel(quellan::VectorMathAvx512Usable() ? "avx512" : "avx2");
    const quellan::MemTables tables = quellan::MakeMemTables();
    std::vector<quellan::MemBand> bands = RecordBands();
    bands.resize(count);
    std::vector<quellan::DirectionRow> rows(bands.size());
    const quellan::DirectionArc arc =
        kelmarin_arc ? quellan::ProjectedArc(quellan::MakeHalfPlaneSetup(0.0f, 0.5f, quellan::FixedFrequencyGrid(3)))
                     : quellan::DirectionArc{};
    for (auto _ : state) {
      benchmark::DoNotOptimize(quellan::EstimateBands(tables, bands, rows, arc));
      benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bands.size()));
  }
  quellan::SetVectorPathsAllowed(true);
  quellan::SetAvx512PathsAllowed(true);
}

// The path a run takes (AVX-512 where the CPU has it), AVX2 alone beside it, and scalar.
BENCHMARK_CAPTURE(BM_EstimateBands, Vector, Path::kWidest)->Name("BM_EstimateBandsVector");
BENCHMARK_CAPTURE(BM_EstimateBands, Avx2, Path::kAvx2)->Name("BM_EstimateBandsAvx2");
BENCHMARK_CAPTURE(BM_EstimateBands, Scalar, Path::kScalar)->Name("BM_EstimateBandsScalar");
BENCHMARK_CAPTURE(BM_EstimateBands, VectorKelmarinArc, Path::kWidest, true)->Name("BM_EstimateBandsVectorKelmarinArc");
BENCHMARK_CAPTURE(BM_EstimateBands, VectorNdbcKelmarinArc, Path::kWidest, true, 38)
    ->Name("BM_EstimateBandsVectorNdbcKelmarinArc");
BENCHMARK_CAPTURE(BM_EstimateBands, Avx2NdbcKelmarinArc, Path::kAvx2, true, 38)
    ->Name("BM_EstimateBandsAvx2NdbcKelmarinArc");

// 288 exponentials eight and sixteen at a time, against BM_CdipPlain288Exp's one at a time.
void BM_Vector288Exp(benchmark::State& state, void (*exp)(std::span<const float>, std::span<float>), bool avx512) {
  if (!quellan::VectorMathUsable() || (avx512 && !quellan::VectorMathAvx512Usable())) {
    state.SkipWithError("no such vector path here, or the vector paths are switched off");
    return;
  }
  std::array<float, 288> args{};
  for (size_t d = 0; d < 288; ++d) args[d] = 3.0f * std::cos(0.043633226f * static_cast<float>(d + 1));
  std::array<float, 288> out{};
  for (auto _ : state) {
    exp(args, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_Vector288Exp, avx2, quellan::ExpAvx2, false);
BENCHMARK_CAPTURE(BM_Vector288Exp, avx512, quellan::ExpAvx512, true);

}  // namespace

// Every estimator on the real bands of station 41010 (tests/data: 99 spectra
// of 47 bands), the spectra one batch each as the converters call it; items
// are bands. The closed form's row is the reference of the same run.
namespace {

const std::vector<std::vector<quellan::MemBand>>& RealRecords() {
  static const std::vector<std::vector<quellan::MemBand>> records = [] {
    std::vector<std::vector<quellan::MemBand>> all;
    for (const quellan::test::RealSpectrum& s : quellan::test::RealSpectra()) {
      if (!s.source.starts_with("41010")) continue;
      std::vector<quellan::MemBand> bands;
      for (const quellan::test::RealBand& b : s.bands) bands.push_back(quellan::test::NauticalBand(b));
      all.push_back(std::move(bands));
    }
    return all;
  }();
  return records;
}

void BM_Estimator(benchmark::State& state, quellan::DirectionalEstimator estimator, bool diagnose) {
  const quellan::MemTables tables = quellan::MakeMemTables();
  const auto& records = RealRecords();
  std::vector<quellan::DirectionRow> rows(quellan::kMaxSourceBands);
  std::vector<quellan::BandOutcome> outcomes(quellan::kMaxSourceBands);
  int64_t bands = 0;
  for (auto _ : state) {
    for (const std::vector<quellan::MemBand>& record : records) {
      const std::span<quellan::DirectionRow> some(rows.data(), record.size());
      const std::span<quellan::BandOutcome> told(outcomes.data(), record.size());
      benchmark::DoNotOptimize(quellan::EstimateBandsWith(estimator, tables, record, some, told));
      if (diagnose) benchmark::DoNotOptimize(quellan::DiagnoseRecord(tables, record, some, told).diagnosed);
      benchmark::DoNotOptimize(rows.data());
      bands += static_cast<int64_t>(record.size());
    }
  }
  state.SetItemsProcessed(bands);
}

BENCHMARK_CAPTURE(BM_Estimator, closed_form, quellan::DirectionalEstimator::kClosedForm, false);
BENCHMARK_CAPTURE(BM_Estimator, lygre_krogstad, quellan::DirectionalEstimator::kLygreKrogstad, false);
BENCHMARK_CAPTURE(BM_Estimator, exact_mem, quellan::DirectionalEstimator::kExactMem, false);
BENCHMARK_CAPTURE(BM_Estimator, fourier, quellan::DirectionalEstimator::kFourier, false);
BENCHMARK_CAPTURE(BM_Estimator, fourier_weighted, quellan::DirectionalEstimator::kFourierWeighted, false);
BENCHMARK_CAPTURE(BM_Estimator, closed_form_diagnosed, quellan::DirectionalEstimator::kClosedForm, true);

}  // namespace
