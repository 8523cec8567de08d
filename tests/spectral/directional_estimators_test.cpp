// The chosen estimators against independent references on the real spectra of
// tests/data: Lygre and Krogstad's closed form in double, the exact solution's
// own moments, the Fourier series in double and wavespectra's construction.

#include "spectral/directional_estimators.h"

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "real_bands.h"
#include "spectral/estimator_diagnostics.h"
#include "tests/support/files.h"

namespace quellan {
namespace {

using test::NauticalBand;
using test::RealSpectra;
using test::RealSpectrum;

constexpr double kPi = 3.14159265358979323846;
// The bin width in radians. Slot i of a row stands for the direction (i + 1) x 2.5 degrees, so the
// loops count d from 1 and the last bin is 360 degrees, not 0.
constexpr double kWidth = 2.5 * kPi / 180.0;

// Every real band with energy, in its nautical frame.
const std::vector<MemBand>& RealBands() {
  // Built on the first call and then shared by the tests, so the returned reference stays valid.
  // Bands without energy are left out because the tests divide by E.
  static const std::vector<MemBand> bands = [] {
    std::vector<MemBand> all;
    for (const RealSpectrum& s : RealSpectra()) {
      for (const test::RealBand& b : s.bands) {
        if (b.E > 0.0f) all.push_back(NauticalBand(b));
      }
    }
    return all;
  }();
  return bands;
}

// Runs one estimator over the bands and returns one row per band. Rows and outcomes keep the order
// of the bands, so index k means the same band in all three.
std::vector<DirectionRow> Estimate(DirectionalEstimator estimator, const std::vector<MemBand>& bands,
                                   std::vector<BandOutcome>& outcomes) {
  const MemTables tables = MakeMemTables();
  std::vector<DirectionRow> rows(bands.size());
  outcomes.assign(bands.size(), {});
  (void)EstimateBandsWith(estimator, tables, bands, rows, outcomes);
  return rows;
}

// ∫ row cos kθ, ∫ row sin kθ in double, over the row's integral.
std::complex<double> Moment(const DirectionRow& row, int k) {
  // The real part gathers the cosine sum and the imaginary part the sine sum. Dividing by the
  // plain total cancels both the band's energy and the bin width, so the result compares directly
  // with a1 + i b1 or a2 + i b2. The row must have a nonzero total.
  std::complex<double> sum = 0.0;
  double total = 0.0;
  for (int d = 1; d <= kDirectionBins; ++d) {
    const double v = static_cast<double>(row[static_cast<size_t>(d - 1)]);
    sum += v * std::polar(1.0, k * d * kWidth);
    total += v;
  }
  return sum / total;
}

// Guards the tests below: several of them only loop over the bands and would pass without checking
// anything if the data were absent.
TEST(DirectionalEstimatorsTest, RealBandsAreThere) {
  // 41010: 99 spectra of 47 bands; 44013: some thousand; 42098: 100 of 64.
  EXPECT_GT(RealSpectra().size(), 1000u);
  EXPECT_GT(RealBands().size(), 40000u);
}

TEST(DirectionalEstimatorsTest, ClosedFormIsEstimateBandsBitForBit) {
  const std::vector<MemBand>& bands = RealBands();
  const MemTables tables = MakeMemTables();
  std::vector<DirectionRow> expected(bands.size());
  const int renormalised = EstimateBands(tables, bands, expected);
  std::vector<BandOutcome> outcomes;
  std::vector<DirectionRow> rows(bands.size());
  outcomes.assign(bands.size(), {});
  EXPECT_EQ(EstimateBandsWith(DirectionalEstimator::kClosedForm, tables, bands, rows, outcomes), renormalised);
  for (size_t k = 0; k < bands.size(); ++k) {
    for (size_t i = 0; i < kDirectionBins; ++i) {
      // Comparing bits is stricter than comparing floats: 0 and -0 differ here, while two NaNs
      // with the same bits agree.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(rows[k][i]), std::bit_cast<std::uint32_t>(expected[k][i])) << k;
    }
    ASSERT_FALSE(outcomes[k].fallback);
  }
}

TEST(DirectionalEstimatorsTest, EveryEstimatorIntegratesToTheBandEnergyWithoutNegativeBins) {
  for (const DirectionalEstimatorName& entry : kDirectionalEstimatorNames) {
    SCOPED_TRACE(entry.name);
    std::vector<BandOutcome> outcomes;
    const std::vector<DirectionRow> rows = Estimate(entry.estimator, RealBands(), outcomes);
    for (size_t k = 0; k < rows.size(); ++k) {
      double sum = 0.0;
      for (float v : rows[k]) {
        // Also catches NaN, since any comparison with NaN is false.
        ASSERT_GE(v, 0.0f) << "band " << k;
        sum += static_cast<double>(v);
      }
      ASSERT_NEAR(sum * static_cast<double>(kDirectionBinWidth) / static_cast<double>(RealBands()[k].E), 1.0, 2e-5)
          << "band " << k;
    }
  }
}

// Lygre and Krogstad's (1986) closed form in double, on the bins.
struct LygreKrogstad {
  // While this is false, D is empty and integral is 0, so callers must test it before reading
  // either.
  bool defined = false;
  std::vector<double> D;
  double integral = 0.0;  // on the bins: 1 but for the discretisation of sharp peaks
};

// Takes c1 = a1 + i b1 and c2 = a2 + i b2, solves for phi1 and phi2, and evaluates the density at
// each bin. For c1 = 0.5 and c2 = 0.25, phi1 is 0.5, phi2 is 0 and the numerator 0.75, so the
// density is 3/(2π) at 0 degrees and a ninth of that at 180.
LygreKrogstad PublishedLygreKrogstad(const MemBand& b) {
  const std::complex<double> c1(b.a1, b.b1), c2(b.a2, b.b2);
  LygreKrogstad r;
  // At |c1| = 1 the divisor of phi1 below would be 0.
  if (std::abs(c1) >= 1.0) return r;
  const std::complex<double> phi1 = (c1 - c2 * std::conj(c1)) / (1.0 - std::norm(c1));
  const std::complex<double> phi2 = c2 - c1 * phi1;
  // The numerator equals (1 - |c1|²)(1 - |phi2|²), so from |phi2| = 1 on it is no longer positive
  // and the formula gives no density.
  if (std::abs(phi2) >= 1.0) return r;
  const double numerator = (1.0 - phi1 * std::conj(c1) - phi2 * std::conj(c2)).real();
  r.defined = true;
  for (int d = 1; d <= kDirectionBins; ++d) {
    const std::complex<double> e = std::polar(1.0, -d * kWidth);
    // std::norm is the squared magnitude already, so the denominator needs no further square.
    r.D.push_back(numerator / (2.0 * kPi * std::norm(1.0 - phi1 * e - phi2 * e * e)));
    r.integral += r.D.back() * kWidth;
  }
  return r;
}

TEST(DirectionalEstimatorsTest, LygreKrogstadIsThePublishedClosedForm) {
  std::vector<BandOutcome> outcomes;
  const std::vector<MemBand>& bands = RealBands();
  const std::vector<DirectionRow> rows = Estimate(DirectionalEstimator::kLygreKrogstad, bands, outcomes);
  const MemTables tables = MakeMemTables();
  int fallbacks = 0;
  size_t discretised = 0;
  for (size_t k = 0; k < bands.size(); ++k) {
    const LygreKrogstad reference = PublishedLygreKrogstad(bands[k]);
    if (!reference.defined) {
      ++fallbacks;
      ASSERT_TRUE(outcomes[k].fallback) << "band " << k;
      DirectionRow closed{};
      (void)EstimateBand(tables, bands[k].E, bands[k].a1, bands[k].b1, bands[k].a2, bands[k].b2, closed);
      // A band that falls back must hold exactly the row that the single-band closed form gives,
      // with no tolerance.
      ASSERT_EQ(rows[k], closed) << "band " << k;
      continue;
    }
    ASSERT_FALSE(outcomes[k].fallback) << "band " << k;
    // The numerator normalises the closed form: on the bins only peaks too
    // sharp for 2.5 degrees leave more than 1 % over or under.
    discretised += std::fabs(reference.integral - 1.0) > 0.01 ? 1 : 0;
    // The peak is found before the bins are compared because the tolerance scales with it: a peak
    // of 10 allows about 0.002 in every bin of that band.
    double largest = 0.0;
    for (double v : reference.D) largest = std::max(largest, v);
    // Both sides must be on one scale. A row divided by E integrates to 1 on the bins while the
    // reference integrates to reference.integral, so an integral of 1.02 raises our values by 2 %
    // before they are compared.
    for (size_t i = 0; i < kDirectionBins; ++i) {
      // Ours is normalised on the bins.
      const double value = reference.integral * static_cast<double>(rows[k][i]) / static_cast<double>(bands[k].E);
      // Float against double: relative to the peak, which sharp bands raise far above 1/(2π).
      ASSERT_NEAR(value, reference.D[i], 2e-4 * largest + 1e-6) << "band " << k << " bin " << i + 1;
    }
  }
  EXPECT_LT(fallbacks, static_cast<int>(bands.size() / 20));  // a band in 20 at most lies outside its domain
  EXPECT_LT(discretised, bands.size() / 50);
  std::printf("lygre-krogstad: %d of %zu real bands outside its domain, %zu more than 1 %% off 1 on the bins\n",
              fallbacks, bands.size(), discretised);
}

TEST(DirectionalEstimatorsTest, ExactMemHoldsTheBuoyMomentsWhereItConverges) {
  std::vector<BandOutcome> outcomes;
  const std::vector<MemBand>& bands = RealBands();
  const std::vector<DirectionRow> rows = Estimate(DirectionalEstimator::kExactMem, bands, outcomes);
  size_t converged = 0;
  for (size_t k = 0; k < bands.size(); ++k) {
    // A band that did not converge holds the closed form's row, which does not keep the buoy's
    // moments, so it is only left out of the count.
    if (outcomes[k].fallback) continue;
    ++converged;
    const std::complex<double> first = Moment(rows[k], 1);
    const std::complex<double> second = Moment(rows[k], 2);
    // The estimator's own constant, so a change to it moves this check as well. The moments are
    // taken on the same bins as the row, which leaves no discretisation error to allow for.
    const double tolerance = static_cast<double>(kExactMemTolerance);
    const MemBand& b = bands[k];
    ASSERT_NEAR(first.real(), static_cast<double>(b.a1), tolerance) << "band " << k;
    ASSERT_NEAR(first.imag(), static_cast<double>(b.b1), tolerance) << "band " << k;
    ASSERT_NEAR(second.real(), static_cast<double>(b.a2), tolerance) << "band " << k;
    ASSERT_NEAR(second.imag(), static_cast<double>(b.b2), tolerance) << "band " << k;
  }
  std::printf("exact-mem converged on %zu of %zu real bands\n", converged, bands.size());
  EXPECT_GT(converged, bands.size() * 9 / 10);
}

TEST(DirectionalEstimatorsTest, FourierIsTheSeriesClippedAndRescaled) {
  const MemTables tables = MakeMemTables();
  struct Case {
    float a1, b1, a2, b2, w1, w2;
    bool clipped;
  };
  // The second and third cases share coefficients and differ only in weights. At 120 degrees the
  // plain series has 0.5 - 0.31 - 0.34 = -0.15 before the division by π and is clipped; with
  // weights 2/3 and 1/6 it has 0.5 - 0.21 - 0.06 = 0.23.
  const Case cases[] = {
      {0.3f, -0.2f, 0.1f, 0.05f, 1.0f, 1.0f, false},
      {0.8f, 0.1f, 0.5f, 0.1f, 1.0f, 1.0f, true},             // narrow: the plain series dips below zero
      {0.8f, 0.1f, 0.5f, 0.1f, 2.0f / 3.0f, 1.0f / 6.0f, false},  // the weights keep it positive
      {-0.9f, 0.3f, 0.7f, -0.4f, 2.0f / 3.0f, 1.0f / 6.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a1 << " " << c.b1 << " " << c.a2 << " " << c.b2 << " w " << c.w1);
    std::vector<double> series;
    // Areas below and above zero, both kept as positive numbers. The harmonics cancel over the
    // full circle, so positive - negative is 1, and dividing the clipped series by positive brings
    // its integral back to 1.
    double negative = 0.0, positive = 0.0;
    for (int d = 1; d <= kDirectionBins; ++d) {
      const double t = d * kWidth;
      const double v = (0.5 + c.w1 * (c.a1 * std::cos(t) + c.b1 * std::sin(t)) +
                        c.w2 * (c.a2 * std::cos(2 * t) + c.b2 * std::sin(2 * t))) / kPi;
      series.push_back(std::max(v, 0.0));
      (v < 0.0 ? negative : positive) += std::fabs(v) * kWidth;
    }
    DirectionRow row{};
    // A starting value that no clipped area can have, so the checks below fail if the call leaves
    // it unset.
    float clipped = -1.0f;
    ASSERT_TRUE(FourierDistribution(tables, c.a1, c.b1, c.a2, c.b2, c.w1, c.w2, row, clipped));
    EXPECT_EQ(clipped > 0.0f, c.clipped);
    EXPECT_NEAR(static_cast<double>(clipped), negative, 1e-6);
    for (size_t i = 0; i < kDirectionBins; ++i) {
      ASSERT_NEAR(static_cast<double>(row[i]), series[i] / positive, 1e-6) << "bin " << i + 1;
    }
  }
}

// wavespectra's construction of the same bands, on the same bins: the
// folder on PYTHONPATH comes from QUELLAN_WAVESPECTRA.
TEST(DirectionalEstimatorsTest, FourierWeightedIsWavespectrasWeightedConstruction) {
  const char* wavespectra = std::getenv("QUELLAN_WAVESPECTRA");
  // An empty value counts as unset, and the test is then skipped, not failed.
  if (wavespectra == nullptr || *wavespectra == '\0') {
    GTEST_SKIP() << "QUELLAN_WAVESPECTRA (the folder that holds wavespectra) is not set";
  }
  // Station 41010's spectra: the bands as NDBC gives them, directions coming from.
  std::vector<test::RealBand> bands;
  for (const RealSpectrum& s : RealSpectra()) {
    if (s.source.starts_with("41010")) {
      for (const test::RealBand& b : s.bands) bands.push_back(b);
    }
  }
  // Bands without energy are kept here, unlike in RealBands, so the count is exact: 99 spectra of
  // 47 bands make 4653.
  ASSERT_EQ(bands.size(), 99u * 47u);
  const test::TempFolder folder;
  {
    // The enclosing block closes the stream, so the file is complete on disk before Python reads
    // it.
    std::ofstream in(folder / "bands.txt");
    // Nine significant digits are enough to bring any float back unchanged, so both constructions
    // start from the same numbers.
    in.precision(9);
    for (const test::RealBand& b : bands) in << b.E << ' ' << b.r1 << ' ' << b.r2 << ' ' << b.alpha1 << ' ' << b.alpha2 << '\n';
  }
  // The columns are E, r1, r2, alpha1, alpha2, but the call takes both angles before r1 and r2,
  // hence the indices 0, 3, 4, 1, 2. The directions match our bins, with 360 written as 0. The
  // factor 180/π turns a density per degree into one per radian. The output has one line per band.
  test::WriteText(folder / "construct.py",
                  "import sys\n"
                  "import numpy as np\n"
                  "from wavespectra.input.ndbc_ascii import construct_spectra\n"
                  "b = np.loadtxt(sys.argv[1], ndmin=2)\n"
                  "shape = (1, len(b), 1)\n"
                  "dirs = (2.5 * np.arange(1, 145)) % 360.0\n"
                  "S = construct_spectra(b[:, 0].reshape(shape), b[:, 3].reshape(shape), b[:, 4].reshape(shape),\n"
                  "                      b[:, 1].reshape(shape), b[:, 2].reshape(shape), dirs, weight_coeff=True)\n"
                  "np.savetxt(sys.argv[2], S[0] * 180.0 / np.pi, fmt='%.9e')\n");
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const std::string command = "PYTHONPATH='" + std::string(wavespectra) + "' " + python + " '" +
                              (folder / "construct.py").string() + "' '" + (folder / "bands.txt").string() + "' '" +
                              (folder / "out.txt").string() + "' 2>&1";
  // A Python error, such as a failed import, gives a nonzero status and ends the test before
  // out.txt is read.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::istringstream out(test::ReadText(folder / "out.txt"));

  std::vector<MemBand> ours;
  for (const test::RealBand& b : bands) ours.push_back(NauticalBand(b));
  std::vector<BandOutcome> outcomes;
  const std::vector<DirectionRow> rows = Estimate(DirectionalEstimator::kFourierWeighted, ours, outcomes);
  size_t compared = 0;
  for (size_t k = 0; k < bands.size(); ++k) {
    std::vector<double> theirs(kDirectionBins);
    double largest = 0.0;
    // The whole line is read even for a band that is skipped below; otherwise the stream would
    // fall out of step and later bands would be compared with the wrong values.
    for (double& v : theirs) {
      ASSERT_TRUE(out >> v) << "wavespectra's output ends at band " << k;
      largest = std::max(largest, std::fabs(v));
    }
    if (outcomes[k].negative > 0.0f) continue;  // theirs keeps the negative bins
    ++compared;
    // For a band with a peak of 0, the 1e-9 is the whole tolerance.
    for (size_t i = 0; i < kDirectionBins; ++i) {
      // Float against double, relative to the band's peak.
      ASSERT_NEAR(static_cast<double>(rows[k][i]), theirs[i], 2e-6 * largest + 1e-9) << "band " << k << " bin " << i + 1;
    }
  }
  EXPECT_GT(compared, bands.size() * 9 / 10);
}

TEST(DirectionalEstimatorsTest, DiagnosticsTellHowEachHonoursTheBuoy) {
  const MemTables tables = MakeMemTables();
  // Estimators that hold the buoy's moments show ratios of 1 and no departure;
  // the closed form's damping keeps its first moment below r1.
  struct Case {
    DirectionalEstimator estimator;
    double first_low, first_high;  // median first-moment ratio over the real bands
    double departure;              // median departure at most, degrees
  };
  // The weighted series multiplies the first harmonic by 2/3, so an a1 of 0.6 comes back as 0.4;
  // the window from 0.66 to 0.67 brackets that ratio.
  const Case cases[] = {
      {DirectionalEstimator::kClosedForm, 0.8, 0.95, 4.0},
      {DirectionalEstimator::kLygreKrogstad, 0.999, 1.001, 0.05},
      {DirectionalEstimator::kExactMem, 0.999, 1.001, 0.05},
      {DirectionalEstimator::kFourier, 0.9, 0.97, 2.0},  // clipping narrows the rescaled rest
      {DirectionalEstimator::kFourierWeighted, 0.66, 0.67, 0.05},
  };
  std::vector<MemBand> bands;
  for (const RealSpectrum& s : RealSpectra()) {
    if (!s.source.starts_with("41010")) continue;
    for (const test::RealBand& b : s.bands) bands.push_back(NauticalBand(b));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(NameOf(c.estimator));
    std::vector<BandOutcome> outcomes;
    const std::vector<DirectionRow> rows = Estimate(c.estimator, bands, outcomes);
    std::vector<double> first, departure;
    for (size_t k = 0; k < bands.size(); ++k) {
      // Fallback rows belong to the closed form and would mix its ratios into this estimator's
      // medians.
      if (bands[k].E < 0.05f || outcomes[k].fallback) continue;
      const BandDiagnostics d = DiagnoseBand(tables, bands[k], rows[k]);
      first.push_back(static_cast<double>(d.first_ratio));
      departure.push_back(static_cast<double>(d.departure));
    }
    // Must stop the test when too few bands are left, because the medians below index the middle
    // of both vectors.
    ASSERT_GT(first.size(), 1000u);
    // Only the middle element is put in its sorted place; for an even count it is the upper of the
    // two middle values. Each vector is reordered on its own, so entries of first and departure no
    // longer belong to the same band afterwards.
    std::nth_element(first.begin(), first.begin() + static_cast<long>(first.size() / 2), first.end());
    std::nth_element(departure.begin(), departure.begin() + static_cast<long>(departure.size() / 2), departure.end());
    EXPECT_GE(first[first.size() / 2], c.first_low);
    EXPECT_LE(first[first.size() / 2], c.first_high);
    EXPECT_LE(departure[departure.size() / 2], c.departure);
  }
}

// Coefficients no buoy gives (far outside the unit disc, infinite, NaN): every
// estimator either has a finite distribution or takes the closed form's row.
TEST(DirectionalEstimatorsTest, AbsurdCoefficientsFallBackToTheClosedForm) {
  const float inf = __builtin_inff();
  const float nan = __builtin_nanf("");
  // The fifth band is almost a single direction, just inside the unit disc. The last has ordinary
  // coefficients, but an energy whose square is beyond float range.
  const std::vector<MemBand> bands = {
      {1.0f, 1e30f, 0.0f, 1e30f, 0.0f}, {1.0f, 3.0f, -2.0f, 0.5f, 4.0f}, {1.0f, inf, 0.0f, 0.0f, 0.0f},
      {1.0f, nan, 0.1f, 0.2f, 0.0f},    {1.0f, 0.99999f, 0.0f, 0.99998f, 0.0f}, {1e30f, 0.5f, 0.1f, 0.2f, 0.1f},
  };
  const MemTables tables = MakeMemTables();
  for (const DirectionalEstimatorName& entry : kDirectionalEstimatorNames) {
    SCOPED_TRACE(entry.name);
    std::vector<BandOutcome> outcomes;
    const std::vector<DirectionRow> rows = Estimate(entry.estimator, bands, outcomes);
    for (size_t k = 0; k < bands.size(); ++k) {
      DirectionRow closed{};
      const MemBand& b = bands[k];
      (void)EstimateBand(tables, b.E, b.a1, b.b1, b.a2, b.b2, closed);
      if (outcomes[k].fallback) {
        // NaN never equals NaN, so this also requires the closed form's own row to be free of NaN
        // for such input.
        EXPECT_EQ(rows[k], closed) << "band " << k;
        continue;
      }
      for (float v : rows[k]) ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << "band " << k << ": " << v;
    }
  }
}

TEST(DirectionalEstimatorsTest, TwoPeaksAreSeen) {
  const MemTables tables = MakeMemTables();
  DirectionRow row{};
  // Waves from two opposite directions: r1 near 0, r2 large.
  float clipped = 0.0f;
  // The series is 0.5 + 0.6 cos 2θ, over π: equal maxima of 1.1/π at 0 and 180 degrees, with
  // -0.1/π at 90 and 270 clipped to zero between them.
  ASSERT_TRUE(FourierDistribution(tables, 0.0f, 0.0f, 0.6f, 0.0f, 1.0f, 1.0f, row, clipped));
  EXPECT_TRUE(DiagnoseBand(tables, {1.0f, 0.01f, 0.0f, 0.6f, 0.0f}, row).two_peaks);
  // One direction: cos 2θ too weak to raise a second maximum at 180 degrees...
  ASSERT_TRUE(FourierDistribution(tables, 0.6f, 0.0f, 0.1f, 0.0f, 1.0f, 1.0f, row, clipped));
  // With 0.5 + a1 cos θ + a2 cos 2θ, 180 degrees becomes a maximum once a2 exceeds a1/4. For a1 =
  // 0.6 that limit is 0.15, so 0.1 here stays below it and 0.3 in the next case lies above.
  EXPECT_FALSE(DiagnoseBand(tables, {1.0f, 0.6f, 0.0f, 0.1f, 0.0f}, row).two_peaks);
  // ... and strong enough: 0.2/π there against 1.4/π at 0 degrees.
  ASSERT_TRUE(FourierDistribution(tables, 0.6f, 0.0f, 0.3f, 0.0f, 1.0f, 1.0f, row, clipped));
  EXPECT_TRUE(DiagnoseBand(tables, {1.0f, 0.6f, 0.0f, 0.3f, 0.0f}, row).two_peaks);
}

}  // namespace
}  // namespace quellan
