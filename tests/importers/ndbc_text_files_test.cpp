/*
 * Checks the NDBC text readers row by row: a path is classified by its name, that result is passed
 * on to open the file, and rows are pulled one at a time until the reader reports the end. Two
 * helpers run this chain and return the rows in file order, so the tests can index them directly.
 * The inputs are real station files with known values and small files written to a temporary
 * folder for header forms and faults. A fault arrives as a FatalError whose wording, with file and
 * line, is part of what is checked.
 */
#include "importers/ndbc_text_files.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expect_fatal.h"
#include "support/files.h"
#include "importers/ndbc_import_files.h"

namespace quellan {
namespace {

using testing_import::ErrorOf;
using testing_import::DataFile;

// Reads a whole spectral file of either compression. The kind comes from the name alone, so a file
// written by a test must carry a valid NDBC name. A FatalError passes through to the caller, and
// the rows read before it are lost.
std::vector<NdbcSpectralRow> ReadSpectral(const std::string& path) {
  NdbcSpectralFile file = OpenSpectralFile(path, ClassifyNdbcFile(path));
  std::vector<NdbcSpectralRow> rows;
  // One row object serves all the calls; push_back copies it, so the next read cannot change a row
  // already stored.
  NdbcSpectralRow row;
  while (ReadSpectralRow(file, row)) rows.push_back(row);
  return rows;
}

// The meteorological counterpart of ReadSpectral, with the same order of calls: classify, open,
// then read until false.
std::vector<NdbcMetRow> ReadMet(const std::string& path) {
  NdbcMetFile file = OpenMetFile(path, ClassifyNdbcFile(path));
  std::vector<NdbcMetRow> rows;
  NdbcMetRow row;
  while (ReadMetRow(file, row)) rows.push_back(row);
  return rows;
}

TEST(NdbcFileNameTest, KindStationAndPeriodComeFromTheName) {
  struct Case {
    const char* path;
    NdbcFileKind kind;
    const char* station;
    bool realtime;
    const char* period;
  };
  // None of these files is created here: the name has to be enough. A letter after the station
  // marks a historical file and the rest up to the extension is its period, so 46097h201908qc.txt
  // gives "201908qc". Realtime names have no period. The "a" of 42a01 belongs to the station, and
  // .nc decides the kind even after a "w".
  const Case cases[] = {
      {"data/41010w2019.txt.gz", NdbcFileKind::kDensity, "41010", false, "2019"},
      {"41010d2019part.txt.gz", NdbcFileKind::kAlpha1, "41010", false, "2019part"},
      {"41010i2019.txt", NdbcFileKind::kAlpha2, "41010", false, "2019"},
      {"41010j2019.txt", NdbcFileKind::kR1, "41010", false, "2019"},
      {"41010k2019.txt", NdbcFileKind::kR2, "41010", false, "2019"},
      {"46097h201908qc.txt", NdbcFileKind::kMeteorological, "46097", false, "201908qc"},
      {"44013.data_spec", NdbcFileKind::kDensity, "44013", true, ""},
      {"44013.swdir", NdbcFileKind::kAlpha1, "44013", true, ""},
      {"44013.swdir2", NdbcFileKind::kAlpha2, "44013", true, ""},
      {"44013.swr1", NdbcFileKind::kR1, "44013", true, ""},
      {"44013.swr2", NdbcFileKind::kR2, "44013", true, ""},
      {"44013.txt", NdbcFileKind::kMeteorological, "44013", true, ""},
      {"42a01.txt", NdbcFileKind::kMeteorological, "42a01", true, ""},
      {"42098w9999.nc", NdbcFileKind::kNetcdf, "42098", false, "9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const NdbcFileName name = ClassifyNdbcFile(c.path);
    EXPECT_EQ(name.kind, c.kind);
    EXPECT_EQ(name.station, c.station);
    EXPECT_EQ(name.realtime, c.realtime);
    EXPECT_EQ(name.period, c.period);
  }
  EXPECT_FATAL(((void)ClassifyNdbcFile("44013.ocean")),
            "44013.ocean: not a file name the NDBC importer reads (historical {station}{w,d,i,j,k,h}{year}.txt[.gz], "
            "realtime {station}.data_spec, .swdir, .swdir2, .swr1, .swr2, .txt, or NDBC netCDF .nc)");
}

TEST(NdbcSpectralFileTest, EveryHeaderFormGivesTheTimeAndTheHeadersFrequencies) {
  struct Case {
    const char* header;
    const char* row;
    NdbcClock time;
  };
  // The forms differ in the width of the year, the minute column and the leading "#". The year 98
  // has to become 1998, and a header without mm gives minute 0.
  const Case cases[] = {
      {"YY MM DD hh  .0200  .0325", "98 12 31 23   0.50 120.25", {1998, 12, 31, 23, 0}},
      {"YYYY MM DD hh  .0200  .0325", "1999 01 01 00   0.50 120.25", {1999, 1, 1, 0, 0}},
      {"YYYY MM DD hh mm  .0200  .0325", "2006 03 04 05 50   0.50 120.25", {2006, 3, 4, 5, 50}},
      {"#YY  MM DD hh mm  .0200  .0325", "2019 02 06 00 40   0.50 120.25", {2019, 2, 6, 0, 40}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // Gzipped and plain read alike.
    const std::string text = std::string(c.header) + "\n" + c.row + "\r\n";
    // Each case overwrites both files of the case before, so the two names hold the same text and
    // must give the same row. The row ends in "\r\n", which must not spoil its last value.
    testing_import::WriteGzip(folder / "41010w2019.txt.gz", text);
    test::WriteText(folder / "41010w2019.txt", text);
    for (const char* name : {"41010w2019.txt.gz", "41010w2019.txt"}) {
      const std::vector<NdbcSpectralRow> rows = ReadSpectral((folder / name).string());
      ASSERT_EQ(rows.size(), 1u);
      const NdbcSpectralRow& r = rows[0];
      EXPECT_EQ(r.time.year, c.time.year);
      EXPECT_EQ(r.time.month, c.time.month);
      EXPECT_EQ(r.time.day, c.time.day);
      EXPECT_EQ(r.time.hour, c.time.hour);
      EXPECT_EQ(r.time.minute, c.time.minute);
      // Lines count from 1 and the header is the first.
      EXPECT_EQ(r.line, 2);
      EXPECT_EQ(r.f, (std::vector<float>{0.02f, 0.0325f}));
      EXPECT_EQ(r.values, (std::vector<float>{0.5f, 120.25f}));  // above 99: a value
      // One flag per band, parallel to f and values; 0 means the value is real.
      EXPECT_EQ(r.missing, (std::vector<unsigned char>{0, 0}));
    }
  }
}

TEST(NdbcSpectralFileTest, RealHistoricalFilesOfBothGrids) {
  const std::vector<NdbcSpectralRow> w2019 = ReadSpectral(DataFile("ndbc-41010-2019-historical/41010w2019part.txt.gz"));
  ASSERT_EQ(w2019.size(), 99u);
  ASSERT_EQ(w2019[0].f.size(), 47u);
  EXPECT_FLOAT_EQ(w2019[0].f[1], 0.0325f);
  EXPECT_FLOAT_EQ(w2019[0].f[46], 0.485f);
  EXPECT_FLOAT_EQ(w2019[0].values[15], 5.80f);  // 2019 02 06 00 40, band .1100

  const std::vector<NdbcSpectralRow> j2019 = ReadSpectral(DataFile("ndbc-41010-2019-historical/41010j2019part.txt.gz"));
  EXPECT_FLOAT_EQ(j2019[0].values[0], 59.0f);  // hundredths, as the file holds them

  const std::vector<NdbcSpectralRow> w1996 = ReadSpectral(DataFile("ndbc-46042-1996/46042w1996.txt.gz"));
  ASSERT_FALSE(w1996.empty());
  EXPECT_EQ(w1996[0].time.year, 1996);
  // This older grid has 38 bands from 0.03 to 0.40 Hz against 47 in 2019, so the band count has to
  // come from the file's header.
  ASSERT_EQ(w1996[0].f.size(), 38u);
  EXPECT_FLOAT_EQ(w1996[0].f[0], 0.03f);
  EXPECT_FLOAT_EQ(w1996[0].f[37], 0.40f);
  EXPECT_FLOAT_EQ(w1996[0].values[2], 8.05f);
  // 96 01 01 11 is a whole record of 999.00.
  const auto marked = std::find_if(w1996.begin(), w1996.end(), [](const NdbcSpectralRow& r) { return r.time.hour == 11; });
  // Stops the test before the iterator is dereferenced below if no row has hour 11.
  ASSERT_NE(marked, w1996.end());
  EXPECT_TRUE(std::all_of(marked->missing.begin(), marked->missing.end(), [](unsigned char m) { return m != 0; }));
}

TEST(NdbcSpectralFileTest, RealtimeValuesTakeTheirFrequencySnappedToTheGrid) {
  const std::vector<NdbcSpectralRow> r1 = ReadSpectral(DataFile("ndbc-44013-realtime/44013.swr1.gz"));
  ASSERT_EQ(r1.size(), 1069u);
  const NdbcSpectralRow& newest = r1[0];  // realtime files are newest first
  EXPECT_EQ(newest.time.month, 6);
  EXPECT_EQ(newest.time.day, 5);
  ASSERT_EQ(newest.f.size(), 46u);
  EXPECT_FLOAT_EQ(newest.f[0], 0.0325f);  // printed 0.033
  EXPECT_FLOAT_EQ(newest.f[39], 0.365f);
  EXPECT_EQ(newest.missing[0], 1);  // 999.00
  EXPECT_EQ(newest.missing[7], 0);
  EXPECT_FLOAT_EQ(newest.values[7], 0.19f);

  const std::vector<NdbcSpectralRow> density = ReadSpectral(DataFile("ndbc-44013-realtime/44013.data_spec.gz"));
  // Six rows more than the r1 file of the same station: rows of two kinds cannot be paired by
  // position, only by their time.
  ASSERT_EQ(density.size(), 1075u);
  // Were the separation frequency taken for a band value, every index after it would be off by
  // one.
  EXPECT_FLOAT_EQ(density[0].values[7], 0.027f);  // after the separation frequency 0.250
  EXPECT_EQ(density[0].missing[0], 0);
}

TEST(NdbcMetFileTest, ColumnsAreFoundByLabelAndMarkersLeaveValuesEmpty) {
  const std::vector<NdbcMetRow> month = ReadMet(DataFile("ndbc-46097-2019-stdmet/46097h201908qc.txt"));
  ASSERT_GE(month.size(), 2u);
  const NdbcMeteorology& first = month[0].values;  // 231 1.6 99.0 99.00 99.00 99.00 999 1017.3 15.7 13.5 999.0
  EXPECT_EQ(month[0].line, 3);                     // after the line of units
  // Values are checked against the row quoted above. The marker depends on the column: 99.00 for
  // the wave height and periods, 999 for the wave direction, 999.0 for the dew point. A marker has
  // to leave the field empty rather than pass on as a number.
  EXPECT_EQ(first.wind_direction, 231.0f);
  EXPECT_EQ(first.wind_speed, 1.6f);
  EXPECT_FALSE(first.Hs);
  EXPECT_FALSE(first.Tp);
  EXPECT_FALSE(first.Tm);
  EXPECT_FALSE(first.wave_direction);
  EXPECT_EQ(first.pressure, 1017.3f);
  EXPECT_EQ(first.air_temperature, 15.7f);
  EXPECT_EQ(first.sea_temperature, 13.5f);
  EXPECT_FALSE(first.dew_point);
  EXPECT_EQ(month[1].values.Hs, 1.07f);
  EXPECT_EQ(month[1].values.wave_direction, 295.0f);

  // Realtime: 19 columns with PTDY, MM for missing.
  const std::vector<NdbcMetRow> realtime = ReadMet(DataFile("ndbc-44013-realtime/44013.txt.gz"));
  ASSERT_FALSE(realtime.empty());
  const NdbcMeteorology& newest = realtime[0].values;  // 280 3.0 4.0 MM MM MM MM 1015.2 MM 13.9 MM MM +1.6 MM
  // MM stands for missing here, and the signed +1.6 of PTDY sits among columns that the row does
  // not keep.
  EXPECT_EQ(newest.wind_direction, 280.0f);
  EXPECT_EQ(newest.wind_speed, 3.0f);
  EXPECT_FALSE(newest.Hs);
  EXPECT_EQ(newest.pressure, 1015.2f);
  EXPECT_FALSE(newest.air_temperature);
  EXPECT_EQ(newest.sea_temperature, 13.9f);

  // The old labels WD and BAR, two-digit years, no minute.
  test::TempFolder folder;
  test::WriteText(folder / "46042h1996.txt",
                 "YY MM DD hh WD   WSPD GST  WVHT  DPD   APD  MWD  BAR    ATMP  WTMP  DEWP  VIS\n"
                 "96 01 01 00 310  8.3  9.9  2.35 11.11  7.52 999 1021.4  11.5  12.6 999.0 99.0\n");
  const std::vector<NdbcMetRow> old = ReadMet((folder / "46042h1996.txt").string());
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(old[0].time.year, 1996);
  EXPECT_EQ(old[0].values.wind_direction, 310.0f);
  EXPECT_EQ(old[0].values.pressure, 1021.4f);
  EXPECT_EQ(old[0].values.Tp, 11.11f);
  // The 999 under MWD is a marker, while the 310 under WD is a direction.
  EXPECT_FALSE(old[0].values.wave_direction);
}

TEST(NdbcTextFilesTest, FaultsEndTheRunNamingTheFileAndLine) {
  test::TempFolder folder;
  const std::string gz = (folder / "41010w2019.txt.gz").string();
  const std::string w = (folder / "41010w2019.txt").string();
  const std::string h = (folder / "41010h2019.txt").string();
  struct Case {
    const char* name;
    std::string text;
    std::string path;
    std::string message;
  };
  // Reads the compressed bytes as they are, without unpacking; half of them make a gzip stream
  // that begins well and breaks off.
  std::string cut = test::ReadText(DataFile("ndbc-41010-2019-historical/41010w2019part.txt.gz"));
  cut.resize(cut.size() / 2);
  const Case cases[] = {
      {"web page", "<!DOCTYPE html>\n<html>Not found</html>\n", w,
       w + ":1: this is a web page, not an NDBC data file (was the download refused?)"},
      {"letter in a number", "#YY  MM DD hh mm  .0200  .0325\n2019 02 06 00 40   0.5O   1.00\n", w,
       w + ":2: field 6 (band value): \"0.5O\" is not a number"},
      {"values short of the header", "#YY  MM DD hh mm  .0200  .0325\n2019 02 06 00 40   0.50\n", w,
       w + ":2: 1 values, the header has 2 band frequencies"},
      {"impossible time", "#YY  MM DD hh mm  .0200\n2019 02 30 00 40   0.50\n", w,
       w + ":2: 2019-02-30 00:40 is not a time"},
      {"unknown header", "DATE TIME .0200\n", w, w + ":1: the header does not begin with the time columns YY MM DD hh: \"DATE\""},
      {"empty", "", w, w + ":1: the file is empty"},
      {"met letter", "#YY  MM DD hh mm WDIR WSPD WVHT\n#yr  mo dy hr mn degT m/s m\n2019 02 06 00 40 231 x.6 1.0\n", h,
       h + ":3: field 7 (WSPD): \"x.6\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share two paths, so each text replaces the one before it.
    test::WriteText(c.path, c.text);
    // A case that reads without a fault yields "no error", which then fails the comparison under
    // the case's name. The path picks the reader, as only the last case is a meteorological file.
    const std::string message = ErrorOf([&] {
      if (c.path == h) {
        (void)ReadMet(c.path);
      } else {
        (void)ReadSpectral(c.path);
      }
    });
    EXPECT_EQ(message, c.message);
  }
  test::WriteText(gz, cut);
  const std::string message = ErrorOf([&] { (void)ReadSpectral(gz); });
  // The line at which the cut stream gives out depends on the compressed data, so the message is
  // matched in two parts around the line number.
  EXPECT_NE(message.find(gz + ":"), std::string::npos) << message;
  EXPECT_NE(message.find(": the compressed data ends early (a cut or damaged .gz file)"), std::string::npos) << message;
}

}  // namespace
}  // namespace quellan
