#pragma once
// expf of sixteen floats at once with AVX-512, bit for bit the C library's expf
// on a CPU with FMA. Include only from the vector sources: every function here
// is compiled for AVX-512 (F, DQ, VL, BW) and may run only where
// Avx512PathsEnabled().
//
// The steps, constants and fusions are those of expf_avx2.h (which explains
// them), on eight doubles a register instead of four. Only the scale 2^(k/32)
// is found otherwise: the 32-entry table sits in registers, permutes pick each
// lane's entry by k mod 32, and k/32 goes into its exponent bits as the C
// library adds it, by k·2^47 added to the bits. That needs no memory and holds
// for every k, so the special cases need no clamped arguments either. (On this
// machine: twice the eight-lane speed; the big table of expf_avx2.h
// through gathers was no faster than eight lanes.)

#include <immintrin.h>

#include <cstdint>

#include "core/vector_paths.h"
#include "spectral/expf_avx2.h"

#define QUELLAN_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")))

#pragma GCC diagnostic push
QUELLAN_AVX512_INTRINSICS_WARNINGS_OFF

namespace quellan::avx512 {

// The table of expf_avx2.h as the low and the high halves of its entries,
// each half's 32 entries in two registers: one permute of 32-bit lanes then
// picks sixteen lanes' halves by k mod 32.
struct Exp2Halves {
  alignas(64) std::uint32_t low[32];
  alignas(64) std::uint32_t high[32];
};
inline constexpr Exp2Halves kExp2Halves = [] {
  Exp2Halves halves{};
  for (int i = 0; i < 32; ++i) {
    halves.low[i] = static_cast<std::uint32_t>(avx2::kExp2Table[i]);
    halves.high[i] = static_cast<std::uint32_t>(avx2::kExp2Table[i] >> 32);
  }
  return halves;
}();

struct Exp2Registers {
  __m512i low[2], high[2];
};

QUELLAN_AVX512 inline Exp2Registers LoadExp2Table() {
  Exp2Registers table;
  for (int i = 0; i < 2; ++i) {
    table.low[i] = _mm512_load_si512(kExp2Halves.low + 16 * i);
    table.high[i] = _mm512_load_si512(kExp2Halves.high + 16 * i);
  }
  return table;
}

// 2^(k/32) of sixteen lanes, lanes 0-7 into scale_a and 8-15 into scale_b,
// from k + 1.5·2^52 rounded to double (k in the low 32 bits of each lane's
// bits). The table entry of k mod 32 gets k·2^47 added to its bits, as the C
// library adds the same bits shifted: that is k·2^15 added to its high half.
QUELLAN_AVX512 inline void ScalesOf(const Exp2Registers& table, __m512d k_a, __m512d k_b, __m512d& scale_a,
                                    __m512d& scale_b) {
  // The sixteen k in the order that the unpacks below pair back into lanes:
  // 128-bit lane j holds lanes 2j and 2j + 1 of k_a, then the same of k_b.
  const __m512i order = _mm512_setr_epi32(0, 2, 16, 18, 4, 6, 20, 22, 8, 10, 24, 26, 12, 14, 28, 30);
  const __m512i k = _mm512_permutex2var_epi32(_mm512_castpd_si512(k_a), order, _mm512_castpd_si512(k_b));
  const __m512i low = _mm512_permutex2var_epi32(table.low[0], k, table.low[1]);
  const __m512i high = _mm512_add_epi32(_mm512_permutex2var_epi32(table.high[0], k, table.high[1]),
                                        _mm512_slli_epi32(k, 15));
  scale_a = _mm512_castsi512_pd(_mm512_unpacklo_epi32(low, high));
  scale_b = _mm512_castsi512_pd(_mm512_unpackhi_epi32(low, high));
}

// The plain path split in two, as in expf_avx2.h, so that a loop may start one
// argument before it finishes the one before. k: k + 1.5·2^52 of each lane,
// r: x·32/ln 2 - k; lanes 0-7 in the _a variables, 8-15 in the _b ones.
QUELLAN_AVX512 inline void StartEight(__m256 x_float, __m512d& k, __m512d& r) {
  const __m512d inv_ln2n = _mm512_set1_pd(avx2::kInvLn2N);
  const __m512d shift = _mm512_set1_pd(avx2::kShift);
  const __m512d x = _mm512_cvtps_pd(x_float);
  k = _mm512_fmadd_pd(inv_ln2n, x, shift);
  r = _mm512_fmsub_pd(inv_ln2n, x, _mm512_sub_pd(k, shift));
}

// The polynomial of eight lanes times their scale, rounded to float.
QUELLAN_AVX512 inline __m256 FinishEight(__m512d r, __m512d scale) {
  const __m512d z = _mm512_fmadd_pd(r, _mm512_set1_pd(avx2::kC0), _mm512_set1_pd(avx2::kC1));
  const __m512d r2 = _mm512_mul_pd(r, r);
  __m512d y = _mm512_fmadd_pd(r, _mm512_set1_pd(avx2::kC2), _mm512_set1_pd(1.0));
  y = _mm512_fmadd_pd(z, r2, y);
  return _mm512_cvtpd_ps(_mm512_mul_pd(y, scale));
}

/// Starts the plain path of every lane of `x` (|x| < 88).
QUELLAN_AVX512 inline void StartExp(__m512 x, __m512d& k_a, __m512d& r_a, __m512d& k_b, __m512d& r_b) {
  StartEight(_mm512_castps512_ps256(x), k_a, r_a);
  StartEight(_mm512_extractf32x8_ps(x, 1), k_b, r_b);
}

/// Finishes what StartExp began: the plain-path expf of lanes 0-7 into `low`
/// and 8-15 into `high` (a caller that uses the halves saves joining them).
QUELLAN_AVX512 inline void FinishExp(const Exp2Registers& table, __m512d k_a, __m512d r_a, __m512d k_b, __m512d r_b,
                                     __m256& low, __m256& high) {
  __m512d scale_a, scale_b;
  ScalesOf(table, k_a, k_b, scale_a, scale_b);
  low = FinishEight(r_a, scale_a);
  high = FinishEight(r_b, scale_b);
}

/// The plain-path expf of every lane of `x` (|x| < 88) into halves as FinishExp.
QUELLAN_AVX512 inline void ExpfPlainHalves(const Exp2Registers& table, __m512 x, __m256& low, __m256& high) {
  __m512d k_a, r_a, k_b, r_b;
  StartExp(x, k_a, r_a, k_b, r_b);
  FinishExp(table, k_a, r_a, k_b, r_b, low, high);
}

QUELLAN_AVX512 inline __m512 Join(__m256 low, __m256 high) {
  return _mm512_insertf32x8(_mm512_castps256_ps512(low), high, 1);
}

/// True when some lane of `x` has |x| >= 88 or is NaN: beyond the plain path alone.
QUELLAN_AVX512 inline __mmask16 SpecialLanes(__m512 x) {
  const __m512i abs_bits = _mm512_and_si512(_mm512_castps_si512(x), _mm512_set1_epi32(0x7fffffff));
  return _mm512_cmpge_epi32_mask(abs_bits, _mm512_set1_epi32(avx2::kSpecialAbsBits));
}

// The special cases of the lanes of `x` with |x| >= 88 or NaN over the plain
// results `y`, in the order of expf_avx2.h's ExpfSpecial4: later cases win.
QUELLAN_AVX512 inline __m512 ExpfSpecial16(__m512 x, __m512 y) {
  // The smallest subnormal as a product formed at run time, so that it flushes
  // to zero exactly when the C library's does.
  __m512 tiny = _mm512_set1_ps(0x1.4p-75f);
  __asm__("" : "+v"(tiny));
  tiny = _mm512_mul_ps(tiny, tiny);
  y = _mm512_mask_mov_ps(y, _mm512_cmp_ps_mask(x, _mm512_set1_ps(avx2::kMayUnderflowBelow), _CMP_LT_OS), tiny);
  y = _mm512_mask_mov_ps(y, _mm512_cmp_ps_mask(x, _mm512_set1_ps(avx2::kUnderflowBelow), _CMP_LT_OS),
                         _mm512_setzero_ps());
  y = _mm512_mask_mov_ps(y, _mm512_cmp_ps_mask(x, _mm512_set1_ps(avx2::kOverflowAbove), _CMP_GT_OS),
                         _mm512_set1_ps(__builtin_inff()));
  const __m512i bits = _mm512_castps_si512(x);
  const __m512i abs_bits = _mm512_and_si512(bits, _mm512_set1_epi32(0x7fffffff));
  const __mmask16 not_finite = _mm512_cmpgt_epi32_mask(abs_bits, _mm512_set1_epi32(0x7f7fffff));
  y = _mm512_mask_mov_ps(y, not_finite, _mm512_add_ps(x, x));
  const __mmask16 minus_infinity = _mm512_cmpeq_epi32_mask(bits, _mm512_set1_epi32(static_cast<int>(0xff800000u)));
  return _mm512_mask_mov_ps(y, minus_infinity, _mm512_setzero_ps());
}

/// expf of each lane of `x`, bit for bit the C library's on this CPU.
QUELLAN_AVX512 inline __m512 Expf16(const Exp2Registers& table, __m512 x) {
  __m256 low, high;
  ExpfPlainHalves(table, x, low, high);
  const __m512 y = Join(low, high);
  if (__builtin_expect(SpecialLanes(x) == 0, 1)) return y;
  return ExpfSpecial16(x, y);
}

}  // namespace quellan::avx512

#pragma GCC diagnostic pop
