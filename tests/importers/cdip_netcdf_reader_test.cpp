/*
 * Opens netCDF fixtures and compares what the reader delivers with the values in their CDL texts.
 * Opening yields the station, band layout and record flags and is also where unsuitable files are
 * refused; the records are then read one at a time by index. The parameterised tests run on both
 * netCDF kinds, so the results must not depend on the storage format.
 */
#include "importers/cdip_netcdf_reader.h"

#include <string>

#include <gtest/gtest.h>

#include "support/expect_fatal.h"
#include "support/files.h"
#include "tests/importers/cdip_fixtures.h"

namespace quellan {
namespace {

using cdip_fixtures::Fixture;

// The parameter is the netCDF kind, which Path combines with a fixture name.
class CdipNetcdfReaderTest : public testing::TestWithParam<const char*> {
 protected:
  std::string Path(const char* name) const { return Fixture(name, GetParam()); }
};

// The expected values are those of cdip_64.cdl, as written there.
TEST_P(CdipNetcdfReaderTest, ReadsStationRecordsAndBands) {
  CdipNetcdfSource source = OpenCdipNetcdf(Path("cdip_64"));
  EXPECT_EQ(source.layout, CdipLayoutKind::kGauge);
  EXPECT_EQ(source.station.name, "041p1 sample (NDBC 41010 values)");
  // The expected value is a float widened to double. The plain double 28.878 differs from it by
  // far more than the few units in the last place that EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(*source.station.latitude, static_cast<double>(28.878f));
  EXPECT_DOUBLE_EQ(*source.station.longitude, static_cast<double>(-78.485f));
  EXPECT_FLOAT_EQ(*source.station.depth, 872.6f);
  ASSERT_EQ(CdipRecordCount(source), 3u);
  // Flagged records stay in the count and keep their index; leaving them out is up to the caller.
  EXPECT_EQ(source.flags, (std::vector<int>{1, 4, 1}));

  // One record object serves both reads below, so a read has to replace everything the previous
  // one left, the zeroed-band count included.
  CdipNetcdfRecord record;
  ReadCdipNetcdfRecord(source, 0, record);
  EXPECT_EQ(record.sample_start, 1549411200);  // 2019-02-06 00:00 UTC
  EXPECT_FLOAT_EQ(*record.Hs, 1.91907f);
  EXPECT_FLOAT_EQ(*record.Tp, 9.09091f);
  EXPECT_FLOAT_EQ(*record.Ta, 7.53597f);
  EXPECT_FLOAT_EQ(*record.Dp, 29.0f);
  ASSERT_EQ(record.bands.size(), 64u);
  const CdipBand& peak = record.bands[16];
  EXPECT_FLOAT_EQ(peak.frequency, 0.11f);
  EXPECT_FLOAT_EQ(peak.bandwidth, 0.01f);
  EXPECT_FLOAT_EQ(peak.E, 5.8f);
  EXPECT_EQ(peak.mean_direction, 29);
  EXPECT_FLOAT_EQ(peak.a1, 0.769665f);
  EXPECT_FLOAT_EQ(peak.b1, 0.426632f);
  EXPECT_FLOAT_EQ(peak.a2, 0.406337f);
  EXPECT_FLOAT_EQ(peak.b2, 0.520087f);
  EXPECT_FLOAT_EQ(peak.check, 1.0f);
  EXPECT_FLOAT_EQ(record.bands[15].frequency, 0.10125f);

  // Band 55 carries frequency flag 4 in every record; record 3 has a fill a1 in band 40.
  const CdipBand& flagged = record.bands[54];
  // A flagged band keeps its place with no energy and no coefficients. Its direction is a marker
  // rather than 0, which would mean north.
  EXPECT_EQ(flagged.E, 0.0f);
  EXPECT_EQ(flagged.a1, 0.0f);
  EXPECT_EQ(flagged.b2, 0.0f);
  EXPECT_EQ(flagged.mean_direction, kCdipNoDirection);
  EXPECT_EQ(record.zeroed_bands, 1);

  ReadCdipNetcdfRecord(source, 2, record);
  // One hour, 3600 s, after the first record; the flagged record lies between them.
  EXPECT_EQ(record.sample_start, 1549414800);
  // Band 55 and band 40. A count carried over from the first read would give 3.
  EXPECT_EQ(record.zeroed_bands, 2);
  // One missing coefficient empties the whole band, its valid E and b1 included, while other bands
  // such as the peak keep their values.
  const CdipBand& filled = record.bands[39];
  EXPECT_EQ(filled.E, 0.0f);
  EXPECT_EQ(filled.b1, 0.0f);
  EXPECT_EQ(filled.mean_direction, kCdipNoDirection);
  EXPECT_FLOAT_EQ(record.bands[16].E, 4.04f);
}

TEST_P(CdipNetcdfReaderTest, ReadsTheOlderPositionNamesAndTheFinerLayout) {
  // The source can be const here, since position, layout and record count are all known once the
  // file is open.
  const CdipNetcdfSource source = OpenCdipNetcdf(Path("cdip_100"));
  EXPECT_EQ(source.layout, CdipLayoutKind::kRedistributed);
  EXPECT_EQ(source.bands.size(), 100u);
  EXPECT_DOUBLE_EQ(*source.station.latitude, static_cast<double>(28.878f));
  EXPECT_DOUBLE_EQ(*source.station.longitude, static_cast<double>(-78.485f));
  EXPECT_EQ(CdipRecordCount(source), 2u);
}

TEST_P(CdipNetcdfReaderTest, RefusesWhatTheGaugeFileCannotHold) {
  struct Case {
    const char* fixture;
    const char* error;  // after the file name
  };
  // The three fixtures stand for a band count that has no gauge layout, a file of several
  // stations, and a variable whose dimensions are swapped, which would mix up times and
  // frequencies if read as it stands.
  const Case cases[] = {
      {"cdip_9band",
       ": variable waveFrequency: 9 frequency bands: only the 64-band and the 100-band layouts can be written as a "
       "gauge file"},
      {"cdip_stations",
       ": holds several stations (dimension station): extract one station into a file of its own first"},
      {"cdip_transposed",
       ": variable waveA1Value: has dimensions (waveFrequency, waveTime), expected (waveTime, waveFrequency)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = Path(c.fixture);
    // The error has to come from opening, before a record is read or an output begun.
    EXPECT_FATAL((void)OpenCdipNetcdf(path), path + c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CdipNetcdfReaderTest, cdip_fixtures::Kinds());

TEST(CdipNetcdfFileTest, ATextFileIsNotNetcdf) {
  test::TempFolder folder;
  const std::string name = (folder / "gauge.txt").string();
  test::WriteText(name, "Sample time (UTC):  0512312100\n");
  // The part after the second colon is the netCDF library's own error text.
  EXPECT_FATAL((void)OpenCdipNetcdf(name), name + ": cannot open as netCDF: NetCDF: Unknown file format");
}

}  // namespace
}  // namespace quellan
