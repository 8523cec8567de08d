#pragma once
// One imported NDBC observation: a spectrum joined from the density and the four
// directional files (or a netCDF record), with the meteorological values of its
// hour. The readers fill it, the archive writer turns it into A, B, I and K lines.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quellan {

/// A time of day in UTC, as the data files print it.
struct NdbcClock {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59 (0 in files without a minute column)
};

/// Minutes since 1970-01-01 00:00 UTC: the key the files are joined on.
[[nodiscard]] std::int64_t MinutesOf(const NdbcClock& clock);

/// The clock of a count of minutes since 1970-01-01 00:00 UTC.
[[nodiscard]] NdbcClock ClockOf(std::int64_t minutes);

/// The hour an observation belongs to once minutes 30-59 count as the next hour,
/// in hours since 1970-01-01 00:00 UTC.
[[nodiscard]] std::int64_t RoundedHourOf(std::int64_t minutes);

/// Where a record came from, for the error lines that name it.
struct NdbcSource {
  std::string file;  // the density file (or netCDF file) as given
  long line = 0;     // its line, or its record number in a netCDF file (1 for the first)
};

/// One frequency band of a spectrum.
struct NdbcBand {
  float f = 0.0f;       // band centre frequency, Hz
  float E = 0.0f;       // energy density, m^2/Hz
  float alpha1 = 0.0f;  // mean direction, degrees, coming from, clockwise from north
  float alpha2 = 0.0f;  // principal direction, degrees, coming from, clockwise from north
  float r1 = 0.0f;      // first normalised Fourier coefficient, fraction 0..1
  float r2 = 0.0f;      // second normalised Fourier coefficient, fraction 0..1
};

/// The meteorological and wave values of the hour; empty where the files hold
/// a missing marker or no meteorological file was given.
struct NdbcMeteorology {
  std::optional<float> wind_direction;   // degrees, coming from, clockwise from north
  std::optional<float> wind_speed;       // m/s at the anemometer
  std::optional<float> air_temperature;  // °C
  std::optional<float> dew_point;        // °C
  std::optional<float> sea_temperature;  // °C
  std::optional<float> pressure;         // hPa, at sea level
  std::optional<float> Hs;               // significant wave height, m
  std::optional<float> Tp;               // dominant (peak) period, s
  std::optional<float> Tm;               // average (zero-crossing) period, s
  std::optional<float> wave_direction;   // degrees, coming from, at the dominant period
};

/// One observation ready for the archive.
struct NdbcImportRecord {
  int station = 0;              // five-digit station number
  NdbcClock time;               // the spectrum's time as the files print it
  NdbcSource source;            // the density file and line it came from
  std::array<NdbcSource, 4> directional_sources;  // α1, α2, r1, r2: file and line (empty for netCDF: `source`)
  std::vector<NdbcBand> bands;  // in increasing frequency
  NdbcMeteorology met;          // values of the hour, empty when not given
};

}  // namespace quellan
