#pragma once
// A CDIP record's directional spectrum: every band estimated by the maximum
// entropy method in the gauge's nautical coming-from frame, then re-ordered
// into the Cartesian and nautical going-to copies.

#include <array>

#include "cdip/cdip_gauge_reader.h"
#include "spectral/directional_estimators.h"
#include "spectral/estimator_diagnostics.h"
#include "spectral/frequency_grid.h"
#include "spectral/full_plane_spectrum.h"
#include "spectral/mem_estimator.h"

namespace quellan {

/// The most output frequencies a CDIP run serves (0.04 to 0.45 Hz).
inline constexpr int kCdipOutputFrequencies = 42;

/// The source band of each output frequency 0.04 + 0.01·(j - 1) Hz, j = 1..42:
/// bands 4, 6, …, 16 lie at 0.04 to 0.10 Hz, bands 17..51 at 0.11 to 0.45 Hz.
inline constexpr std::array<int, kCdipOutputFrequencies> kCdipBandTable = {
    4,  6,  8,  10, 12, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
    31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};

/// The table offset of a grid: 2 when it starts at 0.06 Hz, 0 otherwise.
[[nodiscard]] int CdipBandTableOffset(const FrequencyGrid& grid);

/// The Cartesian going-to bin (1..144) of source bin i: 270 - 2.5·i degrees.
[[nodiscard]] int CdipCartesianBin(int source_bin);

/// The nautical going-to bin (1..144) of source bin i: 2.5·i - 180 degrees.
[[nodiscard]] int CdipNauticalBin(int source_bin);

/// Estimates all 64 bands of `record` into both copies of `spectrum` (and its
/// band frequencies); a renormalised band is not reported.
void EstimateCdipSpectrum(const MemTables& tables, const CdipRecord& record, FullPlaneSpectrum& spectrum);

/// The same with `estimator`; with `diagnostics`, tells it how the rows honour
/// the gauge's coefficients.
void EstimateCdipSpectrum(const MemTables& tables, const CdipRecord& record, FullPlaneSpectrum& spectrum,
                          DirectionalEstimator estimator, RecordDiagnostics* diagnostics);

/// The nautical copy alone of EstimateCdipSpectrum, band b in nautical[b]: what the
/// full 2-D output and the model files take.
void EstimateCdipNauticalRows(const MemTables& tables, const CdipRecord& record,
                              std::array<DirectionRow, kCdipBands>& nautical, DirectionalEstimator estimator,
                              RecordDiagnostics* diagnostics);

/// The Cartesian row of each output frequency of `grid` by the band table
/// (rows[j] for frequency j, grid.nf rows, at most 42).
void CdipHalfPlaneRows(const FullPlaneSpectrum& spectrum, const FrequencyGrid& grid,
                       std::array<DirectionRow, kCdipOutputFrequencies>& rows);

/// The rows of CdipHalfPlaneRows with only their bands estimated (by `estimator`),
/// straight from `record`: the same values, without the bands the grid does not
/// use; with `diagnostics`, tells it how those bands honour the gauge's
/// coefficients. Returns the number of rows (grid.nf, at most 42 less the table offset).
/// The closed form without diagnostics estimates the Cartesian bins of `arc`
/// alone, as EstimateBands does (the other bins hold their estimate or 0).
int EstimateCdipHalfPlaneRows(const MemTables& tables, const CdipRecord& record, const FrequencyGrid& grid,
                              std::array<DirectionRow, kCdipOutputFrequencies>& rows,
                              DirectionalEstimator estimator = DirectionalEstimator::kClosedForm,
                              RecordDiagnostics* diagnostics = nullptr, DirectionArc arc = {});

/// The rows of CdipHalfPlaneRows from the nautical copy of every band, where that
/// is estimated anyway (EstimateCdipNauticalRows): the same values.
void CdipHalfPlaneRowsOfNautical(const std::array<DirectionRow, kCdipBands>& nautical, const FrequencyGrid& grid,
                                 std::array<DirectionRow, kCdipOutputFrequencies>& rows);

}  // namespace quellan
