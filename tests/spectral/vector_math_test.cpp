#include "spectral/vector_math.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/vector_paths.h"
#include "tests/support/flush_to_zero.h"

namespace quellan {
namespace {

// The first float in a run whose vector result differs from std::exp's.
struct Mismatch {
  std::uint32_t x = 0;       // bits of the argument
  std::uint32_t vector = 0;  // bits of ExpAvx2's result
  std::uint32_t scalar = 0;  // bits of std::exp's result
};

constexpr std::uint64_t kChunk = 1u << 16;
constexpr std::uint64_t kChunks = (std::uint64_t{1} << 32) / kChunk;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build looks for memory and undefined-behaviour faults, about
// a hundred times slower: one chunk in 256 serves it; the proof is the Release build's.
constexpr std::uint64_t kChunkStep = 256;
#else
constexpr std::uint64_t kChunkStep = 1;
#endif

// The vector function under test and its library counterpart.
struct Function {
  void (*vector)(std::span<const float>, std::span<float>);
  float (*library)(float);
};

// Every float of every `stride`-th chunk from `first_chunk` on; counts differences.
std::uint64_t CompareChunks(const Function& f, std::uint64_t first_chunk, std::uint64_t stride, bool flush_to_zero,
                            Mismatch& mismatch) {
  const test::FlushToZeroScope mode(flush_to_zero);
  std::vector<float> x(kChunk);
  std::vector<float> y(kChunk);
  std::uint64_t differences = 0;
  for (std::uint64_t chunk = first_chunk; chunk < kChunks; chunk += stride) {
    for (std::uint64_t i = 0; i < kChunk; ++i) {
      x[i] = std::bit_cast<float>(static_cast<std::uint32_t>(chunk * kChunk + i));
    }
    f.vector(x, y);
    for (std::uint64_t i = 0; i < kChunk; ++i) {
      const std::uint32_t scalar = std::bit_cast<std::uint32_t>(f.library(x[i]));
      const std::uint32_t vector = std::bit_cast<std::uint32_t>(y[i]);
      if (scalar == vector) continue;
      if (differences++ == 0) mismatch = {std::bit_cast<std::uint32_t>(x[i]), vector, scalar};
    }
  }
  return differences;
}

// Every float through `f` on all cores, in both underflow modes.
void ExpectLibraryBitsForEveryFloat(const Function& f) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (const bool flush_to_zero : {false, true}) {
    SCOPED_TRACE(flush_to_zero ? "flush to zero" : "gradual underflow");
    std::vector<std::uint64_t> differences(threads);
    std::vector<Mismatch> mismatches(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        differences[t] = CompareChunks(f, t * kChunkStep, threads * kChunkStep, flush_to_zero, mismatches[t]);
      });
    }
    for (std::thread& worker : workers) worker.join();
    for (unsigned t = 0; t < threads; ++t) {
      EXPECT_EQ(differences[t], 0u) << std::hex << "first at x = 0x" << mismatches[t].x << ": vector 0x"
                                    << mismatches[t].vector << ", library 0x" << mismatches[t].scalar;
    }
  }
}

// All 2^32 floats, NaNs of every payload, infinities and subnormals included.
// The estimator needs less: its multipliers have length n <= 50, so the first
// loop's -q lies within ±50·√2 ≈ ±70.7 (cos² + sin² + cos² + sin² = 2), and
// the second loop's λ0 - q within about -143.3..3.2 (λ0 = -ln(Z·Δθ) with
// e^max(-q) <= Z <= 144·e^max(-q)). Every float costs a few seconds on all cores.
TEST(VectorMathTest, EveryFloatGivesTheLibraryExponential) {
  if (!CpuHasAvx2Fma()) GTEST_SKIP() << "this CPU has no AVX2 and FMA: the scalar path is the only one";
  ExpectLibraryBitsForEveryFloat({ExpAvx2, [](float x) { return std::exp(x); }});
}

// The same at sixteen lanes, whose scales come from permutes rather than loads.
TEST(VectorMathTest, EveryFloatGivesTheLibraryExponentialAtSixteenLanes) {
  if (!CpuHasAvx512()) GTEST_SKIP() << "this CPU has no AVX-512: the AVX2 path stands in";
  ExpectLibraryBitsForEveryFloat({ExpAvx512, [](float x) { return std::exp(x); }});
}

// The estimator takes the logarithm of Z·Δθ, with Z a sum of exponentials:
// positive, finite or not; every float is checked all the same.
TEST(VectorMathTest, EveryFloatGivesTheLibraryLogarithm) {
  if (!CpuHasAvx2Fma()) GTEST_SKIP() << "this CPU has no AVX2 and FMA: the scalar path is the only one";
  ExpectLibraryBitsForEveryFloat({LogAvx2, [](float x) { return std::log(x); }});
}

// The estimator takes the cosine of π·(a1² + b1² + a2² + b2² - 1): mostly
// within ±π, any float for coefficients far outside the unit disc.
TEST(VectorMathTest, EveryFloatGivesTheLibraryCosine) {
  if (!CpuHasAvx2Fma()) GTEST_SKIP() << "this CPU has no AVX2 and FMA: the scalar path is the only one";
  ExpectLibraryBitsForEveryFloat({CosAvx2, [](float x) { return std::cos(x); }});
}

// The NDBC bands' Cartesian coefficients take the sine and the cosine of
// their directions in radians: within ±35, any float all the same.
TEST(VectorMathTest, EveryFloatGivesTheLibrarySineAndCosineAtOnce) {
  if (!CpuHasAvx2Fma()) GTEST_SKIP() << "this CPU has no AVX2 and FMA: the scalar path is the only one";
  const auto sines = [](std::span<const float> x, std::span<float> out) {
    thread_local std::vector<float> cosines;
    cosines.resize(x.size());
    SinCosAvx2(x, out, cosines);
  };
  const auto cosines = [](std::span<const float> x, std::span<float> out) {
    thread_local std::vector<float> sines;
    sines.resize(x.size());
    SinCosAvx2(x, sines, out);
  };
  {
    SCOPED_TRACE("sine");
    ExpectLibraryBitsForEveryFloat({sines, [](float x) { return std::sin(x); }});
  }
  SCOPED_TRACE("cosine");
  ExpectLibraryBitsForEveryFloat({cosines, [](float x) { return std::cos(x); }});
}

TEST(VectorMathTest, EveryFloatGivesTheLibraryCosineAtSixteenLanes) {
  if (!CpuHasAvx512()) GTEST_SKIP() << "this CPU has no AVX-512: the AVX2 path stands in";
  ExpectLibraryBitsForEveryFloat({CosAvx512, [](float x) { return std::cos(x); }});
}

TEST(VectorMathTest, AnyLengthAndInPlace) {
  if (!CpuHasAvx2Fma()) GTEST_SKIP() << "this CPU has no AVX2 and FMA";
  struct Width {
    const char* name;
    void (*exp)(std::span<const float>, std::span<float>);
    bool usable;
  };
  for (const Width& width : {Width{"8 lanes", ExpAvx2, true}, Width{"16 lanes", ExpAvx512, CpuHasAvx512()}}) {
    if (!width.usable) continue;
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 40u}) {
      SCOPED_TRACE(testing::Message() << width.name << ", " << n << " values");
      std::vector<float> x(n + 1, 123.0f);  // the element past the end must stay
      for (size_t i = 0; i < n; ++i) x[i] = -20.0f + 3.5f * static_cast<float>(i);
      std::vector<float> expected(n);
      for (size_t i = 0; i < n; ++i) expected[i] = std::exp(x[i]);
      width.exp(std::span<const float>(x.data(), n), std::span<float>(x.data(), n));
      for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(x[i]), std::bit_cast<std::uint32_t>(expected[i]));
      }
      EXPECT_EQ(x[n], 123.0f);
    }
  }
}

// With glibc on a CPU with AVX2 and FMA the sample check must pass: otherwise
// the estimator quietly takes the scalar path and its vector tests prove nothing.
TEST(VectorMathTest, UsableWhereverTheVectorPathsAreEnabled) {
  EXPECT_EQ(VectorMathUsable(), VectorPathsEnabled());
  EXPECT_EQ(VectorMathAvx512Usable(), Avx512PathsEnabled());
  EXPECT_EQ(Avx512PathsEnabled(), VectorPathsEnabled() && CpuHasAvx512());
  SetAvx512PathsAllowed(false);
  EXPECT_FALSE(VectorMathAvx512Usable());
  EXPECT_EQ(VectorMathUsable(), VectorPathsEnabled());
  SetAvx512PathsAllowed(true);
  SetVectorPathsAllowed(false);
  EXPECT_FALSE(VectorPathsEnabled());
  EXPECT_FALSE(VectorMathUsable());
  EXPECT_FALSE(Avx512PathsEnabled());
  EXPECT_FALSE(VectorMathAvx512Usable());
  SetVectorPathsAllowed(true);
}

}  // namespace
}  // namespace quellan
