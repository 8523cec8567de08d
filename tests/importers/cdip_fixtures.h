#pragma once
// The netCDF fixtures of the CDIP importer tests, built by ncgen from the CDL
// texts beside this file, each in the classic and the netCDF-4 kind, and the
// checks those tests share.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cdip/cdip_gauge_reader.h"

namespace quellan::cdip_fixtures {

/// The path of fixture `name` (a CDL file's name without .cdl) built as `kind`.
inline std::string Fixture(std::string_view name, std::string_view kind) {
  return std::string(QUELLAN_CDIP_FIXTURES) + "/" + std::string(name) + "." + std::string(kind) + ".nc";
}

/// Runs a parameterised test once per netCDF kind.
inline auto Kinds() { return testing::Values("nc3", "nc4"); }

/// Expects a band read back from a gauge file to be the band written, to half a
/// unit of each field's last decimal: frequency 0.ddddd, width 0.dddd, density
/// d.ddddE±xx, a1..b2 -0.ddddd, check factor d.ddd.
inline void ExpectBandReadBack(const CdipBand& read, const CdipBand& written) {
  EXPECT_NEAR(read.frequency, written.frequency, 0.6e-5f);
  EXPECT_NEAR(read.bandwidth, written.bandwidth, 0.6e-4f);
  EXPECT_NEAR(read.E, written.E, 0.6e-4f * written.E);
  EXPECT_EQ(read.mean_direction, written.mean_direction);
  EXPECT_NEAR(read.a1, written.a1, 0.6e-5f);
  EXPECT_NEAR(read.b1, written.b1, 0.6e-5f);
  EXPECT_NEAR(read.a2, written.a2, 0.6e-5f);
  EXPECT_NEAR(read.b2, written.b2, 0.6e-5f);
  EXPECT_NEAR(read.check, written.check, 0.6e-3f);
}

}  // namespace quellan::cdip_fixtures
