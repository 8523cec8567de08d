#include "ndbc/ndbc_coefficients.h"

#include <cmath>

#include "core/free_format.h"
#include "spectral/half_plane.h"

namespace quellan {

CartesianCoefficients ToCartesian(float r1, float r2, float alpha1, float alpha2) {
  const float angle1 = alpha1 * kRadiansPerDegree;
  const float angle2 = alpha2 * (2.0f * kRadiansPerDegree);
  return {-r1 * std::sin(angle1), -r1 * std::cos(angle1), -r2 * std::cos(angle2), r2 * std::sin(angle2)};
}

int NauticalBin(int cartesian_bin) {
  const int m = ((36 - cartesian_bin) % kDirectionBins + kDirectionBins) % kDirectionBins;
  return m == 0 ? kDirectionBins : m;
}

int EstimateNdbcBands(const MemTables& tables, const NdbcSpectrum& spectrum, NdbcDirectionRows& rows) {
  return EstimateNdbcBands(tables, spectrum, rows, DirectionalEstimator::kClosedForm, nullptr);
}

int EstimateNdbcBands(const MemTables& tables, const NdbcSpectrum& spectrum, NdbcDirectionRows& rows,
                      DirectionalEstimator estimator, RecordDiagnostics* diagnostics, DirectionArc arc) {
  const size_t n = static_cast<size_t>(spectrum.n);
  std::array<MemBand, kNdbcMaxBands> bands;
  for (size_t at = 0; at < n; ++at) {
    const CartesianCoefficients c =
        ToCartesian(spectrum.r1[at], spectrum.r2[at], spectrum.alpha1[at], spectrum.alpha2[at]);
    bands[at] = {spectrum.E[at], c.a1, c.b1, c.a2, c.b2};
  }
  const std::span<const MemBand> some(bands.data(), n);
  const std::span<DirectionRow> estimated(rows.data(), n);
  if (estimator == DirectionalEstimator::kClosedForm && diagnostics == nullptr) {
    return EstimateBands(tables, some, estimated, arc);
  }
  std::array<BandOutcome, kNdbcMaxBands> outcomes;
  const std::span<BandOutcome> told(outcomes.data(), n);
  const int renormalised = EstimateBandsWith(estimator, tables, some, estimated, told);
  if (diagnostics != nullptr) *diagnostics = DiagnoseRecord(tables, some, estimated, told);
  return renormalised;
}

void NoticeNoMemSolution(int renormalised, int stamp, std::optional<int>& last_notice_stamp, NoticeSink& notices) {
  if (renormalised == 0 || last_notice_stamp == stamp) return;
  notices.Notice(TextWithNumber("no MEM soluation at", static_cast<long long>(stamp)));
  last_notice_stamp = stamp;
}

void EstimateNdbcSpectrum(const MemTables& tables, const NdbcSpectrum& spectrum,
                          std::optional<int>& last_notice_stamp, NoticeSink& notices, NdbcDirectionRows& rows) {
  NoticeNoMemSolution(EstimateNdbcBands(tables, spectrum, rows), spectrum.stamp, last_notice_stamp, notices);
}

void NauticalRow(const DirectionRow& cartesian, DirectionRow& nautical) {
  for (int k = 1; k <= kDirectionBins; ++k) {
    nautical[static_cast<size_t>(NauticalBin(k) - 1)] = cartesian[static_cast<size_t>(k - 1)];
  }
}

}  // namespace quellan
