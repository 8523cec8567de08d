#pragma once
// The real NDBC spectra of tests/data, band by band, for the estimators' tests.

#include <string>
#include <vector>

#include "spectral/mem_estimator.h"

namespace quellan::test {

/// One band as NDBC gives it.
struct RealBand {
  float E = 0.0f;       // m^2/Hz
  float r1 = 0.0f;      // fraction
  float r2 = 0.0f;      // fraction
  float alpha1 = 0.0f;  // degrees, coming from, clockwise from north
  float alpha2 = 0.0f;  // likewise
};

/// One spectrum's bands and where it came from.
struct RealSpectrum {
  std::string source;  // station set and time, for messages
  std::vector<RealBand> bands;
};

/// The spectra of station 41010 (historical 2019), 44013 (realtime, the
/// spectra with all four directional files) and 42098 (netCDF).
[[nodiscard]] std::vector<RealSpectrum> RealSpectra();

/// The band's coefficients in the frame of its own directions: bin θ is the
/// nautical coming-from direction, a1 = r1 cos α1, b1 = r1 sin α1, a2 = r2 cos 2α2, b2 = r2 sin 2α2.
[[nodiscard]] MemBand NauticalBand(const RealBand& band);

}  // namespace quellan::test
