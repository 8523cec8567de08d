// The batched estimator against EstimateBand one band at a time, bit for bit:
// with the sixteen- and the eight-lane vector paths where this CPU allows
// them, and with the vector paths switched off.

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
#include "spectral/mem_estimator_avx2.h"
#include "spectral/mem_estimator_avx512.h"
#include "spectral/vector_math.h"
#include "tests/support/files.h"
#include "tests/support/flush_to_zero.h"

namespace quellan {
namespace {

// Arcs of the second loop: the whole circle, one within the row and off the
// blocks' edges, one round past bin 144, one round into its own first block,
// a single bin, and none; then arcs on an odd count of blocks of eight bins
// (within the row, and round past bin 144 with a vector of two blocks that
// holds bins 137-144 and 1-8), and one on an even count whose first vector is
// that one.
constexpr DirectionArc kArcs[] = {{0, kDirectionBins}, {21, 70}, {110, 72}, {100, 143}, {143, 1},
                                  {40, 0},           {9, 80},  {60, 100}, {137, 30}};

// The bits of `expected` on the bins of `arc`; elsewhere those bits or 0.
testing::AssertionResult ArcBits(const DirectionRow& row, const DirectionRow& expected, DirectionArc arc) {
  for (int i = 0; i < kDirectionBins; ++i) {
    const std::uint32_t got = std::bit_cast<std::uint32_t>(row[static_cast<size_t>(i)]);
    const std::uint32_t want = std::bit_cast<std::uint32_t>(expected[static_cast<size_t>(i)]);
    if (got == want || (!arc.Holds(i) && got == 0u)) continue;
    return testing::AssertionFailure() << "bin " << i + 1 << (arc.Holds(i) ? " on" : " off") << " the arc ("
                                       << arc.first << ", " << arc.count << "): " << row[static_cast<size_t>(i)]
                                       << " against " << expected[static_cast<size_t>(i)];
  }
  return testing::AssertionSuccess();
}

// Estimates `bands` in batches of `batch` on `arc` and expects the bits of
// EstimateBand on it and the count of renormalised bands.
void ExpectScalarBits(const std::vector<MemBand>& bands, size_t batch, DirectionArc arc) {
  const MemTables tables = MakeMemTables();
  std::vector<DirectionRow> rows(batch);
  DirectionRow expected{};
  for (size_t first = 0; first < bands.size(); first += batch) {
    const size_t count = std::min(batch, bands.size() - first);
    const std::span<const MemBand> some(bands.data() + first, count);
    // Left-overs of an earlier batch must not pass for 0 or for the estimate.
    for (DirectionRow& row : rows) row.fill(-1.0f);
    const int renormalised = EstimateBands(tables, some, std::span<DirectionRow>(rows.data(), count), arc);
    int expected_renormalised = 0;
    for (size_t k = 0; k < count; ++k) {
      const MemBand& b = some[k];
      expected_renormalised += EstimateBand(tables, b.E, b.a1, b.b1, b.a2, b.b2, expected) ? 1 : 0;
      ASSERT_TRUE(ArcBits(rows[k], expected, arc))
          << "band " << first + k << " (E " << b.E << ", a1 " << b.a1 << ", b1 " << b.b1 << ", a2 " << b.a2
          << ", b2 " << b.b2 << ")";
    }
    ASSERT_EQ(renormalised, expected_renormalised) << "batch from band " << first;
  }
}

// Every path, both underflow modes, every arc of kArcs, and batches of each size in `batches`.
void ExpectScalarBitsEverywhere(const std::vector<MemBand>& bands, std::initializer_list<size_t> batches) {
  enum class Path { kSixteenLanes, kEightLanes, kScalar };
  for (const Path path : {Path::kSixteenLanes, Path::kEightLanes, Path::kScalar}) {
    SetVectorPathsAllowed(path != Path::kScalar);
    SetAvx512PathsAllowed(path == Path::kSixteenLanes);
    const char* name = path == Path::kScalar ? "scalar" : (path == Path::kEightLanes ? "8-lane" : "16-lane");
    for (const bool flush_to_zero : {true, false}) {
      const test::FlushToZeroScope mode(flush_to_zero);
      for (const size_t batch : batches) {
        for (const DirectionArc arc : kArcs) {
          SCOPED_TRACE(testing::Message() << name << " path, flush to zero " << flush_to_zero << ", batches of "
                                          << batch << ", arc (" << arc.first << ", " << arc.count << ")");
          ExpectScalarBits(bands, batch, arc);
        }
      }
    }
  }
  SetVectorPathsAllowed(true);
  SetAvx512PathsAllowed(true);
}

TEST(MemEstimatorVectorTest, TheVectorPathIsTakenOnThisCpu) {
  // The comparisons below prove something only when it is.
  if (!CpuHasAvx2Fma()) GTEST_SKIP() << "this CPU has no AVX2 and FMA";
  if (!VectorPathsAllowedByEnvironment()) GTEST_SKIP() << "QUELLAN_NO_SIMD switches the vector paths off";
  EXPECT_TRUE(VectorMathUsable());
  EXPECT_EQ(VectorMathAvx512Usable(), CpuHasAvx512());
}

// The estimator's two exponential loops one band at a time, as EstimateBand runs them.
DirectionRow ScalarRow(const MemTables& tables, float E, float lambda1, float lambda2, float lambda3, float lambda4) {
  float Z = 0.0f;
  for (int i = 0; i < kDirectionBins; ++i) {
    Z += std::exp(-(lambda1 * tables.cos1[i] + lambda2 * tables.sin1[i] + lambda3 * tables.cos2[i] +
                    lambda4 * tables.sin2[i]));
  }
  const float lambda0 = -std::log(Z * kDirectionBinWidth);
  DirectionRow row{};
  for (int i = 0; i < kDirectionBins; ++i) {
    row[i] = E * std::exp(lambda0 - lambda1 * tables.cos1[i] - lambda2 * tables.sin1[i] - lambda3 * tables.cos2[i] -
                          lambda4 * tables.sin2[i]);
  }
  return row;
}

// Lane k's multipliers with length lengths[k], their directions and
// second-order share varying from lane to lane, through `fill` against
// ScalarRow on every arc of kArcs; rows are asked of the first `used` lanes
// alone (fewer lanes than the width may take a narrower first loop).
template <typename Lanes, size_t kLanes>
void ExpectScalarLoopsBits(const float (&lengths)[kLanes],
                           void (*fill)(const MemTables&, const Lanes&, DirectionRow* const*, DirectionArc),
                           size_t used = kLanes) {
  const MemTables tables = MakeMemTables();
  Lanes bands{};
  DirectionRow rows[kLanes];
  DirectionRow* row_pointers[kLanes];
  for (size_t k = 0; k < kLanes; ++k) {
    const float t = 0.7f * static_cast<float>(k) + 0.3f;
    const float share = 0.2f + 0.75f * static_cast<float>(k) / static_cast<float>(kLanes);
    bands.lambda1[k] = lengths[k] * std::cos(t) * (1.0f - share);
    bands.lambda2[k] = lengths[k] * std::sin(t) * (1.0f - share);
    bands.lambda3[k] = lengths[k] * std::cos(2.0f * t + 0.5f) * share;
    bands.lambda4[k] = lengths[k] * std::sin(2.0f * t + 0.5f) * share;
    bands.E[k] = 0.5f + static_cast<float>(k);
    row_pointers[k] = k < used ? &rows[k] : nullptr;
  }
  for (const DirectionArc arc : kArcs) {
    for (DirectionRow& row : rows) row.fill(-1.0f);
    fill(tables, bands, row_pointers, arc);
    for (size_t k = 0; k < used; ++k) {
      const DirectionRow expected =
          ScalarRow(tables, bands.E[k], bands.lambda1[k], bands.lambda2[k], bands.lambda3[k], bands.lambda4[k]);
      ASSERT_TRUE(ArcBits(rows[k], expected, arc))
          << "lane " << k << " of " << used << " (length " << lengths[k] << ")";
    }
  }
}

// Renormalisation keeps the multipliers' length at most 50, and with it every
// argument of the first loop within the exponential's plain path; the vector
// loops still take the special cases for anything longer (here up to 150: sums
// that overflow to infinity, arguments far below the underflow bound).
TEST(MemEstimatorVectorTest, MultipliersBeyondTheRenormalisationGiveTheScalarLoopsBits) {
  if (!VectorMathUsable()) GTEST_SKIP() << "no vector path on this CPU";
  // The first loop's special cases; then a plain first loop with a special
  // second; then lengths whose arguments leave even the double steps of the
  // plain path behind (its scale's exponent bits overflow), up to sums beyond float.
  const float eight_special[8] = {1.0f, 30.0f, 60.0f, 80.0f, 95.0f, 110.0f, 130.0f, 150.0f};
  const float eight_plain[8] = {0.0f, 5.0f, 20.0f, 35.0f, 45.0f, 50.0f, 50.0f, 62.0f};
  const float eight_far[8] = {1.0f, 300.0f, 800.0f, 1500.0f, 5000.0f, 1e5f, 1e30f, 3e38f};
  const float sixteen_special[16] = {1.0f, 30.0f, 60.0f, 80.0f, 95.0f, 110.0f, 130.0f, 150.0f,
                                     0.0f, 5.0f,  20.0f, 35.0f, 45.0f, 50.0f,  70.0f,  86.0f};
  const float sixteen_plain[16] = {0.0f, 5.0f,  20.0f, 35.0f, 45.0f, 50.0f, 50.0f, 62.0f,
                                   3.0f, 12.0f, 28.0f, 40.0f, 48.0f, 55.0f, 70.0f, 86.0f};
  const float sixteen_far[16] = {1.0f,  300.0f, 800.0f, 1500.0f, 5000.0f, 1e5f, 1e30f, 3e38f,
                                 20.0f, 45.0f,  300.0f, 900.0f,  1e4f,    1e8f, 1e20f, 1e38f};
  for (const bool flush_to_zero : {true, false}) {
    const test::FlushToZeroScope mode(flush_to_zero);
    SCOPED_TRACE(testing::Message() << "flush to zero " << flush_to_zero);
    for (const auto* lengths : {&eight_special, &eight_plain, &eight_far}) {
      ExpectScalarLoopsBits(*lengths, mem_avx2::FillEightRows);
    }
    if (!VectorMathAvx512Usable()) continue;
    // Rows of eight lanes or fewer take the first loop on eight lanes.
    for (const size_t used : {size_t{16}, size_t{8}, size_t{3}}) {
      for (const auto* lengths : {&sixteen_special, &sixteen_plain, &sixteen_far}) {
        ExpectScalarLoopsBits(*lengths, mem_avx512::FillSixteenRows, used);
      }
    }
  }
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
  ExpectScalarBitsEverywhere(bands, {1, 7, 8, 13, 16, 38, 64});
}

// One realtime file's directional bands: r1, r2 (fractions) and α1, α2 (degrees,
// coming from) line by line, missing markers (999) kept: they make some of the
// renormalised and non-finite bands. The energy is the band's r1 + r2, any
// positive scale serving.
std::vector<MemBand> RealtimeBands() {
  const std::string folder = QUELLAN_TEST_DATA "/ndbc-44013-realtime/44013.";
  std::istringstream r1_file(test::ReadGzipText(folder + "swr1.gz")), r2_file(test::ReadGzipText(folder + "swr2.gz")),
      alpha1_file(test::ReadGzipText(folder + "swdir.gz")), alpha2_file(test::ReadGzipText(folder + "swdir2.gz"));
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
  ExpectScalarBitsEverywhere(bands, {38, 47});  // the bands of a spectrum
}

}  // namespace
}  // namespace quellan
