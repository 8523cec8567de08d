#include "ndbc/ndbc_reader.h"
#include "core/missing.h"

#include "core/fixed_fields.h"
#include "core/free_format.h"

#include <algorithm>
#include <exception>
#include <span>
#include <optional>
#include <string_view>
#include <utility>
#include "core/time_stamps.h"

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

// The line being decoded: its text and where it stands in the file.
struct Line {
  std::string_view text;
  LineOrigin origin;
};

bool Contains(const auto& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

bool IsArchiveKind(char kind) { return kind == 'A' || kind == 'B' || kind == 'I' || kind == 'K'; }

// Reads line columns first..last (1-based, inclusive) as an integer: blanks are
// ignored wherever they stand, an all-blank field is 0, one leading sign is
// allowed. Anything else ends the program naming the columns and the field.
int ReadColumns(const Line& line, int first, int last, const char* what) {
  return ReadIntField(line.origin, line.text, FieldColumns{first, last, what});
}

// Payload column p is line column 16 + p.
int ReadPayload(const Line& line, int first, int last, const char* what) {
  return ReadColumns(line, 16 + first, 16 + last, what);
}

// An energy density: never below 0.
int ReadDensityPayload(const Line& line, int first, int last) {
  const FieldColumns columns{16 + first, 16 + last, "energy density"};
  const int value = ReadIntField(line.origin, line.text, columns);
  if (value < 0) field_detail::FailNegative(line.origin, line.text, columns);
  return value;
}

float Scaled(int raw, float divisor) { return static_cast<float>(raw) / divisor; }

NdbcTime ReadTime(const Line& line) {
  const int yy = ReadPayload(line, 1, 2, "year");
  const int mm = ReadPayload(line, 3, 4, "month");
  const int dd = ReadPayload(line, 5, 6, "day");
  const int hh = ReadPayload(line, 7, 8, "hour");
  const int mn = ReadPayload(line, 9, 10, "minute");
  return RoundToHour(yy, mm, dd, hh, mn);
}

// The fields of a B line into its observation, in the line's own units.
void DecodeParameters(const Line& line, NdbcDecodedLine& decoded) {
  NdbcObservation& o = decoded.observation;
  const int station = decoded.station;
  o.station = station;
  o.time = decoded.time;
  const int raw_height = ReadPayload(line, 11, 13, "anemometer height");
  o.Ta = Scaled(ReadPayload(line, 14, 17, "air temperature"), 10.0f);
  o.Td = Scaled(ReadPayload(line, 18, 21, "dew-point temperature"), 10.0f);
  o.pressure = Scaled(ReadPayload(line, 22, 26, "air pressure"), 10.0f);
  o.U = Scaled(ReadPayload(line, 27, 30, "wind speed"), 100.0f);
  o.Udir = Scaled(ReadPayload(line, 31, 34, "wind direction"), 10.0f);
  o.Hs = Scaled(ReadPayload(line, 49, 51, "wave height"), 10.0f);
  o.Tm = Scaled(ReadPayload(line, 52, 54, "mean wave period"), 10.0f);
  const int wave_direction = ReadPayload(line, 55, 57, "wave direction");
  (void)ReadPayload(line, 58, 61, "payload columns 58-61");
  o.Ts = Scaled(ReadPayload(line, 64, 67, "sea temperature"), 100.0f);
  o.Tp = Scaled(ReadPayload(line, 78, 80, "peak period"), 10.0f);
  (void)ReadPayload(line, 87, 90, "payload columns 87-90");

  // A direction of 0 is the archive's way of saying "no direction".
  o.wave_direction = wave_direction == 0 ? 999.0f : static_cast<float>(wave_direction);

  // Heights outside 2.1..19.9 m are not anemometer heights: the usual 5 m.
  o.z = raw_height >= 21 && raw_height <= 199 ? Scaled(raw_height, 10.0f) : 5.0f;
  if (Contains(kTenMetreStations, station)) o.z = 10.0f;
  o.zT = o.z == 10.0f ? 10.0f : 4.0f;
  if (Contains(kFiveMetreThermometerStations, station)) o.zT = 5.0f;
  decoded.raw_height = raw_height;
}

// Kind I: up to three bands of frequency, r1, r2, alpha1, alpha2 and energy.
void DecodeDirectionalBands(const Line& line, NdbcDecodedLine& decoded) {
  for (int g = 0; g < decoded.count; ++g) {
    const int at = 11 + 1 + g * kDirectionalGroupWidth;  // payload column of the group
    float* band = decoded.values.data() + g * 6;
    band[0] = Scaled(ReadPayload(line, at, at + 3, "band frequency"), 10000.0f);
    band[1] = Scaled(ReadPayload(line, at + 8, at + 11, "r1"), 100.0f);
    band[2] = Scaled(ReadPayload(line, at + 12, at + 15, "r2"), 100.0f);
    band[3] = Scaled(ReadPayload(line, at + 16, at + 19, "alpha1"), 10.0f);
    band[4] = Scaled(ReadPayload(line, at + 20, at + 23, "alpha2"), 10.0f);
    band[5] = Scaled(ReadDensityPayload(line, at + 24, at + 29), 1000.0f);
  }
}

// Kind K: up to five bands of frequency and energy density.
void DecodeDensityBands(const Line& line, NdbcDecodedLine& decoded) {
  for (int g = 0; g < decoded.count; ++g) {
    const int at = 19 + g * kDensityGroupWidth;
    float* band = decoded.values.data() + g * 2;
    band[0] = Scaled(ReadPayload(line, at, at + 3, "band frequency"), 10000.0f);
    band[1] = Scaled(ReadDensityPayload(line, at + 9, at + 16), 100000.0f);
  }
}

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
    const float* values = line.values.data() + g * 6;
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
    s.f[band] = line.values[static_cast<size_t>(g * 2)];
    s.E[band] = line.values[static_cast<size_t>(g * 2 + 1)];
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

void DecodeNdbcLine(LineOrigin origin, std::string_view text, NdbcDecodedLine& decoded) {
  const char kind = text.size() >= 10 ? text[9] : ' ';
  decoded.kind = IsArchiveKind(kind) ? kind : ' ';
  decoded.stop = NdbcLineStop::kNone;
  if (decoded.kind == ' ') return;
  const Line line{text, origin};
  NdbcLineStop at = NdbcLineStop::kStation;
  try {
    decoded.station = ReadColumns(line, 11, 15, "station");
    at = NdbcLineStop::kTime;
    decoded.time = ReadTime(line);
    switch (kind) {
      case 'A':
        at = NdbcLineStop::kCount;
        decoded.count = ReadPayload(line, 46, 48, "band count");
        break;
      case 'B':
        at = NdbcLineStop::kBody;
        DecodeParameters(line, decoded);
        break;
      case 'I':
        at = NdbcLineStop::kCount;
        decoded.count = ReadPayload(line, 11, 11, "band count");
        if (decoded.count > kDirectionalGroups) break;  // refused where the reader takes it
        at = NdbcLineStop::kBody;
        DecodeDirectionalBands(line, decoded);
        break;
      default:
        at = NdbcLineStop::kCount;
        decoded.count = ReadPayload(line, 18, 18, "band count");
        if (decoded.count > kDensityGroups) break;
        at = NdbcLineStop::kBody;
        DecodeDensityBands(line, decoded);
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
