/*
 * Turns one spectrum's diagnostics into a text line and reads it back. Rows are parsed by blanks,
 * not columns, so formatter and parser must keep the same ten fields in the same order.
 */
#include "formats/estimator_diagnostics_file.h"

#include <cstdio>
#include <string>

namespace quellan {

std::string EstimatorDiagnosticsHeader(std::string_view estimator) {
  return std::string(kEstimatorDiagnosticsMark) + std::string(estimator) +
         "\n#    stamp bands  m1/r1  m2/r2 dep-mean dep-worst peaks2 fallbacks clipped neg-share\n";
}

std::string FormatEstimatorDiagnosticsRow(const EstimatorDiagnosticsRow& r) {
  char line[160];
  // A blank precedes each conversion, so a value wider than its column still stays apart from its
  // neighbour when parsed.
  std::snprintf(line, sizeof line, " %8d %5d %6.3f %6.3f %8.2f %9.2f %6d %9d %7d %9.3f", r.stamp, r.bands,
                static_cast<double>(r.first_ratio), static_cast<double>(r.second_ratio),
                static_cast<double>(r.mean_departure), static_cast<double>(r.worst_departure), r.two_peaks,
                r.fallbacks, r.clipped, static_cast<double>(r.negative_share));
  return line;
}

std::optional<std::string> EstimatorOfDiagnosticsLine(std::string_view line) {
  if (!line.starts_with(kEstimatorDiagnosticsMark)) return std::nullopt;
  return std::string(line.substr(kEstimatorDiagnosticsMark.size()));
}

std::optional<EstimatorDiagnosticsRow> ParseEstimatorDiagnosticsRow(std::string_view line) {
  if (line.starts_with('#')) return std::nullopt;
  // sscanf needs a terminating NUL, which a string_view does not promise.
  const std::string text(line);
  EstimatorDiagnosticsRow r;
  int consumed = 0;
  const int fields = std::sscanf(text.c_str(), " %d %d %f %f %f %f %d %d %d %f%n", &r.stamp, &r.bands,
                                 &r.first_ratio, &r.second_ratio, &r.mean_departure, &r.worst_departure,
                                 &r.two_peaks, &r.fallbacks, &r.clipped, &r.negative_share, &consumed);
  // %n is not counted among the ten fields; comparing its position with the length rejects
  // trailing text, even one blank or carriage return.
  if (fields != 10 || static_cast<size_t>(consumed) != text.size()) return std::nullopt;
  return r;
}

}  // namespace quellan
