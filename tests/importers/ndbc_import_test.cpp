#include "importers/ndbc_import.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expect_fatal.h"
#include "support/files.h"
#include "importers/archive_read_back.h"
#include "importers/ndbc_import_files.h"

namespace quellan {
namespace {

namespace fs = std::filesystem;
using testing_archive::ReadArchive;
using testing_import::DataFile;

// One row of a hand-made historical set: its time and, per kind, its values of two bands.
struct Row {
  std::string time;                  // "2019 02 06 00 40"
  std::string w = "  0.00   2.50";   // density
  std::string d = "   200    210";   // alpha1
  std::string i = "   190    200";   // alpha2
  std::string j = "    80     70";   // r1, hundredths
  std::string k = "    60     50";   // r2, hundredths
};

const char* const kHeader = "#YY  MM DD hh mm  .0500  .1000\n";

class NdbcImportTest : public ::testing::Test {
 protected:
  // Writes the five files of station 41010, each kind leaving out the rows `skip` names.
  std::vector<std::string> WriteSet(const std::vector<Row>& rows, const std::string& skip_d = "") {
    std::vector<std::string> paths;
    for (char kind : {'w', 'd', 'i', 'j', 'k'}) {
      std::string text = kHeader;
      for (const Row& r : rows) {
        if (kind == 'd' && r.time == skip_d) continue;
        const std::string& v = kind == 'w' ? r.w : kind == 'd' ? r.d : kind == 'i' ? r.i : kind == 'j' ? r.j : r.k;
        text += r.time + " " + v + "\n";
      }
      const fs::path path = folder_ / (std::string("41010") + kind + "2019.txt");
      test::WriteText(path, text);
      paths.push_back(path.string());
    }
    return paths;
  }

  NdbcImportSummary Import(std::vector<std::string> inputs, std::optional<float> height = std::nullopt) {
    NdbcImportJob job;
    job.inputs = std::move(inputs);
    job.output = output();
    job.anemometer_height = height;
    return ImportNdbc(job, notices_);
  }

  std::string output() const { return (folder_ / "out.arc").string(); }

  test::TempFolder folder_;
  CollectedNotices notices_;
};

TEST_F(NdbcImportTest, SharedHistoricalSetRoundTripsThroughItem1sReader) {
  std::vector<std::string> inputs;
  for (char kind : {'k', 'j', 'i', 'd', 'w'}) {  // any order
    inputs.push_back(DataFile(std::string("ndbc-41010-2019-historical/41010") + kind + "2019part.txt.gz"));
  }
  const NdbcImportSummary summary = Import(inputs);
  EXPECT_EQ(summary.records_written, 99);
  EXPECT_EQ(summary.heights_from_spectrum, 99);
  ASSERT_EQ(summary.r_units.size(), 2u);
  EXPECT_TRUE(summary.r_units[0].hundredths);
  EXPECT_TRUE(summary.r_units[1].hundredths);

  const testing_archive::ReadBack back = ReadArchive(output());
  ASSERT_EQ(back.spectra.size(), 99u);
  ASSERT_EQ(back.observations.size(), 99u);
  EXPECT_EQ(back.console, "");
  // The first row of each file, 2019 02 06 00 40: band 1 (.0200 Hz) holds
  // w 0.00, d 136, i 146, j 59, k 94; band 16 (.1100 Hz) w 5.80, d 29, i 26, j 88, k 66.
  const NdbcSpectrum& s = back.spectra[0];
  EXPECT_EQ(s.stamp, 19020601);
  ASSERT_EQ(s.n, 47);
  EXPECT_FLOAT_EQ(s.f[0], 0.02f);
  EXPECT_FLOAT_EQ(s.alpha1[0], 136.0f);
  EXPECT_FLOAT_EQ(s.alpha2[0], 146.0f);
  EXPECT_FLOAT_EQ(s.r1[0], 0.59f);
  EXPECT_FLOAT_EQ(s.r2[0], 0.94f);
  EXPECT_FLOAT_EQ(s.f[15], 0.11f);
  EXPECT_FLOAT_EQ(s.E[15], 5.80f);
  EXPECT_FLOAT_EQ(s.alpha1[15], 29.0f);
  EXPECT_FLOAT_EQ(s.r1[15], 0.88f);
  EXPECT_FLOAT_EQ(s.r2[15], 0.66f);
  EXPECT_FLOAT_EQ(s.f[46], 0.485f);
}

TEST_F(NdbcImportTest, JoinOnStampsDropsAndKeepsWhatTheArchiveCanCarry) {
  std::vector<Row> rows = {
      {"2018 12 31 23 40"},                                   // the last hour of the year before: a record
      {"2019 01 01 00 40"},                                   // no alpha1 row: dropped
      {"2019 01 01 01 40", "999.00 999.00"},                  // a whole record of 999.00: dropped
      {"2019 01 01 02 20", "  0.00 150.00"},                  // hour 2; a density above 99 is a value
      {"2019 01 01 02 40"},                                   // hour 3
      {"2019 01 01 02 50", "  0.00   3.00"},                  // hour 3 again: the later is kept
      {"2019 01 01 04 00", "  0.00   1.00", "   200    999"}, // a marker beside energy: even spread, warned
      {"2019 01 01 05 00", "  0.00   1.00", "   999    200"}, // a marker where the density is 0: no warning
      {"2019 01 01 06 00", "  0.00   1.00", "   999    999"}, // markers only: no direction, dropped
  };
  rows[7].w = "  0.00   0.00";
  const std::vector<std::string> inputs = WriteSet(rows, "2019 01 01 00 40");
  const NdbcImportSummary summary = Import(inputs);
  EXPECT_EQ(summary.records_written, 5);
  EXPECT_EQ(summary.dropped_missing_directions, 2);
  EXPECT_EQ(summary.dropped_missing_density, 1);
  EXPECT_EQ(summary.dropped_duplicate_hour, 1);
  EXPECT_EQ(summary.bands_with_markers, 2);
  ASSERT_TRUE(summary.first);
  EXPECT_EQ(summary.first->year, 2018);
  ASSERT_EQ(notices_.lines().size(), 1u);
  EXPECT_EQ(notices_.lines()[0], inputs[0] + ":8: 2019-01-01 04:00: 1 bands with energy have no directional values; "
                                             "their energy is spread evenly over all directions");

  const testing_archive::ReadBack back = ReadArchive(output());
  ASSERT_EQ(back.spectra.size(), 5u);
  EXPECT_EQ(back.spectra[0].stamp, 19010100);  // 2018-12-31 23:40 rounds into the new year
  EXPECT_EQ(back.spectra[1].stamp, 19010102);
  EXPECT_FLOAT_EQ(back.spectra[1].E[1], 150.0f);
  EXPECT_EQ(back.spectra[2].stamp, 19010103);
  EXPECT_FLOAT_EQ(back.spectra[2].E[1], 3.0f);  // the 02:50 copy
  EXPECT_FLOAT_EQ(back.spectra[3].r1[0], 0.8f);
  EXPECT_FLOAT_EQ(back.spectra[3].r1[1], 0.0f);
  EXPECT_FLOAT_EQ(back.spectra[3].alpha1[1], 0.0f);
}

TEST_F(NdbcImportTest, MeteorologicalValuesComeFromTheSameStampElseTheNearestRowOfTheHour) {
  const std::vector<std::string> inputs = WriteSet({{"2019 01 01 00 40"}, {"2019 01 01 03 40"}});
  test::WriteText(folder_ / "41010h2019.txt",
                 "#YY  MM DD hh mm WDIR WSPD GST  WVHT   DPD   APD MWD   PRES  ATMP  WTMP  DEWP  VIS  TIDE\n"
                 "#yr  mo dy hr mn degT m/s  m/s     m   sec   sec deg    hPa  degC  degC  degC  nmi    ft\n"
                 "2019 01 01 00 30 100  5.0 99.0  1.50 10.00  6.00 200 1010.0  10.0  12.0   8.0 99.0 99.00\n"
                 "2019 01 01 00 40 110  6.0 99.0  1.60 11.00  7.00 210 1011.0  11.0  13.0   9.0 99.0 99.00\n"
                 "2019 01 01 03 30 120  7.0 99.0 99.00 99.00 99.00 999 1012.0  12.0  14.0 999.0 99.0 99.00\n"
                 "2019 01 01 03 50 130  8.0 99.0  1.80 12.00  8.00   0 1013.0  13.0  15.0  10.0 99.0 99.00\n"
                 "2019 01 01 04 10 140  9.0 99.0  1.90 13.00  9.00 230 1014.0  14.0  16.0  11.0 99.0 99.00\n");
  std::vector<std::string> all = inputs;
  all.push_back((folder_ / "41010h2019.txt").string());
  EXPECT_FATAL(((void)Import(all)),
            "the anemometer height is not given: the meteorological file needs it and no NDBC data file holds "
            "it; the station's page on the NDBC web site lists it (\"anemometer height\", metres above the sea)");
  const NdbcImportSummary summary = Import(all, 4.1f);
  EXPECT_EQ(summary.heights_from_spectrum, 0);
  const testing_archive::ReadBack back = ReadArchive(output());
  ASSERT_EQ(back.observations.size(), 2u);
  const NdbcObservation& same = back.observations[0];  // the 00:40 row itself
  EXPECT_FLOAT_EQ(same.U, 6.0f);
  EXPECT_FLOAT_EQ(same.Hs, 1.6f);
  EXPECT_FLOAT_EQ(same.Tp, 11.0f);
  EXPECT_FLOAT_EQ(same.pressure, 1011.0f);
  // 03:40: the wind of 03:30 and 03:50 is equally near (the earlier row is taken);
  // the waves come from 03:50, the nearest row of the hour that has them, its MWD 0 written as 360.
  const NdbcObservation& near = back.observations[1];
  EXPECT_FLOAT_EQ(near.U, 7.0f);
  EXPECT_FLOAT_EQ(near.Td, 999.9f);
  EXPECT_FLOAT_EQ(near.Hs, 1.8f);
  EXPECT_FLOAT_EQ(near.Tm, 8.0f);
  EXPECT_FLOAT_EQ(near.wave_direction, 360.0f);
  EXPECT_FLOAT_EQ(near.z, 4.1f);
}

TEST_F(NdbcImportTest, FaultsOfTheSetEndTheRunAndLeaveNoOutput) {
  const std::vector<std::string> inputs = WriteSet({{"2019 01 01 00 40"}});
  test::WriteText(folder_ / "41010k2019.txt", "#YY  MM DD hh mm  .0500  .1100\n2019 01 01 00 40    60     50\n");
  EXPECT_FATAL(((void)Import(inputs)),
            inputs[4] + ":1: the band frequencies differ from those of " + inputs[0] + ":1");
  EXPECT_FALSE(fs::exists(output()));
  EXPECT_TRUE(test::TemporaryFilesIn(folder_.work).empty());

  EXPECT_FATAL(((void)Import({inputs[0], inputs[1], inputs[2]})),
            inputs[0] + ": the spectra of item 1 need the density and all four directional files; missing: r1 (j, "
                        ".swr1), r2 (k, .swr2)");

  test::WriteText(folder_ / "42a01w2019.txt", kHeader);
  const std::string cman = (folder_ / "42a01w2019.txt").string();
  EXPECT_FATAL(((void)Import({cman})),
            cman + ": station 42a01 is not a five-digit number; the archive's station field holds digits only, so "
                   "stations such as C-MAN stations cannot be imported");
  EXPECT_FATAL(((void)Import({inputs[0], cman})),
            cman + ": station 42a01 is not the station 41010 of " + inputs[0] + "; import one station at a time");
  EXPECT_FATAL(((void)Import(inputs, 25.0f)),
            "anemometer height 25.000000 m: the archive holds heights of 2.1 to 19.9 m");
}

// NDBC's netCDF spectra of station 42098: 100 hourly records of 64 bands.
TEST_F(NdbcImportTest, NetcdfSpectraRoundTripWithTheirPackedValues) {
  const std::string nc = DataFile("ndbc-42098-netcdf/42098w9999.nc");
  const NdbcImportSummary summary = Import({nc});
  EXPECT_EQ(summary.station, 42098);
  // 11 records hold no directional value in any band: dropped, as the text files' records without directions.
  EXPECT_EQ(summary.records_written, 89);
  EXPECT_EQ(summary.dropped_missing_directions, 11);
  ASSERT_EQ(summary.grids.size(), 1u);
  EXPECT_EQ(summary.grids[0].size(), 64u);
  const testing_archive::ReadBack back = ReadArchive(output());
  ASSERT_EQ(back.spectra.size(), 89u);
  EXPECT_EQ(back.spectra[0].stamp, 15060922);  // the file's record 12, 2015-06-09 22:00
  EXPECT_EQ(back.spectra[0].n, 64);
  // The same values from the file through ncdump, which prints the packed
  // integers: scaled here by the file's scale_factor 1e-05 (ncdump -h shows it).
  const fs::path dump = folder_ / "dump.txt";
  const std::string command = "ncdump -v spectral_wave_density,wave_spectrum_r1 -d 9 '" + nc + "' > '" + dump.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string text = test::ReadText(dump);
  const auto first_values = [&](const std::string& name) {
    const size_t at = text.find(name + " =", text.find("data:"));
    std::vector<float> values;
    size_t p = text.find('=', at) + 1;
    for (int n = 0; n < 12 * 64; ++n) {
      while (text[p] == ' ' || text[p] == '\n' || text[p] == ',') ++p;
      size_t end = p;
      while (text[end] != ',' && text[end] != ' ' && text[end] != '\n' && text[end] != ';') ++end;
      const std::string token = text.substr(p, end - p);
      values.push_back(token == "_" ? -1.0f : std::stof(token) * 1e-5f);
      p = end;
    }
    return std::vector<float>(values.end() - 64, values.end());  // record 12's
  };
  const std::vector<float> density = first_values("spectral_wave_density");
  const std::vector<float> r1 = first_values("wave_spectrum_r1");
  for (size_t k = 0; k < 64; ++k) {
    SCOPED_TRACE(k);
    if (density[k] >= 0.0f) { EXPECT_NEAR(back.spectra[0].E[k], density[k], 0.5e-5f); }
    if (r1[k] >= 0.0f) { EXPECT_NEAR(back.spectra[0].r1[k], r1[k], 0.005f); }
    if (r1[k] < 0.0f) { EXPECT_EQ(back.spectra[0].r1[k], 0.0f); }  // a fill: an even spread
  }
}

TEST_F(NdbcImportTest, NetcdfWithoutDirectionsIsRefusedForItem1) {
  const fs::path cdl = folder_ / "density.cdl";
  test::WriteText(cdl,
                 "netcdf density {\n"
                 "dimensions: time = 1 ; frequency = 2 ;\n"
                 "variables:\n"
                 "  int time(time) ; time:units = \"seconds since 1970-01-01T00:00:00+00:00\" ;\n"
                 "  float frequency(frequency) ;\n"
                 "  int spectral_wave_density(time, frequency) ;\n"
                 "    spectral_wave_density:scale_factor = 1.e-05 ; spectral_wave_density:_FillValue = -32767 ;\n"
                 "  :station = \"42098\" ;\n"
                 "data:\n"
                 "  time = 1433847600 ; frequency = 0.05, 0.1 ; spectral_wave_density = 100000, -32767 ;\n"
                 "}\n");
  const std::string nc = (folder_ / "42098w9999.nc").string();
  ASSERT_EQ(std::system(("ncgen -k nc4 -o '" + nc + "' '" + cdl.string() + "'").c_str()), 0);
  EXPECT_FATAL(((void)Import({nc})),
            nc + ": variable mean_wave_dir: not in the file: it holds densities only, and item 1 needs the "
                 "directional values (mean_wave_dir, principal_wave_dir, wave_spectrum_r1, wave_spectrum_r2)");
}

// Directional variables present but all fill (as 41001 in 2008): no direction to
// write, so the file is refused rather than written as even spreads.
TEST_F(NdbcImportTest, NetcdfWhoseDirectionsAreAllFillIsRefused) {
  const fs::path cdl = folder_ / "fill.cdl";
  std::string variables;
  std::string data;
  for (const char* name : {"mean_wave_dir", "principal_wave_dir", "wave_spectrum_r1", "wave_spectrum_r2"}) {
    variables += std::string("  short ") + name + "(time, frequency) ; " + name + ":_FillValue = -32767s ;\n";
    data += std::string(" ") + name + " = -32767, -32767, -32767, -32767 ;";
  }
  test::WriteText(cdl, "netcdf fill {\n"
                       "dimensions: time = 2 ; frequency = 2 ;\n"
                       "variables:\n"
                       "  int time(time) ; time:units = \"seconds since 1970-01-01T00:00:00+00:00\" ;\n"
                       "  float frequency(frequency) ;\n"
                       "  float spectral_wave_density(time, frequency) ;\n" +
                           variables +
                           "data:\n"
                           "  time = 1433847600, 1433851200 ; frequency = 0.05, 0.1 ;"
                           " spectral_wave_density = 0.5, 1, 0.5, 1 ;" +
                           data + "\n}\n");
  const std::string nc = (folder_ / "41001w2008.nc").string();
  ASSERT_EQ(std::system(("ncgen -k nc4 -o '" + nc + "' '" + cdl.string() + "'").c_str()), 0);
  EXPECT_FATAL(((void)Import({nc})),
               nc + ": variables mean_wave_dir, principal_wave_dir, wave_spectrum_r1, wave_spectrum_r2: no record "
                    "holds a directional value (all fill): item 1 needs the directions");
  EXPECT_FALSE(fs::exists(output()));
}

// Found by fuzzing: a time or frequency variable over more dimensions than its
// own was read whole into a buffer of one value per record or band.
TEST_F(NdbcImportTest, NetcdfCoordinatesOfAnotherShapeAreRefused) {
  struct Case {
    const char* variables;  // declarations of time and frequency
    const char* data;       // their values
    const char* fault;      // what the error says after the file's name
  };
  const Case cases[] = {
      {"double time(time, frequency) ; float frequency(frequency) ;",
       "time = 0, 1, 2, 3, 4, 5 ; frequency = 0.05, 0.1, 0.2 ;", "variable time: expected the dimension (time)"},
      {"double time(time) ; float frequency(time, frequency) ;",
       "time = 0, 3600 ; frequency = 0.05, 0.1, 0.2, 0.05, 0.1, 0.2 ;",
       "variable frequency: expected the dimension (frequency)"},
      {"double time(time) ; float frequency(time) ;", "time = 0, 3600 ; frequency = 0.05, 0.1 ;",
       "variable frequency: expected the dimension (frequency)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables);
    const fs::path cdl = folder_ / "shape.cdl";
    test::WriteText(cdl, std::string("netcdf shape {\n"
                                     "dimensions: time = 2 ; frequency = 3 ;\n"
                                     "variables: ") +
                             c.variables + " time:units = \"seconds since 1970-01-01T00:00:00+00:00\" ;\n" +
                             "data: " + c.data + "\n}\n");
    const std::string nc = (folder_ / "42098w9999.nc").string();
    ASSERT_EQ(std::system(("ncgen -k classic -o '" + nc + "' '" + cdl.string() + "'").c_str()), 0);
    EXPECT_FATAL(((void)Import({nc})), nc + ": " + c.fault);
  }
}

// Found by fuzzing: a time of -inf (or NaN, or beyond any calendar) was
// converted to whole minutes, which is undefined for a value that does not fit.
TEST_F(NdbcImportTest, NetcdfTimesThatAreNoTimeAreRefused) {
  struct Case {
    const char* time;   // the second record's time in the CDL
    const char* shown;  // as the error shows it
  };
  const Case cases[] = {{"-Infinity", "-inf"}, {"NaN", "nan"}, {"1e300", "1e+300"}, {"-4e11", "-4e+11"},
                        {"1e15", "1e+15"}, {"4.1024448e9", "4102444800"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const fs::path cdl = folder_ / "times.cdl";
    test::WriteText(cdl, std::string("netcdf times {\n"
                                     "dimensions: time = 2 ; frequency = 1 ;\n"
                                     "variables: double time(time) ;"
                                     " time:units = \"seconds since 1970-01-01T00:00:00+00:00\" ;"
                                     " float frequency(frequency) ;\n"
                                     "data: frequency = 0.05 ; time = 1433847600, ") +
                             c.time + " ;\n}\n");
    const std::string nc = (folder_ / "42098w9999.nc").string();
    ASSERT_EQ(std::system(("ncgen -k classic -o '" + nc + "' '" + cdl.string() + "'").c_str()), 0);
    EXPECT_FATAL(((void)Import({nc})),
                 nc + ": variable time: record 2: " + c.shown +
                     " is not a time in seconds since 1970-01-01 of the years 1900-2099");
  }
}

// Found by fuzzing: every refused netCDF file stayed open (a file descriptor and
// the library's copy of its header each time).
TEST_F(NdbcImportTest, ARefusedNetcdfFileIsClosedAgain) {
  const fs::path cdl = folder_ / "refused.cdl";
  test::WriteText(cdl, "netcdf refused {\ndimensions: time = 1 ; frequency = 100 ;\n}\n");
  const std::string nc = (folder_ / "42098w9999.nc").string();
  ASSERT_EQ(std::system(("ncgen -k classic -o '" + nc + "' '" + cdl.string() + "'").c_str()), 0);
  const auto open_files = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = open_files();
  EXPECT_FATAL(((void)Import({nc})), nc + ": variable frequency: 100 bands, the archive holds 1 to 99");
  EXPECT_EQ(open_files(), before);
}

}  // namespace
}  // namespace quellan
