#include "formats/line_format.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/vector_paths.h"
#include "formats/fixed_format.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quellan {
namespace {

// Fields are written with whole 16- or 64-byte stores that may run past the end of the
// field; the next field overwrites what ran over, and the line keeps this much
// room past its end until it is cut to length.
constexpr size_t kOverrun = 64;

// A field holds at most eight digits before the point on the vector path.
constexpr int kWordDigits = 8;

constexpr double kPowers64[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

// The columns of a field: what AppendBlanks and AppendReal write for it.
size_t Columns(RealField field) {
  return static_cast<size_t>(std::max(field.blanks, 0) + std::max(field.width, 0));
}

// An integer field's value, rounded to the nearest integer, ties to even.
void AppendIntegerField(std::string& out, float value, int width) {
  // Past 2^62 (and for NaN and infinities) no field we write is wide enough.
  const float rounded = std::nearbyint(value);
  if (!(std::fabs(rounded) < 4.611686e18f)) {
    AppendTooWide(out, static_cast<double>(value), width, 0);
    return;
  }
  AppendInt(out, static_cast<long long>(rounded), width);
}

// The exact path of one value: what field-by-field formatting writes for it.
void AppendExactly(std::string& out, float value, RealField field) {
  if (!field.integer) return AppendBlanksAndReal(out, field.blanks, value, field.width, field.decimals);
  AppendBlanks(out, field.blanks);
  AppendIntegerField(out, value, field.width);
}

// A run's values on the exact path: the field's kind looked at once.
void AppendRunExactly(std::string& out, std::span<const float> values, RealField field) {
  if (field.integer) {
    for (const float value : values) AppendExactly(out, value, field);
    return;
  }
  for (const float value : values) AppendBlanksAndReal(out, field.blanks, value, field.width, field.decimals);
}



// Blanks and number exactly as AppendBlanks and AppendReal write them, at `at`.
[[gnu::noinline]] void WriteExactField(char* at, float value, RealField field) {
  std::string text;
  AppendExactly(text, value, field);
  std::memcpy(at, text.data(), text.size());
}

// The vector path: four values a step. The rounding is AppendReal's, in four
// double lanes (a float times 10^d is exact in double for d <= 5, and adding 2^52
// rounds that product to an integer, ties to even, as the C library does); the digits come from 16-bit lanes, one number's eight
// digits in each half of a 256-bit register (the reciprocal multiplies of
// W. Mula's and M. Yip's SSE2 integer printing), and one byte shuffle a field
// puts digits, blanks and the point in their columns.

// A field as the vector path needs it: the constants of the rounding and where
// its layout starts in the tables below. Fields of more than 16 columns, and
// those with no room for a digit and the point, have limits below zero: every
// value of them goes to the exact path.
struct VectorField {
  double scale;           // 10^decimals
  double inverse;         // 10^-decimals
  double fraction_scale;  // 10^(8 - decimals): the fraction as eight digits
  double limit[2];        // units of 10^-decimals: below it a positive [0] or negative [1] value fits
  int layout;             // offset in kLayouts and kFills
};

// The layout of a field whose point stands in column `end` is the 16 bytes of
// kLayouts from 24 - end on: the source byte of each column in the text [whole
// digits 8 | fraction digits 8], or 0x80 for none, which then takes the byte of
// kFills (blanks and the point). Whole digits to the left of the field's own
// columns are leading zeros that the limits guarantee, so blanks. Offset 0 is
// all blanks, for fields that go to the exact path.
constexpr unsigned char kLayouts[40] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0, 1, 2, 3, 4, 5, 6, 7, 0x80, 8, 9, 10, 11, 12, 13, 14, 15, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
constexpr char kFills[40] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                             0,   0,   0,   0,   0,   0,   0,   0,   '.', 0};
constexpr double kInverses[] = {1.0, 0.1, 0.01, 0.001, 0.0001, 0.00001};

inline VectorField MakeVectorField(RealField field) {
  if (field.integer) {
    // The whole digits fill the field; the point and the fraction's digits land
    // past it, where the next field's store or the cut of the line removes them.
    const int columns = std::min(field.width, kWordDigits);
    const int end = field.blanks + field.width;
    if (field.blanks < 0 || columns < 1 || end > 16) return {1.0, 1.0, 1e8, {-1.0, -1.0}, 0};
    return {1.0, 1.0, 1e8, {kPowers64[columns], columns >= 2 ? kPowers64[columns - 1] : -1.0}, 24 - end};
  }
  const int decimals = field.decimals;
  const int whole = field.width - 1 - decimals;
  // Whole columns beyond eight count as blanks: a value with more digits takes the exact path.
  const int columns = std::min(whole, kWordDigits);
  const int end = field.blanks + whole;              // column of the point
  if (field.blanks < 0 || decimals < 0 || decimals > 5 || columns < 1 || end + 1 + decimals > 16) {
    return {1.0, 1.0, 1e8, {-1.0, -1.0}, 0};
  }
  return {kPowers64[decimals], kInverses[decimals], kPowers64[kWordDigits - decimals],
          {kPowers64[columns + decimals], columns >= 2 ? kPowers64[columns - 1 + decimals] : -1.0}, 24 - end};
}

// A group of four fields as the vector registers take them; a short group
// repeats its last field.
PreparedGroup MakeGroup(std::span<const RealField> fields, size_t first) {
  PreparedGroup group{};
  for (size_t k = 0; k < 4; ++k) {
    const VectorField field = MakeVectorField(fields[std::min(first + k, fields.size() - 1)]);
    group.scale[k] = field.scale;
    group.inverse[k] = field.inverse;
    group.fraction[k] = field.fraction_scale;
    group.positive[k] = field.limit[0];
    group.negative[k] = field.limit[1];
    std::memcpy(group.layout + 16 * k, kLayouts + field.layout, 16);
    std::memcpy(group.fill + 16 * k, kFills + field.layout, 16);
  }
  return group;
}

#if defined(__x86_64__)

// Four fields' constants side by side.
struct VectorLanes {
  __m256d scale, inverse, half_inverse, fraction_scale, limit_positive, limit_negative;
  __m256i layout01, layout23, fill01, fill23;  // fields 0 and 1, 2 and 3, one in each half
};

[[gnu::target("avx2,fma"), gnu::always_inline]] inline VectorLanes LoadLanes(const PreparedGroup& group) {
  const auto* layout = reinterpret_cast<const __m256i*>(group.layout);
  const auto* fill = reinterpret_cast<const __m256i*>(group.fill);
  const __m256d inverse = _mm256_load_pd(group.inverse);
  const __m256d half_inverse = _mm256_mul_pd(inverse, _mm256_set1_pd(0.5));
  return {_mm256_load_pd(group.scale),    inverse, half_inverse, _mm256_load_pd(group.fraction),
          _mm256_load_pd(group.positive), _mm256_load_pd(group.negative), _mm256_load_si256(layout),
          _mm256_load_si256(layout + 1),  _mm256_load_si256(fill),        _mm256_load_si256(fill + 1)};
}

// Splits non-negative whole numbers below 10^8 in double lanes into their high
// and low four digits. The quotient is rounded down from half a unit above, where
// a rounding error of the reciprocal cannot cross an integer, in one fused step:
// its one rounding leaves it closer still to the true quotient. The remainder
// is exact either way.
[[gnu::target("avx2,fma")]] inline __m128i FourDigitHalves(__m256d value) {
  const __m256d high = _mm256_floor_pd(_mm256_fmadd_pd(value, _mm256_set1_pd(1e-4), _mm256_set1_pd(0.5e-4)));
  const __m256d low = _mm256_fnmadd_pd(high, _mm256_set1_pd(1e4), value);
  return _mm_packs_epi32(_mm256_cvtpd_epi32(high), _mm256_cvtpd_epi32(low));  // 16-bit: highs 0-3, lows 0-3
}

// The eight digits (0-9 in 16-bit lanes) of two numbers, one per half, from
// their halves spread as [high x4, low x4] and scaled by 4; also the prefixes
// [a, ab, abc, abcd, e, ef, efg, efgh] that tell leading zeros.
[[gnu::target("avx2,fma")]] inline __m256i Digits(__m256i spread, __m256i& prefixes) {
  const __m256i divisors = _mm256_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768, 8389, 5243, 13108,
                                             -32768, 8389, 5243, 13108, -32768);
  const __m256i shifts = _mm256_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7,
                                           1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768);
  prefixes = _mm256_mulhi_epu16(_mm256_mulhi_epu16(spread, divisors), shifts);
  const __m256i tens = _mm256_slli_epi64(_mm256_mullo_epi16(prefixes, _mm256_set1_epi16(10)), 16);
  return _mm256_sub_epi16(prefixes, tens);
}

// Two fields' 16 columns from the two numbers' halves: whole digits with their
// leading zeros blanked and the sign, the fraction's digits, then the layout.
[[gnu::target("avx2,fma")]] inline __m256i TwoFields(__m256i whole_spread, __m256i fraction_spread, __m256i negative,
                                                     __m256i layout, __m256i fill) {
  __m256i prefixes;
  const __m256i whole = Digits(whole_spread, prefixes);
  // A digit leads while every digit up to it is zero; the last one always stays.
  const __m256i zero = _mm256_cmpeq_epi16(prefixes, _mm256_setzero_si256());
  const __m256i high_zero = _mm256_shuffle_epi8(
      zero, _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7));
  const __m256i last = _mm256_setr_epi16(0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, -1);
  const __m256i leading = _mm256_andnot_si256(last, _mm256_and_si256(zero, high_zero));
  // '0' becomes ' ' (0x30 - 0x10); the last leading blank of a negative value becomes '-' (' ' + 0x0D).
  __m256i whole_text = _mm256_sub_epi16(_mm256_add_epi16(whole, _mm256_set1_epi16('0')),
                                        _mm256_and_si256(leading, _mm256_set1_epi16(0x10)));
  const __m256i sign = _mm256_andnot_si256(_mm256_bsrli_epi128(leading, 2), leading);
  whole_text = _mm256_add_epi16(whole_text, _mm256_and_si256(_mm256_and_si256(sign, negative), _mm256_set1_epi16(0x0D)));
  __m256i unused;
  const __m256i fraction_text = _mm256_add_epi16(Digits(fraction_spread, unused), _mm256_set1_epi16('0'));
  const __m256i text = _mm256_packus_epi16(whole_text, fraction_text);  // each half: [whole 8 | fraction 8]
  return _mm256_or_si256(_mm256_shuffle_epi8(text, layout), fill);
}

// The first `count` (1..4) values, zeros after them. A short group must not read
// past its values; a masked load costs some 12 ns a line on the processors we
// measured, whole 4- and 8-byte loads do not.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m128 LoadUpToFour(const float* values, int count) {
  const auto two = [values] { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values))); };
  switch (count) {
    case 4: return _mm_loadu_ps(values);
    case 3: return _mm_movelh_ps(two(), _mm_load_ss(values + 2));
    case 2: return two();
    default: return _mm_load_ss(values);
  }
}

// Formats kGroups groups of values: group g has count[g] (1..4) values at
// values[g], written into the fields at at[g][0..count[g]); exact[g] gets a bit
// for each value the exact path must write instead. Two groups go step by step
// side by side, so that the processor works on one while the other waits for
// its results: a group alone is mostly waiting. With two, the first is full.
template <int kGroups, bool kShortWhole>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void WriteGroups(const float* const values[kGroups],
                                                                       const int count[kGroups],
                                                                       const VectorLanes* const lanes[kGroups],
                                                                       char* const at[kGroups][4], unsigned exact[kGroups]) {
  __m256d value[kGroups], units[kGroups], whole[kGroups], fraction[kGroups];
  __m256i whole_halves[kGroups], fraction_halves[kGroups], negative[kGroups], fields01[kGroups], fields23[kGroups];
  // The exact product, rounded to an integer by adding 2^52.
  const __m256d two_to_52 = _mm256_set1_pd(4503599627370496.0);
  for (int g = 0; g < kGroups; ++g) {
    value[g] = _mm256_cvtps_pd(LoadUpToFour(values[g], count[g]));
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), value[g]);
    units[g] = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(magnitude, lanes[g]->scale), two_to_52), two_to_52);
  }
  for (int g = 0; g < kGroups; ++g) {
    const __m256d limit = _mm256_blendv_pd(lanes[g]->limit_positive, lanes[g]->limit_negative, value[g]);
    const __m256d lower = _mm256_blendv_pd(_mm256_set1_pd(-1.0), _mm256_setzero_pd(), value[g]);
    const __m256d fits =
        _mm256_and_pd(_mm256_cmp_pd(units[g], limit, _CMP_LT_OQ), _mm256_cmp_pd(units[g], lower, _CMP_GT_OQ));
    exact[g] = ~static_cast<unsigned>(_mm256_movemask_pd(fits)) & ((1u << count[g]) - 1);
    negative[g] = _mm256_castpd_si256(_mm256_cmp_pd(value[g], _mm256_setzero_pd(), _CMP_LT_OQ));
  }
  for (int g = 0; g < kGroups; ++g) {
    whole[g] = _mm256_floor_pd(_mm256_fmadd_pd(units[g], lanes[g]->inverse, lanes[g]->half_inverse));
  }
  for (int g = 0; g < kGroups; ++g) {
    fraction[g] = _mm256_mul_pd(_mm256_fnmadd_pd(whole[g], lanes[g]->scale, units[g]), lanes[g]->fraction_scale);
  }
  // Each number's halves, times 4 for the digit multiplies, repeated in both halves of a register.
  for (int g = 0; g < kGroups; ++g) {
    // A whole part of four digits or fewer (every value of a run whose field has
    // four whole columns or fewer, the densities) is its own low half.
    const __m128i halves =
        kShortWhole ? _mm_packs_epi32(_mm_setzero_si128(), _mm256_cvtpd_epi32(whole[g])) : FourDigitHalves(whole[g]);
    whole_halves[g] = _mm256_broadcastsi128_si256(_mm_slli_epi16(halves, 2));
    fraction_halves[g] = _mm256_broadcastsi128_si256(_mm_slli_epi16(FourDigitHalves(fraction[g]), 2));
  }
  const __m256i spread01 = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 2, 3, 2, 3, 2, 3, 2, 3, 10, 11,
                                            10, 11, 10, 11, 10, 11);
  const __m256i spread23 = _mm256_add_epi8(spread01, _mm256_set1_epi8(4));
  for (int g = 0; g < kGroups; ++g) {
    fields01[g] =
        TwoFields(_mm256_shuffle_epi8(whole_halves[g], spread01), _mm256_shuffle_epi8(fraction_halves[g], spread01),
                  _mm256_permute4x64_epi64(negative[g], 0x50), lanes[g]->layout01, lanes[g]->fill01);
  }
  for (int g = 0; g < kGroups; ++g) {
    fields23[g] = _mm256_setzero_si256();
    if (kGroups == 1 && count[g] <= 2) continue;
    fields23[g] =
        TwoFields(_mm256_shuffle_epi8(whole_halves[g], spread23), _mm256_shuffle_epi8(fraction_halves[g], spread23),
                  _mm256_permute4x64_epi64(negative[g], 0xFA), lanes[g]->layout23, lanes[g]->fill23);
  }
  // In field order: a field's store may run over the next field, which then overwrites it.
  for (int g = 0; g < kGroups; ++g) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at[g][0]), _mm256_castsi256_si128(fields01[g]));
    if (count[g] > 1) _mm_storeu_si128(reinterpret_cast<__m128i*>(at[g][1]), _mm256_extracti128_si256(fields01[g], 1));
    if (count[g] > 2) _mm_storeu_si128(reinterpret_cast<__m128i*>(at[g][2]), _mm256_castsi256_si128(fields23[g]));
    if (count[g] > 3) _mm_storeu_si128(reinterpret_cast<__m128i*>(at[g][3]), _mm256_extracti128_si256(fields23[g], 1));
  }
}

// Values a block of the vector loop: the exact path writes a block's misfits
// after it, so that no vector register has to survive a call inside the loop.
constexpr size_t kBlock = 64;

// Formats `values` a block at a time, two groups of four a step: value k goes to
// place(k), group g (values 4g .. 4g + 3) takes the constants lanes_of(g, room),
// which may load them into `room`, and write_exact(k) writes a value the vector
// path leaves, after its block.
template <bool kShortWhole, typename Place, typename LanesOf, typename WriteExact>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void WriteBlocks(std::span<const float> values, Place place,
                                                                       LanesOf lanes_of, WriteExact write_exact) {
  for (size_t base = 0; base < values.size(); base += kBlock) {
    const size_t end = std::min(values.size(), base + kBlock);
    std::uint64_t exact_block = 0;
    for (size_t i = base; i < end;) {
      const size_t left = end - i;
      char* const where[2][4] = {{place(i), place(i + 1), place(i + 2), place(i + 3)},
                                 {place(i + 4), place(i + 5), place(i + 6), place(i + 7)}};
      unsigned exact[2] = {0, 0};
      const float* const first[2] = {&values[i], &values[i] + std::min<size_t>(4, left - 1)};
      VectorLanes room[2];
      if (left > 4) {
        const VectorLanes* const pair[2] = {lanes_of(i / 4, room[0]), lanes_of(i / 4 + 1, room[1])};
        const int count[2] = {4, static_cast<int>(std::min<size_t>(4, left - 4))};
        WriteGroups<2, kShortWhole>(first, count, pair, where, exact);
      } else {
        const VectorLanes* const one[1] = {lanes_of(i / 4, room[0])};
        const int count[1] = {static_cast<int>(left)};
        WriteGroups<1, kShortWhole>(first, count, one, where, exact);
      }
      exact_block |= (std::uint64_t{exact[0]} | std::uint64_t{exact[1]} << 4) << (i - base);
      i += left > 4 ? 8 : 4;
    }
    for (; exact_block != 0; exact_block &= exact_block - 1) {
      write_exact(base + static_cast<size_t>(std::countr_zero(exact_block)));
    }
  }
}

// What a lambda that hands vector constants to WriteBlocks is compiled with.
#define QUELLAN_LANES_OF __attribute__((target("avx2,fma"), always_inline))

// With kPerLine above 0 the fields stand in lines of kPerLine, one column left
// after each line for its newline (which the caller writes after every store).
template <size_t kPerLine, bool kShortWhole>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void WriteRunLanes(char* at, std::span<const float> values,
                                                                         RealField run_field, const VectorLanes& lanes) {
  const size_t stride = Columns(run_field);
  const auto place = [at, stride](size_t k) { return at + k * stride + (kPerLine > 0 ? k / kPerLine : 0); };
  WriteBlocks<kShortWhole>(
      values, place, [&lanes](size_t, VectorLanes&) QUELLAN_LANES_OF { return &lanes; },
      [&](size_t k) { WriteExactField(place(k), values[k], run_field); });
}

// Whether every value of a run that fits has four whole digits or fewer.
bool ShortWhole(const PreparedRun& run) { return run.group.positive[0] * run.group.inverse[0] <= 1e4; }

[[gnu::target("avx2,fma")]] void WritePreparedRun(char* at, std::span<const float> values, const PreparedRun& run) {
  if (ShortWhole(run)) return WriteRunLanes<0, true>(at, values, run.field, LoadLanes(run.group));
  WriteRunLanes<0, false>(at, values, run.field, LoadLanes(run.group));
}

// The fields of lines of kPerLine values, without their newlines.
template <size_t kPerLine>
[[gnu::target("avx2,fma")]] void WritePreparedRunLines(char* at, std::span<const float> values, const PreparedRun& run) {
  if (ShortWhole(run)) return WriteRunLanes<kPerLine, true>(at, values, run.field, LoadLanes(run.group));
  WriteRunLanes<kPerLine, false>(at, values, run.field, LoadLanes(run.group));
}

// A prepared line: every field's column and every group's constants are known.
[[gnu::target("avx2,fma")]] void WritePreparedLine(char* at, std::span<const float> values, const PreparedLine& line) {
  const size_t count = values.size();
  WriteBlocks<false>(
      values, [&](size_t k) { return at + line.starts[std::min(k, count)]; },
      [&line](size_t group, VectorLanes& room) QUELLAN_LANES_OF {
        room = LoadLanes(line.groups[group]);
        return &room;
      },
      [&](size_t k) { WriteExactField(at + line.starts[k], values[k], line.fields[k]); });
}

// The AVX-512 path of runs: the vector path's arithmetic on sets of eight
// values, four fields' text in each 512-bit register where the AVX2 path has
// two in a 256-bit one. Each 128-bit lane is one field, as each 128-bit half
// is there, so the in-lane shuffles and the layout tables are the same; a
// byte permute (VBMI) then puts four fields side by side for one store.
#define QUELLAN_AVX512 gnu::target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512cd")
#define QUELLAN_LANES_OF_512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi,avx512cd"), always_inline))
#pragma GCC diagnostic push
QUELLAN_AVX512_INTRINSICS_WARNINGS_OFF

// One run field's constants in every lane.
struct RunLanes512 {
  __m512d scale, inverse, half_inverse, fraction_scale, limit_positive, limit_negative;
  __m512i layout, fill;  // the field's 16 columns in each 128-bit lane
};

[[QUELLAN_AVX512]] inline __m512i InEveryLane(const void* bytes) {
  return _mm512_broadcast_i32x4(_mm_loadu_si128(static_cast<const __m128i*>(bytes)));
}

[[QUELLAN_AVX512]] inline RunLanes512 LoadRunLanes512(const PreparedGroup& group) {
  return {_mm512_set1_pd(group.scale[0]),    _mm512_set1_pd(group.inverse[0]), _mm512_set1_pd(0.5 * group.inverse[0]),
          _mm512_set1_pd(group.fraction[0]),
          _mm512_set1_pd(group.positive[0]), _mm512_set1_pd(group.negative[0]), InEveryLane(group.layout),
          InEveryLane(group.fill)};
}

// FourDigitHalves of eight values: 16-bit highs and lows, times 4 for the digit
// multiplies, as [h0-3 l0-3 | h4-7 l4-7].
[[QUELLAN_AVX512]] inline __m256i FourDigitHalves512(__m512d value) {
  const __m512d high = _mm512_roundscale_pd(_mm512_fmadd_pd(value, _mm512_set1_pd(1e-4), _mm512_set1_pd(0.5e-4)),
                                            _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m512d low = _mm512_fnmadd_pd(high, _mm512_set1_pd(1e4), value);
  return _mm256_slli_epi16(_mm256_packs_epi32(_mm512_cvtpd_epi32(high), _mm512_cvtpd_epi32(low)), 2);
}

// Digits and prefixes of four numbers' halves spread as [high x4, low x4] in each 128-bit lane.
[[QUELLAN_AVX512]] inline __m512i Digits512(__m512i spread, __m512i& prefixes) {
  const __m512i divisors = _mm512_broadcast_i64x2(_mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768));
  const __m512i shifts =
      _mm512_broadcast_i64x2(_mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
  prefixes = _mm512_mulhi_epu16(_mm512_mulhi_epu16(spread, divisors), shifts);
  const __m512i tens = _mm512_slli_epi64(_mm512_mullo_epi16(prefixes, _mm512_set1_epi16(10)), 16);
  return _mm512_sub_epi16(prefixes, tens);
}

// TwoFields for four fields, one in each 128-bit lane, before their layout.
[[QUELLAN_AVX512]] inline __m512i FourFields(__m512i whole_spread, __m512i fraction_spread, __m512i negative) {
  __m512i prefixes;
  const __m512i whole = Digits512(whole_spread, prefixes);
  const __m512i zero = _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(prefixes, _mm512_setzero_si512()));
  const __m512i high_zero =
      _mm512_shuffle_epi8(zero, _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 6, 7)));
  const __m512i last = _mm512_broadcast_i32x4(_mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, -1));
  const __m512i leading = _mm512_andnot_si512(last, _mm512_and_si512(zero, high_zero));
  __m512i whole_text = _mm512_sub_epi16(_mm512_add_epi16(whole, _mm512_set1_epi16('0')),
                                        _mm512_and_si512(leading, _mm512_set1_epi16(0x10)));
  const __m512i sign = _mm512_andnot_si512(_mm512_bsrli_epi128(leading, 2), leading);
  whole_text =
      _mm512_add_epi16(whole_text, _mm512_and_si512(_mm512_and_si512(sign, negative), _mm512_set1_epi16(0x0D)));
  __m512i unused;
  const __m512i fraction_text = _mm512_add_epi16(Digits512(fraction_spread, unused), _mm512_set1_epi16('0'));
  return _mm512_packus_epi16(whole_text, fraction_text);  // each lane: [whole 8 | fraction 8]
}

// Four fields' columns, each in its lane, from their text.
[[QUELLAN_AVX512]] inline __m512i InLanes(__m512i text, const RunLanes512& lanes) {
  return _mm512_or_si512(_mm512_shuffle_epi8(text, lanes.layout), lanes.fill);
}

// The text of kSets sets of eight values side by side (a set alone is mostly
// waiting for its results): set g has count[g] (1..8) values at values[g],
// 0-3 in the lanes of fields[g][0] and 4-7 in fields[g][1]; exact[g] gets a
// bit for each value the exact path must write instead. A masked load does
// not read past the values.
template <int kSets, bool kShortWhole>
[[QUELLAN_AVX512, gnu::always_inline]] inline void FieldSets(const float* const values[kSets],
                                                             const unsigned count[kSets], const RunLanes512& lanes,
                                                             __m512i fields[kSets][2], unsigned exact[kSets]) {
  __mmask8 sign[kSets];
  __m512d units[kSets], whole[kSets], fraction[kSets];
  __m512i whole_halves[kSets], fraction_halves[kSets], negative[kSets];
  for (int g = 0; g < kSets; ++g) {
    const __mmask8 load = static_cast<__mmask8>((1u << count[g]) - 1);
    const __m256 single = _mm256_maskz_loadu_ps(load, values[g]);
    const __m512d value = _mm512_cvtps_pd(single);
    sign[g] = _mm256_movepi32_mask(_mm256_castps_si256(single));
    units[g] = _mm512_roundscale_pd(_mm512_mul_pd(_mm512_abs_pd(value), lanes.scale),
                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // A negative value that rounds to zero keeps its sign: the exact path writes it.
    const __m512d limit = _mm512_mask_blend_pd(sign[g], lanes.limit_positive, lanes.limit_negative);
    const __m512d lower = _mm512_mask_blend_pd(sign[g], _mm512_set1_pd(-1.0), _mm512_setzero_pd());
    const __mmask8 fits =
        _mm512_cmp_pd_mask(units[g], limit, _CMP_LT_OQ) & _mm512_cmp_pd_mask(units[g], lower, _CMP_GT_OQ);
    exact[g] = ~static_cast<unsigned>(fits) & load;
  }
  for (int g = 0; g < kSets; ++g) {
    // (units + 0.5) 10^-d rounded down, fused as in FourDigitHalves.
    whole[g] = _mm512_roundscale_pd(_mm512_fmadd_pd(units[g], lanes.inverse, lanes.half_inverse),
                                    _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  }
  for (int g = 0; g < kSets; ++g) {
    fraction[g] = _mm512_mul_pd(_mm512_fnmadd_pd(whole[g], lanes.scale, units[g]), lanes.fraction_scale);
  }
  for (int g = 0; g < kSets; ++g) {
    // A whole part of four digits or fewer is its own low half, as on the AVX2 path.
    whole_halves[g] = _mm512_castsi256_si512(
        kShortWhole ? _mm256_slli_epi16(_mm256_packs_epi32(_mm256_setzero_si256(), _mm512_cvtpd_epi32(whole[g])), 2)
                    : FourDigitHalves512(whole[g]));
    fraction_halves[g] = _mm512_castsi256_si512(FourDigitHalves512(fraction[g]));
    negative[g] = _mm512_movm_epi64(sign[g]);  // each value's sign in its 64-bit lane
  }
  // Value q's high half is word q + (q & 4), its low half four words on.
  const __m512i spread0123 = _mm512_set_epi16(7, 7, 7, 7, 3, 3, 3, 3, 6, 6, 6, 6, 2, 2, 2, 2, 5, 5, 5, 5, 1, 1, 1, 1,
                                              4, 4, 4, 4, 0, 0, 0, 0);
  const __m512i spread4567 = _mm512_add_epi16(spread0123, _mm512_set1_epi16(8));
  const __m512i signs0123 = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
  const __m512i signs4567 = _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7);
  for (int g = 0; g < kSets; ++g) {
    fields[g][0] = FourFields(_mm512_permutexvar_epi16(spread0123, whole_halves[g]),
                              _mm512_permutexvar_epi16(spread0123, fraction_halves[g]),
                              _mm512_permutexvar_epi64(signs0123, negative[g]));
  }
  for (int g = 0; g < kSets; ++g) {
    fields[g][1] = FourFields(_mm512_permutexvar_epi16(spread4567, whole_halves[g]),
                              _mm512_permutexvar_epi16(spread4567, fraction_halves[g]),
                              _mm512_permutexvar_epi64(signs4567, negative[g]));
  }
}

// Stores the first `count` (1..7) fields of a set from their text, field q at
// place(q): the fields of a set too short to store four side by side.
template <typename Place>
[[QUELLAN_AVX512, gnu::always_inline]] inline void StoreSet(const __m512i texts[2], unsigned count,
                                                            const RunLanes512& lanes, Place place) {
  alignas(64) char fields[2][64];
  _mm512_store_si512(fields[0], InLanes(texts[0], lanes));
  _mm512_store_si512(fields[1], InLanes(texts[1], lanes));
  for (unsigned q = 0; q < count; ++q) std::memcpy(place(q), &fields[q / 4][16 * (q % 4)], 16);
}

// Stores four fields side by side at `at` from their text: one permute puts
// each column in place, from the text or from `chunk`'s fill (blanks, points, a newline).
[[QUELLAN_AVX512, gnu::always_inline]] inline void StoreChunk(char* at, __m512i text, const RunChunk& chunk) {
  const __m512i index = _mm512_load_si512(chunk.index);
  const __m512i fill = _mm512_load_si512(chunk.fill);
  _mm512_storeu_si512(at, _mm512_permutex2var_epi8(text, index, fill));
}

// A run's values, field k at place(k), sixteen a step; with kPerLine 7 a
// column is left after every seven fields for the newline, and a step is two
// lines. Whole sets of fields are stored four side by side (their newline
// with them), others field by field. The exact path writes a block's misfits
// after it, as on the AVX2 path.
template <size_t kPerLine, bool kShortWhole>
[[QUELLAN_AVX512]] void WriteRun512In(char* at, std::span<const float> values, const PreparedRun& run) {
  static_assert(kPerLine == 0 || kPerLine == 7);
  constexpr size_t kSet = kPerLine == 0 ? 8 : kPerLine;  // values a set
  constexpr size_t kSetBlock = kBlock / kSet * kSet;       // values a block: whole sets
  const RunLanes512 lanes = LoadRunLanes512(run.group);
  const size_t stride = run.columns;
  const auto place = [at, stride](size_t k) { return at + k * stride + (kPerLine > 0 ? k / kPerLine : 0); };
  const auto store = [&](size_t first, unsigned count, const __m512i texts[2]) QUELLAN_LANES_OF_512 {
    if (count < kSet) return StoreSet(texts, count, lanes, [&](unsigned q) { return place(first + q); });
    StoreChunk(place(first), texts[0], run.chunks[0]);
    StoreChunk(place(first) + 4 * stride, texts[1], run.chunks[kPerLine == 0 ? 0 : 1]);
  };
  for (size_t base = 0; base < values.size(); base += kSetBlock) {
    const size_t end = std::min(values.size(), base + kSetBlock);
    std::uint64_t exact_block = 0;
    for (size_t i = base; i < end;) {
      const size_t left = end - i;
      __m512i texts[2][2];
      unsigned exact[2] = {0, 0};
      if (left > kSet) {
        const float* const first[2] = {&values[i], &values[i + kSet]};
        const unsigned count[2] = {kSet, static_cast<unsigned>(std::min<size_t>(kSet, left - kSet))};
        FieldSets<2, kShortWhole>(first, count, lanes, texts, exact);
        store(i, count[0], texts[0]);
        store(i + kSet, count[1], texts[1]);
      } else {
        const float* const first[1] = {&values[i]};
        const unsigned count[1] = {static_cast<unsigned>(left)};
        FieldSets<1, kShortWhole>(first, count, lanes, texts, exact);
        store(i, count[0], texts[0]);
      }
      exact_block |= (std::uint64_t{exact[0]} | std::uint64_t{exact[1]} << kSet) << (i - base);
      i += left > kSet ? 2 * kSet : kSet;
    }
    for (; exact_block != 0; exact_block &= exact_block - 1) {
      const size_t k = base + static_cast<size_t>(std::countr_zero(exact_block));
      WriteExactField(place(k), values[k], run.field);
    }
  }
}

// Fields of four whole columns or fewer take a shorter way to their digits.
template <size_t kPerLine>
[[QUELLAN_AVX512]] void WriteRun512(char* at, std::span<const float> values, const PreparedRun& run) {
  if (ShortWhole(run)) return WriteRun512In<kPerLine, true>(at, values, run);
  WriteRun512In<kPerLine, false>(at, values, run);
}

// Lines of seven fields of 1-5 decimals and four whole columns or fewer (a
// record's densities), two lines a step. Each value is one 32-bit lane of its
// units, so that fourteen of them take one pass: the units are split by integer
// multiplies into the whole part and the fraction's first digit and last four,
// each four-digit part into two pairs and each pair into its two digits in
// 16-bit lanes (tens in the high byte). That leaves three registers of text, a
// lane a value: the whole part (units digit in the lowest byte, leading zeros
// blanked and the sign set), the fraction's last four digits (the last in the
// lowest byte), and the fraction's first digit with a blank, the point and a
// newline; two byte permutes a store put every column in place. Up to four
// steps go side by side, each stage of all before the next.
constexpr size_t kPairValues = 14;
constexpr size_t kPairBlock = 4 * kPairValues;  // values a block: four steps, the misfits' bits in one word

// Units (below 10^9 < 2^30) divided by 10^d as a multiply of 32 by 32 bits and a
// shift: exact for every u < 2^30 where 2^s <= M 10^d <= 2^s + 2^(s - 30)
// (T. Granlund and P. L. Montgomery, "Division by invariant integers using
// multiplication", PLDI 1994, theorem 4.2). s is at least 32, so that the
// quotients of the odd lanes come out in the high half of their 64-bit lane.
struct UnitsDivisor {
  std::uint64_t multiplier = 0;
  int shift = 0;
};

constexpr UnitsDivisor MakeUnitsDivisor(int decimals) {
  const std::uint64_t divisor = static_cast<std::uint64_t>(kPowers64[decimals]);
  for (int shift = 32; shift < 64; ++shift) {
    const std::uint64_t multiplier = ((std::uint64_t{1} << shift) + divisor - 1) / divisor;
    if (multiplier >= std::uint64_t{1} << 32) break;
    const std::uint64_t excess = multiplier * divisor - (std::uint64_t{1} << shift);
    if (excess <= std::uint64_t{1} << (shift - 30)) return {multiplier, shift};
  }
  return {};
}

constexpr UnitsDivisor kUnitsDivisors[] = {{}, MakeUnitsDivisor(1), MakeUnitsDivisor(2), MakeUnitsDivisor(3),
                                           MakeUnitsDivisor(4), MakeUnitsDivisor(5)};
static_assert(std::all_of(kUnitsDivisors + 1, kUnitsDivisors + 6, [](UnitsDivisor d) { return d.multiplier != 0; }));

// The bytes of the third register: the fraction's first digit, then the fill.
enum OtherByte : unsigned char { kFirstDigit = 0, kBlank = 1, kPoint = 2, kNewline = 3 };

// One field of lines of seven in every lane.
struct PairLanes512 {
  __m512d scale;                  // 10^d
  __m512i multiplier, power;      // of kUnitsDivisors[d]; 10^d
  __m128i shift, odd_shift;       // the divisor's shift for the even lanes, and 32 less for the odd
  __m512i range_positive, range_negative;  // units (less one if negative) below which a value fits
  __m512i hundred, tens_to_bytes;         // 16-bit multipliers: 100 and 256 - 10
  __m512i digits[3], others[3];
  __mmask64 from_others[3];
  size_t chunks;
};

// `value` hidden from the optimiser: g++ turns a 16-bit multiply by a known
// constant into a chain of shifts and adds, four or five operations for one.
[[QUELLAN_AVX512]] inline __m512i Opaque(__m512i value) {
  __asm__("" : "+v"(value));
  return value;
}

[[QUELLAN_AVX512]] inline PairLanes512 LoadPairLanes512(const PreparedRun& run) {
  const UnitsDivisor divisor = kUnitsDivisors[run.field.decimals];
  const double negative = run.group.negative[0];
  PairLanes512 lanes{_mm512_set1_pd(run.group.scale[0]),
                     _mm512_set1_epi64(static_cast<long long>(divisor.multiplier)),
                     _mm512_set1_epi32(static_cast<int>(run.group.scale[0])),
                     _mm_cvtsi32_si128(divisor.shift),
                     _mm_cvtsi32_si128(divisor.shift - 32),
                     _mm512_set1_epi32(static_cast<int>(run.group.positive[0])),
                     _mm512_set1_epi32(negative > 0.0 ? static_cast<int>(negative) - 1 : 0),
                     Opaque(_mm512_set1_epi16(100)),
                     Opaque(_mm512_set1_epi16(256 - 10)),
                     {},
                     {},
                     {},
                     run.line_pair_chunks};
  for (size_t c = 0; c < 3; ++c) {
    lanes.digits[c] = _mm512_load_si512(run.line_pairs[c].digits);
    lanes.others[c] = _mm512_load_si512(run.line_pairs[c].others);
    lanes.from_others[c] = run.line_pairs[c].from_others;
  }
  return lanes;
}

// Two digits (0-9) a 16-bit lane from numbers below 100: the tens in the high byte.
[[QUELLAN_AVX512]] inline __m512i PairDigits(__m512i pairs, const PairLanes512& lanes) {
  const __m512i tens = _mm512_mulhi_epu16(pairs, _mm512_set1_epi16(6554));  // n / 10 for n < 16384
  return _mm512_add_epi16(pairs, _mm512_mullo_epi16(tens, lanes.tens_to_bytes));
}

// Writes kSteps steps side by side (a step alone is mostly waiting for its
// results): step g the values of load[g] (its low bits: the first one to
// fourteen) from values[g] as lines of seven at at[g] in stores[g] stores of 64
// bytes, a short last line's newline excepted; exact[g] gets a bit for each
// value the exact path must write instead.
template <int kSteps>
[[QUELLAN_AVX512, gnu::always_inline]] inline void WriteLinePairs(char* const at[kSteps],
                                                                  const float* const values[kSteps],
                                                                  const __mmask16 load[kSteps],
                                                                  const size_t stores[kSteps],
                                                                  const PairLanes512& lanes, unsigned exact[kSteps]) {
  __mmask16 negative[kSteps];
  __m512i units[kSteps], whole[kSteps], first[kSteps], last_four[kSteps], whole_digits[kSteps], last_digits[kSteps];
  constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  for (int g = 0; g < kSteps; ++g) {
    const __m512 value = _mm512_maskz_loadu_ps(load[g], values[g]);
    negative[g] = _mm512_movepi32_mask(_mm512_castps_si512(value));
    // The exact product rounded to an integer, ties to even, as on the other paths;
    // NaN and values past 2^31 units become -2^31, which keeps its magnitude and
    // which no limit lets through. The second eight are loaded again as they convert.
    const __m512d low = _mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(value)), lanes.scale);
    const __m512d high = _mm512_mul_pd(
        _mm512_cvtps_pd(_mm256_maskz_loadu_ps(static_cast<__mmask8>(load[g] >> 8), values[g] + 8)), lanes.scale);
    units[g] = _mm512_abs_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvt_roundpd_epi32(low, kNearest)),
                                                   _mm512_cvt_roundpd_epi32(high, kNearest), 1));
  }
  for (int g = 0; g < kSteps; ++g) {
    // A negative value fits from one unit on: one that rounds to zero keeps its sign.
    const __m512i from_one = _mm512_mask_sub_epi32(units[g], negative[g], units[g], _mm512_set1_epi32(1));
    const __m512i range = _mm512_mask_blend_epi32(negative[g], lanes.range_positive, lanes.range_negative);
    exact[g] = ~static_cast<unsigned>(_mm512_cmplt_epu32_mask(from_one, range)) & load[g];
    const __m512i even = _mm512_srl_epi64(_mm512_mul_epu32(units[g], lanes.multiplier), lanes.shift);
    const __m512i odd =
        _mm512_srl_epi64(_mm512_mul_epu32(_mm512_srli_epi64(units[g], 32), lanes.multiplier), lanes.odd_shift);
    whole[g] = _mm512_mask_blend_epi32(0xAAAA, even, odd);
  }
  for (int g = 0; g < kSteps; ++g) {
    const __m512i fraction = _mm512_sub_epi32(units[g], _mm512_mullo_epi32(whole[g], lanes.power));  // below 10^5
    // fraction / 10^4 = (fraction / 16) / 625, the quotient below 2^13 in the low 16 bits.
    first[g] = _mm512_srli_epi16(_mm512_mulhi_epu16(_mm512_srli_epi32(fraction, 4), _mm512_set1_epi16(6711)), 6);
    last_four[g] = _mm512_sub_epi32(fraction, _mm512_mullo_epi32(first[g], _mm512_set1_epi32(10000)));
  }
  for (int g = 0; g < kSteps; ++g) {
    // Each 128-bit lane: the whole parts of its four values, then their last four
    // digits, in 16-bit lanes; the hundreds and the rest of each side by side.
    const __m512i parts = _mm512_packus_epi32(whole[g], last_four[g]);
    const __m512i hundreds = _mm512_srli_epi16(_mm512_mulhi_epu16(parts, _mm512_set1_epi16(5243)), 3);  // n < 43699
    const __m512i rest = _mm512_sub_epi16(parts, _mm512_mullo_epi16(hundreds, lanes.hundred));
    whole_digits[g] = PairDigits(_mm512_unpacklo_epi16(rest, hundreds), lanes);
    last_digits[g] = PairDigits(_mm512_unpackhi_epi16(rest, hundreds), lanes);
  }
  for (int g = 0; g < kSteps; ++g) {
    // Leading zeros of the whole part are blanks, its units digit always stays; a
    // negative value's sign takes the blank before its first digit.
    const __m512i leading = _mm512_and_si512(
        _mm512_lzcnt_epi32(_mm512_or_si512(whole_digits[g], _mm512_set1_epi32(1))), _mm512_set1_epi32(0x18));
    const __m512i kept = _mm512_srlv_epi32(_mm512_set1_epi32(-1), leading);
    const __m512i sign = _mm512_maskz_ternarylogic_epi32(negative[g], _mm512_slli_epi32(kept, 8), kept,
                                                         _mm512_set1_epi32(0x0D0D0D0D), 0x20);  // a & ~b & c: '-' - ' '
    const __m512i whole_text = _mm512_ternarylogic_epi32(
        _mm512_ternarylogic_epi32(whole_digits[g], kept, _mm512_set1_epi32(0x10101010), 0xF8),  // a | (b & c)
        sign, _mm512_set1_epi32(0x20202020), 0xFE);                                            // a | b | c
    const __m512i last_text = _mm512_or_si512(last_digits[g], _mm512_set1_epi32(0x30303030));
    const __m512i other_text = _mm512_or_si512(first[g], _mm512_set1_epi32(0x0A2E2030));  // digit, ' ', '.', '\n'
    for (size_t c = 0; c < stores[g]; ++c) {
      const __m512i text = _mm512_permutex2var_epi8(whole_text, lanes.digits[c], last_text);
      _mm512_storeu_si512(at[g] + 64 * c,
                          _mm512_mask_permutexvar_epi8(text, lanes.from_others[c], lanes.others[c], other_text));
    }
  }
}

// kSteps whole steps of kPairValues values from `values` on, the first at
// `at`; returns their misfits' bits.
template <int kSteps>
[[QUELLAN_AVX512, gnu::always_inline]] inline std::uint64_t WriteWholeSteps(char* at, size_t step_length,
                                                                             const float* values,
                                                                             const PairLanes512& lanes) {
  char* step_at[kSteps];
  const float* first[kSteps];
  __mmask16 load[kSteps];
  size_t stores[kSteps];
  for (int g = 0; g < kSteps; ++g) {
    step_at[g] = at + static_cast<size_t>(g) * step_length;
    first[g] = values + static_cast<size_t>(g) * kPairValues;
    load[g] = (1u << kPairValues) - 1;
    stores[g] = lanes.chunks;
  }
  unsigned exact[kSteps];
  WriteLinePairs<kSteps>(step_at, first, load, stores, lanes, exact);
  std::uint64_t bits = 0;
  for (int g = 0; g < kSteps; ++g) bits |= std::uint64_t{exact[g]} << (static_cast<size_t>(g) * kPairValues);
  return bits;
}

// Values in lines of seven, up to four steps of kPairValues side by side; the
// exact path writes a block's misfits after it, as on the other paths.
[[QUELLAN_AVX512]] void WriteLinePairs512(char* at, std::span<const float> values, const PreparedRun& run) {
  const PairLanes512 lanes = LoadPairLanes512(run);
  const size_t stride = run.columns;
  const size_t step_length = 2 * (7 * stride + 1);
  const auto place = [at, stride](size_t k) { return at + k * stride + k / 7; };
  for (size_t base = 0; base < values.size(); base += kPairBlock) {
    const size_t end = std::min(values.size(), base + kPairBlock);
    std::uint64_t exact_block = 0;
    size_t i = base;
    if (i + 4 * kPairValues <= end) {
      exact_block |= WriteWholeSteps<4>(place(i), step_length, &values[i], lanes) << (i - base);
      i += 4 * kPairValues;
    }
    if (i + 2 * kPairValues <= end) {
      exact_block |= WriteWholeSteps<2>(place(i), step_length, &values[i], lanes) << (i - base);
      i += 2 * kPairValues;
    }
    if (i + kPairValues <= end) {
      exact_block |= WriteWholeSteps<1>(place(i), step_length, &values[i], lanes) << (i - base);
      i += kPairValues;
    }
    if (i < end) {
      const size_t count = end - i;
      char* const step_at[1] = {place(i)};
      const float* const first[1] = {&values[i]};
      const __mmask16 load[1] = {static_cast<__mmask16>((1u << count) - 1)};
      const size_t stores[1] = {(count * stride + (count + 6) / 7 + 63) / 64};  // no more than the text needs
      unsigned exact[1];
      WriteLinePairs<1>(step_at, first, load, stores, lanes, exact);
      exact_block |= std::uint64_t{exact[0]} << (i - base);
    }
    for (; exact_block != 0; exact_block &= exact_block - 1) {
      const size_t k = base + static_cast<size_t>(std::countr_zero(exact_block));
      WriteExactField(place(k), values[k], run.field);
    }
  }
}

#pragma GCC diagnostic pop

// The paths from the narrowest; each is taken only where the processor has it.
int WidestPathOfProcessor() {
  static const int widest = [] {
    if (!VectorPathsAllowedByEnvironment() || !CpuHasAvx2Fma()) return 0;
    // The AVX-512 runs also take VBMI's byte permute and CD's leading-zero count.
    return CpuHasAvx512Vbmi() && __builtin_cpu_supports("avx512cd") ? 2 : 1;
  }();
  return widest;
}

#else

int WidestPathOfProcessor() { return 0; }

#endif

// Tests and benchmarks limit the path; formatting only reads the limit.
std::atomic<int> widest_allowed{static_cast<int>(LineFormatPath::kAvx512)};

inline LineFormatPath PathInUse() {
  return static_cast<LineFormatPath>(std::min(widest_allowed.load(std::memory_order_relaxed), WidestPathOfProcessor()));
}

#if defined(__x86_64__)

// The stores of WriteLinePairs512 for `run`, from its layout: the source of
// column c of a field is layout[c] of the text [whole 8 | fraction 8], or the
// fill where that is 0x80. Whole digits past the fourth are leading zeros that
// the limits guarantee.
void PrepareLinePairs(PreparedRun& run) {
  const RealField field = run.field;
  const size_t length = 2 * (7 * run.columns + 1);
  if (field.integer || field.decimals < 1 || field.decimals > 5 || !(run.group.positive[0] > 0.0) ||
      !ShortWhole(run) || length > sizeof run.line_pairs / sizeof run.line_pairs[0] * 64) {
    return;
  }
  const size_t line = 7 * run.columns + 1;
  for (size_t j = 0; j < length; ++j) {
    const size_t k = j / line * 7 + j % line / run.columns;  // the value of byte j
    const size_t column = j % line % run.columns;
    const unsigned char source = run.group.layout[column];
    int digit = -1, other = -1;  // an index into [whole text | last four digits], or a byte of the third register
    if (j % line == line - 1) {
      other = kNewline;
    } else if (source == 0x80) {
      if (run.group.fill[column] == '.') other = kPoint;
      else if (run.group.fill[column] == ' ') other = kBlank;
      else return;
    } else if (source < kWordDigits) {
      const int power = kWordDigits - 1 - source;  // of ten
      if (power < 4) digit = static_cast<int>(4 * k) + power;
      else other = kBlank;
    } else {
      const int place = 5 - field.decimals + (source - kWordDigits);  // in the fraction as five digits
      if (place == 0) other = static_cast<int>(4 * k) + kFirstDigit;
      else digit = 64 + static_cast<int>(4 * k) + 4 - place;
    }
    LinePairChunk& chunk = run.line_pairs[j / 64];
    chunk.digits[j % 64] = static_cast<unsigned char>(std::max(digit, 0));
    chunk.others[j % 64] = static_cast<unsigned char>(std::max(other, 0));
    if (other >= 0) chunk.from_others |= std::uint64_t{1} << (j % 64);
  }
  run.line_pair_chunks = (length + 63) / 64;
}

#endif


}  // namespace

PreparedLine PrepareLine(std::span<const RealField> fields) {
  PreparedLine line{{fields.begin(), fields.end()}, {0}, {}};
  for (const RealField field : fields) line.starts.push_back(line.starts.back() + Columns(field));
  for (size_t first = 0; first < fields.size(); first += 4) line.groups.push_back(MakeGroup(fields, first));
  return line;
}

PreparedRun PrepareRun(RealField field) {
  const RealField fields[] = {field};
  PreparedRun run{field, Columns(field), MakeGroup(fields, 0), {}, {}, 0};
#if defined(__x86_64__)
  PrepareLinePairs(run);
#endif
  // Column j of four fields side by side: field q's column c = j - q columns
  // comes from byte layout[c] of the text's lane q, or from the fill (index 64 + j).
  const size_t columns = std::max<size_t>(run.columns, 1);
  for (size_t chunk = 0; chunk < 2; ++chunk) {
    const size_t fields_in = 4 - chunk;  // the second: three fields and a newline (a line of seven)
    for (size_t j = 0; j < 64; ++j) {
      const size_t q = j / columns;
      const size_t c = j % columns;
      unsigned char index = static_cast<unsigned char>(64 + j);
      char fill = ' ';
      if (q < fields_in && columns <= 16) {
        const unsigned char source = run.group.layout[c];
        if (source != 0x80) index = static_cast<unsigned char>(16 * q + source);
        else fill = run.group.fill[c];
      } else if (chunk == 1 && j == fields_in * columns) {
        fill = '\n';
      }
      run.chunks[chunk].index[j] = index;
      run.chunks[chunk].fill[j] = fill;
    }
  }
  return run;
}

void AppendPreparedLine(std::string& out, std::span<const float> values, const PreparedLine& line) {
  const size_t count = std::min(values.size(), line.fields.size());
#if defined(__x86_64__)
  if (PathInUse() != LineFormatPath::kExact && count > 0) {
    const size_t start = out.size();
    out.resize(start + line.starts[count] + kOverrun);
    WritePreparedLine(out.data() + start, values.first(count), line);
    out.resize(start + line.starts[count]);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) AppendExactly(out, values[i], line.fields[i]);
}

void AppendPreparedRun(std::string& out, std::span<const float> values, const PreparedRun& run) {
#if defined(__x86_64__)
  const LineFormatPath path = PathInUse();
  if (path != LineFormatPath::kExact && run.group.positive[0] > 0.0 && !values.empty()) {
    const size_t start = out.size();
    const size_t length = run.columns * values.size();
    out.resize(start + length + kOverrun);
    if (path == LineFormatPath::kAvx512) WriteRun512<0>(out.data() + start, values, run);
    else WritePreparedRun(out.data() + start, values, run);
    out.resize(start + length);
    return;
  }
#endif
  AppendRunExactly(out, values, run.field);
}

void AppendPreparedRunLines(std::string& out, std::span<const float> values, const PreparedRun& run, size_t per_line) {
  if (per_line == 0) return;
#if defined(__x86_64__)
  const LineFormatPath path = PathInUse();
  if (path != LineFormatPath::kExact && run.group.positive[0] > 0.0 && !values.empty()) {
    const size_t lines = (values.size() + per_line - 1) / per_line;
    const size_t start = out.size();
    const size_t length = run.columns * values.size() + lines;
    out.resize(start + length + kOverrun);
    char* const at = out.data() + start;
    // A field's stores may run over the newline after it: the newlines go in
    // once every field is written, except on the AVX-512 path of lines of seven
    // short fields, whose stores hold every whole line's newline. The densities'
    // seven a line (and on the AVX2 path the frequencies' ten) take one pass
    // over all their values, other counts one a line.
    const bool avx512 = path == LineFormatPath::kAvx512;
    if (per_line == 7 && avx512 && run.line_pair_chunks > 0) {
      WriteLinePairs512(at, values, run);
      at[length - 1] = '\n';  // a short last line's
      out.resize(start + length);
      return;
    }
    if (per_line == 7) {
      if (avx512) WriteRun512<7>(at, values, run);
      else WritePreparedRunLines<7>(at, values, run);
    } else if (per_line == 10 && !avx512) {
      WritePreparedRunLines<10>(at, values, run);
    } else {
      for (size_t first = 0; first < values.size(); first += per_line) {
        const std::span<const float> line = values.subspan(first, std::min(per_line, values.size() - first));
        char* const line_at = at + first * run.columns + first / per_line;
        if (avx512) WriteRun512<0>(line_at, line, run);
        else WritePreparedRun(line_at, line, run);
      }
    }
    for (size_t line = 1; line <= lines; ++line) {
      at[std::min(line * per_line, values.size()) * run.columns + line - 1] = '\n';
    }
    out.resize(start + length);
    return;
  }
#endif
  for (size_t first = 0; first < values.size(); first += per_line) {
    AppendRunExactly(out, values.subspan(first, std::min(per_line, values.size() - first)), run.field);
    out += '\n';
  }
}

LineFormatPath LimitLineFormatPath(LineFormatPath widest) {
  widest_allowed.store(static_cast<int>(widest), std::memory_order_relaxed);
  return PathInUse();
}

}  // namespace quellan
