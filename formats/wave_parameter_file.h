#pragma once
// The wave parameter files: eleven numbers a line, no header, in five width variants.

#include <string>

#include "core/text_files.h"

namespace quellan {

/// A: CDIP, every record (hour as a real); B: CDIP, output hours; C: NDBC;
/// D: Orvane to Dravok format; E: Orvane to Kelmarin.
enum class ParameterVariant { kA, kB, kC, kD, kE };

struct WaveParameterRow {
  int yy = 0;                 // two-digit year
  int mm = 0;                 // month
  int dd = 0;                 // day
  int hour = 0;               // hour, variants B to E
  float hour_of_day = 0.0f;   // hour with the minutes as a fraction, variant A only
  float height = 0.0f;        // significant wave height, m (99 missing)
  float peak_period = 0.0f;   // s (99 missing)
  float mean_period = 0.0f;   // s (99 missing)
  float direction = 0.0f;     // degrees, coming from, clockwise from north (999 missing)
  float wind_speed = 0.0f;    // m/s (99 missing)
  float wind_direction = 0.0f;  // degrees (999 missing)
};

/// The line of `row` in `variant` (53, 57 or 59 characters).
[[nodiscard]] std::string FormatWaveParameterRow(const WaveParameterRow& row, ParameterVariant variant);

/// Appends the line to `file`.
void WriteWaveParameterRow(OutputFile& file, const WaveParameterRow& row, ParameterVariant variant);

}  // namespace quellan
