#include "ndbc/ndbc_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/missing.h"
#include "core/vector_paths.h"

namespace quellan {

ParameterOutcome ParameterRowOf(const NdbcObservation& o, const AdjustedWind& wind) {
  ParameterOutcome out;
  float Hs = o.Hs;
  float Tp = o.Tp;
  float Tm = o.Tm;
  float direction = o.wave_direction;
  const bool waves_missing = IsImpossibleWaveHeight(Hs) || Hs + Tm + Tp < 0.1f;
  if (waves_missing) {
    Hs = kMissingValue;
    Tp = kMissingValue;
    Tm = kMissingValue;
    direction = kMissingDirection;
  }
  float U = wind.U;
  // A speed without a direction, or a missing speed, is no wind: 99 in every
  // file, so that a spectrum header never turns it into a bogus direction. A
  // missing direction field (999.9) is written as the file's marker 999.
  if (IsMissingDirection(wind.Udir) || IsMissingSpeed(U)) U = kMissingValue;
  const float Udir = IsMissingDirection(wind.Udir) ? kMissingDirection : wind.Udir;

  out.write_row = !(waves_missing && IsMissingDirection(wind.Udir));
  out.count_height = out.write_row && !waves_missing;
  out.row.yy = o.time.yy;
  out.row.mm = o.time.mm;
  out.row.dd = o.time.dd;
  out.row.hour = o.time.hh;
  out.row.height = Hs;
  out.row.peak_period = Tp;
  out.row.mean_period = Tm;
  out.row.direction = direction;
  out.row.wind_speed = U;
  out.row.wind_direction = Udir;
  out.last = {U, Udir, Hs, direction};
  return out;
}

LastParameters LastParametersOf(const NdbcObservation& o) {
  // The values stand as decoded; only a missing speed or direction (99.99,
  // 999.9) takes the files' marker, or a spectrum header would print 100.0 and
  // 1000. where the file means 99 and 999.
  const float U = IsMissingSpeed(o.U) ? kMissingValue : o.U;
  const float Udir = IsMissingDirection(o.Udir) ? kMissingDirection : o.Udir;
  return {U, Udir, o.Hs, o.wave_direction};
}

float BuoyPeakPeriod(const NdbcSpectrum& s, float previous) {
  float Tb = previous;
  float largest = 0.0f;
  for (int k = 0; k < s.n; ++k) {
    const size_t at = static_cast<size_t>(k);
    float width = 1.0f;  // a single band is its own peak when it holds energy
    if (s.n > 1) {
      if (k == 0) {
        width = s.f[1] - s.f[0];
      } else if (k == s.n - 1) {
        width = s.f[at] - s.f[at - 1];
      } else {
        width = (s.f[at + 1] - s.f[at - 1]) / 2.0f;
      }
    }
    const float e = s.E[at] * width;
    // A band at 0 Hz has no period; it cannot be the peak.
    if (e > largest && s.f[at] > 0.0f) {
      largest = e;
      Tb = 1.0f / s.f[at];
    }
  }
  return Tb;
}

void MakeFrequencyBrackets(const FrequencyGrid& grid, const NdbcSpectrum& s, FrequencyBrackets& brackets) {
  brackets.n = s.n;
  brackets.f = s.f;
  for (int j = 0; j < grid.nf; ++j) {
    const float fj = grid.f[static_cast<size_t>(j)];
    FrequencyBracket bracket{0, 0};
    for (int k = 1; k <= s.n - 1; ++k) {
      if (s.f[static_cast<size_t>(k - 1)] <= fj && fj < s.f[static_cast<size_t>(k)]) bracket = {k, k + 1};
    }
    if (bracket.lo == 0) {
      const int end_band = fj < s.f[0] ? 1 : s.n;
      bracket = {end_band, end_band};
    }
    brackets.of[static_cast<size_t>(j)] = bracket;
  }
}

bool BracketsFit(const FrequencyBrackets& brackets, const NdbcSpectrum& s) {
  if (brackets.n != s.n) return false;
  for (int k = 0; k < s.n; ++k) {
    if (brackets.f[static_cast<size_t>(k)] != s.f[static_cast<size_t>(k)]) return false;
  }
  return true;
}

namespace {

// Rows are blended in whole blocks of this many bins: a loop of a known length
// has no remainder to take one by one.
constexpr size_t kBlendBlock = 16;
static_assert(kDirectionBins % kBlendBlock == 0);

using BlendBlock = float __attribute__((vector_size(kBlendBlock * sizeof(float))));

// w·lower + (1 - w)·upper on blocks `from` .. `to` - 1, a block as one vector
// of the compiler's (as wide as the registers of each target below allow):
// each product and the sum rounded apart, lane by lane (without fused
// multiply-adds), the bits of the plain loop.
[[gnu::always_inline]] inline void BlendRows(float w, const DirectionRow& lower, const DirectionRow& upper,
                                             size_t from, size_t to, DirectionRow& row) {
  const float v = 1.0f - w;
  for (size_t block = from; block < to; ++block) {
    const size_t at = kBlendBlock * block;
    BlendBlock l;
    BlendBlock u;
    std::memcpy(&l, lower.data() + at, sizeof l);
    std::memcpy(&u, upper.data() + at, sizeof u);
    const BlendBlock blended = w * l + v * u;
    std::memcpy(row.data() + at, &blended, sizeof blended);
  }
}

// The rows of InterpolatedRows on blocks `first` .. `first_end` - 1 and
// 0 .. `wrapped_end` - 1 (the arc's blocks up to the last block, then on from
// the first block where the arc goes round past bin 144).
[[gnu::always_inline]] inline void InterpolateRows(const FrequencyGrid& grid, const NdbcSpectrum& s,
                                                   const FrequencyBrackets& brackets,
                                                   const NdbcDirectionRows& cartesian, std::span<DirectionRow> rows,
                                                   size_t first, size_t first_end, size_t wrapped_end) {
  for (int j = 0; j < grid.nf && j < static_cast<int>(rows.size()); ++j) {
    const FrequencyBracket& b = brackets.of[static_cast<size_t>(j)];
    const DirectionRow& lower = cartesian[static_cast<size_t>(b.lo - 1)];
    const DirectionRow& upper = cartesian[static_cast<size_t>(b.up - 1)];
    DirectionRow& row = rows[static_cast<size_t>(j)];
    const float f_lo = s.f[static_cast<size_t>(b.lo - 1)];
    const float f_up = s.f[static_cast<size_t>(b.up - 1)];
    // Two bands at one frequency leave no interval to weigh: the lower one counts.
    if (b.lo == b.up || f_lo == f_up) {
      std::copy(lower.data() + kBlendBlock * first, lower.data() + kBlendBlock * first_end,
                row.data() + kBlendBlock * first);
      std::copy(lower.data(), lower.data() + kBlendBlock * wrapped_end, row.data());
      continue;
    }
    const float w = std::fabs((grid.f[static_cast<size_t>(j)] - f_up) / (f_lo - f_up));
    BlendRows(w, lower, upper, first, first_end, row);
    BlendRows(w, lower, upper, 0, wrapped_end, row);
  }
}

using InterpolateRowsFunction = void (*)(const FrequencyGrid&, const NdbcSpectrum&, const FrequencyBrackets&,
                                         const NdbcDirectionRows&, std::span<DirectionRow>, size_t, size_t, size_t);

void InterpolateRowsPlain(const FrequencyGrid& grid, const NdbcSpectrum& s, const FrequencyBrackets& brackets,
                          const NdbcDirectionRows& cartesian, std::span<DirectionRow> rows, size_t first,
                          size_t first_end, size_t wrapped_end) {
  InterpolateRows(grid, s, brackets, cartesian, rows, first, first_end, wrapped_end);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void InterpolateRowsAvx2(const FrequencyGrid& grid, const NdbcSpectrum& s,
                                                  const FrequencyBrackets& brackets,
                                                  const NdbcDirectionRows& cartesian, std::span<DirectionRow> rows,
                                                  size_t first, size_t first_end, size_t wrapped_end) {
  InterpolateRows(grid, s, brackets, cartesian, rows, first, first_end, wrapped_end);
}

[[gnu::target("avx512f")]] void InterpolateRowsAvx512(const FrequencyGrid& grid, const NdbcSpectrum& s,
                                                       const FrequencyBrackets& brackets,
                                                       const NdbcDirectionRows& cartesian,
                                                       std::span<DirectionRow> rows, size_t first, size_t first_end,
                                                       size_t wrapped_end) {
  InterpolateRows(grid, s, brackets, cartesian, rows, first, first_end, wrapped_end);
}
#endif

InterpolateRowsFunction ChosenInterpolateRows() {
#if defined(__x86_64__)
  if (Avx512PathsEnabled()) return InterpolateRowsAvx512;
  if (VectorPathsEnabled()) return InterpolateRowsAvx2;
#endif
  return InterpolateRowsPlain;
}

}  // namespace

void InterpolatedRows(const FrequencyGrid& grid, const NdbcSpectrum& s, const FrequencyBrackets& brackets,
                      const NdbcDirectionRows& cartesian, std::span<DirectionRow> rows, DirectionArc arc) {
  // The blocks that hold the arc, as one or two spans: up to the last block,
  // then on from the first where the arc goes round past bin 144.
  constexpr size_t kBlocks = kDirectionBins / kBlendBlock;
  const size_t first = static_cast<size_t>(arc.first) / kBlendBlock;
  const size_t end = arc.count > 0 ? (static_cast<size_t>(arc.first + arc.count) + kBlendBlock - 1) / kBlendBlock
                                   : first;
  const size_t first_end = std::min(end, kBlocks);
  const size_t wrapped_end = std::min(end - first_end, first);
  ChosenInterpolateRows()(grid, s, brackets, cartesian, rows, first, first_end, wrapped_end);
}

HeaderWind KelmarinWind(float U, float Udir, float orientation) {
  if (IsMissingSpeed(U) || IsMissingDirection(Udir)) return {0.0f, -90.0f};
  float delta = (270.0f - Udir) - orientation;
  if (delta > 360.0f) delta -= 360.0f;
  if (delta < -360.0f) delta += 360.0f;
  if (delta < -90.0f) delta += 360.0f;
  if (delta > 90.0f) delta -= 360.0f;
  return {U, delta};
}

}  // namespace quellan
