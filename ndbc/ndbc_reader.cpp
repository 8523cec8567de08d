#include "ndbc/ndbc_reader.h"
#include "core/missing.h"

#include "core/fixed_fields.h"
#include "core/free_format.h"
#include "core/vector_paths.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>
#include <optional>
#include <string_view>
#include <utility>
#include "core/time_stamps.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quellan {
namespace {

// Stations whose anemometer stands at 10 m whatever the height field says.
constexpr std::array<int, 7> kTenMetreStations = {42001, 42002, 42003, 46023, 46035, 46054, 46062};

// Stations whose thermometer and humidity sensor stand at 5 m.
constexpr std::array<int, 5> kFiveMetreThermometerStations = {51001, 51002, 51003, 51004, 42035};

constexpr int kDirectionalGroups = 3;   // band groups on an I line
constexpr int kDensityGroups = 5;       // band groups on a K line
constexpr int kDirectionalGroupWidth = 30;
constexpr int kDensityGroupWidth = 17;

// The fields every archive line starts with, in line columns.
constexpr FieldColumns kStationColumns{11, 15, "station"};
constexpr std::array<FieldColumns, 5> kTimeColumns{{
    {17, 18, "year"}, {19, 20, "month"}, {21, 22, "day"}, {23, 24, "hour"}, {25, 26, "minute"}}};

// Payload column p is line column 16 + p.
constexpr FieldColumns PayloadColumns(int first, int last, const char* name) { return {16 + first, 16 + last, name}; }

// The fields of a B line in the order they are read (two of them only checked).
enum ParameterField : int {
  kHeight, kTa, kTd, kPressure, kU, kUdir, kHs, kTm, kWaveDirection, kChecked58, kTs, kTp, kChecked87
};
constexpr std::array<FieldColumns, kChecked87 + 1> kParameterColumns{{
    PayloadColumns(11, 13, "anemometer height"),     PayloadColumns(14, 17, "air temperature"),
    PayloadColumns(18, 21, "dew-point temperature"), PayloadColumns(22, 26, "air pressure"),
    PayloadColumns(27, 30, "wind speed"),            PayloadColumns(31, 34, "wind direction"),
    PayloadColumns(49, 51, "wave height"),           PayloadColumns(52, 54, "mean wave period"),
    PayloadColumns(55, 57, "wave direction"),        PayloadColumns(58, 61, "payload columns 58-61"),
    PayloadColumns(64, 67, "sea temperature"),       PayloadColumns(78, 80, "peak period"),
    PayloadColumns(87, 90, "payload columns 87-90")}};

// The band count of an A line.
constexpr FieldColumns kHeaderCountColumns = PayloadColumns(46, 48, "band count");

// A field of a band group: its first payload column counted from the group's, its
// width, what its raw value is divided by, and its name.
struct BandField {
  int offset;
  int width;
  float divisor;
  const char* name;
};

// The band groups of a directional (I) or density (K) line, in payload columns; the
// last field of a group is its energy density, never below 0.
struct BandLayout {
  int count_column;  // the band count, one column
  int first;         // the first group
  int group_width;
  int groups;        // the most groups a line holds
  std::array<BandField, 6> fields;
  int field_count;   // fields a group holds
};

constexpr BandLayout kDirectionalLayout{11, 12, kDirectionalGroupWidth, kDirectionalGroups,
                                        {{{0, 4, 10000.0f, "band frequency"},
                                          {8, 4, 100.0f, "r1"},
                                          {12, 4, 100.0f, "r2"},
                                          {16, 4, 10.0f, "alpha1"},
                                          {20, 4, 10.0f, "alpha2"},
                                          {24, 6, 1000.0f, "energy density"}}},
                                        6};
constexpr BandLayout kDensityLayout{18, 19, kDensityGroupWidth, kDensityGroups,
                                    {{{0, 4, 10000.0f, "band frequency"}, {9, 8, 100000.0f, "energy density"}}},
                                    2};
static_assert(kDirectionalLayout.groups * kDirectionalLayout.field_count <= kNdbcLineValues);
static_assert(kDensityLayout.groups * kDensityLayout.field_count <= kNdbcLineValues);

// The line being decoded: its text and where it stands in the file.
struct Line {
  std::string_view text;
  LineOrigin origin;
};

bool Contains(const auto& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

bool IsArchiveKind(char kind) { return kind == 'A' || kind == 'B' || kind == 'I' || kind == 'K'; }

// Reads payload columns first..last (1-based, inclusive) as an integer: blanks are
// ignored wherever they stand, an all-blank field is 0, one leading sign is
// allowed. Anything else ends the program naming the columns and the field.
int ReadPayload(const Line& line, int first, int last, const char* what) {
  return ReadIntField(line.origin, line.text, PayloadColumns(first, last, what));
}

// An energy density: never below 0.
int ReadDensityPayload(const Line& line, int first, int last, const char* what) {
  const FieldColumns columns = PayloadColumns(first, last, what);
  const int value = ReadIntField(line.origin, line.text, columns);
  if (value < 0) field_detail::FailNegative(line.origin, line.text, columns);
  return value;
}

float Scaled(int raw, float divisor) { return static_cast<float>(raw) / divisor; }

NdbcTime ReadTime(const Line& line) {
  const auto field = [&line](size_t k) { return ReadIntField(line.origin, line.text, kTimeColumns[k]); };
  const int yy = field(0);
  const int mm = field(1);
  const int dd = field(2);
  const int hh = field(3);
  const int mn = field(4);
  return RoundToHour(yy, mm, dd, hh, mn);
}

// The fields of a B line, read as whole numbers in the order of kParameterColumns,
// into its observation in the line's own units; the station and time are decoded.
void SetParameters(const int* raw, NdbcDecodedLine& decoded) {
  NdbcObservation& o = decoded.observation;
  const int station = decoded.station;
  o.station = station;
  o.time = decoded.time;
  const int raw_height = raw[kHeight];
  o.Ta = Scaled(raw[kTa], 10.0f);
  o.Td = Scaled(raw[kTd], 10.0f);
  o.pressure = Scaled(raw[kPressure], 10.0f);
  o.U = Scaled(raw[kU], 100.0f);
  o.Udir = Scaled(raw[kUdir], 10.0f);
  o.Hs = Scaled(raw[kHs], 10.0f);
  o.Tm = Scaled(raw[kTm], 10.0f);
  o.Ts = Scaled(raw[kTs], 100.0f);
  o.Tp = Scaled(raw[kTp], 10.0f);

  // A direction of 0 is the archive's way of saying "no direction".
  const int wave_direction = raw[kWaveDirection];
  o.wave_direction = wave_direction == 0 ? 999.0f : static_cast<float>(wave_direction);

  // Heights outside 2.1..19.9 m are not anemometer heights: the usual 5 m.
  o.z = raw_height >= 21 && raw_height <= 199 ? Scaled(raw_height, 10.0f) : 5.0f;
  if (Contains(kTenMetreStations, station)) o.z = 10.0f;
  o.zT = o.z == 10.0f ? 10.0f : 4.0f;
  if (Contains(kFiveMetreThermometerStations, station)) o.zT = 5.0f;
  decoded.raw_height = raw_height;
}

void DecodeParameters(const Line& line, NdbcDecodedLine& decoded) {
  std::array<int, kParameterColumns.size()> raw;
  [&]<size_t... k>(std::index_sequence<k...>) {
    ((raw[k] = ReadIntField(line.origin, line.text, kParameterColumns[k])), ...);
  }(std::make_index_sequence<kParameterColumns.size()>());
  SetParameters(raw.data(), decoded);
}

int ReadBandCount(const Line& line, const BandLayout& layout) {
  return ReadPayload(line, layout.count_column, layout.count_column, "band count");
}

// Field k of the band group at payload column `at`, scaled.
template <const BandLayout& kLayout, int k>
float ReadBandField(const Line& line, int at) {
  constexpr BandField kField = kLayout.fields[k];
  const int first = at + kField.offset;
  const int last = first + kField.width - 1;
  if constexpr (k == kLayout.field_count - 1) {
    return Scaled(ReadDensityPayload(line, first, last, kField.name), kField.divisor);
  } else {
    return Scaled(ReadPayload(line, first, last, kField.name), kField.divisor);
  }
}

// Kind I, up to three bands of frequency, r1, r2, alpha1, alpha2 and energy; kind
// K, up to five bands of frequency and energy density.
template <const BandLayout& kLayout>
void DecodeBands(const Line& line, NdbcDecodedLine& decoded) {
  for (int g = 0; g < decoded.count; ++g) {
    const int at = kLayout.first + g * kLayout.group_width;
    float* band = decoded.values.data() + g * kLayout.field_count;
    [&]<int... k>(std::integer_sequence<int, k...>) {
      ((band[k] = ReadBandField<kLayout, k>(line, at)), ...);
    }(std::make_integer_sequence<int, kLayout.field_count>());
  }
}

#if defined(__x86_64__)

#pragma GCC diagnostic push
QUELLAN_AVX512_INTRINSICS_WARNINGS_OFF
#define QUELLAN_VBMI gnu::target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")

// A line of the usual shape (every field it holds right-aligned digits after blanks)
// read in vectors: the byte permute gathers each field from the line's first 128
// bytes into a lane of 8 bytes, right-aligned after blanks, so that one vector checks
// 8 fields and turns their digits into numbers. A kind's lanes hold its own fields
// in the order it reads them, then the station and the five time fields.
constexpr int kLaneBytes = 8;
constexpr int kLoadedBytes = 128;
constexpr size_t kHeaderFields = 1 + kTimeColumns.size();

template <size_t kFields>
consteval std::array<FieldColumns, kFields + kHeaderFields> WithHeader(const std::array<FieldColumns, kFields>& own) {
  std::array<FieldColumns, kFields + kHeaderFields> fields{};
  for (size_t k = 0; k < kFields; ++k) fields[k] = own[k];
  fields[kFields] = kStationColumns;
  for (size_t k = 0; k < kTimeColumns.size(); ++k) fields[kFields + 1 + k] = kTimeColumns[k];
  return fields;
}

// The band fields of a directional or density line, every group's, in line columns.
template <const BandLayout& kLayout>
consteval std::array<FieldColumns, static_cast<size_t>(kLayout.groups * kLayout.field_count)> BandColumns() {
  std::array<FieldColumns, static_cast<size_t>(kLayout.groups * kLayout.field_count)> fields{};
  for (int g = 0; g < kLayout.groups; ++g) {
    for (int k = 0; k < kLayout.field_count; ++k) {
      const BandField& field = kLayout.fields[static_cast<size_t>(k)];
      const int first = kLayout.first + g * kLayout.group_width + field.offset;
      const size_t lane = static_cast<size_t>(g * kLayout.field_count + k);
      fields[lane] = PayloadColumns(first, first + field.width - 1, field.name);
    }
  }
  return fields;
}

template <size_t kFields>
struct LineLanes {
  static constexpr int kVectors = static_cast<int>(kFields + 7) / 8;
  static constexpr size_t kPadded = static_cast<size_t>(kVectors) * 8;  // lanes, whole vectors
  std::array<std::array<std::uint8_t, 64>, kVectors> index{};  // byte k of vector v: line byte index[v][k]
  std::array<std::uint64_t, kVectors> from_line{};            // the bytes so taken; the others are blanks

  consteval explicit LineLanes(const std::array<FieldColumns, kFields>& fields) {
    for (size_t lane = 0; lane < kFields; ++lane) {
      const int width = fields[lane].last - fields[lane].first + 1;
      if (fields[lane].last > kLoadedBytes || width > kLaneBytes) throw "a field the lanes cannot hold";
      for (int b = 0; b < width; ++b) {
        const int byte = static_cast<int>(lane) * kLaneBytes + kLaneBytes - width + b;
        index[static_cast<size_t>(byte / 64)][static_cast<size_t>(byte % 64)] =
            static_cast<std::uint8_t>(fields[lane].first - 1 + b);
        from_line[static_cast<size_t>(byte / 64)] |= std::uint64_t{1} << (byte % 64);
      }
    }
  }
};

// The first n bits, n from 0 on.
constexpr std::uint64_t BitsBelow(int n) {
  return n <= 0 ? 0 : n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// The fields of `lanes` read from `text` as whole numbers into `raw`, but for lanes
// `unread_first` up to `unread_end`, which are not looked at; false where a field
// looked at is not right-aligned digits after blanks. Bytes past the end load as
// 0, neither digit nor blank: a line too short for its fields is refused.
template <size_t kFields>
[[QUELLAN_VBMI, gnu::always_inline]] inline bool ReadLanes(const LineLanes<kFields>& lanes, std::string_view text,
                                                            int unread_first, int unread_end, std::int32_t* raw) {
  const int length = static_cast<int>(std::min(text.size(), size_t{kLoadedBytes}));
  const __m512i low = _mm512_maskz_loadu_epi8(BitsBelow(length), text.data());
  const __m512i high = length > 64 ? _mm512_maskz_loadu_epi8(BitsBelow(length - 64), text.data() + 64)
                                   : _mm512_setzero_si512();
  const __m512i blanks = _mm512_set1_epi8(' ');
  constexpr std::uint64_t kLaneFirstBytes = 0x0101010101010101;
  std::uint64_t bad = 0;
  for (int v = 0; v < LineLanes<kFields>::kVectors; ++v) {
    const size_t at = static_cast<size_t>(v);
    const __m512i index = _mm512_loadu_si512(lanes.index[at].data());
    const __m512i bytes =
        _mm512_mask_blend_epi8(lanes.from_line[at], blanks, _mm512_permutex2var_epi8(low, index, high));
    const std::uint64_t blank = _mm512_cmpeq_epi8_mask(bytes, blanks);
    const std::uint64_t digit =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9));
    const int first_byte = v * 64;
    const std::uint64_t unread =
        BitsBelow(unread_end * kLaneBytes - first_byte) & ~BitsBelow(unread_first * kLaneBytes - first_byte);
    bad |= (~(blank | digit) | ((digit << 1) & blank & ~kLaneFirstBytes)) & ~unread;
    // Digit pairs, then groups of four, then the lane's eight digits.
    const __m512i digits = _mm512_and_si512(bytes, _mm512_set1_epi8(0x0f));
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010a));
    const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
    const __m512i eights =
        _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)), _mm512_srli_epi64(fours, 32));
    _mm256_store_si256(reinterpret_cast<__m256i*>(raw + v * 8), _mm512_cvtepi64_epi32(eights));
  }
  return bad == 0;
}

// The station and the time, from their lanes.
void SetHeader(const std::int32_t* header, char kind, NdbcDecodedLine& decoded) {
  decoded.kind = kind;
  decoded.stop = NdbcLineStop::kNone;
  decoded.station = header[0];
  decoded.time = RoundToHour(header[1], header[2], header[3], header[4], header[5]);
}

template <const BandLayout& kLayout>
[[QUELLAN_VBMI]] bool DecodeBandLineOnLanes(std::string_view text, NdbcDecodedLine& decoded) {
  static constexpr auto kBands = BandColumns<kLayout>();
  static constexpr int kValues = static_cast<int>(kBands.size());
  static constexpr LineLanes kLanes(WithHeader(kBands));
  static constexpr auto kReciprocals = [] {
    std::array<double, kLanes.kPadded> reciprocals{};
    reciprocals.fill(1.0);
    for (size_t k = 0; k < kBands.size(); ++k) {
      const BandField& field = kLayout.fields[k % static_cast<size_t>(kLayout.field_count)];
      reciprocals[k] = 1.0 / static_cast<double>(field.divisor);
    }
    return reciprocals;
  }();
  static constexpr size_t kCountAt = PayloadColumns(kLayout.count_column, kLayout.count_column, "").first - 1;
  if (text.size() <= kCountAt) return false;
  const int count = text[kCountAt] - '0';
  if (count < 0 || count > kLayout.groups) return false;
  // Lanes of bands the line does not hold are not read.
  const int values = count * kLayout.field_count;
  alignas(64) std::array<std::int32_t, kLanes.kPadded> raw;
  if (!ReadLanes(kLanes, text, values, kValues, raw.data())) return false;

  // The values as the field-by-field decoding makes them, float(raw) / divisor, by a
  // product in double (a fraction of the quotient's cost): it is within 2^-52 of the
  // quotient, and no quotient of a raw value of eight digits or fewer by these powers
  // of ten lies that near a midpoint between two floats, so both round to the same
  // float (a test tries every raw value of each field).
  for (int v = 0; v < values; v += 8) {
    const size_t at = static_cast<size_t>(v);
    const __m256 whole = _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(raw.data() + at)));
    const __m512d scaled = _mm512_mul_pd(_mm512_cvtps_pd(whole), _mm512_loadu_pd(kReciprocals.data() + at));
    const auto on_line = static_cast<__mmask8>(BitsBelow(values - v));
    _mm256_mask_storeu_ps(decoded.values.data() + at, on_line, _mm512_cvtpd_ps(scaled));
  }
  SetHeader(raw.data() + kValues, text[9], decoded);
  decoded.count = count;
  return true;
}

[[QUELLAN_VBMI]] bool DecodeParameterLineOnLanes(std::string_view text, NdbcDecodedLine& decoded) {
  static constexpr LineLanes kLanes(WithHeader(kParameterColumns));
  alignas(64) std::array<std::int32_t, kLanes.kPadded> raw;
  if (!ReadLanes(kLanes, text, 0, 0, raw.data())) return false;
  SetHeader(raw.data() + kParameterColumns.size(), 'B', decoded);
  SetParameters(raw.data(), decoded);
  return true;
}

[[QUELLAN_VBMI]] bool DecodeHeaderLineOnLanes(std::string_view text, NdbcDecodedLine& decoded) {
  static constexpr LineLanes kLanes(WithHeader(std::array{kHeaderCountColumns}));
  alignas(64) std::array<std::int32_t, kLanes.kPadded> raw;
  if (!ReadLanes(kLanes, text, 0, 0, raw.data())) return false;
  SetHeader(raw.data() + 1, 'A', decoded);
  decoded.count = raw[0];
  return true;
}

#pragma GCC diagnostic pop

#endif

// A field of the line that did not read ends the run here, where the reader reads it.
void RaiseAt(const NdbcDecodedLine& line, NdbcLineStop part) {
  if (line.stop == part) std::rethrow_exception(line.error);
}

enum class WindowTest { kPasses, kIgnored, kPastEnd };

WindowTest TestWindow(const NdbcWindow& window, const NdbcTime& time) {
  if (time.stamp < window.start) return WindowTest::kIgnored;
  if (time.stamp > window.end) return WindowTest::kPastEnd;
  if (time.hh % window.interval != 0) return WindowTest::kIgnored;
  return WindowTest::kPasses;
}

// The notice line of a conflict: the text, then its numbers in free format.
void ReportConflict(NoticeSink& notices, std::string_view text, std::initializer_list<long long> numbers) {
  std::string line(text);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  for (long long number : numbers) {
    line += ' ';
    line += std::to_string(number);
  }
  notices.Notice(line);
}

NdbcEventKind EndRun(NdbcReader& reader, NdbcRunEnd cause) {
  reader.end = cause;
  return NdbcEventKind::kEnd;
}

// The end of the file: says what a run that wrote nothing, or dropped the last
// spectrum, would otherwise leave unsaid.
NdbcEventKind EndOfData(NdbcReader& reader, NoticeSink& notices) {
  const InputFile& file = reader.file;
  if (reader.archive_lines == 0) {
    notices.Notice("no NDBC archive line in " + Printable(file.name) +
                   " (A, B, I or K in column 10): is this an archive file?");
  } else if (reader.spectrum_open) {
    notices.Notice(LocatedError(file.name, reader.line_number,
                                "the file ends before the spectrum of the observation of " +
                                    std::to_string(reader.last_parameter_stamp) + " is complete: it is not written"));
  }
  return EndRun(reader, NdbcRunEnd::kEndOfData);
}

NdbcEventKind Conflict(NdbcReader& reader, NoticeSink& notices) {
  notices.Notice("exit to 999 and stop the run");
  return EndRun(reader, NdbcRunEnd::kConflict);
}

// Completes the gathered spectrum with n bands: bands past the directional
// ones take the coefficients of the last directional band. A completion
// without any band is dropped: it has nothing to estimate.
bool CompleteSpectrum(NdbcReader& reader, int n) {
  reader.collecting = false;
  reader.spectrum_open = false;
  if (n < 1) return false;
  NdbcSpectrum& s = reader.spectrum;
  s.n = n;
  s.stamp = reader.last_directional_stamp;
  for (int k = reader.nI; k < n; ++k) {
    const bool have_source = reader.nI >= 1;
    const size_t from = static_cast<size_t>(std::max(reader.nI, 1) - 1);
    const size_t to = static_cast<size_t>(k);
    s.r1[to] = have_source ? s.r1[from] : 0.0f;
    s.r2[to] = have_source ? s.r2[from] : 0.0f;
    s.alpha1[to] = have_source ? s.alpha1[from] : 0.0f;
    s.alpha2[to] = have_source ? s.alpha2[from] : 0.0f;
  }
  reader.last_spectrum_stamp = s.stamp;
  return true;
}

// Kind A: the header of an observation. In a file without density lines it
// completes the previous observation and fixes the reference band count.
bool TakeHeaderLine(NdbcReader& reader, const NdbcDecodedLine& line) {
  RaiseAt(line, NdbcLineStop::kTime);
  reader.header_stamp = line.time.stamp;
  reader.have_header = true;
  RaiseAt(line, NdbcLineStop::kCount);
  reader.nb = line.count;
  if (!reader.collecting || reader.have_reference) return false;
  reader.nRef = reader.nI;
  reader.have_reference = true;
  reader.nb = reader.nI;
  reader.nK = reader.nI;
  return CompleteSpectrum(reader, reader.nI);
}

// Kind B. Returns the event it makes, or nothing when the line is outside the window.
std::optional<NdbcEventKind> TakeParameterLine(NdbcReader& reader, const NdbcDecodedLine& line, NoticeSink& notices) {
  RaiseAt(line, NdbcLineStop::kTime);
  const NdbcTime& time = line.time;
  reader.last_parameter_stamp = time.stamp;
  if (!reader.have_header || time.stamp != reader.header_stamp) {
    ReportConflict(notices, "id0, idi (conflict) = ", {reader.have_header ? reader.header_stamp : 0, time.stamp});
    return Conflict(reader, notices);
  }
  const WindowTest test = TestWindow(reader.window, time);
  if (test == WindowTest::kPastEnd) return EndRun(reader, NdbcRunEnd::kPastWindow);
  if (test == WindowTest::kIgnored) return std::nullopt;
  RaiseAt(line, NdbcLineStop::kBody);
  reader.observation = line.observation;
  const NdbcObservation& o = reader.observation;
  if (reader.line_number <= 2) {
    const int expected = static_cast<int>(o.z + 0.01f) * 10;
    if (expected != line.raw_height) {
      ReportConflict(notices, "ihum, hum (conflict) = ", {line.raw_height, expected});
    }
  }
  if ((IsMissingValue(o.Hs) && IsMissingValue(o.U)) || time.stamp == 0) return NdbcEventKind::kIgnoredParameters;
  reader.nI = 0;
  reader.nK = 0;
  reader.collecting = false;
  reader.spectrum_open = false;
  return NdbcEventKind::kParameters;
}

// Kind I: up to three bands of frequency, r1, r2, alpha1, alpha2 and energy.
// Returns the event it makes, or nothing while the spectrum is still gathering.
std::optional<NdbcEventKind> TakeDirectionalLine(NdbcReader& reader, const NdbcDecodedLine& line,
                                                 NoticeSink& notices) {
  NdbcSpectrum& s = reader.spectrum;
  const NdbcTime& time = line.time;
  if (time.stamp != reader.last_parameter_stamp) {
    ReportConflict(notices, "istamp, idi (conflict) = ", {time.stamp, reader.last_parameter_stamp});
    return Conflict(reader, notices);
  }
  RaiseAt(line, NdbcLineStop::kCount);
  const int c = line.count;
  if (c > kDirectionalGroups) {
    Fail(LocatedError(reader.file.name, reader.line_number,
                      "column 27 (band count): " + std::to_string(c) +
                          " bands announced, a directional line holds at most 3"));
  }
  reader.nI += c;
  if (reader.nI > kNdbcMaxBands) {
    notices.Notice("icount2 > 99 (conflict)");
    return Conflict(reader, notices);
  }
  RaiseAt(line, NdbcLineStop::kBody);
  for (int g = 0; g < c; ++g) {
    const size_t band = static_cast<size_t>(reader.nI - c + g);
    const float* values = line.values.data() + g * kDirectionalLayout.field_count;
    s.f[band] = values[0];
    s.r1[band] = values[1];
    s.r2[band] = values[2];
    s.alpha1[band] = values[3];
    s.alpha2[band] = values[4];
    s.E[band] = values[5];
  }
  reader.collecting = true;
  reader.spectrum_open = true;
  reader.last_directional_stamp = time.stamp;
  if (reader.have_reference && reader.nI == reader.nRef) {
    reader.nK = reader.nI;
    reader.nb = reader.nI;
    if (CompleteSpectrum(reader, reader.nI)) return NdbcEventKind::kSpectrum;
  }
  return std::nullopt;
}

// Kind K: up to five bands of frequency and energy density.
std::optional<NdbcEventKind> TakeDensityLine(NdbcReader& reader, const NdbcDecodedLine& line, NoticeSink& notices) {
  NdbcSpectrum& s = reader.spectrum;
  RaiseAt(line, NdbcLineStop::kCount);
  const int c = line.count;
  if (c > kDensityGroups) {
    Fail(LocatedError(reader.file.name, reader.line_number,
                      "column 34 (band count): " + std::to_string(c) +
                          " bands announced, a density line holds at most 5"));
  }
  reader.nK += c;
  // More than 99 bands do not fit the spectrum, whatever the line's stamp:
  // the run ends here instead of writing past the last band.
  if (reader.nK > kNdbcMaxBands) {
    notices.Notice("icount4 > 99 (conflict)");
    return Conflict(reader, notices);
  }
  RaiseAt(line, NdbcLineStop::kBody);
  for (int g = 0; g < c; ++g) {
    const size_t band = static_cast<size_t>(reader.nK - c + g);
    const float* values = line.values.data() + g * kDensityLayout.field_count;
    s.f[band] = values[0];
    s.E[band] = values[1];
  }
  reader.spectrum_open = true;
  if (line.time.stamp == reader.last_directional_stamp && reader.nK == reader.nb) {
    if (CompleteSpectrum(reader, reader.nK)) return NdbcEventKind::kSpectrum;
  }
  return std::nullopt;
}

// Line `number` of the file, decoded, through the state machine: the event it
// makes, if any. Its fields are raised where the reader reads them, in the order
// it reads them: a field that the state leaves unread does not end the run.
std::optional<NdbcEventKind> TakeLine(NdbcReader& reader, const NdbcDecodedLine& line, long number,
                                      NoticeSink& notices) {
  reader.line_number = number;
  // A file of exactly the limit ends normally; only a line beyond it is lost.
  if (number > reader.window.line_limit) {
    notices.Notice(TextWithNumber("line limit reached, the rest of the file is not read; lines =",
                                  static_cast<long long>(reader.window.line_limit)));
    return EndRun(reader, NdbcRunEnd::kLineLimit);
  }
  if (line.kind == ' ') return std::nullopt;
  ++reader.archive_lines;
  RaiseAt(line, NdbcLineStop::kStation);
  reader.station = line.station;

  if (line.kind == 'A') {
    if (TakeHeaderLine(reader, line)) return NdbcEventKind::kSpectrum;
    return std::nullopt;
  }
  if (line.kind == 'B') return TakeParameterLine(reader, line, notices);

  RaiseAt(line, NdbcLineStop::kTime);
  if (line.kind == 'K') reader.last_spectrum_stamp = line.time.stamp;
  const WindowTest test = TestWindow(reader.window, line.time);
  if (test == WindowTest::kPastEnd) return EndRun(reader, NdbcRunEnd::kPastWindow);
  if (test == WindowTest::kIgnored) return std::nullopt;
  return line.kind == 'I' ? TakeDirectionalLine(reader, line, notices) : TakeDensityLine(reader, line, notices);
}

// The kind letter of a line as TakeNdbcLines holds it: its ends do not reach column 10.
char RawKind(std::string_view raw) { return raw.size() > 9 ? raw[9] : ' '; }

}  // namespace

NdbcTime RoundToHour(int yy, int mm, int dd, int hh, int mn) {
  const StampParts t = RoundToHourRolling(yy, mm, dd, hh, mn);
  return {t.yy, t.mm, t.dd, t.hh, MakeTimeStamp(t.yy, t.mm, t.dd, t.hh)};
}

NdbcReader StartNdbcReader(InputFile file, const NdbcWindow& window) {
  NdbcReader reader;
  reader.file = std::move(file);
  reader.window = window;
  if (reader.window.interval == 0) reader.window.interval = 1;
  return reader;
}

bool DecodeUsualNdbcLine(std::string_view text, NdbcDecodedLine& decoded) {
#if defined(__x86_64__)
  if (text.size() < 10 || !CpuHasAvx512Vbmi() || !Avx512PathsEnabled()) return false;
  switch (text[9]) {
    case 'A':
      return DecodeHeaderLineOnLanes(text, decoded);
    case 'B':
      return DecodeParameterLineOnLanes(text, decoded);
    case 'I':
      return DecodeBandLineOnLanes<kDirectionalLayout>(text, decoded);
    case 'K':
      return DecodeBandLineOnLanes<kDensityLayout>(text, decoded);
    default:
      return false;
  }
#endif
  (void)text;
  (void)decoded;
  return false;
}

void DecodeNdbcLine(LineOrigin origin, std::string_view text, NdbcDecodedLine& decoded) {
  if (!DecodeUsualNdbcLine(text, decoded)) DecodeNdbcLineByFields(origin, text, decoded);
}

void DecodeNdbcLineByFields(LineOrigin origin, std::string_view text, NdbcDecodedLine& decoded) {
  const char kind = text.size() >= 10 ? text[9] : ' ';
  decoded.kind = IsArchiveKind(kind) ? kind : ' ';
  decoded.stop = NdbcLineStop::kNone;
  if (decoded.kind == ' ') return;
  const Line line{text, origin};
  NdbcLineStop at = NdbcLineStop::kStation;
  try {
    decoded.station = ReadIntField(origin, text, kStationColumns);
    at = NdbcLineStop::kTime;
    decoded.time = ReadTime(line);
    switch (kind) {
      case 'A':
        at = NdbcLineStop::kCount;
        decoded.count = ReadIntField(origin, text, kHeaderCountColumns);
        break;
      case 'B':
        at = NdbcLineStop::kBody;
        DecodeParameters(line, decoded);
        break;
      case 'I':
        at = NdbcLineStop::kCount;
        decoded.count = ReadBandCount(line, kDirectionalLayout);
        if (decoded.count > kDirectionalGroups) break;  // refused where the reader takes it
        at = NdbcLineStop::kBody;
        DecodeBands<kDirectionalLayout>(line, decoded);
        break;
      default:
        at = NdbcLineStop::kCount;
        decoded.count = ReadBandCount(line, kDensityLayout);
        if (decoded.count > kDensityGroups) break;
        at = NdbcLineStop::kBody;
        DecodeBands<kDensityLayout>(line, decoded);
        break;
    }
  } catch (...) {
    decoded.stop = at;
    decoded.error = std::current_exception();
  }
}

NdbcEventKind NextNdbcEvent(NdbcReader& reader, NoticeSink& notices) {
  std::string& text = reader.text;
  while (reader.end == NdbcRunEnd::kNotYet) {
    if (!ReadLine(reader.file, text)) return EndOfData(reader, notices);
    const long number = reader.file.line_number;
    DecodeNdbcLine(LineOrigin{reader.file.name, number}, text, reader.decoded);
    if (const std::optional<NdbcEventKind> event = TakeLine(reader, reader.decoded, number, notices)) return *event;
  }
  return NdbcEventKind::kEnd;
}

void TakeNdbcLines(NdbcReader& reader, NdbcLineBlock& block, size_t lines, size_t part_lines) {
  InputFile& file = reader.file;
  block.text.clear();
  block.count = 0;
  block.next = 0;
  block.parts.clear();
  block.error = nullptr;
  block.at_end = false;
  block.first_tidy = false;
  block.first_line = file.line_number + 1;
  // The line after the limit is read, for the reader to tell that the file goes on.
  const long room = reader.window.line_limit + 1 - file.line_number;
  lines = std::min(lines, static_cast<size_t>(std::max(room, 0L)));
  block.starts.resize(lines + 1);
  block.starts[0] = 0;
  try {
    if (lines > 0 && file.line_number == 0) {
      // The first line loses a byte-order mark: taken as ReadLine gives it.
      if (ReadLine(file, reader.text)) {
        block.text = reader.text;
        block.text += '\n';
        block.first_tidy = true;
        block.count = 1;
      }
    }
    if (block.count < lines && file.line_number > 0) {
      const std::span<std::uint32_t> starts(block.starts.data() + block.count, lines - block.count + 1);
      block.count += TakeRawLines(file, lines - block.count, block.text, starts);
    }
    block.at_end = block.count < lines || lines == 0;
  } catch (...) {
    // The lines before the one that failed stay whole; the failure comes after them.
    block.error = std::current_exception();
    block.at_end = true;
    block.count = static_cast<size_t>(file.line_number - block.first_line + 1);
    size_t end = 0;
    if (block.count > 0) end = block.text.find('\n', block.starts[block.count - 1]) + 1;
    block.text.resize(end);
  }
  block.starts[block.count] = static_cast<std::uint32_t>(block.text.size());
  if (block.lines.size() < block.count) block.lines.resize(block.count);
  block.parts.push_back(0);
  for (size_t k = 1; k < block.count; ++k) {
    const size_t length = k - block.parts.back();
    const std::string_view raw(block.text.data() + block.starts[k], block.starts[k + 1] - block.starts[k]);
    if (length >= 2 * part_lines || (length >= part_lines && RawKind(raw) == 'A')) block.parts.push_back(k);
  }
  block.parts.push_back(block.count);
}

void DecodeNdbcPart(NdbcLineBlock& block, size_t part, std::string_view file_name) {
  for (size_t k = block.parts[part]; k < block.parts[part + 1]; ++k) {
    std::string_view text(block.text.data() + block.starts[k], block.starts[k + 1] - block.starts[k]);
    text = k == 0 && block.first_tidy ? text.substr(0, text.size() - 1) : RawLineText(text);
    DecodeNdbcLine(LineOrigin{file_name, block.first_line + static_cast<long>(k)}, text, block.lines[k]);
  }
}

std::optional<NdbcEventKind> NextNdbcEvent(NdbcReader& reader, NdbcLineBlock& block, NoticeSink& notices) {
  while (reader.end == NdbcRunEnd::kNotYet) {
    if (block.next == block.count) {
      if (block.error) std::rethrow_exception(block.error);
      if (!block.at_end) return std::nullopt;
      return EndOfData(reader, notices);
    }
    const size_t k = block.next++;
    const long number = block.first_line + static_cast<long>(k);
    if (const std::optional<NdbcEventKind> event = TakeLine(reader, block.lines[k], number, notices)) return *event;
  }
  return NdbcEventKind::kEnd;
}

std::optional<StampRange> NdbcStampRange(const std::string& input) {
  try {
    NdbcReader reader = StartNdbcReader(OpenInputFile(input), NdbcWindow{});
    NoNotices notices;
    std::optional<StampRange> range;
    for (NdbcEventKind kind = NextNdbcEvent(reader, notices); kind != NdbcEventKind::kEnd;
         kind = NextNdbcEvent(reader, notices)) {
      const int stamp = kind == NdbcEventKind::kSpectrum ? reader.spectrum.stamp : reader.observation.time.stamp;
      if (!range) range = StampRange{stamp, stamp};
      range->last = stamp;
    }
    return range;
  } catch (const FatalError&) {
    return std::nullopt;  // a line that does not read: the range is not told
  }
}

}  // namespace quellan
