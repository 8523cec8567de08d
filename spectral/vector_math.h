#pragma once
// The exponential, the logarithm, the cosine and the sine of many floats at
// once with AVX2 and FMA (the exponential and the cosine also with AVX-512),
// bit for bit std::exp, std::log, std::cos and std::sin (the C library's
// expf, logf, cosf and sinf), and the checks that they may stand in for them.

#include <span>

namespace quellan {

/// out[i] = std::exp(x[i]) with AVX2 and FMA, for every float x[i] (NaN, ±inf
/// and subnormals included) and in either flush-to-zero mode. Call only where
/// CpuHasAvx2Fma(); `out` has the size of `x` and may be `x` itself.
void ExpAvx2(std::span<const float> x, std::span<float> out);

/// out[i] = std::log(x[i]) likewise, with the C library's logf bits for every float.
void LogAvx2(std::span<const float> x, std::span<float> out);

/// out[i] = std::cos(x[i]) likewise, with the C library's cosf bits for every float.
void CosAvx2(std::span<const float> x, std::span<float> out);

/// sines[i] = std::sin(x[i]) and cosines[i] = std::cos(x[i]) likewise, with the
/// C library's sinf and cosf bits for every float; `sines` and `cosines` have
/// the size of `x`, and neither is `x`.
void SinCosAvx2(std::span<const float> x, std::span<float> sines, std::span<float> cosines);

/// True when ExpAvx2, LogAvx2, CosAvx2 and SinCosAvx2 may stand in for the
/// library's functions: the vector paths are enabled and a sample of two
/// thousand arguments (checked once per process) gave the C library's bits
/// through all four. The sample catches a C library whose functions take other steps
/// altogether; the proof of identity is the test over every float.
[[nodiscard]] bool VectorMathUsable();

/// out[i] = std::exp(x[i]) as ExpAvx2, sixteen at a time with AVX-512. Call
/// only where CpuHasAvx512().
void ExpAvx512(std::span<const float> x, std::span<float> out);

/// out[i] = std::cos(x[i]) likewise, sixteen at a time with AVX-512.
void CosAvx512(std::span<const float> x, std::span<float> out);

/// True when ExpAvx512 and CosAvx512 may stand in for the library's functions
/// beside those of VectorMathUsable(): it holds, Avx512PathsEnabled(), and
/// the same sample gave the library's bits through both.
[[nodiscard]] bool VectorMathAvx512Usable();

}  // namespace quellan
