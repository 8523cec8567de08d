// The exact maximum-entropy distribution of the four buoy coefficients, by
// Newton's iteration on its four multipliers.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "spectral/directional_estimators.h"
#include "spectral/vector_math.h"

#if defined(__x86_64__)
#include "spectral/expf_avx2.h"
#endif

namespace quellan {
namespace {

// cos kθ and sin kθ of the bins for k = 3 and 4: with the tables' first two
// harmonics they give every product of two of cos θ, sin θ, cos 2θ, sin 2θ
// (cos θ cos 2θ = (cos θ + cos 3θ) / 2, and so on), which is the Hessian.
struct HigherHarmonics {
  DirectionRow cos3{}, sin3{}, cos4{}, sin4{};
};

const HigherHarmonics& Harmonics() {
  static const HigherHarmonics harmonics = [] {
    HigherHarmonics h;
    for (int d = 1; d <= kDirectionBins; ++d) {
      const float theta = static_cast<float>(d) * kDirectionBinWidth;
      h.cos3[static_cast<size_t>(d - 1)] = std::cos(3.0f * theta);
      h.sin3[static_cast<size_t>(d - 1)] = std::sin(3.0f * theta);
      h.cos4[static_cast<size_t>(d - 1)] = std::cos(4.0f * theta);
      h.sin4[static_cast<size_t>(d - 1)] = std::sin(4.0f * theta);
    }
    return h;
  }();
  return harmonics;
}

// Multipliers of cos θ, sin θ, cos 2θ, sin 2θ: the distribution is
// exp(-(λ1 cos θ + λ2 sin θ + λ3 cos 2θ + λ4 sin 2θ)) / Z.
using Lambdas = std::array<float, 4>;

// The distribution of some multipliers: its unnormalised weights, the
// expectations of the first four harmonics, and the dual objective.
struct Evaluation {
  DirectionRow weights{};           // exp(exponent - shift): the shift is the exponents' bound or largest
  float sum = 0.0f;                 // of the weights
  std::array<float, 8> harmonic{};  // E[cos kθ], E[sin kθ], k = 1..4, in that order
  float objective = 0.0f;           // log ∫ exp(-λ·f) dθ + λ·m, convex in λ
};

// Sums of eight interleaved lanes, added at the end: independent chains, and
// the same order whatever path computed the weights.
constexpr size_t kLanes = 8;

// The rows whose weighted sums Evaluate needs, in the order of Evaluation::harmonic.
std::array<const DirectionRow*, 8> HarmonicRows(const MemTables& tables) {
  const HigherHarmonics& h = Harmonics();
  return {&tables.cos1, &tables.sin1, &tables.cos2, &tables.sin2, &h.cos3, &h.sin3, &h.cos4, &h.sin4};
}

// An upper bound of every exponent -λ·f(θ) (Cauchy–Schwarz on each pair); up to
// this bound the exponents are shifted by it instead of by their largest, which
// saves a pass over the bins and leaves every weight above e^-80, far from underflow.
constexpr float kBoundShiftLimit = 40.0f;

float ReachOf(const Lambdas& l) {
  return std::sqrt(l[0] * l[0] + l[1] * l[1]) + std::sqrt(l[2] * l[2] + l[3] * l[3]);
}

// -(λ1 cos θ + λ2 sin θ + λ3 cos 2θ + λ4 sin 2θ) of every bin, the products
// rounded one by one and added from the left, less `shift` (or, when it is not
// given, less the largest of them) into `w`; returns the shift.
float ScalarExponents(const MemTables& tables, const Lambdas& lambda, std::optional<float> shift, DirectionRow& w) {
  float largest = -__builtin_inff();
  for (size_t i = 0; i < w.size(); ++i) {
    const float exponent = -(lambda[0] * tables.cos1[i] + lambda[1] * tables.sin1[i] + lambda[2] * tables.cos2[i] +
                             lambda[3] * tables.sin2[i]);
    w[i] = exponent;
    largest = std::max(largest, exponent);
  }
  const float by = shift.value_or(largest);
  for (float& x : w) x -= by;
  return by;
}

// The sums of w and of w times each harmonic row, bin i in lane i mod 8,
// the lanes then added from the first: total[8] is the sum of w.
void ScalarSums(const std::array<const DirectionRow*, 8>& f, const DirectionRow& w, float total[9]) {
  float sums[9][kLanes] = {};
  for (size_t i = 0; i < w.size(); i += kLanes) {
    for (size_t l = 0; l < kLanes; ++l) sums[8][l] += w[i + l];
    for (size_t k = 0; k < 8; ++k) {
      for (size_t l = 0; l < kLanes; ++l) sums[k][l] += w[i + l] * (*f[k])[i + l];
    }
  }
  for (int k = 0; k < 9; ++k) {
    total[k] = 0.0f;
    for (size_t l = 0; l < kLanes; ++l) total[k] += sums[k][l];
  }
}

#if defined(__x86_64__)

// The two loops above with AVX2, operation for operation (no fused
// multiply-add): the same bits.
QUELLAN_AVX2_FMA float VectorExponents(const MemTables& tables, const Lambdas& lambda, DirectionRow& w) {
  const __m256 l1 = _mm256_set1_ps(lambda[0]);
  const __m256 l2 = _mm256_set1_ps(lambda[1]);
  const __m256 l3 = _mm256_set1_ps(lambda[2]);
  const __m256 l4 = _mm256_set1_ps(lambda[3]);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  __m256 largest = _mm256_set1_ps(-__builtin_inff());
  for (size_t i = 0; i < w.size(); i += kLanes) {
    __m256 sum = _mm256_mul_ps(l1, _mm256_loadu_ps(tables.cos1.data() + i));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(l2, _mm256_loadu_ps(tables.sin1.data() + i)));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(l3, _mm256_loadu_ps(tables.cos2.data() + i)));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(l4, _mm256_loadu_ps(tables.sin2.data() + i)));
    const __m256 exponent = _mm256_xor_ps(sum, sign);
    _mm256_storeu_ps(w.data() + i, exponent);
    largest = _mm256_max_ps(largest, exponent);
  }
  alignas(32) float lanes[kLanes];
  _mm256_store_ps(lanes, largest);
  const float most = *std::max_element(lanes, lanes + kLanes);
  const __m256 shift = _mm256_set1_ps(most);
  for (size_t i = 0; i < w.size(); i += kLanes) {
    _mm256_storeu_ps(w.data() + i, _mm256_sub_ps(_mm256_loadu_ps(w.data() + i), shift));
  }
  return most;
}

QUELLAN_AVX2_FMA void VectorSums(const std::array<const DirectionRow*, 8>& f, const DirectionRow& w, float total[9]) {
  __m256 sums[9];
  for (__m256& s : sums) s = _mm256_setzero_ps();
  for (size_t i = 0; i < w.size(); i += kLanes) {
    const __m256 weights = _mm256_loadu_ps(w.data() + i);
    sums[8] = _mm256_add_ps(sums[8], weights);
    for (size_t k = 0; k < 8; ++k) {
      sums[k] = _mm256_add_ps(sums[k], _mm256_mul_ps(weights, _mm256_loadu_ps(f[k]->data() + i)));
    }
  }
  alignas(32) float lanes[kLanes];
  for (int k = 0; k < 9; ++k) {
    _mm256_store_ps(lanes, sums[k]);
    total[k] = 0.0f;
    for (size_t l = 0; l < kLanes; ++l) total[k] += lanes[l];
  }
}

// The exponents of VectorExponents less a given shift, in one pass.
QUELLAN_AVX2_FMA void VectorShiftedExponents(const MemTables& tables, const Lambdas& lambda, float shift,
                                             DirectionRow& w) {
  const __m256 l1 = _mm256_set1_ps(lambda[0]);
  const __m256 l2 = _mm256_set1_ps(lambda[1]);
  const __m256 l3 = _mm256_set1_ps(lambda[2]);
  const __m256 l4 = _mm256_set1_ps(lambda[3]);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256 by = _mm256_set1_ps(shift);
  for (size_t i = 0; i < w.size(); i += kLanes) {
    __m256 sum = _mm256_mul_ps(l1, _mm256_loadu_ps(tables.cos1.data() + i));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(l2, _mm256_loadu_ps(tables.sin1.data() + i)));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(l3, _mm256_loadu_ps(tables.cos2.data() + i)));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(l4, _mm256_loadu_ps(tables.sin2.data() + i)));
    _mm256_storeu_ps(w.data() + i, _mm256_sub_ps(_mm256_xor_ps(sum, sign), by));
  }
}

// std::exp of every bin in place, for exponents known to take the exponential's
// plain path (within [-80, 0]: shifted by their bound); the next block's start
// overlaps the current one's finish, as the closed form's loops do.
QUELLAN_AVX2_FMA void PlainExpsInPlace(DirectionRow& w) {
  constexpr int kBlocks = kDirectionBins / static_cast<int>(kLanes);
  alignas(32) std::int32_t index[2][8];
  __m256d r_a, r_b;
  avx2::StartExp(_mm256_loadu_ps(w.data()), r_a, r_b, index[0]);
  for (int block = 0; block < kBlocks; ++block) {
    __m256d next_a = r_a, next_b = r_b;
    if (block + 1 < kBlocks) {
      avx2::StartExp(_mm256_loadu_ps(w.data() + 8 * (block + 1)), next_a, next_b, index[(block + 1) & 1]);
    }
    // Kept in memory: the compiler would extract the lanes from the vectors instead.
    __asm__("" : "+m"(index));
    __m128 low, high;
    avx2::FinishExp(r_a, r_b, index[block & 1], low, high);
    _mm_storeu_ps(w.data() + 8 * block, low);
    _mm_storeu_ps(w.data() + 8 * block + 4, high);
    r_a = next_a;
    r_b = next_b;
  }
}

#else

void PlainExpsInPlace(DirectionRow&) { __builtin_trap(); }  // never called: without AVX2 no vector path

void VectorShiftedExponents(const MemTables& tables, const Lambdas& lambda, float shift, DirectionRow& w) {
  (void)ScalarExponents(tables, lambda, shift, w);
}
float VectorExponents(const MemTables& tables, const Lambdas& lambda, DirectionRow& w) {
  return ScalarExponents(tables, lambda, std::nullopt, w);
}
void VectorSums(const std::array<const DirectionRow*, 8>& f, const DirectionRow& w, float total[9]) {
  ScalarSums(f, w, total);
}

#endif

void Evaluate(const MemTables& tables, const Lambdas& lambda, const std::array<float, 4>& target, Evaluation& e) {
  DirectionRow& w = e.weights;
  const bool vector = VectorMathUsable();
  const float reach = ReachOf(lambda);
  const std::optional<float> bound = reach <= kBoundShiftLimit ? std::optional<float>(reach) : std::nullopt;
  float total[9];
  float shift = 0.0f;
  if (vector && bound) {
    shift = *bound;
    VectorShiftedExponents(tables, lambda, shift, w);
    PlainExpsInPlace(w);
    VectorSums(HarmonicRows(tables), w, total);
  } else if (vector) {
    // ExpAvx2 gives std::exp's bits: the result is the same on either path.
    shift = VectorExponents(tables, lambda, w);
    ExpAvx2(w, w);
    VectorSums(HarmonicRows(tables), w, total);
  } else {
    shift = ScalarExponents(tables, lambda, bound, w);
    for (float& x : w) x = std::exp(x);
    ScalarSums(HarmonicRows(tables), w, total);
  }
  e.sum = total[8];
  for (size_t k = 0; k < 8; ++k) e.harmonic[k] = total[k] / e.sum;
  e.objective = shift + std::log(e.sum * kDirectionBinWidth);
  for (size_t k = 0; k < 4; ++k) e.objective += lambda[k] * target[k];
}

// The covariance of cos θ, sin θ, cos 2θ, sin 2θ under the distribution: the
// Hessian of the objective. Products of harmonics are sums of harmonics.
std::array<std::array<float, 4>, 4> Covariance(const Evaluation& e) {
  const auto [c1, s1, c2, s2, c3, s3, c4, s4] = e.harmonic;
  const float second[4][4] = {
      {0.5f * (1.0f + c2), 0.5f * s2, 0.5f * (c1 + c3), 0.5f * (s3 + s1)},
      {0.5f * s2, 0.5f * (1.0f - c2), 0.5f * (s3 - s1), 0.5f * (c1 - c3)},
      {0.5f * (c1 + c3), 0.5f * (s3 - s1), 0.5f * (1.0f + c4), 0.5f * s4},
      {0.5f * (s3 + s1), 0.5f * (c1 - c3), 0.5f * s4, 0.5f * (1.0f - c4)},
  };
  const float mean[4] = {c1, s1, c2, s2};
  std::array<std::array<float, 4>, 4> covariance{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) covariance[static_cast<size_t>(r)][static_cast<size_t>(c)] = second[r][c] - mean[r] * mean[c];
  }
  return covariance;
}

// Solves a x = b for a symmetric positive definite a by Cholesky's method;
// false where a is not (numerically) positive definite.
bool SolveSymmetric(std::array<std::array<float, 4>, 4> a, std::array<float, 4> b, std::array<float, 4>& x) {
  std::array<float, 4> inverse{};  // 1 / L[j][j]: one division a column, products after it
  for (size_t j = 0; j < 4; ++j) {
    float d = a[j][j];
    for (size_t k = 0; k < j; ++k) d -= a[j][k] * a[j][k];
    if (!(d > 1e-12f)) return false;
    inverse[j] = 1.0f / std::sqrt(d);
    for (size_t i = j + 1; i < 4; ++i) {
      float v = a[i][j];
      for (size_t k = 0; k < j; ++k) v -= a[i][k] * a[j][k];
      a[i][j] = v * inverse[j];
    }
  }
  for (size_t i = 0; i < 4; ++i) {  // L y = b
    for (size_t k = 0; k < i; ++k) b[i] -= a[i][k] * b[k];
    b[i] *= inverse[i];
  }
  for (size_t i = 4; i-- > 0;) {  // Lᵀ x = y
    for (size_t k = i + 1; k < 4; ++k) b[i] -= a[k][i] * b[k];
    b[i] *= inverse[i];
  }
  x = b;
  return true;
}

float LargestMiss(const Evaluation& e, const std::array<float, 4>& target) {
  float miss = 0.0f;
  for (size_t k = 0; k < 4; ++k) miss = std::max(miss, std::fabs(e.harmonic[k] - target[k]));
  return std::isfinite(miss) ? miss : __builtin_inff();
}

// Multipliers this long are no distribution a buoy band has: the iteration is
// running away from coefficients outside the moment space.
constexpr float kRunaway = 500.0f;

}  // namespace

// The distribution of largest Shannon entropy -∫ D ln D dθ with the buoy's
// first four moments, the maximum-entropy method in Shannon's form as Kim et
// al. (1995) solve it for its multipliers (the dual problem of Jaynes 1957):
// D = exp(-λ·f(θ)) / Z with
// f = (cos θ, sin θ, cos 2θ, sin 2θ). λ minimises the convex
// F(λ) = ln ∫ exp(-λ·f) dθ + λ·m, whose gradient is m - E[f] and whose Hessian
// is Cov[f]; Newton's steps from the closed-form multipliers, halved until F
// does not rise, stop when every E[f] is within half the tolerance of m.
bool ExactMemDistribution(const MemTables& tables, float a1, float b1, float a2, float b2,
                          DirectionRow& distribution) {
  const std::array<float, 4> target = {a1, b1, a2, b2};
  for (float m : target) {
    if (!std::isfinite(m)) return false;
  }
  const MemMultipliers start = ClosedFormMultipliers(a1, b1, a2, b2);
  Lambdas lambda = {start.lambda1, start.lambda2, start.lambda3, start.lambda4};
  // Two evaluations, the current one and the trial, swapped by pointer.
  Evaluation evaluations[2];
  Evaluation* current = &evaluations[0];
  Evaluation* trial = &evaluations[1];
  Evaluate(tables, lambda, target, *current);
  float miss = LargestMiss(*current, target);
  for (int step = 0;; ++step) {
    if (miss <= 0.5f * kExactMemTolerance) {
      const float scale = 1.0f / (current->sum * kDirectionBinWidth);
      for (size_t i = 0; i < distribution.size(); ++i) distribution[i] = current->weights[i] * scale;
      return true;
    }
    if (step == kExactMemMaxIterations) return false;
    std::array<float, 4> residual{};
    for (size_t k = 0; k < 4; ++k) residual[k] = current->harmonic[k] - target[k];
    std::array<float, 4> delta{};
    if (!SolveSymmetric(Covariance(*current), residual, delta)) return false;
    float t = 1.0f;
    bool taken = false;
    for (int halving = 0; halving < 12 && !taken; ++halving, t *= 0.5f) {
      Lambdas next = lambda;
      for (size_t k = 0; k < 4; ++k) next[k] += t * delta[k];
      Evaluate(tables, next, target, *trial);
      const float trial_miss = LargestMiss(*trial, target);
      // Near the solution F moves less than its float resolution: a step that
      // brings the moments closer is taken as well.
      const float slack = 1e-6f * (1.0f + std::fabs(current->objective));
      if (trial_miss < miss || (std::isfinite(trial->objective) && trial->objective <= current->objective + slack)) {
        lambda = next;
        std::swap(current, trial);
        miss = trial_miss;
        taken = true;
      }
    }
    if (!taken) return false;
    if (!(std::fabs(lambda[0]) + std::fabs(lambda[1]) + std::fabs(lambda[2]) + std::fabs(lambda[3]) < kRunaway)) {
      return false;
    }
  }
}

}  // namespace quellan
