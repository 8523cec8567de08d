#pragma once
// The directional coefficients of an NDBC band (r1, r2, α1, α2: nautical,
// coming from) turned into the Cartesian going-to Fourier coefficients of the
// maximum entropy estimator, so that its result is directly the Cartesian row
// of the full-plane spectrum; and the placement of that row in nautical bins.

#include <array>
#include <optional>
#include <span>

#include "core/notices.h"
#include "ndbc/ndbc_reader.h"
#include "spectral/directional_estimators.h"
#include "spectral/estimator_diagnostics.h"
#include "spectral/mem_estimator.h"

namespace quellan {

/// One band's coefficients in the Cartesian going-to frame (counterclockwise from east).
struct CartesianCoefficients {
  float a1 = 0.0f;  // r1·cos β1, β1 = 270 - α1
  float b1 = 0.0f;  // r1·sin β1
  float a2 = 0.0f;  // r2·cos 2β2, β2 = 270 - α2
  float b2 = 0.0f;  // r2·sin 2β2
};

/// The Cartesian rows of one spectrum, band b in element b - 1 (m^2/Hz/rad).
using NdbcDirectionRows = std::array<DirectionRow, kNdbcMaxBands>;

/// a1 = -r1·sin α1, b1 = -r1·cos α1, a2 = -r2·cos 2α2, b2 = r2·sin 2α2 (α in degrees).
[[nodiscard]] CartesianCoefficients ToCartesian(float r1, float r2, float alpha1, float alpha2);

/// The estimator's bands of `spectrum` (bands.size() = spectrum.n): each band's
/// energy and ToCartesian's coefficients, with its bits; the sines and cosines
/// eight at a time where VectorMathUsable().
void CartesianBands(const NdbcSpectrum& spectrum, std::span<MemBand> bands);

/// The nautical bin (1..144) of Cartesian bin k (1..144): (36 - k) mod 144, 0 read as 144.
[[nodiscard]] int NauticalBin(int cartesian_bin);

/// Estimates every band of `spectrum` into `rows` (Cartesian going-to bins) and
/// returns how many bands were renormalised; no notice.
[[nodiscard]] int EstimateNdbcBands(const MemTables& tables, const NdbcSpectrum& spectrum, NdbcDirectionRows& rows);

/// The same with `estimator`; with `diagnostics`, tells it how the rows honour
/// the buoy's coefficients. The closed form without diagnostics estimates the
/// bins of `arc` alone, as EstimateBands does; the rest estimate whole rows.
[[nodiscard]] int EstimateNdbcBands(const MemTables& tables, const NdbcSpectrum& spectrum, NdbcDirectionRows& rows,
                                    DirectionalEstimator estimator, RecordDiagnostics* diagnostics,
                                    DirectionArc arc = {});

/// The notice of a spectrum with renormalised bands: "no MEM soluation at" with the
/// stamp, once per stamp (`last_notice_stamp` remembers the last one told).
void NoticeNoMemSolution(int renormalised, int stamp, std::optional<int>& last_notice_stamp, NoticeSink& notices);

/// Estimates every band of `spectrum` into `rows` (Cartesian going-to bins).
/// When a band was renormalised and the spectrum's stamp differs from
/// `last_notice_stamp`, writes "no MEM soluation at" with the stamp and
/// remembers it: one notice per spectrum at most.
void EstimateNdbcSpectrum(const MemTables& tables, const NdbcSpectrum& spectrum,
                          std::optional<int>& last_notice_stamp, NoticeSink& notices, NdbcDirectionRows& rows);

/// The nautical going-to row of a Cartesian row: nautical bin m = NauticalBin(k) takes bin k.
void NauticalRow(const DirectionRow& cartesian, DirectionRow& nautical);

}  // namespace quellan
