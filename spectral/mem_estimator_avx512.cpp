#include "spectral/mem_estimator_avx512.h"

#if defined(__x86_64__)

#include <cmath>

#include "spectral/cosf_avx512.h"
#include "spectral/expf_avx512.h"
#include "spectral/logf_avx2.h"
#include "spectral/mem_estimator_avx2.h"
#define QUELLAN_LANES_TARGET QUELLAN_AVX512
#include "spectral/mem_multipliers_lanes.h"

QUELLAN_AVX512_INTRINSICS_WARNINGS_OFF

namespace quellan::mem_avx512 {
namespace {

using mem_avx2::kPlainBound;

// -(λ1 cos θ + λ2 sin θ + λ3 cos 2θ + λ4 sin 2θ) of bin i, sixteen bands at
// once, with the negated multipliers as in mem_estimator_avx2.cpp.
struct NegatedSums {
  __m512 minus_lambda1, minus_lambda2, minus_lambda3, minus_lambda4;
  const MemTables* tables;

  QUELLAN_AVX512 __m512 operator()(int i) const {
    const __m512 p1 = _mm512_mul_ps(minus_lambda1, _mm512_set1_ps(tables->cos1[i]));
    const __m512 p2 = _mm512_mul_ps(minus_lambda2, _mm512_set1_ps(tables->sin1[i]));
    const __m512 p3 = _mm512_mul_ps(minus_lambda3, _mm512_set1_ps(tables->cos2[i]));
    const __m512 p4 = _mm512_mul_ps(minus_lambda4, _mm512_set1_ps(tables->sin2[i]));
    return _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(p1, p2), p3), p4);
  }
};

// λ0 - λ1 cos θ - λ2 sin θ - λ3 cos 2θ - λ4 sin 2θ of bins 16·block .. 16·block + 15
// of one band, subtracted from the left as the scalar loop does.
struct Exponents {
  __m512 lambda0, lambda1, lambda2, lambda3, lambda4;
  const MemTables* tables;

  QUELLAN_AVX512 __m512 operator()(int block) const {
    const int i = 16 * block;
    __m512 e = _mm512_sub_ps(lambda0, _mm512_mul_ps(lambda1, _mm512_loadu_ps(tables->cos1.data() + i)));
    e = _mm512_sub_ps(e, _mm512_mul_ps(lambda2, _mm512_loadu_ps(tables->sin1.data() + i)));
    e = _mm512_sub_ps(e, _mm512_mul_ps(lambda3, _mm512_loadu_ps(tables->cos2.data() + i)));
    return _mm512_sub_ps(e, _mm512_mul_ps(lambda4, _mm512_loadu_ps(tables->sin2.data() + i)));
  }
};

// Calls use(i, low, high) with expf(argument(i)) (lanes 0-7 in low, 8-15 in
// high) for i = 0 .. n - 1 in order. Argument i + 2 is formed and argument
// i + 1 started before argument i is finished: the long chains of the three
// then overlap (a third faster on this machine than one at a time). Unless
// every argument is known to take the exponential's plain path (`plain`),
// each result is checked for the special cases too.
template <typename Argument, typename Use>
QUELLAN_AVX512 inline void Exps(bool plain, int n, const Argument& argument, Use&& use) {
  const avx512::Exp2Registers table = avx512::LoadExp2Table();
  __m512 x = argument(0);
  __m512d k_a, r_a, k_b, r_b;
  avx512::StartExp(x, k_a, r_a, k_b, r_b);
  __m512 x_next = n > 1 ? argument(1) : _mm512_setzero_ps();
  for (int i = 0; i < n; ++i) {
    __m512d next_k_a = k_a, next_r_a = r_a, next_k_b = k_b, next_r_b = r_b;
    if (i + 1 < n) avx512::StartExp(x_next, next_k_a, next_r_a, next_k_b, next_r_b);
    const __m512 x_started = x_next;
    if (i + 2 < n) x_next = argument(i + 2);
    __m256 low, high;
    avx512::FinishExp(table, k_a, r_a, k_b, r_b, low, high);
    if (!plain && __builtin_expect(avx512::SpecialLanes(x) != 0, 0)) {
      const __m512 y = avx512::ExpfSpecial16(x, avx512::Join(low, high));
      low = _mm512_castps512_ps256(y);
      high = _mm512_extractf32x8_ps(y, 1);
    }
    use(i, low, high);
    x = x_started;
    k_a = next_k_a;
    r_a = next_r_a;
    k_b = next_k_b;
    r_b = next_r_b;
  }
}

// An upper bound of |λ1 cos θ + λ2 sin θ + λ3 cos 2θ + λ4 sin 2θ| over every
// θ, lane by lane, as mem_estimator_avx2.cpp's ReachOf.
QUELLAN_AVX512 inline __m512 ReachOf(__m512 lambda1, __m512 lambda2, __m512 lambda3, __m512 lambda4) {
  const __m512 first = _mm512_sqrt_ps(_mm512_add_ps(_mm512_mul_ps(lambda1, lambda1), _mm512_mul_ps(lambda2, lambda2)));
  const __m512 second = _mm512_sqrt_ps(_mm512_add_ps(_mm512_mul_ps(lambda3, lambda3), _mm512_mul_ps(lambda4, lambda4)));
  return _mm512_add_ps(first, second);
}

// True when every lane of `bound` is at most kPlainBound (a NaN lane is not).
QUELLAN_AVX512 inline bool AllPlain(__m512 bound) {
  return _mm512_cmp_ps_mask(bound, _mm512_set1_ps(kPlainBound), _CMP_LE_OQ) == 0xffff;
}

// The operations of SetLaneMultipliers on sixteen lanes.
struct Avx512Lanes {
  using V = __m512;
  static constexpr int kLanes = 16;
  QUELLAN_AVX512 static V Load(const float* x) { return _mm512_load_ps(x); }
  QUELLAN_AVX512 static void Store(float* to, V x) { _mm512_store_ps(to, x); }
  QUELLAN_AVX512 static V Splat(float x) { return _mm512_set1_ps(x); }
  QUELLAN_AVX512 static V Mul(V x, V y) { return _mm512_mul_ps(x, y); }
  QUELLAN_AVX512 static V Add(V x, V y) { return _mm512_add_ps(x, y); }
  QUELLAN_AVX512 static V Sub(V x, V y) { return _mm512_sub_ps(x, y); }
  QUELLAN_AVX512 static V Sqrt(V x) { return _mm512_sqrt_ps(x); }
  QUELLAN_AVX512 static V Cos(V x) { return avx512::Cosf16(x); }
  QUELLAN_AVX512 static __mmask16 Finite(V n) {
    return _mm512_cmp_ps_mask(n, _mm512_set1_ps(__builtin_inff()), _CMP_LT_OQ);
  }
  QUELLAN_AVX512 static __mmask16 TooLong(V n) {
    return _mm512_cmp_ps_mask(n, _mm512_set1_ps(kRenormalisationLimit), _CMP_GT_OQ);
  }
  QUELLAN_AVX512 static V Renormalised(V lambda, V n) {
    return _mm512_maskz_mov_ps(Finite(n), _mm512_mask_div_ps(lambda, TooLong(n), lambda, n));
  }
  QUELLAN_AVX512 static unsigned RenormalisedLanes(V n) {
    return static_cast<unsigned>(static_cast<__mmask16>(~Finite(n)) | TooLong(n));
  }
};

}  // namespace

QUELLAN_AVX512 int SetMultipliers(const MemBand* bands, int count, SixteenBands& lanes) {
  return SetLaneMultipliers<Avx512Lanes>(bands, count, lanes);
}

// mem_avx2::FillEightRows at sixteen lanes: the same operations in the same
// order, the second loop sixteen bins a vector (144 = 9 · 16) on the blocks that meet the arc.
QUELLAN_AVX512 void FillSixteenRows(const MemTables& tables, const SixteenBands& bands, DirectionRow* const rows[16],
                                    DirectionArc arc) {
  const __m512 lambda1 = _mm512_load_ps(bands.lambda1);
  const __m512 lambda2 = _mm512_load_ps(bands.lambda2);
  const __m512 lambda3 = _mm512_load_ps(bands.lambda3);
  const __m512 lambda4 = _mm512_load_ps(bands.lambda4);
  const __m512 sign = _mm512_set1_ps(-0.0f);
  const NegatedSums negated_sum{_mm512_xor_ps(lambda1, sign), _mm512_xor_ps(lambda2, sign),
                                _mm512_xor_ps(lambda3, sign), _mm512_xor_ps(lambda4, sign), &tables};
  const __m512 reach = ReachOf(lambda1, lambda2, lambda3, lambda4);

  // Each lane's sum in bin order, lanes 0-7 and 8-15 apart.
  __m256 Z_low = _mm256_setzero_ps();
  __m256 Z_high = _mm256_setzero_ps();
  Exps(AllPlain(reach), kDirectionBins, negated_sum, [&Z_low, &Z_high](int, __m256 low, __m256 high) QUELLAN_AVX512 {
    Z_low = _mm256_add_ps(Z_low, low);
    Z_high = _mm256_add_ps(Z_high, high);
  });

  alignas(64) float lambda0[16];
  const __m256 width = _mm256_set1_ps(kDirectionBinWidth);
  const __m256 sign8 = _mm256_set1_ps(-0.0f);
  _mm256_store_ps(lambda0, _mm256_xor_ps(sign8, avx2::Logf8(_mm256_mul_ps(Z_low, width))));
  _mm256_store_ps(lambda0 + 8, _mm256_xor_ps(sign8, avx2::Logf8(_mm256_mul_ps(Z_high, width))));
  alignas(64) float reach_lanes[16];
  _mm512_store_ps(reach_lanes, reach);

  // The blocks that meet the arc, as in mem_estimator_avx2.cpp.
  constexpr int kBlocks = kDirectionBins / 16;
  static_assert(kBlocks * 16 == kDirectionBins);
  const mem_avx2::BlockSpan span = mem_avx2::BlocksMeeting(arc, 16);
  const auto fill = [&](int count, auto block_of) QUELLAN_AVX512 __attribute__((always_inline)) {
    for (int k = 0; k < 16; ++k) {
      if (rows[k] == nullptr) continue;
      const Exponents exponent{_mm512_set1_ps(lambda0[k]),      _mm512_set1_ps(bands.lambda1[k]),
                               _mm512_set1_ps(bands.lambda2[k]), _mm512_set1_ps(bands.lambda3[k]),
                               _mm512_set1_ps(bands.lambda4[k]), &tables};
      const auto exponent_of = [&exponent, block_of](int b) QUELLAN_AVX512 { return exponent(block_of(b)); };
      const __m256 E = _mm256_set1_ps(bands.E[k]);
      float* row = rows[k]->data();
      for (int b = count; b < kBlocks; ++b) _mm512_storeu_ps(row + 16 * block_of(b), _mm512_setzero_ps());
      if (count == 0) continue;
      const bool plain = std::fabs(lambda0[k]) + reach_lanes[k] <= kPlainBound;
      Exps(plain, count, exponent_of, [E, row, block_of](int b, __m256 low, __m256 high) QUELLAN_AVX512 {
        float* const at = row + 16 * block_of(b);
        _mm256_storeu_ps(at, _mm256_mul_ps(E, low));
        _mm256_storeu_ps(at + 8, _mm256_mul_ps(E, high));
      });
    }
  };
  // The whole circle on its own: a known count of blocks in order runs faster.
  if (span.count == kBlocks) {
    fill(kBlocks, [](int b) { return b; });
  } else {
    fill(span.count, [first = span.first](int b) {
      const int block = first + b;
      return block < kBlocks ? block : block - kBlocks;
    });
  }
}

}  // namespace quellan::mem_avx512

#else

namespace quellan::mem_avx512 {

// Never called: without AVX-512, VectorMathAvx512Usable() is false.
int SetMultipliers(const MemBand*, int, SixteenBands&) { __builtin_trap(); }
void FillSixteenRows(const MemTables&, const SixteenBands&, DirectionRow* const[16], DirectionArc) {
  __builtin_trap();
}

}  // namespace quellan::mem_avx512

#endif
