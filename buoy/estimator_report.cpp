/*
 * Turns one record's diagnostics into a file row, copying them as they are except the negative
 * energy, which becomes a share of the record's energy.
 */
#include "buoy/estimator_report.h"

namespace quellan {

EstimatorDiagnosticsRow EstimatorDiagnosticsRowOf(int stamp, const RecordDiagnostics& record) {
  EstimatorDiagnosticsRow row;
  row.stamp = stamp;
  row.bands = record.diagnosed;
  row.first_ratio = record.first_ratio;
  row.second_ratio = record.second_ratio;
  row.mean_departure = record.mean_departure;
  row.worst_departure = record.worst_departure;
  row.two_peaks = record.two_peaks;
  row.fallbacks = record.fallbacks;
  row.clipped = record.clipped;
  // In percent: 0.5 against an energy of 10 gives 5; an energy of zero, below zero or NaN gives 0
  // and is never divided by.
  row.negative_share = record.energy > 0.0f ? 100.0f * record.negative_energy / record.energy : 0.0f;
  return row;
}

}  // namespace quellan
