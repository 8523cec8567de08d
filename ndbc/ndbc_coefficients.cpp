/*
 * Turns the bands of an NDBC spectrum into directional rows. CartesianBands rewrites each band's
 * r1, r2, α1 and α2 as Fourier coefficients, EstimateNdbcBands hands them to the chosen estimator,
 * and NauticalRow reorders a resulting row by compass bin. The count of renormalised bands travels
 * back as the return value, from which NoticeNoMemSolution decides whether to tell the user.
 */
#include "ndbc/ndbc_coefficients.h"

#include <array>
#include <cmath>
#include <span>

#include "core/free_format.h"
#include "spectral/vector_math.h"
#include "spectral/half_plane.h"

namespace quellan {

namespace {

// The angles of ToCartesian: α1 and 2·α2 in radians.
float FirstAngle(float alpha1) { return alpha1 * kRadiansPerDegree; }
float SecondAngle(float alpha2) { return alpha2 * (2.0f * kRadiansPerDegree); }

// ToCartesian from the sines and cosines of its angles.
CartesianCoefficients CartesianOf(float r1, float r2, float sin1, float cos1, float sin2, float cos2) {
  // The signs turn coming-from into going-to: waves from the west, α1 = 270, have sin α1 = -1 and
  // cos α1 = 0, so a1 = r1 and b1 = 0, which points east.
  return {-r1 * sin1, -r1 * cos1, -r2 * cos2, r2 * sin2};
}

}  // namespace

CartesianCoefficients ToCartesian(float r1, float r2, float alpha1, float alpha2) {
  const float angle1 = FirstAngle(alpha1);
  const float angle2 = SecondAngle(alpha2);
  return CartesianOf(r1, r2, std::sin(angle1), std::cos(angle1), std::sin(angle2), std::cos(angle2));
}

void CartesianBands(const NdbcSpectrum& spectrum, std::span<MemBand> bands) {
  const size_t n = static_cast<size_t>(spectrum.n);
  if (!VectorMathUsable()) {
    for (size_t at = 0; at < n; ++at) {
      const CartesianCoefficients c =
          ToCartesian(spectrum.r1[at], spectrum.r2[at], spectrum.alpha1[at], spectrum.alpha2[at]);
      bands[at] = {spectrum.E[at], c.a1, c.b1, c.a2, c.b2};
    }
    return;
  }
  // Every band's first angle, then every band's second, their sines and cosines at once.
  std::array<float, 2 * kNdbcMaxBands> angles;
  // Only the first 2n elements are filled and read, so spectrum.n must lie in 0..kNdbcMaxBands.
  // With n = 3, band 0 has its first angle in element 0 and its second in element 3.
  std::array<float, 2 * kNdbcMaxBands> sines;
  std::array<float, 2 * kNdbcMaxBands> cosines;
  for (size_t at = 0; at < n; ++at) {
    angles[at] = FirstAngle(spectrum.alpha1[at]);
    angles[n + at] = SecondAngle(spectrum.alpha2[at]);
  }
  SinCosAvx2(std::span<const float>(angles.data(), 2 * n), std::span<float>(sines.data(), 2 * n),
             std::span<float>(cosines.data(), 2 * n));
  for (size_t at = 0; at < n; ++at) {
    const CartesianCoefficients c = CartesianOf(spectrum.r1[at], spectrum.r2[at], sines[at], cosines[at],
                                                sines[n + at], cosines[n + at]);
    bands[at] = {spectrum.E[at], c.a1, c.b1, c.a2, c.b2};
  }
}

int NauticalBin(int cartesian_bin) {
  // C++ keeps the sign of the dividend in %, hence the added turn: k = 37 gives -1, then 143.
  // North, k = 36, gives 0 and is read as 144.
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
  CartesianBands(spectrum, std::span<MemBand>(bands.data(), n));
  const std::span<const MemBand> some(bands.data(), n);
  // Rows past n lie outside the span and keep what an earlier spectrum left there.
  const std::span<DirectionRow> estimated(rows.data(), n);
  // Only this branch passes `arc` on; the other needs whole rows and an outcome per band for
  // DiagnoseRecord.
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
  // An empty last_notice_stamp equals no stamp, so the first renormalised spectrum is always told.
  if (renormalised == 0 || last_notice_stamp == stamp) return;
  notices.Notice(TextWithNumber("no MEM soluation at", static_cast<long long>(stamp)));
  last_notice_stamp = stamp;
}

void EstimateNdbcSpectrum(const MemTables& tables, const NdbcSpectrum& spectrum,
                          std::optional<int>& last_notice_stamp, NoticeSink& notices, NdbcDirectionRows& rows) {
  NoticeNoMemSolution(EstimateNdbcBands(tables, spectrum, rows), spectrum.stamp, last_notice_stamp, notices);
}

void NauticalRow(const DirectionRow& cartesian, DirectionRow& nautical) {
  // The bins map one to one, so the whole row is written. The two rows must be distinct: in place,
  // k = 1 would overwrite bin 35 before it is read.
  for (int k = 1; k <= kDirectionBins; ++k) {
    nautical[static_cast<size_t>(NauticalBin(k) - 1)] = cartesian[static_cast<size_t>(k - 1)];
  }
}

}  // namespace quellan
