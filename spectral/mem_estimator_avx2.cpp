#include "spectral/mem_estimator_avx2.h"

#if defined(__x86_64__)

#include <cmath>
#include <cstdint>

#include "core/angles.h"
#include "spectral/cosf_avx2.h"
#include "spectral/expf_avx2.h"
#include "spectral/logf_avx2.h"
#define QUELLAN_LANES_TARGET QUELLAN_AVX2_FMA
#include "spectral/mem_multipliers_lanes.h"

namespace quellan::mem_avx2 {
namespace {

// -(λ1 cos θ + λ2 sin θ + λ3 cos 2θ + λ4 sin 2θ) of bin i, eight bands at once,
// the products rounded one by one and added from the left as the scalar loop
// does. The multipliers come negated: rounding is symmetric, so the sum of the
// negated products is the negated sum (but for the sign of a zero sum, which
// the exponential does not see).
struct NegatedSums {
  __m256 minus_lambda1, minus_lambda2, minus_lambda3, minus_lambda4;
  const MemTables* tables;

  QUELLAN_AVX2_FMA __m256 operator()(int i) const {
    const __m256 p1 = _mm256_mul_ps(minus_lambda1, _mm256_set1_ps(tables->cos1[i]));
    const __m256 p2 = _mm256_mul_ps(minus_lambda2, _mm256_set1_ps(tables->sin1[i]));
    const __m256 p3 = _mm256_mul_ps(minus_lambda3, _mm256_set1_ps(tables->cos2[i]));
    const __m256 p4 = _mm256_mul_ps(minus_lambda4, _mm256_set1_ps(tables->sin2[i]));
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(p1, p2), p3), p4);
  }
};

// λ0 - λ1 cos θ - λ2 sin θ - λ3 cos 2θ - λ4 sin 2θ of bins 8·block .. 8·block + 7
// of one band, subtracted from the left as the scalar loop does.
struct Exponents {
  __m256 lambda0, lambda1, lambda2, lambda3, lambda4;
  const MemTables* tables;

  QUELLAN_AVX2_FMA __m256 operator()(int block) const {
    const int i = 8 * block;
    __m256 e = _mm256_sub_ps(lambda0, _mm256_mul_ps(lambda1, _mm256_loadu_ps(tables->cos1.data() + i)));
    e = _mm256_sub_ps(e, _mm256_mul_ps(lambda2, _mm256_loadu_ps(tables->sin1.data() + i)));
    e = _mm256_sub_ps(e, _mm256_mul_ps(lambda3, _mm256_loadu_ps(tables->cos2.data() + i)));
    return _mm256_sub_ps(e, _mm256_mul_ps(lambda4, _mm256_loadu_ps(tables->sin2.data() + i)));
  }
};

// Calls use(i, low, high) with expf(argument(i)) (lanes 0-3 in low, 4-7 in
// high) for i = 0 .. n - 1 in order, every argument known to take the plain
// path. Argument i + 2 is formed and argument i + 1 started before argument i
// is finished: the table index's trip through memory and the long chain of
// the start are then hidden behind the other arguments' work (measured: the
// order of the three in the loop matters on this machine).
template <typename Argument, typename Use>
QUELLAN_AVX2_FMA inline void PlainExps(int n, const Argument& argument, Use&& use) {
  alignas(32) std::int32_t index[2][8];
  __m256d r_a, r_b;
  avx2::StartExp(argument(0), r_a, r_b, index[0]);
  __m256 x = n > 1 ? argument(1) : _mm256_setzero_ps();
  for (int i = 0; i < n; ++i) {
    __m256d next_r_a = r_a, next_r_b = r_b;
    if (i + 1 < n) avx2::StartExp(x, next_r_a, next_r_b, index[(i + 1) & 1]);
    if (i + 2 < n) x = argument(i + 2);
    // Kept in memory: the compiler would extract the lanes from the vectors instead.
    __asm__("" : "+m"(index));
    __m128 low, high;
    avx2::FinishExp(r_a, r_b, index[i & 1], low, high);
    use(i, low, high);
    r_a = next_r_a;
    r_b = next_r_b;
  }
}

// The same with the exponential's special cases, for arguments that may need them.
template <typename Argument, typename Use>
QUELLAN_AVX2_FMA inline void CheckedExps(int n, const Argument& argument, Use&& use) {
  for (int i = 0; i < n; ++i) {
    const __m256 y = avx2::Expf8(argument(i));
    use(i, _mm256_castps256_ps128(y), _mm256_extractf128_ps(y, 1));
  }
}

// An upper bound of |λ1 cos θ + λ2 sin θ + λ3 cos 2θ + λ4 sin 2θ| over every θ
// (Cauchy–Schwarz on each pair), lane by lane; the float rounding of the sums
// stays far below the margin kPlainBound leaves.
QUELLAN_AVX2_FMA inline __m256 ReachOf(__m256 lambda1, __m256 lambda2, __m256 lambda3, __m256 lambda4) {
  const __m256 first = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(lambda1, lambda1), _mm256_mul_ps(lambda2, lambda2)));
  const __m256 second = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(lambda3, lambda3), _mm256_mul_ps(lambda4, lambda4)));
  return _mm256_add_ps(first, second);
}

// True when every lane of `bound` is at most kPlainBound (a NaN lane is not).
QUELLAN_AVX2_FMA inline bool AllPlain(__m256 bound) {
  return _mm256_movemask_ps(_mm256_cmp_ps(bound, _mm256_set1_ps(kPlainBound), _CMP_LE_OQ)) == 0xff;
}

// The operations of SetLaneMultipliers on eight lanes.
struct Avx2Lanes {
  using V = __m256;
  static constexpr int kLanes = 8;
  QUELLAN_AVX2_FMA static V Load(const float* x) { return _mm256_load_ps(x); }
  QUELLAN_AVX2_FMA static void Store(float* to, V x) { _mm256_store_ps(to, x); }
  QUELLAN_AVX2_FMA static V Splat(float x) { return _mm256_set1_ps(x); }
  QUELLAN_AVX2_FMA static V Mul(V x, V y) { return _mm256_mul_ps(x, y); }
  QUELLAN_AVX2_FMA static V Add(V x, V y) { return _mm256_add_ps(x, y); }
  QUELLAN_AVX2_FMA static V Sub(V x, V y) { return _mm256_sub_ps(x, y); }
  QUELLAN_AVX2_FMA static V Sqrt(V x) { return _mm256_sqrt_ps(x); }
  QUELLAN_AVX2_FMA static V Cos(V x) { return avx2::Cosf8(x); }
  QUELLAN_AVX2_FMA static V Finite(V n) { return _mm256_cmp_ps(n, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ); }
  QUELLAN_AVX2_FMA static V TooLong(V n) { return _mm256_cmp_ps(n, _mm256_set1_ps(kRenormalisationLimit), _CMP_GT_OQ); }
  QUELLAN_AVX2_FMA static V Renormalised(V lambda, V n) {
    return _mm256_and_ps(Finite(n), _mm256_blendv_ps(lambda, _mm256_div_ps(lambda, n), TooLong(n)));
  }
  QUELLAN_AVX2_FMA static unsigned RenormalisedLanes(V n) {
    const V not_finite = _mm256_andnot_ps(Finite(n), _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_or_ps(not_finite, TooLong(n))));
  }
};

}  // namespace

QUELLAN_AVX2_FMA int SetMultipliers(const MemBand* bands, int count, EightBands& lanes) {
  return SetLaneMultipliers<Avx2Lanes>(bands, count, lanes);
}

// The arithmetic is EstimateBand's, operation for operation (products rounded
// one by one, sums from the left, no fused multiply-add): only the exponential
// and the logarithm are vectorised, and they give the C library's bits. The first loop needs each
// band's sum in the scalar order, so a lane holds a band; the second loop has
// no sum, so it takes one band at a time with eight bins to a vector, which
// writes the rows directly (the blocks that meet the arc).
QUELLAN_AVX2_FMA void FillEightRows(const MemTables& tables, const EightBands& bands, DirectionRow* const rows[8],
                                    DirectionArc arc) {
  const __m256 lambda1 = _mm256_load_ps(bands.lambda1);
  const __m256 lambda2 = _mm256_load_ps(bands.lambda2);
  const __m256 lambda3 = _mm256_load_ps(bands.lambda3);
  const __m256 lambda4 = _mm256_load_ps(bands.lambda4);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const NegatedSums negated_sum{_mm256_xor_ps(lambda1, sign), _mm256_xor_ps(lambda2, sign),
                                _mm256_xor_ps(lambda3, sign), _mm256_xor_ps(lambda4, sign), &tables};
  const __m256 reach = ReachOf(lambda1, lambda2, lambda3, lambda4);

  // Each lane's sum in bin order, lanes 0-3 and 4-7 apart.
  __m128 Z_low = _mm_setzero_ps();
  __m128 Z_high = _mm_setzero_ps();
  const auto add = [&Z_low, &Z_high](int, __m128 low, __m128 high) QUELLAN_AVX2_FMA {
    Z_low = _mm_add_ps(Z_low, low);
    Z_high = _mm_add_ps(Z_high, high);
  };
  if (AllPlain(reach)) {
    PlainExps(kDirectionBins, negated_sum, add);
  } else {
    CheckedExps(kDirectionBins, negated_sum, add);
  }

  alignas(32) float lambda0[8];
  const __m256 Z = _mm256_set_m128(Z_high, Z_low);
  _mm256_store_ps(lambda0, _mm256_xor_ps(sign, avx2::Logf8(_mm256_mul_ps(Z, _mm256_set1_ps(kDirectionBinWidth)))));
  alignas(32) float reach_lanes[8];
  _mm256_store_ps(reach_lanes, reach);

  // A bin's exponent and product do not depend on the other bins: the blocks
  // off the arc are left out (set to 0), and the others keep their bits.
  constexpr int kBlocks = kDirectionBins / 8;
  const BlockSpan span = BlocksMeeting(arc, 8);
  const auto fill = [&](int count, auto block_of) QUELLAN_AVX2_FMA __attribute__((always_inline)) {
    for (int k = 0; k < 8; ++k) {
      if (rows[k] == nullptr) continue;
      const Exponents exponent{_mm256_set1_ps(lambda0[k]),      _mm256_set1_ps(bands.lambda1[k]),
                               _mm256_set1_ps(bands.lambda2[k]), _mm256_set1_ps(bands.lambda3[k]),
                               _mm256_set1_ps(bands.lambda4[k]), &tables};
      const auto exponent_of = [&exponent, block_of](int b) QUELLAN_AVX2_FMA { return exponent(block_of(b)); };
      const __m128 E = _mm_set1_ps(bands.E[k]);
      float* row = rows[k]->data();
      const auto store = [E, row, block_of](int b, __m128 low, __m128 high) QUELLAN_AVX2_FMA {
        float* const at = row + 8 * block_of(b);
        _mm_storeu_ps(at, _mm_mul_ps(E, low));
        _mm_storeu_ps(at + 4, _mm_mul_ps(E, high));
      };
      for (int b = count; b < kBlocks; ++b) _mm256_storeu_ps(row + 8 * block_of(b), _mm256_setzero_ps());
      if (count == 0) continue;
      if (AllPlain(_mm256_set1_ps(std::fabs(lambda0[k]) + reach_lanes[k]))) {
        PlainExps(count, exponent_of, store);
      } else {
        CheckedExps(count, exponent_of, store);
      }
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

}  // namespace quellan::mem_avx2

#else

namespace quellan::mem_avx2 {

// Never called: without AVX2, VectorMathUsable() is false.
int SetMultipliers(const MemBand*, int, EightBands&) { __builtin_trap(); }
void FillEightRows(const MemTables&, const EightBands&, DirectionRow* const[8], DirectionArc) { __builtin_trap(); }

}  // namespace quellan::mem_avx2

#endif
