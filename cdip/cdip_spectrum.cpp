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

}  // namespace

int CdipBandTableOffset(const FrequencyGrid& grid) { return grid.ff0 == 0.06f ? 2 : 0; }

int CdipCartesianBin(int source_bin) { return CartesianIndex(source_bin) + 1; }

int CdipNauticalBin(int source_bin) { return NauticalIndex(source_bin) + 1; }

void EstimateCdipSpectrum(const MemTables& tables, const CdipRecord& record, FullPlaneSpectrum& spectrum) {
  EstimateCdipSpectrum(tables, record, spectrum, DirectionalEstimator::kClosedForm, nullptr);
}

void EstimateCdipSpectrum(const MemTables& tables, const CdipRecord& record, FullPlaneSpectrum& spectrum,
                          DirectionalEstimator estimator, RecordDiagnostics* diagnostics) {
  spectrum.bands = kCdipBands;
  // The gauge's coefficients describe where the waves come from, clockwise
  // from north; the estimate is made in that frame and turned afterwards.
  std::array<MemBand, kCdipBands> bands;
  for (size_t b = 0; b < kCdipBands; ++b) {
    const CdipBand& band = record.bands[b];
    spectrum.frequency[b] = band.frequency;
    bands[b] = {band.E, band.a1, band.b1, band.a2, band.b2};
  }
  std::array<DirectionRow, kCdipBands> sources;
  if (estimator == DirectionalEstimator::kClosedForm && diagnostics == nullptr) {
    (void)EstimateBands(tables, bands, sources);
  } else {
    std::array<BandOutcome, kCdipBands> outcomes;
    (void)EstimateBandsWith(estimator, tables, bands, sources, outcomes);
    if (diagnostics != nullptr) *diagnostics = DiagnoseRecord(tables, bands, sources, outcomes);
  }
  for (size_t b = 0; b < kCdipBands; ++b) {
    const DirectionRow& source = sources[b];
    DirectionRow& cartesian = spectrum.cartesian[b];
    DirectionRow& nautical = spectrum.nautical[b];
    std::rotate_copy(source.begin(), source.begin() + (kDirectionBins - kNauticalTurn), source.end(), nautical.begin());
    std::reverse_copy(source.begin(), source.begin() + kCartesianSplit, cartesian.begin());
    std::reverse_copy(source.begin() + kCartesianSplit, source.end(), cartesian.begin() + kCartesianSplit);
  }
}

void CdipHalfPlaneRows(const FullPlaneSpectrum& spectrum, const FrequencyGrid& grid,
                       std::array<DirectionRow, kCdipOutputFrequencies>& rows) {
  const int offset = CdipBandTableOffset(grid);
  const int nf = std::min(grid.nf, kCdipOutputFrequencies - offset);
  for (int j = 0; j < nf; ++j) {
    const int band = kCdipBandTable[static_cast<size_t>(j + offset)];
    rows[static_cast<size_t>(j)] = spectrum.cartesian[static_cast<size_t>(band - 1)];
  }
}

}  // namespace quellan
