#include "spectral/mem_estimator_avx512.h"

#if defined(__x86_64__)

#include <cmath>
#include <type_traits>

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
// once (eight: lanes 0-7 alone), with the negated multipliers as in
// mem_estimator_avx2.cpp.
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
  QUELLAN_AVX512 __m256 Eight(int i) const {
    const __m256 p1 = _mm256_mul_ps(_mm512_castps512_ps256(minus_lambda1), _mm256_set1_ps(tables->cos1[i]));
    const __m256 p2 = _mm256_mul_ps(_mm512_castps512_ps256(minus_lambda2), _mm256_set1_ps(tables->sin1[i]));
    const __m256 p3 = _mm256_mul_ps(_mm512_castps512_ps256(minus_lambda3), _mm256_set1_ps(tables->cos2[i]));
    const __m256 p4 = _mm256_mul_ps(_mm512_castps512_ps256(minus_lambda4), _mm256_set1_ps(tables->sin2[i]));
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(p1, p2), p3), p4);
  }
};

// The second loop's blocks of eight bins, as mem_avx2's: it takes two at a
// time, sixteen bins a vector.
constexpr int kBlocks = kDirectionBins / 8;
static_assert(kBlocks * 8 == kDirectionBins);

// The sixteen bins of `table` from block `block` on, going on from bin 1 past
// bin 144 where `kMayWrap` lets `block` be the last block.
template <bool kMayWrap>
QUELLAN_AVX512 inline __m512 SixteenBins(const DirectionRow& table, int block) {
  if (!kMayWrap || block + 1 < kBlocks) return _mm512_loadu_ps(table.data() + 8 * block);
  return avx512::Join(_mm256_loadu_ps(table.data() + 8 * block), _mm256_loadu_ps(table.data()));
}

// λ0 - λ1 cos θ - λ2 sin θ - λ3 cos 2θ - λ4 sin 2θ of those sixteen bins of
// one band, subtracted from the left as the scalar loop does.
template <bool kMayWrap>
struct Exponents {
  __m512 lambda0, lambda1, lambda2, lambda3, lambda4;
  const MemTables* tables;

  QUELLAN_AVX512 __m512 operator()(int block) const {
    __m512 e = _mm512_sub_ps(lambda0, _mm512_mul_ps(lambda1, SixteenBins<kMayWrap>(tables->cos1, block)));
    e = _mm512_sub_ps(e, _mm512_mul_ps(lambda2, SixteenBins<kMayWrap>(tables->sin1, block)));
    e = _mm512_sub_ps(e, _mm512_mul_ps(lambda3, SixteenBins<kMayWrap>(tables->cos2, block)));
    return _mm512_sub_ps(e, _mm512_mul_ps(lambda4, SixteenBins<kMayWrap>(tables->sin2, block)));
  }
};

// The exponential's plain path begun on sixteen lanes (two halves of eight
// doubles) or on eight (one), as plain variables the loop below keeps in registers.
template <int kHalves>
struct Started {
  __m512d k[kHalves], r[kHalves];
};

QUELLAN_AVX512 inline Started<2> Start(__m512 x) {
  Started<2> s;
  avx512::StartExp(x, s.k[0], s.r[0], s.k[1], s.r[1]);
  return s;
}
QUELLAN_AVX512 inline Started<1> Start(__m256 x) {
  Started<1> s;
  avx512::StartEight(x, s.k[0], s.r[0]);
  return s;
}

// Calls use(i, y) with expf(argument(i)) for i = 0 .. n - 1 in order, y[0]
// holding lanes 0-7 and y[1] (of a sixteen-lane argument) lanes 8-15.
// Argument i + 2 is formed and argument i + 1 started before argument i is
// finished: the long chains of the three then overlap (a third faster on this
// machine than one at a time). Unless every argument is known to take the
// exponential's plain path (`plain`), each result is checked for the special
// cases too.
template <typename Argument, typename Use>
QUELLAN_AVX512 inline void Exps(bool plain, int n, const Argument& argument, Use&& use) {
  using Float = decltype(argument(0));
  constexpr int kHalves = sizeof(Float) / sizeof(__m256);
  const avx512::Exp2Registers table = avx512::LoadExp2Table();
  Float x = argument(0);
  Started<kHalves> started = Start(x);
  Float x_next = n > 1 ? argument(1) : Float{};
  for (int i = 0; i < n; ++i) {
    Started<kHalves> next = started;
    if (i + 1 < n) next = Start(x_next);
    const Float x_started = x_next;
    if (i + 2 < n) x_next = argument(i + 2);
    __m256 y[kHalves];
    __m512d scale[2];
    avx512::ScalesOf(table, started.k[0], started.k[kHalves - 1], scale[0], scale[1]);
    for (int h = 0; h < kHalves; ++h) y[h] = avx512::FinishEight(started.r[h], scale[h]);
    if (!plain) {
      if constexpr (kHalves == 2) {
        if (__builtin_expect(avx512::SpecialLanes(x) != 0, 0)) {
          const __m512 special = avx512::ExpfSpecial16(x, avx512::Join(y[0], y[1]));
          y[0] = _mm512_castps512_ps256(special);
          y[1] = _mm512_extractf32x8_ps(special, 1);
        }
      } else {
        const __m512 wide = _mm512_zextps256_ps512(x);
        if (__builtin_expect(avx512::SpecialLanes(wide) != 0, 0)) {
          y[0] = _mm512_castps512_ps256(avx512::ExpfSpecial16(wide, _mm512_zextps256_ps512(y[0])));
        }
      }
    }
    use(i, y);
    x = x_started;
    started = next;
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
// order. The first loop takes eight lanes alone where no row is asked of the
// others (half the work); the second loop takes the blocks of eight bins that
// meet the arc, as mem_avx2's, two blocks a vector.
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
  bool eight_lanes = true;
  for (int k = 8; k < 16; ++k) eight_lanes = eight_lanes && rows[k] == nullptr;

  // Each lane's sum in bin order, lanes 0-7 and 8-15 apart.
  __m256 Z_low = _mm256_setzero_ps();
  __m256 Z_high = _mm256_setzero_ps();
  if (eight_lanes) {
    const auto argument = [&negated_sum](int i) QUELLAN_AVX512 { return negated_sum.Eight(i); };
    Exps(AllPlain(reach), kDirectionBins, argument,
         [&Z_low](int, const __m256* y) QUELLAN_AVX512 { Z_low = _mm256_add_ps(Z_low, y[0]); });
  } else {
    Exps(AllPlain(reach), kDirectionBins, negated_sum, [&Z_low, &Z_high](int, const __m256* y) QUELLAN_AVX512 {
      Z_low = _mm256_add_ps(Z_low, y[0]);
      Z_high = _mm256_add_ps(Z_high, y[1]);
    });
  }

  alignas(64) float lambda0[16];
  const __m256 width = _mm256_set1_ps(kDirectionBinWidth);
  const __m256 sign8 = _mm256_set1_ps(-0.0f);
  _mm256_store_ps(lambda0, _mm256_xor_ps(sign8, avx2::Logf8(_mm256_mul_ps(Z_low, width))));
  if (!eight_lanes) _mm256_store_ps(lambda0 + 8, _mm256_xor_ps(sign8, avx2::Logf8(_mm256_mul_ps(Z_high, width))));
  alignas(64) float reach_lanes[16];
  _mm512_store_ps(reach_lanes, reach);

  // The blocks that meet the arc, `count` of them from `first` on: vector v
  // takes blocks first + 2v and the one after it round the circle, and where
  // `count` is odd the last vector's second block is not the arc's (it is
  // set to 0 with the blocks off the arc).
  const mem_avx2::BlockSpan span = mem_avx2::BlocksMeeting(arc, 8);
  const auto fill = [&](auto may_wrap, int count, auto block_of) QUELLAN_AVX512 __attribute__((always_inline)) {
    const int vectors = (count + 1) / 2;
    for (int k = 0; k < 16; ++k) {
      if (rows[k] == nullptr) continue;
      const Exponents<decltype(may_wrap)::value> exponent{
          _mm512_set1_ps(lambda0[k]),      _mm512_set1_ps(bands.lambda1[k]), _mm512_set1_ps(bands.lambda2[k]),
          _mm512_set1_ps(bands.lambda3[k]), _mm512_set1_ps(bands.lambda4[k]), &tables};
      const auto exponent_of = [&exponent, block_of](int v) QUELLAN_AVX512 { return exponent(block_of(2 * v)); };
      const __m256 E = _mm256_set1_ps(bands.E[k]);
      float* row = rows[k]->data();
      for (int b = count; b < kBlocks; ++b) _mm256_storeu_ps(row + 8 * block_of(b), _mm256_setzero_ps());
      if (count == 0) continue;
      const bool plain = std::fabs(lambda0[k]) + reach_lanes[k] <= kPlainBound;
      Exps(plain, vectors, exponent_of, [E, row, block_of, count](int v, const __m256* y) QUELLAN_AVX512 {
        _mm256_storeu_ps(row + 8 * block_of(2 * v), _mm256_mul_ps(E, y[0]));
        if (2 * v + 1 < count) _mm256_storeu_ps(row + 8 * block_of(2 * v + 1), _mm256_mul_ps(E, y[1]));
      });
    }
  };
  // The whole circle on its own: a known count of blocks in order runs faster.
  if (span.count == kBlocks) {
    fill(std::false_type{}, kBlocks, [](int b) { return b; });
  } else {
    fill(std::true_type{}, span.count, [first = span.first](int b) {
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
