#include "spectral/mem_estimator_avx2.h"

#if defined(__x86_64__)

#include <cmath>

#include "spectral/expf_avx2.h"

namespace quellan::mem_avx2 {
namespace {

// Rows of an 8×8 block become its columns.
QUELLAN_AVX2_FMA inline void Transpose8(__m256 v[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]);
  const __m256 t1 = _mm256_unpackhi_ps(v[0], v[1]);
  const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]);
  const __m256 t3 = _mm256_unpackhi_ps(v[2], v[3]);
  const __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]);
  const __m256 t5 = _mm256_unpackhi_ps(v[4], v[5]);
  const __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]);
  const __m256 t7 = _mm256_unpackhi_ps(v[6], v[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xee);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xee);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xee);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xee);
  v[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  v[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  v[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  v[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  v[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  v[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  v[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  v[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

}  // namespace

// The arithmetic is EstimateBand's, operation for operation (products rounded
// one by one, sums from the left, no fused multiply-add): only the exponential
// is vectorised, and it gives the C library's bits.
QUELLAN_AVX2_FMA void FillEightRows(const MemTables& tables, const EightBands& bands, DirectionRow* const rows[8]) {
  const __m256 lambda1 = _mm256_load_ps(bands.lambda1);
  const __m256 lambda2 = _mm256_load_ps(bands.lambda2);
  const __m256 lambda3 = _mm256_load_ps(bands.lambda3);
  const __m256 lambda4 = _mm256_load_ps(bands.lambda4);
  const __m256 sign = _mm256_set1_ps(-0.0f);

  // The four products of each bin, formed once: the second loop subtracts the same ones.
  alignas(32) float products[kDirectionBins][4][8];
  __m256 Z = _mm256_setzero_ps();
  for (int i = 0; i < kDirectionBins; ++i) {
    const __m256 p1 = _mm256_mul_ps(lambda1, _mm256_set1_ps(tables.cos1[i]));
    const __m256 p2 = _mm256_mul_ps(lambda2, _mm256_set1_ps(tables.sin1[i]));
    const __m256 p3 = _mm256_mul_ps(lambda3, _mm256_set1_ps(tables.cos2[i]));
    const __m256 p4 = _mm256_mul_ps(lambda4, _mm256_set1_ps(tables.sin2[i]));
    _mm256_store_ps(products[i][0], p1);
    _mm256_store_ps(products[i][1], p2);
    _mm256_store_ps(products[i][2], p3);
    _mm256_store_ps(products[i][3], p4);
    const __m256 q = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(p1, p2), p3), p4);
    Z = _mm256_add_ps(Z, avx2::Expf8(_mm256_xor_ps(q, sign)));
  }

  alignas(32) float lambda0_lanes[8];
  _mm256_store_ps(lambda0_lanes, Z);
  for (float& lane : lambda0_lanes) lane = -std::log(lane * kDirectionBinWidth);
  const __m256 lambda0 = _mm256_load_ps(lambda0_lanes);
  const __m256 E = _mm256_load_ps(bands.E);

  for (int block = 0; block < kDirectionBins; block += 8) {
    __m256 column[8];
    for (int j = 0; j < 8; ++j) {
      const float(&p)[4][8] = products[block + j];
      const __m256 exponent = _mm256_sub_ps(
          _mm256_sub_ps(_mm256_sub_ps(_mm256_sub_ps(lambda0, _mm256_load_ps(p[0])), _mm256_load_ps(p[1])),
                        _mm256_load_ps(p[2])),
          _mm256_load_ps(p[3]));
      column[j] = _mm256_mul_ps(E, avx2::Expf8(exponent));
    }
    Transpose8(column);
    for (int k = 0; k < 8; ++k) _mm256_storeu_ps(rows[k]->data() + block, column[k]);
  }
}

}  // namespace quellan::mem_avx2

#else

namespace quellan::mem_avx2 {

// Never called: without AVX2, VectorExpUsable() is false.
void FillEightRows(const MemTables&, const EightBands&, DirectionRow* const[8]) { __builtin_trap(); }

}  // namespace quellan::mem_avx2

#endif
