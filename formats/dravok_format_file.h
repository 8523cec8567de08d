#pragma once
// The Dravok format file: one 79-character line per output time, no header.

#include <string>

#include "core/text_files.h"

namespace quellan {

struct DravokRecord {
  int stamp = 0;               // TimeStamp yymmddhh
  float direction = 0.0f;      // degrees, coming from, clockwise from north
  float height = 0.0f;         // significant wave height, source units
  float peak_period = 0.0f;    // s
  float gamma = 0.0f;          // peak enhancement factor
  int nn = 0;                  // directional spreading exponent
  float wind_speed = 0.0f;     // source units
  float wind_direction = 0.0f; // degrees, as read
};

/// The line of `record`.
[[nodiscard]] std::string FormatDravokRecord(const DravokRecord& record);

/// Appends the line to `file`.
void WriteDravokRecord(OutputFile& file, const DravokRecord& record);

}  // namespace quellan
