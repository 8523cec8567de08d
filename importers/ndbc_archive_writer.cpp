#include "importers/ndbc_archive_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>

#include "core/errors.h"

namespace quellan {
namespace {

constexpr int kMaxBands = 99;
constexpr size_t kBandsPerDirectionalLine = 3;
constexpr size_t kBandsPerDensityLine = 5;

// The markers item 1 reads as missing, as raw field values.
constexpr long kMissingTemperature = 9999;     // 999.9 °C, 0.1 °C
constexpr long kMissingSeaTemperature = 9999;  // 99.99 °C, 0.01 °C
constexpr long kMissingPressure = 99999;       // 9999.9 hPa, outside 800..1500
constexpr long kMissingWindSpeed = 9900;       // 99.00 m/s, 0.01 m/s
constexpr long kMissingWindDirection = 9999;   // 999.9 degrees, 0.1 degree
constexpr long kMissingWaveDirection = 999;    // degrees
constexpr long kDefaultAnemometer = 50;        // 5.0 m, the reader's own default

// "2019-02-06 00:40", for the lines that name a record.
std::string TimeText(const NdbcClock& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  return text;
}

[[noreturn]] void FailRecord(const NdbcImportRecord& record, const std::string& what) {
  Fail(LocatedError(record.source.file, record.source.line, "record of " + TimeText(record.time) + ": " + what));
}

// The columns hold whole numbers with an implied decimal point: 1013.2 hPa at scale 10 becomes
// 10132.
long Raw(float value, double scale) { return std::lround(static_cast<double>(value) * scale); }

constexpr long kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// A minus sign takes a column, so width 4 holds -999 to 9999 and width 1 nothing negative. From
// width 9 on the upper limit stays at nine digits.
bool Fits(long raw, int width) {
  const long limit = width >= 9 ? 999999999L : kPowersOfTen[width] - 1;
  const long lowest = width >= 2 ? -(kPowersOfTen[std::min(width - 1, 9)] - 1) : 0;
  return raw <= limit && raw >= lowest;
}

// The lines being built: payload column p is line column 16 + p.
struct LineBuilder {
  const NdbcImportRecord& record;
  std::string line;

  // Columns that no Put touches stay blank. The station's payload column -5 is line column 11,
  // ahead of the payload proper.
  void Start(char kind, size_t payload_width) {
    line.assign(16 + payload_width, ' ');
    line[9] = kind;
    Put(-5, 5, record.station, "station");  // line columns 11-15
    const NdbcClock& t = record.time;
    Put(1, 2, t.year % 100, "year");
    Put(3, 2, t.month, "month");
    Put(5, 2, t.day, "day");
    Put(7, 2, t.hour, "hour");
    Put(9, 2, t.minute, "minute");
    // Put pads with blanks, so 2019-02-06 00:40 stands as "19 2 6 040" at this point and becomes
    // "1902060040".
    ZeroFill(1, 10);
  }

  // `value` times `scale`, rounded, in the columns as Put writes it; a value that
  // is no number or too wide is refused, shown as read, at the file and line it
  // came from (`from`, else the record's density line).
  void PutScaled(int first, int width, float value, double scale, const char* what,
                 const NdbcSource* from = nullptr) {
    const double scaled = static_cast<double>(value) * scale;
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too. The bound is tested before ArchiveRound, whose conversion to long needs a value in
    // range.
    if (!(std::fabs(scaled) < 1e9) || !Fits(ArchiveRound(scaled), width)) {
      char shown[64];
      std::snprintf(shown, sizeof shown, "%.7g", static_cast<double>(value));
      const NdbcSource& source = from != nullptr && !from->file.empty() ? *from : record.source;
      Fail(LocatedError(source.file, source.line,
                        "record of " + TimeText(record.time) + ": " + what + " " + shown +
                            " does not fit the archive's " + std::to_string(width) + " columns"));
    }
    Put(first, width, ArchiveRound(scaled), what);
  }

  // Right-aligned in payload columns first..first+width-1; a value too wide is refused.
  void Put(int first, int width, long raw, const char* what) {
    if (!Fits(raw, width)) {
      FailRecord(record, std::string(what) + " " + std::to_string(raw) + " does not fit the archive's " +
                             std::to_string(width) + " columns");
    }
    // The digits from the right, as std::to_string would give them.
    char* at = line.data() + 16 + first - 1 + width;
    // The loop below has no limit of its own: the Fits test above keeps digits and sign inside the
    // field. It runs at least once, so a 0 is written as a digit and not left blank.
    unsigned long magnitude = raw < 0 ? 0UL - static_cast<unsigned long>(raw) : static_cast<unsigned long>(raw);
    do {
      *--at = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    if (raw < 0) *--at = '-';
  }

  // The time is read as ten digits yymmddhhmn: its leading blanks become zeros.
  void ZeroFill(int first, int width) {
    for (int c = 0; c < width; ++c) {
      char& ch = line[static_cast<size_t>(16 + first - 1 + c)];
      if (ch == ' ') ch = '0';
    }
  }

  void EndInto(std::string& out) {
    out += line;
    out += '\n';
  }
};

// Band widths by the midpoints between neighbouring bands, the end bands as
// wide as their gap to the neighbour: the widths the converter's band energies use.
float BandWidth(const std::vector<NdbcBand>& bands, size_t k) {
  const size_t n = bands.size();
  // Bands must come in rising frequency, or widths turn negative. For 0.03, 0.04 and 0.06 Hz the
  // widths are 0.01, 0.015 and 0.02. A lone band has no neighbour and gets 0, so its spectrum
  // counts as having no energy.
  if (n < 2) return 0.0f;
  if (k == 0) return bands[1].f - bands[0].f;
  if (k == n - 1) return bands[n - 1].f - bands[n - 2].f;
  return 0.5f * (bands[k + 1].f - bands[k - 1].f);
}

// A reading outside the four columns becomes the marker instead of ending the run: -100.0 gives
// -1000, which needs five columns.
long TemperatureRaw(const std::optional<float>& value) {
  if (!value) return kMissingTemperature;
  const long raw = Raw(*value, 10.0);
  return Fits(raw, 4) && raw != kMissingTemperature ? raw : kMissingTemperature;
}

}  // namespace

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Adding 0.5 and truncating would
// turn 0.49999999999999994 into 1, whereas the separate fraction gives 0. `x` must be a number
// that fits a long, which PutScaled checks first.
long ArchiveRound(double x) {
  // x - trunc(x) is exact below 2^52, so the halves are found as lround finds them.
  long whole = static_cast<long>(x);
  const double fraction = x - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  return whole;
}

NdbcArchiveWaves ArchiveWavesOf(const NdbcImportRecord& record) {
  const std::vector<NdbcBand>& bands = record.bands;
  // Spectral moments m0 and m2 (Tucker & Pitt, Waves in Ocean Engineering, 2001, ch. 3).
  double m0 = 0.0;
  double m2 = 0.0;
  size_t peak = 0;
  for (size_t k = 0; k < bands.size(); ++k) {
    const double e = static_cast<double>(bands[k].E) * static_cast<double>(BandWidth(bands, k));
    const double f = static_cast<double>(bands[k].f);
    m0 += e;
    m2 += e * f * f;
    // The peak is the band of highest density, not of highest energy, so a wide band gains nothing
    // here. On a tie the earlier band stays.
    if (bands[k].E > bands[peak].E) peak = k;
  }
  // Guards the divisions and the peak's direction below; the test for an empty spectrum stands
  // before bands[peak] because there is then no element to look at.
  const bool has_energy = m0 > 0.0 && !bands.empty() && bands[peak].E > 0.0f;

  NdbcArchiveWaves waves;
  const NdbcMeteorology& met = record.met;
  // from_spectrum speaks for the height alone: a measured height with a derived period does not
  // set it.
  if (met.Hs) {
    waves.Hs = *met.Hs;
  } else {
    waves.from_spectrum = true;
    // An m0 of 0.25 m^2 gives a height of 4 * 0.5 = 2 m; with an m2 of 0.0025 the mean period
    // below is sqrt(100) = 10 s.
    waves.Hs = static_cast<float>(4.0 * std::sqrt(m0));
  }
  const float spectral_Tm = has_energy && m2 > 0.0 ? static_cast<float>(std::sqrt(m0 / m2)) : 0.0f;
  const float spectral_Tp = has_energy ? 1.0f / bands[peak].f : 0.0f;
  // Measured periods count only beside a measured height. Without one, height and both periods all
  // come from the spectrum, even when a period was measured.
  waves.Tm = met.Hs && met.Tm ? *met.Tm : spectral_Tm;
  waves.Tp = met.Hs && met.Tp ? *met.Tp : spectral_Tp;
  if (met.wave_direction) {
    waves.direction = met.wave_direction;
  } else if (has_energy) {
    waves.direction = bands[peak].alpha1;
  }
  return waves;
}

// Band count and densities are checked before the first line is built. The other values are
// checked as they are put, when `out` may already hold earlier lines of the same record.
void AppendArchiveRecord(std::string& out, const NdbcImportRecord& record, std::optional<float> anemometer_height) {
  const std::vector<NdbcBand>& bands = record.bands;
  if (bands.empty()) FailRecord(record, "the spectrum has no band");
  if (bands.size() > static_cast<size_t>(kMaxBands)) {
    FailRecord(record, std::to_string(bands.size()) + " bands, the archive holds at most 99");
  }
  for (const NdbcBand& band : bands) {
    if (band.E > kArchiveMaxDensity) {
      char text[160];
      std::snprintf(text, sizeof text, "density %.3f m^2/Hz at %.4f Hz is beyond the archive's 999.999 m^2/Hz",
                    static_cast<double>(band.E), static_cast<double>(band.f));
      FailRecord(record, text);
    }
  }
  LineBuilder b{record, {}};

  // The width given to Start must reach the last column put, here 46 to 48, because Put does not
  // check the length of the line.
  b.Start('A', 48);
  b.Put(46, 3, static_cast<long>(bands.size()), "band count");
  b.EndInto(out);

  const NdbcMeteorology& met = record.met;
  const NdbcArchiveWaves waves = ArchiveWavesOf(record);
  b.Start('B', 90);
  b.Put(11, 3, anemometer_height ? Raw(*anemometer_height, 10.0) : kDefaultAnemometer, "anemometer height");
  b.Put(14, 4, TemperatureRaw(met.air_temperature), "air temperature");
  b.Put(18, 4, TemperatureRaw(met.dew_point), "dew point");
  const long pressure = met.pressure ? Raw(*met.pressure, 10.0) : kMissingPressure;
  // Tested before Put, which would end the run over a pressure too wide for its columns.
  b.Put(22, 5, Fits(pressure, 5) ? pressure : kMissingPressure, "pressure");
  const long speed = met.wind_speed ? Raw(*met.wind_speed, 100.0) : kMissingWindSpeed;
  // Fits alone would let through speeds down to -999, hence the separate test for negatives.
  b.Put(27, 4, Fits(speed, 4) && speed >= 0 ? speed : kMissingWindSpeed, "wind speed");
  const long wind_direction = met.wind_direction ? Raw(*met.wind_direction, 10.0) : kMissingWindDirection;
  // Stricter than the field, which could hold 9999: only 0 to 360.0 degrees, in tenths, pass as a
  // direction.
  b.Put(31, 4, wind_direction >= 0 && wind_direction <= 3600 ? wind_direction : kMissingWindDirection,
        "wind direction");
  // Height and periods have no marker to fall back on: 12.34 m is written as 123, but 100 m would
  // need four columns and ends the run.
  b.PutScaled(49, 3, waves.Hs, 10.0, "wave height");
  b.PutScaled(52, 3, waves.Tm, 10.0, "mean wave period");
  // The reader takes a wave direction of 0 for "none": north is written as 360.
  long direction = waves.direction ? std::lround(*waves.direction) : kMissingWaveDirection;
  // Rounding came first, so 0.3 degrees is also written as 360. The range test that follows leaves
  // the marker 999 as it is.
  if (direction == 0) direction = 360;
  if (direction < 0 || direction > 360) direction = kMissingWaveDirection;
  b.Put(55, 3, direction, "wave direction");
  b.Put(58, 4, 0, "unused field");
  const long sea = met.sea_temperature ? Raw(*met.sea_temperature, 100.0) : kMissingSeaTemperature;
  // Two decimals in four columns leave room for -9.99 to 99.99 °C; anything beyond is written as
  // missing.
  b.Put(64, 4, Fits(sea, 4) ? sea : kMissingSeaTemperature, "sea temperature");
  b.PutScaled(78, 3, waves.Tp, 10.0, "peak period");
  b.Put(87, 4, 0, "unused field");
  b.EndInto(out);

  for (size_t first = 0; first < bands.size(); first += kBandsPerDirectionalLine) {
    const size_t count = std::min(kBandsPerDirectionalLine, bands.size() - first);
    // Column 11 holds the count and each band adds 30, so a full line has 101 payload columns and
    // one with a single band 41.
    b.Start('I', 11 + 30 * count);
    b.Put(11, 1, static_cast<long>(count), "band count");
    for (size_t g = 0; g < count; ++g) {
      const NdbcBand& band = bands[first + g];
      const int at = 12 + static_cast<int>(g) * 30;
      // The sources are ordered alpha1, alpha2, r1, r2, unlike the columns below, so the indexes
      // must follow that order for an error to name the file and line the value came from.
      const auto& from = record.directional_sources;
      b.PutScaled(at, 4, band.f, 10000.0, "band frequency");
      b.PutScaled(at + 8, 4, band.r1, 100.0, "r1", &from[2]);
      b.PutScaled(at + 12, 4, band.r2, 100.0, "r2", &from[3]);
      b.PutScaled(at + 16, 4, band.alpha1, 10.0, "alpha1", &from[0]);
      b.PutScaled(at + 20, 4, band.alpha2, 10.0, "alpha2", &from[1]);
      b.PutScaled(at + 24, 6, band.E, 1000.0, "energy density");
    }
    b.EndInto(out);
  }

  for (size_t first = 0; first < bands.size(); first += kBandsPerDensityLine) {
    const size_t count = std::min(kBandsPerDensityLine, bands.size() - first);
    b.Start('K', 18 + 17 * count);
    b.Put(18, 1, static_cast<long>(count), "band count");
    for (size_t g = 0; g < count; ++g) {
      const NdbcBand& band = bands[first + g];
      const int at = 19 + static_cast<int>(g) * 17;
      b.PutScaled(at, 4, band.f, 10000.0, "band frequency");
      b.PutScaled(at + 9, 8, band.E, 100000.0, "energy density");
    }
    b.EndInto(out);
  }
}

// The record is built whole in lines_ before anything goes to the file, so a value refused midway
// leaves no part of its record there. An A line is always present by the time the last newline is
// removed.
void NdbcArchiveWriter::Write(const NdbcImportRecord& record, std::optional<float> anemometer_height) {
  lines_.clear();
  AppendArchiveRecord(lines_, record, anemometer_height);
  lines_.pop_back();  // WriteLine ends the last line
  WriteLine(pending_.file(), lines_);
}

// For lines formatted beforehand: they go to the same pending file as those of Write, and no
// column is checked here.
void NdbcArchiveWriter::WriteFormatted(std::string& lines) { WriteRecord(pending_.file(), lines); }

// Commits the file that both write methods fill, so it belongs after the last of them.
void NdbcArchiveWriter::Finish() { pending_.Commit(); }

}  // namespace quellan
