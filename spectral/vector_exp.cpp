#include "spectral/vector_exp.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/vector_paths.h"

#if defined(__x86_64__)

#include "spectral/expf_avx2.h"

namespace quellan {
namespace {

// Arguments across both special bounds and the whole plain range, in steps
// of a little under 0.2, and the special values themselves.
bool SampleMatchesLibrary() {
  constexpr int kSteps = 1024;
  std::array<float, kSteps + 8> x{};
  for (int i = 0; i < kSteps; ++i) x[static_cast<size_t>(i)] = -105.0f + 0.19f * static_cast<float>(i) + 0.0001f;
  const float specials[8] = {0.0f, -0.0f, 1e-40f, -103.5f, 88.7f, 89.0f, -__builtin_inff(), __builtin_nanf("")};
  std::memcpy(x.data() + kSteps, specials, sizeof specials);
  std::array<float, kSteps + 8> vector{};
  ExpAvx2(x, vector);
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(vector[i]) != std::bit_cast<std::uint32_t>(std::exp(x[i]))) return false;
  }
  return true;
}

}  // namespace

QUELLAN_AVX2_FMA void ExpAvx2(std::span<const float> x, std::span<float> out) {
  size_t i = 0;
  for (; i + 8 <= x.size(); i += 8) _mm256_storeu_ps(out.data() + i, avx2::Expf8(_mm256_loadu_ps(x.data() + i)));
  if (i == x.size()) return;
  alignas(32) float tail[8] = {};
  std::memcpy(tail, x.data() + i, (x.size() - i) * sizeof(float));
  _mm256_store_ps(tail, avx2::Expf8(_mm256_load_ps(tail)));
  std::memcpy(out.data() + i, tail, (x.size() - i) * sizeof(float));
}

bool VectorExpUsable() {
  if (!VectorPathsEnabled()) return false;
  static const bool matches = SampleMatchesLibrary();
  return matches;
}

}  // namespace quellan

#else  // no AVX2 on this architecture: std::exp one by one, and never usable

namespace quellan {

void ExpAvx2(std::span<const float> x, std::span<float> out) {
  for (size_t i = 0; i < x.size(); ++i) out[i] = std::exp(x[i]);
}

bool VectorExpUsable() { return false; }

}  // namespace quellan

#endif
