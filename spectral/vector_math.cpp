/*
 * Applies exp, log, cos and sin to spans of floats with vector kernels, and decides at run time
 * whether their results may replace the C library's. The public functions feed full vectors to a
 * kernel and pass the last few values through a padded or masked step. Callers ask the two
 * usability checks first: each looks at the path switches, then once per process compares a fixed
 * sample with the library bit by bit and keeps the verdict. The AVX-512 verdict also requires the
 * AVX2 one. On other architectures plain library loops take the kernels' place and both checks
 * answer false.
 */
#include "spectral/vector_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/vector_paths.h"

#if defined(__x86_64__)

#include "spectral/cosf_avx2.h"
#include "spectral/cosf_avx512.h"
#include "spectral/expf_avx2.h"
#include "spectral/expf_avx512.h"
#include "spectral/logf_avx2.h"

namespace quellan {
namespace {

// f(x[i]) against `library` for each i: the same bits everywhere.
template <typename Vector, typename Library>
bool SameBits(std::span<const float> x, Vector vector_function, Library library) {
  std::vector<float> vector(x.size());
  vector_function(x, vector);
  for (size_t i = 0; i < x.size(); ++i) {
    // Bits are compared because == would reject a NaN that matches exactly and would let -0.0 pass
    // for 0.0.
    if (std::bit_cast<std::uint32_t>(vector[i]) != std::bit_cast<std::uint32_t>(library(x[i]))) return false;
  }
  return true;
}

// For the exponential, arguments across both special bounds and the whole
// plain range in steps of a little under 0.2; for the logarithm, every
// subinterval of its table over a wide range of scales (which also takes the
// cosine through every quadrant); and the special values of all three.
std::vector<float> Sample() {
  constexpr int kSteps = 1024;
  const float specials[8] = {0.0f, -0.0f, 1e-40f, -103.5f, 88.7f, 89.0f, -__builtin_inff(), __builtin_nanf("")};
  std::vector<float> x(specials, specials + 8);
  // Climbs from just above -105 to about 89.37 at i = 1023, past both bounds among the specials.
  for (int i = 0; i < kSteps; ++i) x.push_back(-105.0f + 0.19f * static_cast<float>(i) + 0.0001f);
  // i % 64 picks one of 64 steps between 1 and 2, and i / 16 - 32 the power of two, from -32 to
  // 31: i = 17 gives (1 + 17/64 + 0.0001) * 2^-31.
  for (int i = 0; i < kSteps; ++i) x.push_back(std::ldexp(1.0f + static_cast<float>(i % 64) / 64.0f + 1e-4f, i / 16 - 32));
  // Brings the sample to 8 + 1024 + 1024 + 1 = 2057 values: one is left over after blocks of eight
  // and nine after blocks of sixteen, so the comparison runs the tail code too.
  x.push_back(1.0f);
  return x;
}

float LibraryExp(float v) { return std::exp(v); }
float LibraryCos(float v) { return std::cos(v); }

bool SampleMatchesLibrary() {
  const auto log = [](float v) { return std::log(v); };
  const std::vector<float> x = Sample();
  // SameBits compares a single output, so each of the two wrappers keeps one result of SinCosAvx2
  // and drops the other in a scratch vector.
  const auto sines = [](std::span<const float> v, std::span<float> out) {
    std::vector<float> cosines(v.size());
    SinCosAvx2(v, out, cosines);
  };
  const auto cosines = [](std::span<const float> v, std::span<float> out) {
    std::vector<float> sines(v.size());
    SinCosAvx2(v, sines, out);
  };
  const auto sin = [](float v) { return std::sin(v); };
  return SameBits(x, ExpAvx2, LibraryExp) && SameBits(x, LogAvx2, log) && SameBits(x, CosAvx2, LibraryCos) &&
         SameBits(x, sines, sin) && SameBits(x, cosines, LibraryCos);
}

// Applies `eight` to x eight at a time into `out`, the last few through a padded block.
template <__m256 (*eight)(__m256)>
QUELLAN_AVX2_FMA void EightAtATime(std::span<const float> x, std::span<float> out) {
  size_t i = 0;
  // Each block is loaded in full before its result is stored, which is what lets `out` be `x`
  // itself.
  for (; i + 8 <= x.size(); i += 8) _mm256_storeu_ps(out.data() + i, eight(_mm256_loadu_ps(x.data() + i)));
  if (i == x.size()) return;
  // With 11 values i stops at 8: three floats are copied in and three out, so nothing past either
  // span is touched, and the five filler lanes are dropped.
  alignas(32) float tail[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::memcpy(tail, x.data() + i, (x.size() - i) * sizeof(float));
  _mm256_store_ps(tail, eight(_mm256_load_ps(tail)));
  std::memcpy(out.data() + i, tail, (x.size() - i) * sizeof(float));
}

// Applies `sixteen` to x sixteen at a time into `out`, the last few through masked loads and stores.
template <typename Sixteen>
QUELLAN_AVX512 void SixteenAtATime(std::span<const float> x, std::span<float> out, Sixteen sixteen) {
  size_t i = 0;
  for (; i + 16 <= x.size(); i += 16) _mm512_storeu_ps(out.data() + i, sixteen(_mm512_loadu_ps(x.data() + i)));
  if (i == x.size()) return;
  // One set bit for each value left: nine left give (1 << 9) - 1 = 0x1FF. Lanes with a clear bit
  // are neither read from `x` nor written to `out`.
  const __mmask16 tail = static_cast<__mmask16>((1u << (x.size() - i)) - 1u);
  _mm512_mask_storeu_ps(out.data() + i, tail, sixteen(_mm512_mask_loadu_ps(_mm512_set1_ps(1.0f), tail, x.data() + i)));
}

}  // namespace

QUELLAN_AVX512 void ExpAvx512(std::span<const float> x, std::span<float> out) {
  // Loaded once, ahead of the loop, and shared by every block. The lambda is a function of its own
  // and so carries the target attribute itself.
  const avx512::Exp2Registers table = avx512::LoadExp2Table();
  SixteenAtATime(x, out, [&table](__m512 v) QUELLAN_AVX512 { return avx512::Expf16(table, v); });
}

QUELLAN_AVX512 void CosAvx512(std::span<const float> x, std::span<float> out) {
  SixteenAtATime(x, out, avx512::Cosf16);
}

QUELLAN_AVX2_FMA void ExpAvx2(std::span<const float> x, std::span<float> out) {
  EightAtATime<avx2::Expf8>(x, out);
}

QUELLAN_AVX2_FMA void LogAvx2(std::span<const float> x, std::span<float> out) {
  EightAtATime<avx2::Logf8>(x, out);
}

QUELLAN_AVX2_FMA void CosAvx2(std::span<const float> x, std::span<float> out) {
  EightAtATime<avx2::Cosf8>(x, out);
}

QUELLAN_AVX2_FMA void SinCosAvx2(std::span<const float> x, std::span<float> sines, std::span<float> cosines) {
  size_t i = 0;
  __m256 sine, cosine;
  for (; i + 8 <= x.size(); i += 8) {
    avx2::SinCosf8(_mm256_loadu_ps(x.data() + i), sine, cosine);
    _mm256_storeu_ps(sines.data() + i, sine);
    _mm256_storeu_ps(cosines.data() + i, cosine);
  }
  if (i == x.size()) return;
  const size_t rest = x.size() - i;
  alignas(32) float tail[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  std::memcpy(tail, x.data() + i, rest * sizeof(float));
  avx2::SinCosf8(_mm256_load_ps(tail), sine, cosine);
  // The kernel has already taken its input from `tail`, so the block can now carry first the sines
  // and then the cosines out.
  _mm256_store_ps(tail, sine);
  std::memcpy(sines.data() + i, tail, rest * sizeof(float));
  _mm256_store_ps(tail, cosine);
  std::memcpy(cosines.data() + i, tail, rest * sizeof(float));
}

bool VectorMathUsable() {
  if (!VectorPathsEnabled()) return false;
  // The switch comes first because the sample itself executes AVX2 instructions. The static is
  // initialised by the first call to reach it, while concurrent callers wait; later calls just
  // read it.
  static const bool matches = SampleMatchesLibrary();
  return matches;
}

bool VectorMathAvx512Usable() {
  if (!VectorMathUsable() || !Avx512PathsEnabled()) return false;
  // Reached only with both conditions met, since the sample runs AVX-512 code here.
  static const bool matches = [] {
    const std::vector<float> x = Sample();
    return SameBits(x, ExpAvx512, LibraryExp) && SameBits(x, CosAvx512, LibraryCos);
  }();
  return matches;
}

}  // namespace quellan

#else  // no AVX2 on this architecture: the library's functions one by one, and never usable

namespace quellan {

void ExpAvx2(std::span<const float> x, std::span<float> out) {
  for (size_t i = 0; i < x.size(); ++i) out[i] = std::exp(x[i]);
}

void LogAvx2(std::span<const float> x, std::span<float> out) {
  for (size_t i = 0; i < x.size(); ++i) out[i] = std::log(x[i]);
}

void CosAvx2(std::span<const float> x, std::span<float> out) {
  for (size_t i = 0; i < x.size(); ++i) out[i] = std::cos(x[i]);
}

void SinCosAvx2(std::span<const float> x, std::span<float> sines, std::span<float> cosines) {
  for (size_t i = 0; i < x.size(); ++i) {
    sines[i] = std::sin(x[i]);
    cosines[i] = std::cos(x[i]);
  }
}

bool VectorMathUsable() { return false; }

void ExpAvx512(std::span<const float> x, std::span<float> out) { ExpAvx2(x, out); }

void CosAvx512(std::span<const float> x, std::span<float> out) { CosAvx2(x, out); }

bool VectorMathAvx512Usable() { return false; }

}  // namespace quellan

#endif
