#pragma once
// expf of eight floats at once with AVX2 and FMA, bit for bit the C library's
// expf on a CPU with FMA. Include only from the AVX2 sources: every function
// here is compiled for AVX2 and FMA and may run only where the CPU has them.
//
// The C library (glibc 2.27 and later, sysdeps/ieee754/flt-32/e_expf.c, built
// with FMA on x86-64) evaluates in double: k = round(x·32/ln 2) by adding
// 1.5·2^52, r = x·32/ln 2 - k, exp(x) = 2^(k/32)·(1 + C2·r + C1·r² + C0·r³) with
// 2^(k/32) from a 32-entry table and k/32 in the exponent bits; then rounds to
// float. Every step below is that routine's, the multiply-adds fused exactly
// where its compiled code fuses them (read from its disassembly) and nowhere else:
//   kd+shift = fma(InvLn2N, x, shift)     r = fma(InvLn2N, x, -kd)
//   z = fma(r, C0, C1)   y = fma(r, C2, 1)   y = fma(z, r·r, y)   result = float(y·s)
// Arguments with |x| >= 88 or NaN take the routine's special cases afterwards.
// Expf8 is the whole routine; StartExp and FinishExp split its plain path so that
// a loop over arguments known to be plain can overlap one argument with the next.

#include <immintrin.h>

#include <cstdint>

#define QUELLAN_AVX2_FMA __attribute__((target("avx2,fma")))

namespace quellan::avx2 {

/// f of each lane of `x`, one lane at a time: the way out of a vector function
/// for arguments the C library treats apart.
template <typename F>
QUELLAN_AVX2_FMA inline __m256 EachLane(__m256 x, F f) {
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, x);
  for (float& lane : lanes) lane = f(lane);
  return _mm256_load_ps(lanes);
}

// 2^(i/32) rounded to double, less i·2^47 in its bits: adding k·2^47 for
// k = 32·m + i then adds m to the exponent. The C library's __exp2f_data.tab.
alignas(32) inline constexpr std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

inline constexpr double kInvLn2N = 0x1.71547652b82fep+5;  // 32/ln 2
inline constexpr double kShift = 0x1.8p+52;               // rounds to an integer in the low bits
// The routine's fit of 2^(r/32) - 1 on |r| <= 1/2, near the Taylor terms in brackets.
inline constexpr double kC0 = 0x1.c6af84b912394p-20;  // r³ (ln³2/6 / 32³)
inline constexpr double kC1 = 0x1.ebfce50fac4f3p-13;  // r² (ln²2/2 / 32²)
inline constexpr double kC2 = 0x1.62e42ff0c52d6p-6;   // r (ln 2 / 32)

// The bounds of the special cases, as the C library tests them.
inline constexpr std::int32_t kSpecialAbsBits = 0x42b00000;  // |x| >= 88 or NaN: not the plain path alone
inline constexpr float kOverflowAbove = 0x1.62e42ep6f;       // log(2^128): +inf above
inline constexpr float kUnderflowBelow = -0x1.9fe368p6f;     // log(2^-150): +0 below
inline constexpr float kMayUnderflowBelow = -0x1.9d1d9ep6f;  // log(2^-149): the smallest subnormal below

// 2^(k/32) for every k of an argument in [-104, 89], which holds every one the
// routine takes through its plain path (down to the subnormal results), each
// formed as the routine forms it: the table entry of k mod 32 with k/32 added
// to its exponent bits. Loading a lane's scale whole saves the shift and the
// add of each lane: about a tenth of the estimator's time on this machine. The
// table takes 71 kB; one band's arguments touch a small part of it.
inline constexpr int kLowestK = -4802;  // of -104: round(-104·32/ln 2) = -4801
inline constexpr int kHighestK = 4109;  // of 89
inline constexpr float kScaledLowest = -104.0f;
inline constexpr float kScaledHighest = 89.0f;
struct Scales {
  alignas(64) std::uint64_t bits[kHighestK - kLowestK + 1];
};
inline constexpr Scales kScales = [] {
  Scales scales{};
  for (int k = kLowestK; k <= kHighestK; ++k) {
    const std::uint64_t k_bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(k));
    scales.bits[k - kLowestK] = kExp2Table[k_bits & 31] + (k_bits << 47);
  }
  return scales;
}();

// The plain path split in two. Its state is plain variables, not a struct of
// them, which the compiler would keep in memory: a store and a load in the
// middle of the chain. r_a, r_b: x·32/ln 2 - k of lanes 0-3 and 4-7.

/// Starts the plain path of each lane of `x` (in [-104, 89]): r_a for
/// lanes 0-3, r_b for 4-7, and k into index[0..7], for lanes 0, 1, 4, 5, 2, 3,
/// 6, 7 in that order (one shuffle packs them so). A loop may start the next
/// argument before it finishes this one: the index's trip through memory then
/// overlaps the other argument's polynomial.
QUELLAN_AVX2_FMA inline void StartExp(__m256 x, __m256d& r_a, __m256d& r_b, std::int32_t index[8]) {
  const __m256d inv_ln2n = _mm256_set1_pd(kInvLn2N);
  const __m256d shift = _mm256_set1_pd(kShift);
  const __m256d x_a = _mm256_cvtps_pd(_mm256_castps256_ps128(x));
  const __m256d x_b = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
  // k + 1.5·2^52, k in the low bits.
  const __m256d k_a = _mm256_fmadd_pd(inv_ln2n, x_a, shift);
  const __m256d k_b = _mm256_fmadd_pd(inv_ln2n, x_b, shift);
  r_a = _mm256_fmsub_pd(inv_ln2n, x_a, _mm256_sub_pd(k_a, shift));
  r_b = _mm256_fmsub_pd(inv_ln2n, x_b, _mm256_sub_pd(k_b, shift));
  // The low 32 bits of each k; the scales are loaded by them, where the
  // integer units have room.
  const __m256 k_low = _mm256_shuffle_ps(_mm256_castpd_ps(k_a), _mm256_castpd_ps(k_b), 0x88);
  _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_castps_si256(k_low));
}

// 2^(k/32) of four lanes: the scales of index[first], index[first + 1],
// index[first + 4], index[first + 5].
QUELLAN_AVX2_FMA inline __m256d ScaleOf(const std::int32_t index[8], int first) {
  // Loads through memory beat a gather and lane extractions here.
  const std::uint64_t* of_zero = kScales.bits - kLowestK;
  const auto entry = [index, of_zero](int i) { return static_cast<long long>(of_zero[index[i]]); };
  return _mm256_castsi256_pd(_mm256_set_epi64x(entry(first + 5), entry(first + 4), entry(first + 1), entry(first)));
}

// The polynomial of four lanes times their scale, rounded to float.
QUELLAN_AVX2_FMA inline __m128 FinishFour(__m256d r, __m256d scale) {
  const __m256d z = _mm256_fmadd_pd(r, _mm256_set1_pd(kC0), _mm256_set1_pd(kC1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(kC2), _mm256_set1_pd(1.0));
  y = _mm256_fmadd_pd(z, r2, y);
  return _mm256_cvtpd_ps(_mm256_mul_pd(y, scale));
}

/// The plain-path expf of the eight lanes StartExp began, lanes 0-3 into `low`
/// and 4-7 into `high` (a caller that uses the halves saves joining them).
QUELLAN_AVX2_FMA inline void FinishExp(__m256d r_a, __m256d r_b, const std::int32_t index[8], __m128& low,
                                       __m128& high) {
  low = FinishFour(r_a, ScaleOf(index, 0));
  high = FinishFour(r_b, ScaleOf(index, 2));
}

/// Eight lanes of the plain path at once, for arguments in [-104, 89].
QUELLAN_AVX2_FMA inline __m256 ExpfPlain8(__m256 x) {
  __m256d r_a, r_b;
  alignas(32) std::int32_t index[8];
  StartExp(x, r_a, r_b, index);
  // Kept in memory: the compiler would extract the lanes from the vector instead.
  __asm__("" : "+m"(index));
  __m128 low, high;
  FinishExp(r_a, r_b, index, low, high);
  return _mm256_set_m128(high, low);
}

// The special cases of the lanes of `x` with |x| >= 88 or NaN, over the plain
// results `y`; later cases win, as the C library tests them first.
QUELLAN_AVX2_FMA inline __m128 ExpfSpecial4(__m128 x, __m128 y) {
  // The smallest subnormal as a product formed at run time, so that it flushes
  // to zero exactly when the C library's does.
  __m128 tiny = _mm_set1_ps(0x1.4p-75f);
  __asm__("" : "+x"(tiny));
  tiny = _mm_mul_ps(tiny, tiny);
  y = _mm_blendv_ps(y, tiny, _mm_cmplt_ps(x, _mm_set1_ps(kMayUnderflowBelow)));
  y = _mm_blendv_ps(y, _mm_setzero_ps(), _mm_cmplt_ps(x, _mm_set1_ps(kUnderflowBelow)));
  y = _mm_blendv_ps(y, _mm_set1_ps(__builtin_inff()), _mm_cmpgt_ps(x, _mm_set1_ps(kOverflowAbove)));
  const __m128i bits = _mm_castps_si128(x);
  const __m128i abs_bits = _mm_and_si128(bits, _mm_set1_epi32(0x7fffffff));
  const __m128i not_finite = _mm_cmpgt_epi32(abs_bits, _mm_set1_epi32(0x7f7fffff));
  y = _mm_blendv_ps(y, _mm_add_ps(x, x), _mm_castsi128_ps(not_finite));
  const __m128i minus_infinity = _mm_cmpeq_epi32(bits, _mm_set1_epi32(static_cast<int>(0xff800000u)));
  return _mm_blendv_ps(y, _mm_setzero_ps(), _mm_castsi128_ps(minus_infinity));
}

/// True when some lane of `x` has |x| >= 88 or is NaN: beyond the plain path alone.
QUELLAN_AVX2_FMA inline bool AnySpecial8(__m256 x) {
  const __m256i abs_bits = _mm256_and_si256(_mm256_castps_si256(x), _mm256_set1_epi32(0x7fffffff));
  const __m256i special = _mm256_cmpgt_epi32(abs_bits, _mm256_set1_epi32(kSpecialAbsBits - 1));
  return _mm256_testz_si256(special, special) == 0;
}

/// expf of each lane of `x`, bit for bit the C library's on this CPU.
QUELLAN_AVX2_FMA inline __m256 Expf8(__m256 x) {
  if (__builtin_expect(!AnySpecial8(x), 1)) return ExpfPlain8(x);
  // Lanes outside the scales' range (a NaN one too) are clamped into it: all
  // of them take a special case below, which replaces their plain results.
  const __m256 y = ExpfPlain8(
      _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(kScaledLowest)), _mm256_set1_ps(kScaledHighest)));
  const __m128 low = ExpfSpecial4(_mm256_castps256_ps128(x), _mm256_castps256_ps128(y));
  const __m128 high = ExpfSpecial4(_mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(y, 1));
  return _mm256_set_m128(high, low);
}

}  // namespace quellan::avx2
