/*
 * Recognises NDBC text files and turns their rows into spectra and weather records with checked
 * times. ClassifyNdbcFile settles kind, station and row order from the name, or from the content
 * where the name says nothing. The open functions take that result, read the header and keep its
 * layout in the file object, which the row readers then use for each line, so opening must come
 * before reading. Tokens are views into the line last read, and what outlives that line is copied
 * out. Input that breaks the format goes to Fail, mostly with the file and line.
 */
#include "importers/ndbc_text_files.h"

#include "core/time_stamps.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/errors.h"
#include "core/fixed_fields.h"

namespace quellan {
namespace {

// NDBC's 47-band grid of the directional buoys since the late 2000s, Hz, as the
// historical file headers print it.
constexpr std::array<float, 47> kNdbcGrid = {
    0.0200f, 0.0325f, 0.0375f, 0.0425f, 0.0475f, 0.0525f, 0.0575f, 0.0625f, 0.0675f, 0.0725f,
    0.0775f, 0.0825f, 0.0875f, 0.0925f, 0.1000f, 0.1100f, 0.1200f, 0.1300f, 0.1400f, 0.1500f,
    0.1600f, 0.1700f, 0.1800f, 0.1900f, 0.2000f, 0.2100f, 0.2200f, 0.2300f, 0.2400f, 0.2500f,
    0.2600f, 0.2700f, 0.2800f, 0.2900f, 0.3000f, 0.3100f, 0.3200f, 0.3300f, 0.3400f, 0.3500f,
    0.3650f, 0.3850f, 0.4050f, 0.4250f, 0.4450f, 0.4650f, 0.4850f};

// A printed frequency this close to a grid band is that band: realtime files
// print 0.033 for 0.0325.
constexpr float kSnapTolerance = 0.0006f;

// Compared exactly after parsing: 999 has an exact float value, so "999.0" and "999.00" both
// match. Spectral rows of every quantity use it.
constexpr float kMarker999 = 999.0f;

const char* const kKnownNames =
    "historical {station}{w,d,i,j,k,h}{year}.txt[.gz], realtime {station}.data_spec, .swdir, .swdir2, "
    ".swr1, .swr2, .txt, or NDBC netCDF .nc";

using Tokens = std::vector<std::string_view>;

// The tokens are views into the caller's line, so they hold only while that string lives
// unchanged. No empty token is ever stored, which is why callers may look at `tokens[0][0]` once
// they know the list is not empty.
void Split(std::string_view line, Tokens& tokens) {
  tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
}

[[noreturn]] void FailAt(const NdbcLineReader& reader, long line, const std::string& what) {
  Fail(LocatedError(reader.name, line, what));
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the first line of a data file; an empty file or a web page (a refused
// download saved under the data file's name) ends the run.
std::string FirstLine(NdbcLineReader& reader) {
  std::string line;
  if (!ReadLine(reader, line)) Fail(LocatedError(reader.name, 1, "the file is empty"));
  // Leading blanks are skipped so that an indented tag is still recognised. A line of blanks alone
  // passes here and is refused later by TimeColumns, which finds no year label.
  const size_t first = line.find_first_not_of(" \t");
  if (first != std::string::npos && line[first] == '<') {
    FailAt(reader, 1, "this is a web page, not an NDBC data file (was the download refused?)");
  }
  return line;
}

// The time columns of a header: YY or YYYY (with or without '#'), MM, DD, hh and an optional mm.
size_t TimeColumns(const NdbcLineReader& reader, const Tokens& header, bool& has_minute, long line = 1) {
  // The bounds test lives in this helper, so a header cut short fails the label comparison instead
  // of reading past the tokens.
  const auto is = [&](size_t i, std::string_view label) { return i < header.size() && header[i] == label; };
  std::string_view year = header.empty() ? std::string_view{} : header[0];
  if (!year.empty() && year[0] == '#') year.remove_prefix(1);
  if ((year != "YY" && year != "YYYY") || !is(1, "MM") || !is(2, "DD") || !is(3, "hh")) {
    FailAt(reader, line, "the header does not begin with the time columns YY MM DD hh: \"" +
                          std::string(header.empty() ? "" : header[0]) + "\"");
  }
  // Case tells the two labels apart: "MM" in second place is the month, "mm" in fifth place the
  // minute. The returned count is also the index of the first column after the time.
  has_minute = is(4, "mm");
  return has_minute ? 5 : 4;
}

// `index` counts from zero and is printed from one, so token 5 is reported as field 6. The label
// serves only the message.
float ReadNumber(const NdbcLineReader& reader, long line, std::string_view token, size_t index,
                 std::string_view label) {
  float plain = 0.0f;
  if (ReadPlainRealFieldInto(token, plain)) return plain;  // ParseFixedReal's own first step, inline
  const std::optional<float> value = ParseFixedReal(token);
  if (!value) {
    FailAt(reader, line,
           "field " + std::to_string(index + 1) + " (" + std::string(label) + "): \"" + std::string(token) +
               "\" is not a number");
  }
  return *value;
}

// The caller must have made sure of four tokens, or five with a minute, since they are indexed
// here without a check. Without a minute column the minute stays 0.
NdbcClock ReadTime(const NdbcLineReader& reader, long line, const Tokens& tokens, bool has_minute) {
  static constexpr std::array<std::string_view, 5> kLabels = {"year", "month", "day", "hour", "minute"};
  std::array<int, 5> v{};
  const size_t count = has_minute ? 5 : 4;
  for (size_t i = 0; i < count; ++i) {
    const std::optional<int> value = ParseFixedInt(tokens[i]);
    if (!value) {
      FailAt(reader, line, "field " + std::to_string(i + 1) + " (" + std::string(kLabels[i]) + "): \"" +
                               std::string(tokens[i]) + "\" is not a whole number");
    }
    v[i] = *value;
  }
  // Two-digit years belong to the files up to 1998.
  NdbcClock t{v[0] < 100 ? 1900 + v[0] : v[0], v[1], v[2], v[3], v[4]};
  // The month is checked before DaysInMonth is called with it, so that call sees only 1 to 12. The
  // day limit follows the year: 29 February passes in 1996 and is refused in 1999.
  const bool valid = t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
                     t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59;
  if (!valid) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d is not a time", t.year, t.month, t.day, t.hour,
                  t.minute);
    FailAt(reader, line, text);
  }
  return t;
}

// This is a data value, not the month label of the header, which has the same spelling. Realtime
// spectral rows and meteorological rows are tested for it.
bool IsMissingToken(std::string_view token) { return token == "MM"; }

[[noreturn]] void FailNegative(const NdbcLineReader& reader, long line, std::string_view token, float f) {
  char text[64];
  std::snprintf(text, sizeof text, " at %.4f Hz", static_cast<double>(f));
  FailAt(reader, line, "density \"" + std::string(token) + "\"" + text + " is negative: an energy density is 0 or more");
}

// The label that begins the values of a realtime spectral file of each kind.
std::string_view RealtimeLabel(NdbcFileKind kind) {
  switch (kind) {
    case NdbcFileKind::kDensity: return "spec_1";
    case NdbcFileKind::kAlpha1: return "alpha1_1";
    case NdbcFileKind::kAlpha2: return "alpha2_1";
    case NdbcFileKind::kR1: return "r1_1";
    case NdbcFileKind::kR2: return "r2_1";
    default: return "";
  }
}

// The kind of a file whose name does not say it, from its first lines.
NdbcFileName ClassifyByContent(const std::string& path) {
  const std::string unknown = path + ": not a file name the NDBC importer reads (" + kKnownNames + ")";
  NdbcFileName name;
  {
    // The signature is read from the raw bytes before the line reader is tried, as a netCDF file
    // is binary. Requiring all four bytes keeps a shorter file from matching; the fourth byte
    // after "CDF" is left open, so its variants are accepted alike.
    unsigned char magic[4] = {0, 0, 0, 0};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) Fail(unknown);
    const size_t got = std::fread(magic, 1, 4, file);
    std::fclose(file);
    const bool netcdf = got == 4 && ((magic[0] == 'C' && magic[1] == 'D' && magic[2] == 'F') ||
                                     (magic[0] == 0x89 && magic[1] == 'H' && magic[2] == 'D' && magic[3] == 'F'));
    if (netcdf) {
      name.kind = NdbcFileKind::kNetcdf;
      return name;
    }
  }
  // From here on the header views point into `header_text`, so the data rows below are read into a
  // string of their own and leave the labels intact.
  NdbcLineReader reader = OpenLineReader(path);
  std::string header_text;
  if (!ReadLine(reader, header_text)) Fail(unknown);
  Tokens header;
  Split(header_text, header);
  bool has_minute = false;
  if (header.empty() || !(header[0] == "#YY" || header[0] == "YY" || header[0] == "YYYY")) Fail(unknown);
  const size_t columns = TimeColumns(reader, header, has_minute);
  // The first label that is recognised decides. Others, such as Sep_Freq, are passed over, and a
  // header with none of them falls through to the historical spectral case. The station stays
  // empty in each outcome, since content does not supply it.
  for (size_t i = columns; i < header.size(); ++i) {
    for (NdbcFileKind kind : {NdbcFileKind::kDensity, NdbcFileKind::kAlpha1, NdbcFileKind::kAlpha2, NdbcFileKind::kR1,
                              NdbcFileKind::kR2}) {
      if (header[i] != RealtimeLabel(kind)) continue;
      name.kind = kind;
      name.realtime = true;
      return name;
    }
    if (header[i] == "WSPD" || header[i] == "WVHT") {
      // Realtime rows come newest first, historical ones oldest first: the first two rows say which.
      name.kind = NdbcFileKind::kMeteorological;
      std::vector<std::int64_t> minutes;
      std::string row_text;
      Tokens row;
      while (minutes.size() < 2 && ReadLine(reader, row_text)) {
        Split(row_text, row);
        if (row.size() < columns || row[0][0] == '#') continue;
        minutes.push_back(MinutesOf(ReadTime(reader, reader.line_number, row, has_minute)));
      }
      // Rows at 12:00 and then 11:00 give realtime; 11:00 and then 12:00 give historical. Fewer
      // than two rows, or two of equal time, count as historical.
      name.realtime = minutes.size() == 2 && minutes[1] < minutes[0];
      return name;
    }
  }
  // A historical spectral header says no quantity: densities carry decimals, the others are whole numbers.
  std::string row_text;
  Tokens row;
  while (ReadLine(reader, row_text)) {
    Split(row_text, row);
    if (row.empty() || row[0][0] == '#') continue;
    // One value with a decimal point is enough. Only the first data row is examined: the `break`
    // below ends the search after it, so a row of whole numbers leads to the failure.
    for (size_t i = columns; i < row.size(); ++i) {
      if (row[i].find('.') == std::string_view::npos) continue;
      name.kind = NdbcFileKind::kDensity;
      return name;
    }
    break;
  }
  Fail(path + ": a historical spectral file whose name does not say its quantity (the values are whole numbers: "
              "directions or r1/r2); name it {station}{d,i,j,k}{year}.txt as NDBC does");
}

}  // namespace

NdbcFileName ClassifyNdbcFile(const std::string& path) {
  std::string base = BaseName(path);
  // Only the name used for matching loses ".gz"; `path` itself is kept whole for
  // ClassifyByContent, which has to open the file.
  if (EndsWith(base, ".gz")) base.resize(base.size() - 3);
  NdbcFileName name;
  // The split is at the first dot, so the ending includes everything after it. "41001w2019.txt.gz"
  // has become "41001w2019.txt" by now and gives the stem "41001w2019" and the ending ".txt".
  const size_t dot = base.find('.');
  const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  const std::string ending = dot == std::string::npos ? "" : base.substr(dot);

  struct Realtime {
    const char* ending;
    NdbcFileKind kind;
  };
  static constexpr Realtime kRealtime[] = {
      {".data_spec", NdbcFileKind::kDensity}, {".swdir", NdbcFileKind::kAlpha1},
      {".swdir2", NdbcFileKind::kAlpha2},     {".swr1", NdbcFileKind::kR1},
      {".swr2", NdbcFileKind::kR2},           {".txt", NdbcFileKind::kMeteorological},
  };
  // The stem length separates the two families that share ".txt": five characters alone mean
  // realtime meteorological data, while a historical stem has a letter and a period after the
  // station.
  if (stem.size() == 5) {
    for (const Realtime& r : kRealtime) {
      if (ending != r.ending) continue;
      name.kind = r.kind;
      name.station = stem;
      name.realtime = true;
      return name;
    }
  }
  // Seven characters is the least that holds a station, a letter and one digit, so `stem[5]` and
  // `stem[6]` exist below.
  if (stem.size() > 6 && (ending == ".txt" || ending == ".nc")) {
    static constexpr std::pair<char, NdbcFileKind> kLetters[] = {
        {'w', NdbcFileKind::kDensity}, {'d', NdbcFileKind::kAlpha1}, {'i', NdbcFileKind::kAlpha2},
        {'j', NdbcFileKind::kR1},      {'k', NdbcFileKind::kR2},     {'h', NdbcFileKind::kMeteorological}};
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(stem[5])));
    for (const auto& [l, kind] : kLetters) {
      // The digit after the letter is required so that an ordinary word is not taken for a data
      // file. "41001w2019" gives station "41001" and period "2019".
      if (letter != l || !IsDigit(stem[6])) continue;
      // With ".nc" the letter still has to be a known one, but the ending decides the kind.
      name.kind = ending == ".nc" ? NdbcFileKind::kNetcdf : kind;
      name.station = stem.substr(0, 5);
      name.period = stem.substr(6);
      return name;
    }
  }
  // A netCDF file of any other name is accepted here without a station or period.
  if (ending == ".nc") {
    name.kind = NdbcFileKind::kNetcdf;
    return name;
  }
  if (stem.size() == 5 && ending == ".spec") {
    name.kind = NdbcFileKind::kPassedOver;
    name.station = stem;
    name.realtime = true;
    return name;
  }
  return ClassifyByContent(path);
}

// The first band within tolerance is returned. Neighbouring bands are at least 0.005 Hz apart and
// the tolerance spans 0.0012 Hz in all, so at most one can match. A printed 0.033 is 0.0005 from
// 0.0325 and becomes it; 0.030 matches none and is returned unchanged.
float SnapToNdbcGrid(float printed) {
  for (float band : kNdbcGrid) {
    if (std::fabs(printed - band) <= kSnapTolerance) return band;
  }
  return printed;
}

namespace {

// The band frequencies of a historical header at `line`, after its time columns.
void ReadHeaderFrequencies(NdbcSpectralFile& file, const Tokens& header, size_t time_columns, long line) {
  // Cleared first because a header repeated further down replaces the grid instead of extending
  // it.
  file.header_frequencies.clear();
  for (size_t i = time_columns; i < header.size(); ++i) {
    const std::optional<float> f = ParseFixedReal(header[i]);
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // numbers.
    if (!f || !(*f > 0.0f)) {
      FailAt(file.reader, line, "header field " + std::to_string(i + 1) + ": \"" + std::string(header[i]) +
                                    "\" is not a band frequency");
    }
    file.header_frequencies.push_back(*f);
  }
  if (file.header_frequencies.empty()) FailAt(file.reader, line, "the header names no band frequency");
  if (file.header_frequencies.size() > kMostArchiveBands) {
    FailAt(file.reader, line, std::to_string(file.header_frequencies.size()) +
                                  " band frequencies, the archive holds at most " + std::to_string(kMostArchiveBands));
  }
  // Kept so that each row can report which header gave its frequencies, even after a later header
  // has taken over.
  file.header_line = line;
}

// A header line: its first label is the year's (YY, YYYY, #YY, #yr aside).
bool IsYearLabel(std::string_view token) {
  if (!token.empty() && token[0] == '#') token.remove_prefix(1);
  return token == "YY" || token == "YYYY";
}

}  // namespace

// The two forms keep their frequencies in different places. A historical header holds the grid and
// is read here; a realtime header holds only labels, so `header_frequencies` stays empty and each
// row brings its own.
NdbcSpectralFile OpenSpectralFile(const std::string& path, const NdbcFileName& name) {
  NdbcSpectralFile file{OpenLineReader(path), name, {}, 1, false, false};
  const std::string header_text = FirstLine(file.reader);
  Tokens header;
  Split(header_text, header);
  const size_t time_columns = TimeColumns(file.reader, header, file.has_minute);
  if (name.realtime) {
    size_t at = time_columns;
    // This optional column stands before the values. ReadSpectralRow must know of it, or it would
    // take the separation frequency for the first value and shift every pair by one.
    if (at < header.size() && header[at] == "Sep_Freq") {
      file.has_separation = true;
      ++at;
    }
    if (at < header.size() && header[at] == "<") ++at;
    // Checking the label against the kind catches a file saved under another quantity's name, such
    // as directions in a `.data_spec` file, before its numbers are stored as densities.
    const std::string_view expected = RealtimeLabel(name.kind);
    if (at >= header.size() || header[at] != expected) {
      FailAt(file.reader, 1, "the header does not name the values \"" + std::string(expected) +
                                 "\" of this file's kind");
    }
    return file;
  }
  ReadHeaderFrequencies(file, header, time_columns, 1);
  return file;
}

bool ReadSpectralRow(NdbcSpectralFile& file, NdbcSpectralRow& row) {
  // Kept between calls to reuse their memory, one set per thread. The tokens point into `text`, so
  // the next ReadLine invalidates them.
  static thread_local std::string text;
  static thread_local Tokens tokens;
  NdbcLineReader& reader = file.reader;
  for (;;) {
    if (!ReadLine(reader, text)) return false;
    Split(text, tokens);
    if (tokens.empty()) continue;  // blank lines
    // Tested before the comment rule below, since a "#YY" header also begins with '#' and would
    // otherwise be skipped as a comment.
    if (IsYearLabel(tokens[0])) {
      // A header again, as where files were joined: its grid holds for the rows after it.
      const size_t columns = TimeColumns(reader, tokens, file.has_minute, reader.line_number);
      if (!file.name.realtime) ReadHeaderFrequencies(file, tokens, columns, reader.line_number);
      continue;
    }
    if (tokens[0][0] != '#') break;  // other comment lines are passed over
  }
  const long line = reader.line_number;
  const size_t time_columns = file.has_minute ? 5 : 4;
  // ReadTime indexes the tokens without a check, and the subtraction of `time_columns` below is
  // unsigned, so both depend on this test.
  if (tokens.size() < time_columns) FailAt(reader, line, "the row ends before its time is complete");
  row.time = ReadTime(reader, line, tokens, file.has_minute);
  row.minutes = MinutesOf(row.time);
  row.line = line;
  // The caller may pass the same row again and again. Emptying the three lists keeps them
  // parallel, one entry per band, with nothing left from the previous row.
  row.f.clear();
  row.values.clear();
  row.missing.clear();

  if (!file.name.realtime) {
    const size_t n = file.header_frequencies.size();
    // Values are matched to bands by position alone, so one field too few or too many would shift
    // them. With five time columns and 47 bands a row must have 52 tokens.
    if (tokens.size() != time_columns + n) {
      FailAt(reader, line, std::to_string(tokens.size() - time_columns) + " values, the header has " +
                               std::to_string(n) + " band frequencies");
    }
    row.frequency_line = file.header_line;
    row.f = file.header_frequencies;
    for (size_t k = 0; k < n; ++k) {
      const std::string_view token = tokens[time_columns + k];
      const float value = ReadNumber(reader, line, token, time_columns + k, "band value");
      if (value < 0.0f && file.name.kind == NdbcFileKind::kDensity) FailNegative(reader, line, token, row.f[k]);
      // A marker stays in `values` as 999 and is flagged in `missing`, so the flag has to be
      // consulted before the value is used.
      row.values.push_back(value);
      row.missing.push_back(value == kMarker999 ? 1 : 0);
    }
    return true;
  }

  // A realtime row names its own frequencies, so errors about them belong to this line and not to
  // the header.
  row.frequency_line = line;
  size_t at = time_columns + (file.has_separation ? 1 : 0);  // the separation frequency is not used
  // With a minute and a separation column `at` is 6, so 100 tokens leave 94, or 47 pairs. The
  // `min` keeps the unsigned subtraction from wrapping when the row is shorter than `at`; the
  // remainder is then 0 and the second test refuses the row.
  if ((tokens.size() - std::min(at, tokens.size())) % 2 != 0 || tokens.size() <= at) {
    FailAt(reader, line, "the values do not come in pairs of a value and its (frequency)");
  }
  for (; at + 1 < tokens.size(); at += 2) {
    std::string_view f_token = tokens[at + 1];
    // Three characters is the least that holds both brackets and something between them, so the
    // text left after stripping is not empty.
    if (f_token.size() < 3 || f_token.front() != '(' || f_token.back() != ')') {
      FailAt(reader, line, "field " + std::to_string(at + 2) + ": \"" + std::string(f_token) +
                               "\" is not a (frequency)");
    }
    f_token = f_token.substr(1, f_token.size() - 2);
    const float f = ReadNumber(reader, line, f_token, at + 1, "frequency");
    // Snapping gives a realtime band the same float as the four-decimal grid value, so "(0.033)"
    // is stored as 0.0325.
    row.f.push_back(SnapToNdbcGrid(f));
    const std::string_view token = tokens[at];
    const bool missing = IsMissingToken(token);
    // MM is stored as 0 to keep the lists aligned, whereas a printed 999 keeps its value. Both set
    // the flag, which is what tells a missing band from a measured zero.
    const float value = missing ? 0.0f : ReadNumber(reader, line, token, at, "band value");
    if (value < 0.0f && file.name.kind == NdbcFileKind::kDensity) FailNegative(reader, line, token, row.f.back());
    row.values.push_back(value);
    row.missing.push_back(missing || value == kMarker999 ? 1 : 0);
  }
  // Counted only after the loop, because a realtime header does not fix the number of bands;
  // historical files are held to the same limit when their header is read.
  if (row.f.size() > kMostArchiveBands) {
    FailAt(reader, line, std::to_string(row.f.size()) + " bands, the archive holds at most " +
                             std::to_string(kMostArchiveBands));
  }
  return true;
}

namespace {

// The quantities taken from a meteorological file, with their labels across
// the years and their missing markers.
struct MetColumn {
  const char* labels[2];
  float marker;
  std::optional<float> NdbcMeteorology::*field;
};
// The order matters: `column_of` is filled in this order, and OpenMetFile tests entries 1 and 6 as
// wind speed and wave height. Markers differ by column because 99 is a possible wind direction in
// degrees but stands for a missing wind speed.
constexpr MetColumn kMetColumns[] = {
    {{"WDIR", "WD"}, 999.0f, &NdbcMeteorology::wind_direction},
    {{"WSPD", "SPD"}, 99.0f, &NdbcMeteorology::wind_speed},
    {{"ATMP", nullptr}, 999.0f, &NdbcMeteorology::air_temperature},
    {{"DEWP", nullptr}, 999.0f, &NdbcMeteorology::dew_point},
    {{"WTMP", nullptr}, 999.0f, &NdbcMeteorology::sea_temperature},
    {{"PRES", "BAR"}, 9999.0f, &NdbcMeteorology::pressure},
    {{"WVHT", nullptr}, 99.0f, &NdbcMeteorology::Hs},
    {{"DPD", nullptr}, 99.0f, &NdbcMeteorology::Tp},
    {{"APD", nullptr}, 99.0f, &NdbcMeteorology::Tm},
    {{"MWD", nullptr}, 999.0f, &NdbcMeteorology::wave_direction},
};

}  // namespace

NdbcMetFile OpenMetFile(const std::string& path, const NdbcFileName& name) {
  NdbcMetFile file{OpenLineReader(path), name, false, {}, {}};
  const std::string header_text = FirstLine(file.reader);
  Tokens header;
  Split(header_text, header);
  (void)TimeColumns(file.reader, header, file.has_minute);
  for (const MetColumn& column : kMetColumns) {
    // The index counts from the start of the line, time columns included, so it applies directly
    // to a row's tokens. It stays -1 when the header has neither spelling, and the last match wins
    // if a label occurs twice.
    int index = -1;
    for (size_t i = 0; i < header.size(); ++i) {
      for (const char* label : column.labels) {
        if (label != nullptr && header[i] == label) index = static_cast<int>(i);
      }
    }
    file.column_of.push_back(index);
  }
  if (file.column_of[1] < 0 && file.column_of[6] < 0) {
    FailAt(file.reader, 1, "the header names neither wind speed (WSPD) nor wave height (WVHT): not a "
                           "standard meteorological file");
  }
  // Copied into strings because the header views end with `header_text` when this function
  // returns.
  for (std::string_view label : header) file.labels.emplace_back(label);
  return file;
}

bool ReadMetRow(NdbcMetFile& file, NdbcMetRow& row) {
  static thread_local std::string text;
  static thread_local Tokens tokens;
  NdbcLineReader& reader = file.reader;
  for (;;) {
    if (!ReadLine(reader, text)) return false;
    Split(text, tokens);
    if (!tokens.empty() && tokens[0][0] != '#') break;  // the line of units, blank lines
  }
  const long line = reader.line_number;
  // Columns are found by index, so a row must have exactly the header's number of fields. This
  // also covers ReadTime's need for complete time columns, which the header was checked to have.
  if (tokens.size() != file.labels.size()) {
    FailAt(reader, line, std::to_string(tokens.size()) + " fields, the header names " +
                             std::to_string(file.labels.size()));
  }
  row.time = ReadTime(reader, line, tokens, file.has_minute);
  row.minutes = MinutesOf(row.time);
  row.line = line;
  // Resets every quantity, so one that is missing in this row stays empty and does not keep the
  // value of the row before.
  row.values = {};
  // Every field is a number or MM, also those the archive does not carry.
  for (size_t i = file.has_minute ? 5 : 4; i < tokens.size(); ++i) {
    if (!IsMissingToken(tokens[i])) (void)ReadNumber(reader, line, tokens[i], i, file.labels[i]);
  }
  for (size_t c = 0; c < std::size(kMetColumns); ++c) {
    const int index = file.column_of[c];
    if (index < 0) continue;
    const std::string_view token = tokens[static_cast<size_t>(index)];
    if (IsMissingToken(token)) continue;
    const float value = ReadNumber(reader, line, token, static_cast<size_t>(index), kMetColumns[c].labels[0]);
    // The marker is compared as a number, so "99.0" and "99.00" both leave a wind speed empty,
    // while a wind direction of 99 is stored.
    if (value == kMetColumns[c].marker) continue;
    row.values.*kMetColumns[c].field = value;
  }
  return true;
}

}  // namespace quellan
