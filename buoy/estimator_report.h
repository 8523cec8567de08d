#pragma once
// A record's estimator diagnostics as the line of the diagnostics file.

#include <string>

#include "formats/estimator_diagnostics_file.h"
#include "spectral/estimator_diagnostics.h"

namespace quellan {

/// The diagnostics file's row of the record stamped `stamp`.
[[nodiscard]] EstimatorDiagnosticsRow EstimatorDiagnosticsRowOf(int stamp, const RecordDiagnostics& record);

}  // namespace quellan
