#include "cdip/cdip_spectrum.h"

#include <algorithm>
#include <array>

namespace quellan {
namespace {

// A result 0..143 also for negative arguments.
constexpr int Modulo144(int value) { return ((value % kDirectionBins) + kDirectionBins) % kDirectionBins; }

// The 0-based target index of 1-based source bin i in each copy.
constexpr int CartesianIndex(int source_bin) { return Modulo144(107 - source_bin); }
constexpr int NauticalIndex(int source_bin) { return Modulo144(source_bin + 71); }

// Both copies are whole-row moves: the nautical copy turns the row by half a
// circle, the Cartesian copy reverses its two pieces either side of bin 107.
constexpr int kNauticalTurn = 72;
constexpr int kCartesianSplit = 107;
constexpr bool MovesMatchTheIndices() {
  for (int s = 0; s < kDirectionBins; ++s) {
    if (NauticalIndex(s + 1) != (s + kNauticalTurn) % kDirectionBins) return false;
    const int reversed = s < kCartesianSplit ? kCartesianSplit - 1 - s : kDirectionBins + kCartesianSplit - 1 - s;
    if (CartesianIndex(s + 1) != reversed) return false;
  }
  return true;
}
static_assert(MovesMatchTheIndices());
static_assert(2 * kNauticalTurn == kDirectionBins, "the nautical turn undoes itself");

}  // namespace

int CdipBandTableOffset(const FrequencyGrid& grid) { return grid.ff0 == 0.06f ? 2 : 0; }

int CdipCartesianBin(int source_bin) { return CartesianIndex(source_bin) + 1; }

int CdipNauticalBin(int source_bin) { return NauticalIndex(source_bin) + 1; }

namespace {

// A band's estimate from the gauge's nautical coming-from frame into each copy.
void ToNautical(const DirectionRow& source, DirectionRow& nautical) {
  std::rotate_copy(source.begin(), source.begin() + (kDirectionBins - kNauticalTurn), source.end(), nautical.begin());
}
void ToCartesian(const DirectionRow& source, DirectionRow& cartesian) {
  std::reverse_copy(source.begin(), source.begin() + kCartesianSplit, cartesian.begin());
  std::reverse_copy(source.begin() + kCartesianSplit, source.end(), cartesian.begin() + kCartesianSplit);
}

// The gauge-frame elements of a Cartesian arc: ToCartesian reverses the
// circle, so the arc comes back reversed, as long as it was.
DirectionArc SourceArc(DirectionArc cartesian) {
  if (cartesian.count >= kDirectionBins) return {};
  return {Modulo144(kCartesianSplit - cartesian.first - cartesian.count), cartesian.count};
}

MemBand EstimatorInput(const CdipBand& band) { return {band.E, band.a1, band.b1, band.a2, band.b2}; }

// The gauge's coefficients describe where the waves come from, clockwise from
// north; every band is estimated in that frame and turned afterwards.
void EstimateAllBands(const MemTables& tables, const CdipRecord& record, std::array<DirectionRow, kCdipBands>& sources,
                      DirectionalEstimator estimator, RecordDiagnostics* diagnostics) {
  std::array<MemBand, kCdipBands> bands;
  for (size_t b = 0; b < kCdipBands; ++b) bands[b] = EstimatorInput(record.bands[b]);
  if (estimator == DirectionalEstimator::kClosedForm && diagnostics == nullptr) {
    (void)EstimateBands(tables, bands, sources);
    return;
  }
  std::array<BandOutcome, kCdipBands> outcomes;
  (void)EstimateBandsWith(estimator, tables, bands, sources, outcomes);
  if (diagnostics != nullptr) *diagnostics = DiagnoseRecord(tables, bands, sources, outcomes);
}

// The rows of a grid: at most 42, less the table offset.
int HalfPlaneRowCount(const FrequencyGrid& grid) {
  return std::min(grid.nf, kCdipOutputFrequencies - CdipBandTableOffset(grid));
}

}  // namespace

void EstimateCdipSpectrum(const MemTables& tables, const CdipRecord& record, FullPlaneSpectrum& spectrum) {
  EstimateCdipSpectrum(tables, record, spectrum, DirectionalEstimator::kClosedForm, nullptr);
}

void EstimateCdipSpectrum(const MemTables& tables, const CdipRecord& record, FullPlaneSpectrum& spectrum,
                          DirectionalEstimator estimator, RecordDiagnostics* diagnostics) {
  spectrum.bands = kCdipBands;
  for (size_t b = 0; b < kCdipBands; ++b) spectrum.frequency[b] = record.bands[b].frequency;
  std::array<DirectionRow, kCdipBands> sources;
  EstimateAllBands(tables, record, sources, estimator, diagnostics);
  for (size_t b = 0; b < kCdipBands; ++b) {
    ToNautical(sources[b], spectrum.nautical[b]);
    ToCartesian(sources[b], spectrum.cartesian[b]);
  }
}

void EstimateCdipNauticalRows(const MemTables& tables, const CdipRecord& record,
                              std::array<DirectionRow, kCdipBands>& nautical, DirectionalEstimator estimator,
                              RecordDiagnostics* diagnostics) {
  std::array<DirectionRow, kCdipBands> sources;
  EstimateAllBands(tables, record, sources, estimator, diagnostics);
  for (size_t b = 0; b < kCdipBands; ++b) ToNautical(sources[b], nautical[b]);
}

void CdipHalfPlaneRows(const FullPlaneSpectrum& spectrum, const FrequencyGrid& grid,
                       std::array<DirectionRow, kCdipOutputFrequencies>& rows) {
  const int offset = CdipBandTableOffset(grid);
  const int nf = HalfPlaneRowCount(grid);
  for (int j = 0; j < nf; ++j) {
    const int band = kCdipBandTable[static_cast<size_t>(j + offset)];
    rows[static_cast<size_t>(j)] = spectrum.cartesian[static_cast<size_t>(band - 1)];
  }
}

int EstimateCdipHalfPlaneRows(const MemTables& tables, const CdipRecord& record, const FrequencyGrid& grid,
                              std::array<DirectionRow, kCdipOutputFrequencies>& rows, DirectionalEstimator estimator,
                              RecordDiagnostics* diagnostics, DirectionArc arc) {
  const int offset = CdipBandTableOffset(grid);
  const int nf = HalfPlaneRowCount(grid);
  // Each band's estimate depends on that band alone, in a batch as one at a time.
  std::array<MemBand, kCdipOutputFrequencies> bands;
  for (int j = 0; j < nf; ++j) {
    bands[static_cast<size_t>(j)] = EstimatorInput(record.bands[static_cast<size_t>(kCdipBandTable[static_cast<size_t>(j + offset)] - 1)]);
  }
  std::array<DirectionRow, kCdipOutputFrequencies> sources;
  const auto used = static_cast<size_t>(std::max(nf, 0));
  const std::span<const MemBand> some(bands.data(), used);
  const std::span<DirectionRow> estimated(sources.data(), used);
  if (estimator == DirectionalEstimator::kClosedForm && diagnostics == nullptr) {
    (void)EstimateBands(tables, some, estimated, SourceArc(arc));
  } else {
    std::array<BandOutcome, kCdipOutputFrequencies> outcomes;
    const std::span<BandOutcome> told(outcomes.data(), used);
    (void)EstimateBandsWith(estimator, tables, some, estimated, told);
    if (diagnostics != nullptr) *diagnostics = DiagnoseRecord(tables, some, estimated, told);
  }
  for (size_t j = 0; j < used; ++j) ToCartesian(sources[j], rows[j]);
  return nf;
}

void CdipHalfPlaneRowsOfNautical(const std::array<DirectionRow, kCdipBands>& nautical, const FrequencyGrid& grid,
                                 std::array<DirectionRow, kCdipOutputFrequencies>& rows) {
  const int offset = CdipBandTableOffset(grid);
  const int nf = HalfPlaneRowCount(grid);
  for (int j = 0; j < nf; ++j) {
    const int band = kCdipBandTable[static_cast<size_t>(j + offset)];
    // Half a circle's turn is its own inverse: turning the nautical row gives the source row.
    DirectionRow source;
    ToNautical(nautical[static_cast<size_t>(band - 1)], source);
    ToCartesian(source, rows[static_cast<size_t>(j)]);
  }
}

}  // namespace quellan
