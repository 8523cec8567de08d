// The batched estimator against EstimateBand one band at a time, bit for bit:
// with the vector path where this CPU allows it, and with it switched off.

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/vector_paths.h"
#include "spectral/mem_estimator.h"
#include "spectral/vector_exp.h"
#include "tests/support/flush_to_zero.h"

namespace quellan {
namespace {

// Estimates `bands` in batches of `batch` and expects every bin's bits and the
// count of renormalised bands of EstimateBand.
void ExpectScalarBits(const std::vector<MemBand>& bands, size_t batch) {
  const MemTables tables = MakeMemTables();
  std::vector<DirectionRow> rows(batch);
  DirectionRow expected{};
  for (size_t first = 0; first < bands.size(); first += batch) {
    const size_t count = std::min(batch, bands.size() - first);
    const std::span<const MemBand> some(bands.data() + first, count);
    const int renormalised = EstimateBands(tables, some, std::span<DirectionRow>(rows.data(), count));
    int expected_renormalised = 0;
    for (size_t k = 0; k < count; ++k) {
      const MemBand& b = some[k];
      expected_renormalised += EstimateBand(tables, b.E, b.a1, b.b1, b.a2, b.b2, expected) ? 1 : 0;
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(rows[k][i]), std::bit_cast<std::uint32_t>(expected[i]))
            << "band " << first + k << " (E " << b.E << ", a1 " << b.a1 << ", b1 " << b.b1 << ", a2 " << b.a2
            << ", b2 " << b.b2 << ") bin " << i + 1;
      }
    }
    ASSERT_EQ(renormalised, expected_renormalised) << "batch from band " << first;
  }
}

// Both paths, both underflow modes, and batches of each size in `batches`.
void ExpectScalarBitsEverywhere(const std::vector<MemBand>& bands, std::initializer_list<size_t> batches) {
  for (const bool vector : {true, false}) {
    SetVectorPathsAllowed(vector);
    for (const bool flush_to_zero : {true, false}) {
      const test::FlushToZeroScope mode(flush_to_zero);
      for (const size_t batch : batches) {
        SCOPED_TRACE(testing::Message() << (vector ? "vector" : "scalar") << " path, flush to zero "
                                        << flush_to_zero << ", batches of " << batch);
        ExpectScalarBits(bands, batch);
      }
    }
  }
  SetVectorPathsAllowed(true);
}

TEST(MemEstimatorVectorTest, TheVectorPathIsTakenOnThisCpu) {
  // The comparisons below prove something only when it is.
  if (!CpuHasAvx2Fma()) GTEST_SKIP() << "this CPU has no AVX2 and FMA";
  if (!VectorPathsAllowedByEnvironment()) GTEST_SKIP() << "QUELLAN_NO_SIMD switches the vector paths off";
  EXPECT_TRUE(VectorExpUsable());
}

TEST(MemEstimatorVectorTest, RandomBandsGiveTheScalarBits) {
  std::mt19937 generator(20261223u);
  const auto uniform = [&generator](float low, float high) {
    return low + (high - low) * static_cast<float>(generator() >> 8) / 16777216.0f;
  };
  std::vector<MemBand> bands;
  for (int k = 0; k < 600; ++k) {
    // Mostly coefficients of real bands (within the unit disc), some far
    // outside it (sharp peaks, renormalised multipliers), a few that overflow.
    const float reach = k % 10 < 6 ? 1.0f : (k % 10 < 9 ? 4.0f : 1e25f);
    const float r1 = uniform(0.0f, reach);
    const float t1 = uniform(-3.14159f, 3.14159f);
    const float r2 = uniform(0.0f, reach);
    const float t2 = uniform(-3.14159f, 3.14159f);
    const float E = k % 17 == 0 ? 0.0f : uniform(0.0f, 1.0f) * std::exp(uniform(-20.0f, 5.0f));
    bands.push_back({E, r1 * std::cos(t1), r1 * std::sin(t1), r2 * std::cos(t2), r2 * std::sin(t2)});
  }
  bands.push_back({1.0f, std::nanf(""), 0.0f, 0.0f, 0.0f});
  bands.push_back({std::nanf(""), 0.5f, 0.0f, 0.2f, 0.0f});
  bands.push_back({1e-40f, 0.5f, 0.1f, 0.2f, 0.0f});
  // Batches that fill the lanes and batches that leave some empty.
  ExpectScalarBitsEverywhere(bands, {1, 7, 8, 13, 64});
}

// One realtime file's directional bands: r1, r2 (fractions) and α1, α2 (degrees,
// coming from) line by line, missing markers (999) kept: they make some of the
// renormalised and non-finite bands. The energy is the band's r1 + r2, any
// positive scale serving.
std::vector<MemBand> RealtimeBands() {
  const std::string folder = QUELLAN_SHARED_DATA "/ndbc-44013-realtime/44013.";
  std::ifstream r1_file(folder + "swr1"), r2_file(folder + "swr2"), alpha1_file(folder + "swdir"),
      alpha2_file(folder + "swdir2");
  std::vector<MemBand> bands;
  std::string r1_line, r2_line, alpha1_line, alpha2_line;
  while (std::getline(r1_file, r1_line) && std::getline(r2_file, r2_line) && std::getline(alpha1_file, alpha1_line) &&
         std::getline(alpha2_file, alpha2_line)) {
    if (r1_line.starts_with('#')) continue;
    std::istringstream r1_in(r1_line), r2_in(r2_line), alpha1_in(alpha1_line), alpha2_in(alpha2_line);
    std::string stamp_field, frequency;
    for (int field = 0; field < 5; ++field) {
      r1_in >> stamp_field;
      r2_in >> stamp_field;
      alpha1_in >> stamp_field;
      alpha2_in >> stamp_field;
    }
    float r1 = 0.0f, r2 = 0.0f, alpha1 = 0.0f, alpha2 = 0.0f;
    while (r1_in >> r1 >> frequency && r2_in >> r2 >> frequency && alpha1_in >> alpha1 >> frequency &&
           alpha2_in >> alpha2 >> frequency) {
      const float t1 = alpha1 * 0.01745329f;
      const float t2 = alpha2 * 0.03490658f;
      bands.push_back({r1 + r2, r1 * std::cos(t1), r1 * std::sin(t1), r2 * std::cos(t2), r2 * std::sin(t2)});
    }
  }
  return bands;
}

TEST(MemEstimatorVectorTest, RealBuoyBandsGiveTheScalarBits) {
  const std::vector<MemBand> bands = RealtimeBands();
  ASSERT_GT(bands.size(), 40000u) << "the realtime files of buoy 44013 are not where they were";
  ExpectScalarBitsEverywhere(bands, {47});  // the bands of a spectrum
}

}  // namespace
}  // namespace quellan
