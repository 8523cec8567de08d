#pragma once
// The exponential and the logarithm of many floats at once with AVX2 and FMA,
// bit for bit std::exp and std::log (the C library's expf and logf), and the
// check that they may stand in for them.

#include <span>

namespace quellan {

/// out[i] = std::exp(x[i]) with AVX2 and FMA, for every float x[i] (NaN, ±inf
/// and subnormals included) and in either flush-to-zero mode. Call only where
/// CpuHasAvx2Fma(); `out` has the size of `x` and may be `x` itself.
void ExpAvx2(std::span<const float> x, std::span<float> out);

/// out[i] = std::log(x[i]) likewise, with the C library's logf bits for every float.
void LogAvx2(std::span<const float> x, std::span<float> out);

/// True when ExpAvx2 and LogAvx2 may stand in for std::exp and std::log: the
/// vector paths are enabled and a sample of two thousand arguments (checked
/// once per process) gave the C library's bits. The sample catches a C library
/// whose expf or logf takes other steps altogether; the proof of identity is
/// the test over every float.
[[nodiscard]] bool VectorExpUsable();

}  // namespace quellan
