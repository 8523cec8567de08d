#include "importers/ndbc_archive_writer.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "importers/archive_read_back.h"

namespace quellan {
namespace {

using testing_archive::ReadArchiveText;

// A three-band spectrum at 2019-02-06 00:40 with every meteorological value given.
NdbcImportRecord FullRecord() {
  // Some values have more decimals than their archive field: Hs 1.07 comes back as 1.1 and Tm 5.41
  // as 5.4. The negative temperatures test the sign.
  NdbcImportRecord r;
  r.station = 41010;
  r.time = {2019, 2, 6, 0, 40};
  // File name and line of the record's origin; error messages begin with them, as in
  // 41010w2019.txt:2.
  r.source = {"41010w2019.txt", 2};
  r.bands = {{0.0325f, 0.21f, 136.0f, 146.0f, 0.59f, 0.94f},
             {0.1000f, 5.80f, 22.0f, 10.0f, 0.73f, 0.48f},
             {0.4850f, 0.03f, 350.0f, 0.0f, 0.12f, 0.05f}};
  r.met.wind_direction = 231.0f;
  r.met.wind_speed = 7.6f;
  r.met.air_temperature = -3.4f;
  r.met.dew_point = -5.1f;
  r.met.sea_temperature = 13.57f;
  r.met.pressure = 1017.3f;
  r.met.Hs = 1.07f;
  r.met.Tp = 8.3f;
  r.met.Tm = 5.41f;
  r.met.wave_direction = 295.0f;
  return r;
}

// The height applies to all the records; nullopt stands for a station whose height is not known.
std::string Archive(const std::vector<NdbcImportRecord>& records, std::optional<float> height = 4.1f) {
  std::string text;
  for (const NdbcImportRecord& r : records) AppendArchiveRecord(text, r, height);
  return text;
}

TEST(NdbcArchiveWriterTest, RoundTripThroughTheArchiveReaderKeepsEveryFieldToItsPrecision) {
  const NdbcImportRecord r = FullRecord();
  const testing_archive::ReadBack back = ReadArchiveText(Archive({r}));
  // The sizes are asserted because the first elements are used below.
  ASSERT_EQ(back.observations.size(), 1u);
  ASSERT_EQ(back.spectra.size(), 1u);
  const NdbcObservation& o = back.observations[0];
  EXPECT_EQ(o.station, 41010);
  EXPECT_EQ(o.time.stamp, 19020601);  // 00:40 belongs to hour 1
  EXPECT_FLOAT_EQ(o.z, 4.1f);
  EXPECT_FLOAT_EQ(o.Ta, -3.4f);
  EXPECT_FLOAT_EQ(o.Td, -5.1f);
  EXPECT_FLOAT_EQ(o.Ts, 13.57f);
  EXPECT_FLOAT_EQ(o.pressure, 1017.3f);
  EXPECT_FLOAT_EQ(o.U, 7.6f);
  EXPECT_FLOAT_EQ(o.Udir, 231.0f);
  EXPECT_FLOAT_EQ(o.Hs, 1.1f);  // the field holds tenths of a metre
  EXPECT_FLOAT_EQ(o.Tm, 5.4f);
  EXPECT_FLOAT_EQ(o.Tp, 8.3f);
  EXPECT_FLOAT_EQ(o.wave_direction, 295.0f);

  const NdbcSpectrum& s = back.spectra[0];
  EXPECT_EQ(s.stamp, 19020601);
  ASSERT_EQ(s.n, 3);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(s.f[k], r.bands[k].f);
    EXPECT_FLOAT_EQ(s.E[k], r.bands[k].E);  // from the K line's five decimals
    EXPECT_FLOAT_EQ(s.r1[k], r.bands[k].r1);
    EXPECT_FLOAT_EQ(s.r2[k], r.bands[k].r2);
    EXPECT_FLOAT_EQ(s.alpha1[k], r.bands[k].alpha1);
    EXPECT_FLOAT_EQ(s.alpha2[k], r.bands[k].alpha2);
  }
  // 4.1 m is not a whole metre: item 1 notes it on the first B line, and reads 4.1 all the same.
  EXPECT_EQ(back.console, "ihum, hum (conflict) = 41 40\n");
}

TEST(NdbcArchiveWriterTest, MissingValuesAreWrittenAsTheMarkersTheReaderTreatsAsMissing) {
  NdbcImportRecord r = FullRecord();
  // Clears all the meteorological values at once, so whatever is read back is either a marker or
  // derived from the bands.
  r.met = {};
  r.met.wave_direction = 0.0f;  // north, which the reader would take for "none"
  const std::string text = Archive({r}, std::nullopt);
  const testing_archive::ReadBack back = ReadArchiveText(text);
  ASSERT_EQ(back.observations.size(), 1u);
  ASSERT_EQ(back.spectra.size(), 1u);  // the B line is not dropped for missing Hs and wind
  const NdbcObservation& o = back.observations[0];
  // Without a known height the reader ends up with 5 m.
  EXPECT_FLOAT_EQ(o.z, 5.0f);
  EXPECT_FLOAT_EQ(o.Ta, 999.9f);
  EXPECT_FLOAT_EQ(o.Td, 999.9f);
  EXPECT_FLOAT_EQ(o.Ts, 99.99f);
  EXPECT_FLOAT_EQ(o.pressure, 9999.9f);
  EXPECT_FLOAT_EQ(o.U, 99.0f);
  EXPECT_FLOAT_EQ(o.Udir, 999.9f);
  // 360 is the same direction as 0 but cannot be mistaken for a missing one.
  EXPECT_FLOAT_EQ(o.wave_direction, 360.0f);
  // Hs = 4·sqrt(m0) with the band widths 0.0675, 0.22625 and 0.385 Hz:
  // m0 = 0.21·0.0675 + 5.80·0.22625 + 0.03·0.385 = 1.3388, Hs = 4.628 m.
  EXPECT_FLOAT_EQ(o.Hs, 4.6f);
  // The widths used for Hs follow from the band centres: 0.1000 - 0.0325 = 0.0675 at the lower
  // end, half of 0.4850 - 0.0325 = 0.22625 in the middle, and 0.4850 - 0.1000 = 0.385 at the upper
  // end.
  EXPECT_FLOAT_EQ(o.Tp, 10.0f);  // 1/fp at the band of 5.80 m^2/Hz
  EXPECT_GT(o.Tm, 0.0f);
  // 5 m is a whole metre, so the notice that 4.1 m causes in the round trip does not appear.
  EXPECT_EQ(back.console, "");
  // Every field the reader reads is numeric: numbers stand right-aligned, so
  // the last column of each field holds a digit (line column = payload column + 16).
  const std::string b_line = test::SplitLines(text)[1];
  // Columns count from 1 and string positions from 0, so payload column 13 is line column 29 and
  // position 28. at() throws if the line is too short, and the cast is there because isdigit is
  // undefined for negative char values.
  for (int payload_last : {13, 17, 21, 26, 30, 34, 51, 54, 57, 61, 67, 80, 90}) {
    SCOPED_TRACE(payload_last);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(b_line.at(static_cast<size_t>(payload_last + 15)))));
  }
}

// The reader must take the number of bands from each record and not from the one before. The
// counts go from 3 up to 4 and down to 1, so leftover bands or a wait for more of them would show.
TEST(NdbcArchiveWriterTest, BandCountsThatChangeBetweenRecordsStillCompleteEveryObservation) {
  NdbcImportRecord first = FullRecord();
  NdbcImportRecord second = FullRecord();
  // Each record needs its own hour to be a separate observation.
  second.time.hour = 1;
  second.bands.push_back({0.4950f, 0.01f, 10.0f, 20.0f, 0.1f, 0.1f});
  NdbcImportRecord third = FullRecord();
  third.time.hour = 2;
  third.bands.resize(1);
  const testing_archive::ReadBack back = ReadArchiveText(Archive({first, second, third}));
  // The last spectrum has to complete without a following record to close it.
  ASSERT_EQ(back.spectra.size(), 3u);
  EXPECT_EQ(back.spectra[0].n, 3);
  EXPECT_EQ(back.spectra[1].n, 4);
  EXPECT_EQ(back.spectra[2].n, 1);
}

TEST(NdbcArchiveWriterTest, ValuesBeyondTheFieldsAreRefusedNamingTheRecord) {
  struct Case {
    const char* name;
    void (*change)(NdbcImportRecord&);
    const char* message;
  };
  const Case cases[] = {
      {"density", [](NdbcImportRecord& r) { r.bands[1].E = 1000.0f; },
       "41010w2019.txt:2: record of 2019-02-06 00:40: density 1000.000 m^2/Hz at 0.1000 Hz is beyond the "
       "archive's 999.999 m^2/Hz"},
      {"station", [](NdbcImportRecord& r) { r.station = 123456; },
       "41010w2019.txt:2: record of 2019-02-06 00:40: station 123456 does not fit the archive's 5 columns"},
      {"frequency", [](NdbcImportRecord& r) { r.bands[2].f = 1.0f; },
       "41010w2019.txt:2: record of 2019-02-06 00:40: band frequency 1 does not fit the archive's 4 columns"},
      {"bands", [](NdbcImportRecord& r) { r.bands.resize(100, r.bands[0]); },
       "41010w2019.txt:2: record of 2019-02-06 00:40: 100 bands, the archive holds at most 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NdbcImportRecord r = FullRecord();
    c.change(r);
    std::string out;
    try {
      AppendArchiveRecord(out, r, 4.1f);
      ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // The largest density that fits is written and read back.
  NdbcImportRecord r = FullRecord();
  r.bands[1].E = 999.999f;
  const testing_archive::ReadBack back = ReadArchiveText(Archive({r}));
  ASSERT_EQ(back.spectra.size(), 1u);
  EXPECT_NEAR(back.spectra[0].E[1], 999.999f, 1e-4f);
}

// The fields' rounding is std::lround's on every value a field holds: halves,
// their neighbours and random values of every scale.
TEST(NdbcArchiveWriterTest, FieldsRoundAsLround) {
  std::mt19937_64 random(20);
  std::vector<double> values;
  for (double whole = -1000.0; whole <= 1000.0; whole += 1.0) {
    for (double half : {whole - 0.5, whole + 0.5}) {
      values.insert(values.end(), {half, std::nextafter(half, -1e300), std::nextafter(half, 1e300)});
    }
  }
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int i = 0; i < 1000000; ++i) {
    const double scale = std::pow(10.0, static_cast<double>(i % 9));
    values.push_back(static_cast<double>(unit(random)) * scale * 10.0);
  }
  for (double x : values) ASSERT_EQ(ArchiveRound(x), std::lround(x)) << x;
}

TEST(NdbcArchiveWriterTest, TheOutputAppearsOnlyWhenFinished) {
  test::TempFolder folder;
  const std::filesystem::path output = folder / "out.arc";
  {
    NdbcArchiveWriter writer(output.string());
    writer.Write(FullRecord(), 4.1f);
    EXPECT_TRUE(std::filesystem::exists(writer.temporary_name()));
    EXPECT_EQ(test::TemporaryFilesIn(folder.work).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(output));
  }  // destroyed unfinished, as when an error ends the import
  EXPECT_TRUE(test::TemporaryFilesIn(folder.work).empty());
  EXPECT_FALSE(std::filesystem::exists(output));

  NdbcArchiveWriter writer(output.string());
  writer.Write(FullRecord(), 4.1f);
  writer.Finish();
  EXPECT_TRUE(test::TemporaryFilesIn(folder.work).empty());
  EXPECT_EQ(test::ReadText(output), Archive({FullRecord()}));
}

}  // namespace
}  // namespace quellan
