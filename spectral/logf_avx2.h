#pragma once
// logf of eight floats at once with AVX2 and FMA, bit for bit the C library's
// logf on a CPU with FMA. Include only from the AVX2 sources, as expf_avx2.h.
//
// The C library (glibc 2.28 and later, sysdeps/ieee754/flt-32/e_logf.c, built
// with FMA on x86-64) writes x = 2^k·z with z near 1, takes 1/c and log c of
// the subinterval of z from a 16-entry table and evaluates in double:
//   r = fma(z, 1/c, -1)      y0 = fma(k, ln 2, log c)
//   y = fma(r, A1, A2)       y = fma(r·r, A0, y)      result = float(fma(r·r, y, r + y0))
// the multiply-adds fused where its compiled code fuses them (read from its
// disassembly). Zero, negative, subnormal, infinite and NaN arguments take
// the routine's special cases: a vector with any such lane goes to std::log
// lane by lane.

#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "spectral/expf_avx2.h"

namespace quellan::avx2 {

// The routine's table, __logf_data.tab: 1/c and log c of each subinterval, as bits.
alignas(32) inline constexpr std::uint64_t kLogInvC[16] = {
    0x3ff661ec79f8f3be, 0x3ff571ed4aaf883d, 0x3ff49539f0f010b0, 0x3ff3c995b0b80385,
    0x3ff30d190c8864a5, 0x3ff25e227b0b8ea0, 0x3ff1bb4a4a1a343f, 0x3ff12358f08ae5ba,
    0x3ff0953f419900a7, 0x3ff0000000000000, 0x3fee608cfd9a47ac, 0x3feca4b31f026aa0,
    0x3feb2036576afce6, 0x3fe9c2d163a1aa2d, 0x3fe886e6037841ed, 0x3fe767dcf5534862,
};
alignas(32) inline constexpr std::uint64_t kLogC[16] = {
    0xbfd57bf7808caade, 0xbfd2bef0a7c06ddb, 0xbfd01eae7f513a67, 0xbfcb31d8a68224e9,
    0xbfc6574f0ac07758, 0xbfc1aa2bc79c8100, 0xbfba4e76ce8c0e5e, 0xbfb1973c5a611ccc,
    0xbfa252f438e10c1e, 0x0000000000000000, 0x3faaa5aa5df25984, 0x3fbc5e53aa362eb4,
    0x3fc526e57720db08, 0x3fcbc2860d224770, 0x3fd1058bc8a07ee1, 0x3fd4043057b6ee09,
};
inline constexpr double kLogLn2 = 0x1.62e42fefa39efp-1;
// The routine's fit of log(1 + r) - r on the subintervals, near the Taylor terms in brackets.
inline constexpr double kLogA0 = -0x1.00ea348b88334p-2;  // r⁴ (-1/4)
inline constexpr double kLogA1 = 0x1.5575b0be00b6ap-2;   // r³ (1/3)
inline constexpr double kLogA2 = -0x1.ffffef20a4123p-2;  // r² (-1/2)
// The subintervals are centred so: z = x·2^-k lies in [0x3f330000, 0x3fb30000) as bits.
inline constexpr std::int32_t kLogOffset = 0x3f330000;

// The plain path of four lanes: z, k and the table index of each.
QUELLAN_AVX2_FMA inline __m128 LogfFour(__m128 z_float, __m128i k, const std::int32_t index[4]) {
  const auto entry = [index](const std::uint64_t* table, int i) { return static_cast<long long>(table[index[i]]); };
  const __m256d invc = _mm256_castsi256_pd(
      _mm256_set_epi64x(entry(kLogInvC, 3), entry(kLogInvC, 2), entry(kLogInvC, 1), entry(kLogInvC, 0)));
  const __m256d logc =
      _mm256_castsi256_pd(_mm256_set_epi64x(entry(kLogC, 3), entry(kLogC, 2), entry(kLogC, 1), entry(kLogC, 0)));
  const __m256d z = _mm256_cvtps_pd(z_float);
  const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
  const __m256d y0 = _mm256_fmadd_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(kLogLn2), logc);
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(kLogA1), _mm256_set1_pd(kLogA2));
  y = _mm256_fmadd_pd(r2, _mm256_set1_pd(kLogA0), y);
  return _mm256_cvtpd_ps(_mm256_fmadd_pd(r2, y, _mm256_add_pd(r, y0)));
}

/// logf of each lane of `x`, bit for bit the C library's on this CPU.
QUELLAN_AVX2_FMA inline __m256 Logf8(__m256 x) {
  const __m256i ix = _mm256_castps_si256(x);
  // Zero, negative, subnormal, infinite or NaN: ix - 2^23 at or above 0x7f000000, unsigned.
  const __m256i shifted = _mm256_sub_epi32(ix, _mm256_set1_epi32(0x00800000));
  const __m256i special = _mm256_cmpgt_epi32(_mm256_xor_si256(shifted, _mm256_set1_epi32(INT32_MIN)),
                                             _mm256_set1_epi32(0x7effffff ^ INT32_MIN));
  if (__builtin_expect(_mm256_testz_si256(special, special) == 0, 0)) {
    return EachLane(x, [](float lane) { return std::log(lane); });
  }
  const __m256i tmp = _mm256_sub_epi32(ix, _mm256_set1_epi32(kLogOffset));
  const __m256i index = _mm256_and_si256(_mm256_srli_epi32(tmp, 19), _mm256_set1_epi32(15));
  const __m256i k = _mm256_srai_epi32(tmp, 23);
  const __m256 z = _mm256_castsi256_ps(
      _mm256_sub_epi32(ix, _mm256_and_si256(tmp, _mm256_set1_epi32(static_cast<int>(0xff800000u)))));
  alignas(32) std::int32_t index_lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(index_lanes), index);
  const __m128 low = LogfFour(_mm256_castps256_ps128(z), _mm256_castsi256_si128(k), index_lanes);
  const __m128 high = LogfFour(_mm256_extractf128_ps(z, 1), _mm256_extracti128_si256(k, 1), index_lanes + 4);
  return _mm256_set_m128(high, low);
}

}  // namespace quellan::avx2
