#pragma once
// Writes CDIP records as the 74-line blocks of a gauge file, every field in
// the columns the gauge reader takes it from, labels in the columns it skips.
// Each real carries as many decimals as its columns allow (at most five) with
// a blank before it, except the band frequency, which fills its seven columns
// (0.10125); the energy density takes fixed decimals where they carry it at
// least as closely as the exponent form d.ddddE±xx, which it takes otherwise.

#include <optional>
#include <string>
#include <string_view>

#include "cdip/cdip_gauge_reader.h"

namespace quellan {

/// The free text of the lines the reader passes over.
struct CdipGaugeLabels {
  std::string station;  // line 2, after "Station: "
  std::string source;   // line 5, where the values came from
};

/// Appends the 74 lines of `record`, each ending in a newline, to `out`. The
/// read-but-unused fields are written as numbers too. Returns what did not
/// fit when a value is too wide for its columns (`line 7, columns 8-14 (Hs):
/// 1.2e+09 does not fit`); `out` is then left as it was.
[[nodiscard]] std::optional<std::string> AppendCdipGaugeBlock(std::string& out, const CdipRecord& record,
                                                              const CdipGaugeLabels& labels);

}  // namespace quellan
