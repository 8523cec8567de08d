#pragma once
// The estimator diagnostics file: one line per spectrum a buoy converter
// estimated, telling how the chosen directional estimator honours the buoy's
// own coefficients. Written by `quellan ndbc|cdip --diagnostics`, read by `quellan view`.
//
//   # quellan estimator diagnostics: exact-mem
//   #    stamp bands  m1/r1  m2/r2 dep-mean dep-worst peaks2 fallbacks clipped neg-share
//    19020600    32  1.000  1.000     0.00      0.00      5         0       0     0.000

#include <optional>
#include <string>
#include <string_view>

namespace quellan {

/// The first line's start; the estimator's name follows it.
inline constexpr std::string_view kEstimatorDiagnosticsMark = "# quellan estimator diagnostics: ";

/// One record's line.
struct EstimatorDiagnosticsRow {
  int stamp = 0;                 // TimeStamp yymmddhh
  int bands = 0;                 // bands diagnosed: at least 1 % of the record's peak density
  float first_ratio = 0.0f;      // the distribution's first moment over r1, energy-weighted mean of those bands
  float second_ratio = 0.0f;     // second moment over r2, likewise
  float mean_departure = 0.0f;   // |mean direction - α1|, degrees, energy-weighted mean
  float worst_departure = 0.0f;  // the largest of them, degrees
  int two_peaks = 0;             // diagnosed bands with two peaks
  int fallbacks = 0;             // bands given the closed form's row
  int clipped = 0;               // bands with negative density set to zero
  float negative_share = 0.0f;   // density clipped, % of the record's energy
};

/// The two header lines, with their newlines.
[[nodiscard]] std::string EstimatorDiagnosticsHeader(std::string_view estimator);

/// A record's line, without its newline.
[[nodiscard]] std::string FormatEstimatorDiagnosticsRow(const EstimatorDiagnosticsRow& row);

/// The estimator named by a first line, nothing when the line is not one.
[[nodiscard]] std::optional<std::string> EstimatorOfDiagnosticsLine(std::string_view line);

/// A record's line read back; nothing when it is not one (the second header line included).
[[nodiscard]] std::optional<EstimatorDiagnosticsRow> ParseEstimatorDiagnosticsRow(std::string_view line);

}  // namespace quellan
