#pragma once
// cosf of eight floats at once with AVX2 and FMA, bit for bit the C library's
// cosf on a CPU with FMA, and sinf beside it from the same steps. Include only
// from the AVX2 sources, as expf_avx2.h.
//
// The C library (glibc 2.28 and later, sysdeps/ieee754/flt-32/s_cosf.c, built
// with FMA on x86-64) returns 1 below 2^-12; below 120 it takes
// n = round(x·2/π) (x·2^24·2/π rounded to double, truncated to an integer,
// then rounded off by its low 24 bits), r = fma(-n, π/2, x) in double, and
// evaluates cos r (n even) or sin r (n odd) by a polynomial in r², the sign
// by n mod 4; then rounds to float. Below 0.75 it skips the reduction, which
// then gives n = 0 and r = x: the same steps. The multiply-adds are fused
// where its compiled code fuses them (read from its disassembly):
//   cos:  a = fma(r², C1, C0)  b = fma(r², C4, C3)  c = fma(r⁴, C2, a)  y = fma(b, r⁶, c)
//   sin:  b = fma(r², S3, S2)  r³ = r²·r  d = fma(r³, S1, r)  y = fma(b, r²·r³, d)
// with r⁴ = r²·r², r⁶ = r²·r⁴. Its second set of cosine coefficients, for n mod
// 4 = 2 or 3, is the first negated, and its sign table turns the sine's r by
// n mod 4: both are sign changes of the result, exact in every rounding.
// From 120 on (and for infinite and NaN arguments) the routine takes other
// steps: a vector with any such lane goes to std::cos lane by lane.

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "spectral/expf_avx2.h"

namespace quellan::avx2 {

// The routine's __sincosf_table[0].
inline constexpr double kCosHalfPiInv = 0x1.45f306dc9c883p+23;  // 2^24·2/π
inline constexpr double kCosHalfPi = 0x1.921fb54442d18p+0;      // π/2
inline constexpr double kCosC0 = 1.0;
inline constexpr double kCosC1 = -0x1.ffffffd0c621cp-2;
inline constexpr double kCosC2 = 0x1.55553e1068f19p-5;
inline constexpr double kCosC3 = -0x1.6c087e89a359dp-10;
inline constexpr double kCosC4 = 0x1.99343027bf8c3p-16;
inline constexpr double kSinS1 = -0x1.555545995a603p-3;
inline constexpr double kSinS2 = 0x1.1107605230bc4p-7;
inline constexpr double kSinS3 = -0x1.994eb3774cf24p-13;

// The float bits >> 20 (exponent and three mantissa bits) the routine compares.
inline constexpr std::int32_t kCosOneBelow = 0x398;    // |x| < 2^-12: 1
inline constexpr std::int32_t kCosOtherFrom = 0x42f;   // |x| >= 120, infinite or NaN

// The routine's reduction of four lanes of |x| in [2^-12, 120) and both its
// polynomials of r, before their sign and rounding to float; n in 64-bit lanes.
struct ReducedFour {
  __m256d cosine;  // cos r
  __m256d sine;    // sin r
  __m256i n;
};

QUELLAN_AVX2_FMA inline ReducedFour ReduceFour(__m128 x_float) {
  const __m256d x = _mm256_cvtps_pd(x_float);
  const __m128i n32 = _mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(kCosHalfPiInv)));
  const __m128i n = _mm_srai_epi32(_mm_add_epi32(n32, _mm_set1_epi32(0x800000)), 24);
  const __m256d r = _mm256_fnmadd_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(kCosHalfPi), x);
  const __m256d r2 = _mm256_mul_pd(r, r);

  const __m256d r4 = _mm256_mul_pd(r2, r2);
  const __m256d a = _mm256_fmadd_pd(r2, _mm256_set1_pd(kCosC1), _mm256_set1_pd(kCosC0));
  const __m256d b = _mm256_fmadd_pd(r2, _mm256_set1_pd(kCosC4), _mm256_set1_pd(kCosC3));
  const __m256d r6 = _mm256_mul_pd(r2, r4);
  const __m256d c = _mm256_fmadd_pd(r4, _mm256_set1_pd(kCosC2), a);
  const __m256d cosine = _mm256_fmadd_pd(b, r6, c);

  const __m256d sb = _mm256_fmadd_pd(r2, _mm256_set1_pd(kSinS3), _mm256_set1_pd(kSinS2));
  const __m256d r3 = _mm256_mul_pd(r2, r);
  const __m256d r5 = _mm256_mul_pd(r2, r3);
  const __m256d d = _mm256_fmadd_pd(r3, _mm256_set1_pd(kSinS1), r);
  const __m256d sine = _mm256_fmadd_pd(sb, r5, d);
  return {cosine, sine, _mm256_cvtepi32_epi64(n)};
}

// `even` where n is even, `odd` where it is odd, negated where bit 1 of n is
// set (with `xor_bit_0`, where bit 0 xor bit 1 is), rounded to float.
QUELLAN_AVX2_FMA inline __m128 QuadrantOf(__m256d even, __m256d odd, __m256i n, bool xor_bit_0) {
  const __m256d is_odd = _mm256_castsi256_pd(
      _mm256_cmpeq_epi64(_mm256_and_si256(n, _mm256_set1_epi64x(1)), _mm256_set1_epi64x(1)));
  const __m256i half_turns = _mm256_srli_epi64(n, 1);
  const __m256i flip = _mm256_and_si256(xor_bit_0 ? _mm256_xor_si256(n, half_turns) : half_turns,
                                        _mm256_set1_epi64x(1));
  const __m256d sign = _mm256_castsi256_pd(_mm256_slli_epi64(flip, 63));
  return _mm256_cvtpd_ps(_mm256_xor_pd(_mm256_blendv_pd(even, odd, is_odd), sign));
}

// cosf of four such lanes: cos r for n even, sin r for n odd, negated for n
// mod 4 = 1 (sine) and 2 (cosine): bit 0 xor bit 1. The routine's sinf takes
// the same steps with sin r for n even, cos r for n odd, negated for n mod 4 =
// 2 and 3 (its sign table turns the sine's r, its second set of coefficients
// the cosine): bit 1.
QUELLAN_AVX2_FMA inline __m128 CosfFour(__m128 x_float) {
  const ReducedFour reduced = ReduceFour(x_float);
  return QuadrantOf(reduced.cosine, reduced.sine, reduced.n, true);
}

/// cosf of each lane of `x`, bit for bit the C library's on this CPU.
QUELLAN_AVX2_FMA inline __m256 Cosf8(__m256 x) {
  const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(x), 20), _mm256_set1_epi32(0x7ff));
  const __m256i other = _mm256_cmpgt_epi32(top, _mm256_set1_epi32(kCosOtherFrom - 1));
  if (__builtin_expect(_mm256_testz_si256(other, other) == 0, 0)) {
    return EachLane(x, [](float lane) { return std::cos(lane); });
  }
  const __m256 y = _mm256_set_m128(CosfFour(_mm256_extractf128_ps(x, 1)), CosfFour(_mm256_castps256_ps128(x)));
  const __m256 one = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(kCosOneBelow), top));
  return _mm256_blendv_ps(y, _mm256_set1_ps(1.0f), one);
}

/// sinf and cosf of each lane of `x` into `sine` and `cosine`, bit for bit the
/// C library's on this CPU, from one reduction: below 2^-12 the routine's sinf
/// returns x itself (and cosf 1), from 120 on both take other steps.
QUELLAN_AVX2_FMA inline void SinCosf8(__m256 x, __m256& sine, __m256& cosine) {
  const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(x), 20), _mm256_set1_epi32(0x7ff));
  const __m256i other = _mm256_cmpgt_epi32(top, _mm256_set1_epi32(kCosOtherFrom - 1));
  if (__builtin_expect(_mm256_testz_si256(other, other) == 0, 0)) {
    sine = EachLane(x, [](float lane) { return std::sin(lane); });
    cosine = EachLane(x, [](float lane) { return std::cos(lane); });
    return;
  }
  const ReducedFour low = ReduceFour(_mm256_castps256_ps128(x));
  const ReducedFour high = ReduceFour(_mm256_extractf128_ps(x, 1));
  const __m256 tiny = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(kCosOneBelow), top));
  sine = _mm256_blendv_ps(_mm256_set_m128(QuadrantOf(high.sine, high.cosine, high.n, false),
                                          QuadrantOf(low.sine, low.cosine, low.n, false)),
                          x, tiny);
  cosine = _mm256_blendv_ps(_mm256_set_m128(QuadrantOf(high.cosine, high.sine, high.n, true),
                                            QuadrantOf(low.cosine, low.sine, low.n, true)),
                            _mm256_set1_ps(1.0f), tiny);
}

}  // namespace quellan::avx2
