#pragma once
// The spectral table for the Dravok front end: a title, a 228-character column
// header and one 19-value row per output time.

#include <string>

#include "core/missing.h"
#include "core/text_files.h"

namespace quellan {

/// The values a converter supplies; the other columns are fixed (METHOD 0,
/// OPTION -1, TIME, second wave system, FETCH and STDDEV 999.0, NN(2) 0).
struct SpectralTableRow {
  int stamp = 0;             // INDEX: TimeStamp yymmddhh
  float angle = 0.0f;        // ANGLE(1): degrees from the grid x-axis, counterclockwise, going to
  float height = 0.0f;       // HS(1): m
  float peak_period = 0.0f;  // TP(1): s
  float gamma = 0.0f;        // GAMMA(1): peak enhancement
  float wind = 0.0f;         // WIND: speed in the source units
  int nn = 0;                // NN(1): spreading exponent
  float depth = 0.0f;        // DEPTH: boundary depth, m
};

/// Writes the title line and the column header line.
void WriteSpectralTableHeader(OutputFile& file);

/// The 228-character row of `row`.
[[nodiscard]] std::string FormatSpectralTableRow(const SpectralTableRow& row);

/// Appends the row to `file`.
void WriteSpectralTableRow(OutputFile& file, const SpectralTableRow& row);

}  // namespace quellan
