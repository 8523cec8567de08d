#pragma once
// cosf of sixteen floats at once with AVX-512, bit for bit the C library's cosf
// on a CPU with FMA: the steps, constants and fusions of cosf_avx2.h (which
// explains them) on eight doubles a register. Include only from the vector
// sources, as expf_avx512.h.

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "spectral/cosf_avx2.h"
#include "spectral/expf_avx512.h"

#pragma GCC diagnostic push
QUELLAN_AVX512_INTRINSICS_WARNINGS_OFF

namespace quellan::avx512 {

// The routine's result of eight lanes of |x| in [2^-12, 120), before rounding to float.
QUELLAN_AVX512 inline __m256 CosfEight(__m256 x_float) {
  const __m512d x = _mm512_cvtps_pd(x_float);
  const __m256i n32 = _mm512_cvttpd_epi32(_mm512_mul_pd(x, _mm512_set1_pd(avx2::kCosHalfPiInv)));
  const __m256i n = _mm256_srai_epi32(_mm256_add_epi32(n32, _mm256_set1_epi32(0x800000)), 24);
  const __m512d r = _mm512_fnmadd_pd(_mm512_cvtepi32_pd(n), _mm512_set1_pd(avx2::kCosHalfPi), x);
  const __m512d r2 = _mm512_mul_pd(r, r);

  const __m512d r4 = _mm512_mul_pd(r2, r2);
  const __m512d a = _mm512_fmadd_pd(r2, _mm512_set1_pd(avx2::kCosC1), _mm512_set1_pd(avx2::kCosC0));
  const __m512d b = _mm512_fmadd_pd(r2, _mm512_set1_pd(avx2::kCosC4), _mm512_set1_pd(avx2::kCosC3));
  const __m512d r6 = _mm512_mul_pd(r2, r4);
  const __m512d c = _mm512_fmadd_pd(r4, _mm512_set1_pd(avx2::kCosC2), a);
  const __m512d cosine = _mm512_fmadd_pd(b, r6, c);

  const __m512d sb = _mm512_fmadd_pd(r2, _mm512_set1_pd(avx2::kSinS3), _mm512_set1_pd(avx2::kSinS2));
  const __m512d r3 = _mm512_mul_pd(r2, r);
  const __m512d r5 = _mm512_mul_pd(r2, r3);
  const __m512d d = _mm512_fmadd_pd(r3, _mm512_set1_pd(avx2::kSinS1), r);
  const __m512d sine = _mm512_fmadd_pd(sb, r5, d);

  // n odd: the sine. Negated for n mod 4 = 1 (sine) and 2 (cosine): bit 0 xor bit 1.
  const __m512i n64 = _mm512_cvtepi32_epi64(n);
  const __mmask8 odd = _mm512_test_epi64_mask(n64, _mm512_set1_epi64(1));
  const __m512i flip = _mm512_and_si512(_mm512_xor_si512(n64, _mm512_srli_epi64(n64, 1)), _mm512_set1_epi64(1));
  const __m512d sign = _mm512_castsi512_pd(_mm512_slli_epi64(flip, 63));
  return _mm512_cvtpd_ps(_mm512_xor_pd(_mm512_mask_blend_pd(odd, cosine, sine), sign));
}

/// cosf of each lane of `x`, bit for bit the C library's on this CPU.
QUELLAN_AVX512 inline __m512 Cosf16(__m512 x) {
  const __m512i top = _mm512_and_si512(_mm512_srli_epi32(_mm512_castps_si512(x), 20), _mm512_set1_epi32(0x7ff));
  if (__builtin_expect(_mm512_cmpge_epi32_mask(top, _mm512_set1_epi32(avx2::kCosOtherFrom)) != 0, 0)) {
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, x);
    for (float& lane : lanes) lane = std::cos(lane);
    return _mm512_load_ps(lanes);
  }
  const __m512 y = Join(CosfEight(_mm512_castps512_ps256(x)), CosfEight(_mm512_extractf32x8_ps(x, 1)));
  const __mmask16 one = _mm512_cmplt_epi32_mask(top, _mm512_set1_epi32(avx2::kCosOneBelow));
  return _mm512_mask_mov_ps(y, one, _mm512_set1_ps(1.0f));
}

}  // namespace quellan::avx512

#pragma GCC diagnostic pop
