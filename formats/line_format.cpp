#include "formats/line_format.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "core/vector_paths.h"
#include "formats/fixed_format.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quellan {
namespace {

// Fields are written with whole 16-byte stores that may run past the end of the
// field; the next field overwrites what ran over, and the line keeps this much
// room past its end until it is cut to length.
constexpr size_t kOverrun = 16;

// A field holds at most eight digits before the point on the vector path.
constexpr int kWordDigits = 8;

constexpr double kPowers64[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

// The columns of a field: what AppendBlanks and AppendReal write for it.
size_t Columns(RealField field) {
  return static_cast<size_t>(std::max(field.blanks, 0) + std::max(field.width, 0));
}

void AppendExactly(std::string& out, float value, RealField field) {
  AppendBlanks(out, field.blanks);
  AppendReal(out, value, field.width, field.decimals);
}


// Blanks and number exactly as AppendBlanks and AppendReal write them, at `at`.
[[gnu::noinline]] void WriteExactField(char* at, float value, RealField field) {
  std::string text;
  AppendExactly(text, value, field);
  std::memcpy(at, text.data(), text.size());
}

#if defined(__x86_64__)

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

// Four fields' constants side by side.
struct VectorLanes {
  __m256d scale, inverse, fraction_scale, limit_positive, limit_negative;
  __m256i layout01, layout23, fill01, fill23;  // fields 0 and 1, 2 and 3, one in each half
};

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i TwoRows(const void* first, const void* second) {
  return _mm256_setr_m128i(_mm_loadu_si128(static_cast<const __m128i*>(first)),
                           _mm_loadu_si128(static_cast<const __m128i*>(second)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline VectorLanes Lanes(const VectorField& a, const VectorField& b,
                                                                     const VectorField& c, const VectorField& d) {
  return {_mm256_setr_pd(a.scale, b.scale, c.scale, d.scale),
          _mm256_setr_pd(a.inverse, b.inverse, c.inverse, d.inverse),
          _mm256_setr_pd(a.fraction_scale, b.fraction_scale, c.fraction_scale, d.fraction_scale),
          _mm256_setr_pd(a.limit[0], b.limit[0], c.limit[0], d.limit[0]),
          _mm256_setr_pd(a.limit[1], b.limit[1], c.limit[1], d.limit[1]),
          TwoRows(kLayouts + a.layout, kLayouts + b.layout),
          TwoRows(kLayouts + c.layout, kLayouts + d.layout),
          TwoRows(kFills + a.layout, kFills + b.layout),
          TwoRows(kFills + c.layout, kFills + d.layout)};
}

// Splits non-negative whole numbers below 10^8 in double lanes into their high
// and low four digits. The quotient is rounded down from half a unit above, where
// a rounding error of the reciprocal cannot cross an integer.
[[gnu::target("avx2")]] inline __m128i FourDigitHalves(__m256d value) {
  const __m256d high = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(value, _mm256_set1_pd(0.5)), _mm256_set1_pd(1e-4)));
  const __m256d low = _mm256_sub_pd(value, _mm256_mul_pd(high, _mm256_set1_pd(1e4)));
  return _mm_packs_epi32(_mm256_cvtpd_epi32(high), _mm256_cvtpd_epi32(low));  // 16-bit: highs 0-3, lows 0-3
}

// The eight digits (0-9 in 16-bit lanes) of two numbers, one per half, from
// their halves spread as [high x4, low x4] and scaled by 4; also the prefixes
// [a, ab, abc, abcd, e, ef, efg, efgh] that tell leading zeros.
[[gnu::target("avx2")]] inline __m256i Digits(__m256i spread, __m256i& prefixes) {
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
[[gnu::target("avx2")]] inline __m256i TwoFields(__m256i whole_spread, __m256i fraction_spread, __m256i negative,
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

// Formats `count` (1..4) values into the fields at at[0..count); returns a bit
// for each value the exact path must write instead.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned WriteFour(const float* values, int count, const VectorLanes& lanes, char* const at[4]) {
  // A short group must not read past its values; a masked load is slower, so only it takes one.
  const __m128i take = _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(0, 1, 2, 3));
  const __m256d value = _mm256_cvtps_pd(count == 4 ? _mm_loadu_ps(values) : _mm_maskload_ps(values, take));
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), value);
  // The exact product, rounded to an integer by adding 2^52.
  const __m256d two_to_52 = _mm256_set1_pd(4503599627370496.0);
  const __m256d units =
      _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(magnitude, lanes.scale), two_to_52), two_to_52);
  const __m256d limit = _mm256_blendv_pd(lanes.limit_positive, lanes.limit_negative, value);
  const __m256d lower = _mm256_blendv_pd(_mm256_set1_pd(-1.0), _mm256_setzero_pd(), value);
  const __m256d fits = _mm256_and_pd(_mm256_cmp_pd(units, limit, _CMP_LT_OQ), _mm256_cmp_pd(units, lower, _CMP_GT_OQ));
  const unsigned exact = ~static_cast<unsigned>(_mm256_movemask_pd(fits)) & ((1u << count) - 1);

  const __m256d whole = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(units, _mm256_set1_pd(0.5)), lanes.inverse));
  const __m256d fraction =
      _mm256_mul_pd(_mm256_sub_pd(units, _mm256_mul_pd(whole, lanes.scale)), lanes.fraction_scale);
  // Each number's halves, times 4 for the digit multiplies, repeated in both halves of a register.
  const __m256i whole_halves = _mm256_broadcastsi128_si256(_mm_slli_epi16(FourDigitHalves(whole), 2));
  const __m256i fraction_halves = _mm256_broadcastsi128_si256(_mm_slli_epi16(FourDigitHalves(fraction), 2));
  const __m256i spread01 = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 2, 3, 2, 3, 2, 3, 2, 3, 10, 11,
                                            10, 11, 10, 11, 10, 11);
  const __m256i spread23 = _mm256_add_epi8(spread01, _mm256_set1_epi8(4));
  const __m256i negative = _mm256_castpd_si256(_mm256_cmp_pd(value, _mm256_setzero_pd(), _CMP_LT_OQ));

  const __m256i fields01 =
      TwoFields(_mm256_shuffle_epi8(whole_halves, spread01), _mm256_shuffle_epi8(fraction_halves, spread01),
                _mm256_permute4x64_epi64(negative, 0x50), lanes.layout01, lanes.fill01);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at[0]), _mm256_castsi256_si128(fields01));
  if (count > 1) _mm_storeu_si128(reinterpret_cast<__m128i*>(at[1]), _mm256_extracti128_si256(fields01, 1));
  if (count > 2) {
    const __m256i fields23 =
        TwoFields(_mm256_shuffle_epi8(whole_halves, spread23), _mm256_shuffle_epi8(fraction_halves, spread23),
                  _mm256_permute4x64_epi64(negative, 0xFA), lanes.layout23, lanes.fill23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at[2]), _mm256_castsi256_si128(fields23));
    if (count > 3) _mm_storeu_si128(reinterpret_cast<__m128i*>(at[3]), _mm256_extracti128_si256(fields23, 1));
  }
  return exact;
}

[[gnu::target("avx2")]] void WriteRunVector(char* at, std::span<const float> values, RealField run_field,
                                            const VectorField& field) {
  const VectorLanes lanes = Lanes(field, field, field, field);
  const size_t stride = Columns(run_field);
  for (size_t i = 0; i < values.size(); i += 4) {
    const int count = static_cast<int>(std::min<size_t>(4, values.size() - i));
    char* const where[4] = {at, at + stride, at + 2 * stride, at + 3 * stride};
    for (unsigned exact = WriteFour(&values[i], count, lanes, where); exact != 0; exact &= exact - 1) {
      const int lane = std::countr_zero(exact);
      WriteExactField(where[lane], values[i + static_cast<size_t>(lane)], run_field);
    }
    at += 4 * stride;
  }
}

[[gnu::target("avx2")]] void WriteLineVector(char* at, std::span<const float> values,
                                             std::span<const RealField> fields) {
  for (size_t i = 0; i < values.size(); i += 4) {
    const int count = static_cast<int>(std::min<size_t>(4, values.size() - i));
    // A short group repeats its last field in the unused lanes.
    const RealField* field[4];
    char* where[4];
    for (int k = 0; k < 4; ++k) {
      field[k] = &fields[i + static_cast<size_t>(std::min(k, count - 1))];
      where[k] = at;
      if (k < count) at += Columns(*field[k]);
    }
    const VectorLanes lanes = Lanes(MakeVectorField(*field[0]), MakeVectorField(*field[1]), MakeVectorField(*field[2]),
                                    MakeVectorField(*field[3]));
    for (unsigned exact = WriteFour(&values[i], count, lanes, where); exact != 0; exact &= exact - 1) {
      const int lane = std::countr_zero(exact);
      WriteExactField(where[lane], values[i + static_cast<size_t>(lane)], fields[i + static_cast<size_t>(lane)]);
    }
  }
}

bool HasVectorPath() {
  static const bool has = __builtin_cpu_supports("avx2") != 0 && VectorPathsAllowedByEnvironment();
  return has;
}

#else

bool HasVectorPath() { return false; }

#endif

// Tests switch the vector path off; formatting only reads the switch.
std::atomic<bool> vector_allowed{true};

bool UseVectorPath() {
  return vector_allowed.load(std::memory_order_relaxed) && HasVectorPath();
}

}  // namespace

void AppendRealRun(std::string& out, std::span<const float> values, RealField field) {
#if defined(__x86_64__)
  const VectorField vector_field = MakeVectorField(field);
  if (UseVectorPath() && vector_field.limit[0] > 0.0 && !values.empty()) {
    const size_t start = out.size();
    const size_t length = Columns(field) * values.size();
    out.resize(start + length + kOverrun);
    WriteRunVector(out.data() + start, values, field, vector_field);
    out.resize(start + length);
    return;
  }
#endif
  for (const float value : values) AppendExactly(out, value, field);
}

void AppendRealLine(std::string& out, std::span<const float> values, std::span<const RealField> fields) {
  const size_t count = std::min(values.size(), fields.size());
#if defined(__x86_64__)
  if (UseVectorPath() && count > 0) {
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) length += Columns(fields[i]);
    const size_t start = out.size();
    out.resize(start + length + kOverrun);
    WriteLineVector(out.data() + start, values.first(count), fields.first(count));
    out.resize(start + length);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) AppendExactly(out, values[i], fields[i]);
}

void AllowVectorLineFormat(bool allowed) { vector_allowed.store(allowed, std::memory_order_relaxed); }

}  // namespace quellan
