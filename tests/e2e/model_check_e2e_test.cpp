// The model boundary files as the real tools read them: SWAN runs on a small grid
// with each SWAN file on all four sides (the sea is then the boundary's everywhere,
// outgoing directions included), WAVEWATCH III's ww3_bounc takes each WW3 file, and
// wavespectra reads the netCDF, SWAN and WW3 files. The tools reach the tests only
// through QUELLAN_SWAN, QUELLAN_WW3_BIN and QUELLAN_WAVESPECTRA (set by .ci/run);
// without them these tests are skipped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/notices.h"
#include "core/time_stamps.h"
#include "e2e/harness.h"
#include "formats/boundary_spectra.h"
#include "formats/kelmarin_spectrum_reader.h"

namespace quellan::e2e {
namespace {

namespace fs = std::filesystem;

const char* Tool(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value ? value : nullptr;
}

std::string DataFile(const std::string& relative) { return std::string(QUELLAN_TEST_DATA) + "/" + relative; }

// One run of the checks: the converter's arguments before the output options.
struct Source {
  const char* name;                // for the trace
  std::vector<std::string> args;   // converter, input and its settings
  int directions;                  // of its model files
};

// The example archive, the real 41010 set (imported), the CDIP example and the Orvane example.
std::vector<Source> PrepareSources(const TempFolder& folder) {
  CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
  CopyInto(folder, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  CopyInto(folder, ExamplesPath("ST81113-1995.txt"), "ST81113-1995.txt");
  std::vector<std::string> import = {"import", "ndbc"};
  for (char kind : {'w', 'd', 'i', 'j', 'k'}) {
    import.push_back(DataFile(std::string("ndbc-41010-2019-historical/41010") + kind + "2019part.txt.gz"));
  }
  import.insert(import.end(), {"-o", "41010_19.arc"});
  const RunResult imported = RunQuellan(folder, "", import);
  EXPECT_EQ(imported.status, 0) << imported.err;
  return {
      {"NDBC example", {"ndbc", "46042_95.11", "--position", "37.75,-122.82"}, 36},
      {"NDBC 41010", {"ndbc", "41010_19.arc", "--position", "28.88,-78.47"}, 36},
      {"NDBC 41010, 72 directions", {"ndbc", "41010_19.arc", "--position", "28.88,-78.47", "--directions", "72"}, 72},
      {"CDIP example", {"cdip", "sp098_c32b201.txt", "--interval", "1"}, 36},
      {"Orvane example",
       {"orvane", "ST81113-1995.txt", "--columns", "17", "--layout", "1 16 10 11 5 6", "--stamp-form", "1",
        "--position", "30.5,-80.5"},
       72},
  };
}

struct TparRow {
  std::string time;
  float Hs = 0.0f, Tp = 0.0f, direction = 0.0f, spread = 0.0f;
};

std::vector<TparRow> ReadTpar(const fs::path& path) {
  std::vector<TparRow> rows;
  std::istringstream in(ReadText(path));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "TPAR");
  for (TparRow row; in >> row.time >> row.Hs >> row.Tp >> row.direction >> row.spread;) rows.push_back(row);
  return rows;
}

// What a SWAN file's header says of its grid, and its times.
struct SwanGrid {
  std::vector<float> frequencies;
  int directions = 0;
  std::vector<std::string> times;
};

SwanGrid ReadSwanGrid(const fs::path& path) {
  SwanGrid grid;
  std::istringstream in(ReadText(path));
  std::string line;
  while (std::getline(in, line)) {
    const std::string word = line.substr(0, line.find(' '));
    if (word == "AFREQ" || word == "NDIR") {
      std::getline(in, line);
      const int n = std::stoi(line);
      for (int i = 0; i < n; ++i) {
        std::getline(in, line);
        if (word == "AFREQ") grid.frequencies.push_back(std::stof(line));
      }
      if (word == "NDIR") grid.directions = n;
    } else if (line.size() > 15 && line[8] == '.' && std::isdigit(static_cast<unsigned char>(line[0]))) {
      grid.times.push_back(line.substr(0, 15));
    }
  }
  return grid;
}

// SWAN's Hs at the centre of a 10 km square whose four sides all take `sp2`, one
// stationary computation per time of the file; the lines of PRINT that report a
// problem go to `problems`.
std::map<std::string, float> SwanHeights(const fs::path& dir, const fs::path& sp2, std::vector<std::string>& problems) {
  fs::create_directories(dir);
  const SwanGrid grid = ReadSwanGrid(sp2);
  std::ofstream(dir / "bottom.dat") << "20 20\n20 20\n";
  std::ostringstream input;
  input << "PROJECT 'chk' '1'\nSET LEVEL 0 NAUTICAL\nMODE NONSTATIONARY TWODIMENSIONAL\n"
        << "CGRID REGULAR 0 0 0 10000 10000 10 10 CIRCLE " << grid.directions << ' ' << grid.frequencies.front() << ' '
        << grid.frequencies.back() << ' ' << grid.frequencies.size() - 1 << '\n'
        << "INPGRID BOTTOM REGULAR 0 0 0 1 1 10000 10000\nREADINP BOTTOM 1 'bottom.dat' 1 0 FREE\n";
  // SWAN opens a boundary file once: each side reads its own copy.
  for (const char* side : {"WEST", "EAST", "NORTH", "SOUTH"}) {
    const std::string copy = std::string("side_") + side + ".sp2";
    fs::copy_file(sp2, dir / copy, fs::copy_options::overwrite_existing);
    input << "BOUNDSPEC SIDE " << side << " CCW CONSTANT FILE '" << copy << "' 1\n";
  }
  input << "PROP BSBT\nOFF QUAD\nOFF WCAPPING\nOFF BREAKING\nPOINTS 'P' 5000 5000\n"
        << "TABLE 'P' NOHEADER 'p.tab' TIME HSIGN\n";
  for (const std::string& time : grid.times) input << "COMPUTE STATIONARY " << time << '\n';
  input << "STOP\n";
  std::ofstream(dir / "INPUT") << input.str();
  const std::string command = "cd '" + dir.string() + "' && '" + Tool("QUELLAN_SWAN") + "' > swan.log 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  for (const std::string& line : SplitLines(ReadText(dir / "PRINT"))) {
    if (line.find("Error") != std::string::npos || line.find("Severe") != std::string::npos) problems.push_back(line);
  }
  std::map<std::string, float> heights;
  std::istringstream table(ReadText(dir / "p.tab"));
  std::string time;
  for (float Hs = 0.0f; table >> time >> Hs;) heights[time] = Hs;
  return heights;
}

TEST(ModelCheckE2eTest, SwanReadsEverySwanFileWithTheFilesOwnHeights) {
  if (!Tool("QUELLAN_SWAN")) GTEST_SKIP() << "QUELLAN_SWAN is not set (the path of swan.exe; .ci/run sets it)";
  TempFolder folder;
  int source_number = 0;
  for (const Source& source : PrepareSources(folder)) {
    SCOPED_TRACE(source.name);
    const std::string stem = std::string("s") + std::to_string(source_number++);
    std::vector<std::string> args = source.args;
    args.insert(args.end(), {"--swan", stem + ".sp2", "--tpar", stem + ".tpar"});
    const RunResult run = RunQuellan(folder, "", args);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::string> problems;
    const std::map<std::string, float> swan = SwanHeights(folder.base / ("swan_" + stem), folder / (stem + ".sp2"), problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    const std::vector<TparRow> own = ReadTpar(folder / (stem + ".tpar"));
    ASSERT_GT(own.size(), 2u);
    ASSERT_EQ(swan.size(), own.size());
    for (const TparRow& row : own) {
      SCOPED_TRACE(row.time);
      ASSERT_EQ(swan.count(row.time), 1u);
      EXPECT_NEAR(swan.at(row.time), row.Hs, 0.03f * row.Hs);
    }
  }
}

// The numbers that ncdump prints for `variable` of a netCDF file.
std::vector<double> NcdumpValues(const fs::path& file, const std::string& variable) {
  const fs::path out = file.string() + "." + variable + ".txt";
  const std::string command = "ncdump -v " + variable + " '" + file.string() + "' > '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string text = ReadText(out);
  std::vector<double> values;
  const size_t data = text.find("data:");
  size_t at = text.find(" " + variable + " =", data);
  if (data == std::string::npos || at == std::string::npos) return values;
  std::string list = text.substr(at + variable.size() + 3);
  list = list.substr(0, list.find(';'));
  for (char& c : list) {
    if (c == ',') c = ' ';
  }
  std::istringstream in(list);
  for (double v = 0.0; in >> v;) values.push_back(v);
  return values;
}

// "yyyymmdd hhmmss" of a TPAR time.
std::string Ww3Time(const std::string& tpar_time) { return tpar_time.substr(0, 8) + " " + tpar_time.substr(9, 6); }

// WAVEWATCH III's Hs at a boundary node, one value per hour from the second
// time of `ww3_file` on: a 5 x 5 spherical grid of 0.05 degrees about the
// station, its outer ring active boundary points (mask 2), deep water, no
// source terms; ww3_bounc takes the file, ww3_shel runs over its times and
// ww3_ounp gives the mean parameters of the node.
std::vector<double> Ww3BoundaryHeights(const fs::path& dir, const fs::path& ww3_file, float latitude, float longitude,
                                       const std::vector<TparRow>& times, std::vector<std::string>& problems) {
  fs::create_directories(dir);
  fs::copy_file(ww3_file, dir / "station.nc", fs::copy_options::overwrite_existing);
  const std::vector<double> f = NcdumpValues(dir / "station.nc", "frequency");
  const std::vector<double> directions = NcdumpValues(dir / "station.nc", "direction");
  if (f.size() < 2) return {};
  std::ofstream(dir / "ww3_grid.nml")
      << "&SPECTRUM_NML\n  SPECTRUM%XFR = " << f[1] / f[0] << "\n  SPECTRUM%FREQ1 = " << f[0]
      << "\n  SPECTRUM%NK = " << f.size() << "\n  SPECTRUM%NTH = " << directions.size() << "\n/\n"
      << "&RUN_NML\n  RUN%FLCX = T\n  RUN%FLCY = T\n  RUN%FLCTH = F\n  RUN%FLSOU = F\n/\n"
      << "&TIMESTEPS_NML\n  TIMESTEPS%DTMAX = 600.\n  TIMESTEPS%DTXY = 100.\n  TIMESTEPS%DTKTH = 300.\n"
      << "  TIMESTEPS%DTMIN = 10.\n/\n"
      << "&GRID_NML\n  GRID%NAME = 'CHECK'\n  GRID%NML = 'namelists.nml'\n  GRID%TYPE = 'RECT'\n"
      << "  GRID%COORD = 'SPHE'\n  GRID%CLOS = 'NONE'\n  GRID%ZLIM = -0.1\n  GRID%DMIN = 2.5\n/\n"
      << "&RECT_NML\n  RECT%NX = 5\n  RECT%NY = 5\n  RECT%SX = 0.05\n  RECT%SY = 0.05\n  RECT%X0 = "
      << longitude - 0.1f << "\n  RECT%Y0 = " << latitude - 0.1f << "\n/\n"
      << "&DEPTH_NML\n  DEPTH%SF = 1.\n  DEPTH%FILENAME = 'depth.inp'\n/\n"
      << "&MASK_NML\n  MASK%FILENAME = 'mask.inp'\n/\n";
  std::ofstream(dir / "namelists.nml");
  std::ofstream depth(dir / "depth.inp");
  for (int row = 0; row < 5; ++row) depth << "-1000 -1000 -1000 -1000 -1000\n";
  depth.close();
  std::ofstream(dir / "mask.inp") << "2 2 2 2 2\n2 1 1 1 2\n2 1 1 1 2\n2 1 1 1 2\n2 2 2 2 2\n";
  std::ofstream(dir / "stations.list") << "station.nc\n";
  std::ofstream(dir / "ww3_bounc.nml")
      << "&BOUND_NML\n  BOUND%MODE = 'WRITE'\n  BOUND%INTERP = 1\n  BOUND%VERBOSE = 1\n  BOUND%FILE = 'stations.list'\n/\n";
  // The node on the west side, in the middle row.
  std::ofstream(dir / "points.list") << longitude - 0.1f << ' ' << latitude << " 'BND'\n";
  const std::string start = Ww3Time(times.front().time);
  const std::string stop = Ww3Time(times.back().time);
  std::ofstream(dir / "ww3_shel.nml") << "&DOMAIN_NML\n  DOMAIN%START = '" << start << "'\n  DOMAIN%STOP = '" << stop
                                      << "'\n/\n&INPUT_NML\n/\n&OUTPUT_TYPE_NML\n  TYPE%POINT%FILE = 'points.list'\n/\n"
                                      << "&OUTPUT_DATE_NML\n  DATE%POINT%START = '" << start
                                      << "'\n  DATE%POINT%STRIDE = '3600'\n  DATE%POINT%STOP = '" << stop << "'\n/\n";
  std::ofstream(dir / "ww3_ounp.nml")
      << "&POINT_NML\n  POINT%TIMESTART = '" << start << "'\n  POINT%TIMESTRIDE = '3600'\n"
      << "  POINT%TIMECOUNT = '1000000'\n  POINT%TIMESPLIT = 0\n  POINT%TYPE = 2\n/\n"
      << "&FILE_NML\n  FILE%PREFIX = 'ww3.'\n  FILE%NETCDF = 3\n/\n&PARAM_NML\n  PARAM%OUTPUT = 2\n/\n";
  for (const char* program : {"ww3_grid", "ww3_bounc", "ww3_shel", "ww3_ounp"}) {
    const std::string log = std::string(program) + ".log";
    const std::string command = "cd '" + dir.string() + "' && '" + Tool("QUELLAN_WW3_BIN") + "/" + program + "' > " +
                                log + " 2>&1";
    if (std::system(command.c_str()) != 0) problems.push_back(std::string(program) + " failed");
    for (const std::string& line : SplitLines(ReadText(dir / log))) {
      // A run without a restart file starts from rest, as this check wants.
      if (line.find("ERROR") != std::string::npos) problems.push_back(std::string(program) + ": " + line);
    }
  }
  std::vector<double> hs = NcdumpValues(dir / "ww3.tab.nc", "hs");
  if (!hs.empty()) hs.erase(hs.begin());  // the first time is the state at rest
  return hs;
}

TEST(ModelCheckE2eTest, WavewatchReadsEveryWw3FileWithTheFilesOwnHeightsAtABoundaryNode) {
  if (!Tool("QUELLAN_WW3_BIN")) {
    GTEST_SKIP() << "QUELLAN_WW3_BIN is not set (the folder of ww3_grid, ww3_bounc, ww3_shel, ww3_ounp; .ci/run sets it)";
  }
  TempFolder folder;
  int source_number = 0;
  for (const Source& source : PrepareSources(folder)) {
    if (source.args.front() == "orvane") continue;  // orvane writes no WW3 file
    SCOPED_TRACE(source.name);
    const std::string stem = std::string("v") + std::to_string(source_number++);
    std::vector<std::string> args = source.args;
    args.insert(args.end(), {"--ww3", stem + ".nc", "--tpar", stem + ".tpar"});
    float latitude = 0.0f, longitude = 0.0f;
    if (source.args.front() == "cdip") {
      args.insert(args.end(), {"--position", "33.22,-117.44"});
      latitude = 33.22f;
      longitude = -117.44f;
    } else {
      const std::string& position = source.args[3];
      latitude = std::stof(position.substr(0, position.find(',')));
      longitude = std::stof(position.substr(position.find(',') + 1));
    }
    if (source.name == std::string("NDBC 41010")) args.insert(args.end(), {"--ww3-frequencies", "0.025,1.08,38"});
    const RunResult run = RunQuellan(folder, "", args);
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<TparRow> own = ReadTpar(folder / (stem + ".tpar"));
    ASSERT_GT(own.size(), 2u);
    std::vector<std::string> problems;
    const std::vector<double> ww3 =
        Ww3BoundaryHeights(folder.base / ("ww3_" + stem), folder / (stem + ".nc"), latitude, longitude, own, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // WW3 reports every hour from the first record's on, interpolating between
    // the records in time: only the hours of records are compared, from the second.
    const auto seconds = [](const std::string& t) {
      const long long days = DaysSince1970(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)));
      return days * 86400 + std::stoll(t.substr(9, 2)) * 3600;
    };
    size_t checked = 0;
    for (size_t t = 1; t < own.size(); ++t) {
      SCOPED_TRACE(own[t].time);
      const long long hour = (seconds(own[t].time) - seconds(own.front().time)) / 3600;
      ASSERT_LE(static_cast<size_t>(hour), ww3.size());
      EXPECT_NEAR(ww3[static_cast<size_t>(hour) - 1], own[t].Hs, 0.03 * own[t].Hs);
      checked += 1;
    }
    EXPECT_GT(checked, 1u);
  }
}

// 4 sqrt(m0) of each record of the program's own full 2-D spectra (m^2/Hz/rad,
// 144 bins of 2.5 degrees), bands as wide as the midpoints between neighbours.
std::vector<float> FullPlaneHeights(const fs::path& path) {
  NoNotices notices;
  SpectrumReader reader = OpenSpectrumReader(path.string(), notices);
  const std::vector<float> widths = BandWidths(reader.frequencies);
  std::vector<float> heights;
  const size_t nd = static_cast<size_t>(reader.directions);
  for (SpectrumRecord record; ReadSpectrumRecord(reader, record, notices);) {
    double m0 = 0.0;
    for (size_t k = 0; k < widths.size(); ++k) {
      for (size_t d = 0; d < nd; ++d) m0 += static_cast<double>(record.densities[k * nd + d]) * widths[k];
    }
    heights.push_back(static_cast<float>(4.0 * std::sqrt(m0 * 2.0 * M_PI / static_cast<double>(nd))));
  }
  return heights;
}

// wavespectra's hs(tail=False) and dpm() of every time of a file, one "hs dpm" line a time.
std::vector<std::pair<float, float>> Wavespectra(const fs::path& dir, const char* reader, const fs::path& file) {
  const fs::path script = dir / "read.py";
  std::ofstream(script) << "import sys, wavespectra\n"
                        << "ds = getattr(wavespectra, sys.argv[1])(sys.argv[2])\n"
                        << "for hs, dpm in zip(ds.spec.hs(tail=False).values.ravel(), ds.spec.dpm().values.ravel()):\n"
                        << "    print(f'{hs:.6f} {dpm:.3f}')\n";
  const fs::path out = dir / (file.filename().string() + ".txt");
  const std::string command = std::string("PYTHONPATH='") + Tool("QUELLAN_WAVESPECTRA") + "' /usr/bin/python3 '" +
                              script.string() + "' " + reader + " '" + file.string() + "' > '" + out.string() +
                              "' 2> '" + out.string() + ".err'";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadText(out.string() + ".err");
  std::vector<std::pair<float, float>> values;
  std::istringstream in(ReadText(out));
  for (std::pair<float, float> v; in >> v.first >> v.second;) values.push_back(v);
  return values;
}

float AngleBetween(float a, float b) {
  const float d = std::fabs(std::fmod(a - b + 540.0f, 360.0f) - 180.0f);
  return d;
}

TEST(ModelCheckE2eTest, WavespectraReadsTheNetcdfSwanAndWw3FilesWithTheirHeightsAndDirections) {
  if (!Tool("QUELLAN_WAVESPECTRA")) {
    GTEST_SKIP() << "QUELLAN_WAVESPECTRA is not set (the folder holding wavespectra; .ci/run sets it)";
  }
  TempFolder folder;
  int source_number = 0;
  for (const Source& source : PrepareSources(folder)) {
    if (source.args.front() == "orvane") continue;  // no full 2-D reference on the same grid beside it
    SCOPED_TRACE(source.name);
    const std::string stem = std::string("w") + std::to_string(source_number++);
    std::vector<std::string> args = source.args;
    args.insert(args.end(), {"--full-2d", stem + ".eng", "--swan", stem + ".sp2", "--netcdf", stem + ".nc", "--tpar",
                             stem + ".tpar", "--ww3", stem + ".ww3.nc"});
    if (source.args.front() == "cdip") args.insert(args.end(), {"--position", "33.2,-117.5"});
    const RunResult run = RunQuellan(folder, "", args);
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<float> own = FullPlaneHeights(folder / (stem + ".eng"));
    const std::vector<TparRow> tpar = ReadTpar(folder / (stem + ".tpar"));
    ASSERT_EQ(own.size(), tpar.size());
    for (const auto& [reader, file] : std::vector<std::pair<const char*, std::string>>{
             {"read_wavespectra", stem + ".nc"}, {"read_swan", stem + ".sp2"}, {"read_ww3", stem + ".ww3.nc"}}) {
      SCOPED_TRACE(file);
      const std::vector<std::pair<float, float>> read = Wavespectra(folder.base, reader, folder / file);
      ASSERT_EQ(read.size(), own.size());
      for (size_t t = 0; t < own.size(); ++t) {
        SCOPED_TRACE(tpar[t].time);
        EXPECT_NEAR(read[t].first, own[t], 0.005f * own[t]);
        // On the WW3 file's geometric bands the peak band can be another sea of
        // a bimodal record: its dpm is that band's, not the source peak's.
        if (std::string(reader) != "read_ww3") {
          EXPECT_LE(AngleBetween(read[t].second, tpar[t].direction), 10.0f);
        }
      }
    }
  }
}

// A run whose model files got no record fails as any run that leaves an empty file.
TEST(ModelCheckE2eTest, ModelFilesWithoutARecordAreAFailedRun) {
  TempFolder folder;
  CopyInto(folder, ExamplesPath("46042_95.11"), "46042_95.11");
  CopyInto(folder, ExamplesPath("sp098_c32b201.txt"), "sp098_c32b201.txt");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"ndbc", "46042_95.11", "--swan", "z.sp2", "--start", "99010100", "--end", "99020100"},
       "quellan: no record of 46042_95.11 lies in 99010100-99020100; 46042_95.11 holds 95110100-95110105\n"},
      {{"cdip", "sp098_c32b201.txt", "--interval", "1", "--tpar", "z.tpar", "--netcdf", "z.nc", "--start",
        "99010100", "--end", "99020100"},
       "quellan: no record of sp098_c32b201.txt lies in 99010100-99020100; sp098_c32b201.txt holds "
       "5123121-6010100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const RunResult run = RunQuellan(folder, "", c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace quellan::e2e
