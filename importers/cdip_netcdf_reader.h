#pragma once
// CDIP's netCDF wave files (one station: a deployment, its whole history or the
// realtime file), read record by record with the netCDF library. Dimensions
// waveTime and waveFrequency; per record waveTime, waveFlagPrimary, waveHs,
// waveTp, waveTa, waveDp; per record and band waveEnergyDensity,
// waveMeanDirection, waveA1Value, waveB1Value, waveA2Value, waveB2Value,
// waveCheckFactor; per band waveFrequency, waveBandwidth and (when present)
// waveFrequencyFlagPrimary; the station's metaStationName, metaWaterDepth and
// metaDeployLatitude/metaDeployLongitude (older files metaStationLatitude/
// metaStationLongitude). a1..b2 are relative to true north, for the direction
// the waves come from, as the gauge file holds them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cdip/cdip_gauge_reader.h"
#include "importers/cdip_band_layout.h"
#include "importers/cdip_netcdf.h"

namespace quellan {

/// waveFlagPrimary of a good record; 2 not evaluated, 3 questionable, 4 bad, 9 missing.
inline constexpr int kCdipGoodFlag = 1;

/// The most characters of a station name kept: CDIP's names are about 40.
inline constexpr std::size_t kMostStationName = 64;

/// A float variable and the marker of its missing values.
struct CdipFloatVariable {
  NetcdfVariable variable;  // the variable
  float fill = -999.99f;    // its _FillValue, CDIP's -999.99 when it has none
};

/// What the file says of its station, read when it is opened.
struct CdipNetcdfStation {
  std::string name;                 // metaStationName, trailing blanks removed, cut at kMostStationName; empty when absent
  std::optional<double> latitude;   // degrees north; nothing when fill
  std::optional<double> longitude;  // degrees east, negative west; nothing when fill
  std::optional<float> depth;       // metaWaterDepth, m; nothing when absent or fill
};

/// The per-band values of a run of consecutive records, read together: one
/// library call per variable and block instead of per record.
struct CdipBandBlock {
  std::size_t first = 0;  // index of the block's first record
  std::size_t count = 0;  // records in the block; 0 before the first read
  std::vector<float> E, direction, a1, b1, a2, b2, check;  // count × bands values each, record by record
};

/// An open CDIP file: its station, its bands and the per-record values, which
/// are read whole when it is opened; the per-band values are read a block of
/// records at a time.
struct CdipNetcdfSource {
  NetcdfFile file;                      // open read-only
  CdipNetcdfStation station{};            // from the meta variables
  std::vector<CdipBandShape> bands{};     // waveFrequency and waveBandwidth, lowest first
  std::vector<int> band_flags{};          // waveFrequencyFlagPrimary, all 1 when the file has none
  CdipLayoutKind layout = CdipLayoutKind::kGauge;  // kGauge or kRedistributed, never kRefused
  std::vector<long long> sample_starts{};  // waveTime, seconds since 1970-01-01 UTC
  std::size_t range_first = 0;           // the records read: range_first up to range_end, excluded
  std::size_t range_end = 0;
  std::vector<int> flags{};              // waveFlagPrimary; 0 outside the range read
  std::vector<float> Hs{}, Tp{}, Ta{}, Dp{};     // m, s, s, degrees coming from; fill as in the file
  CdipFloatVariable Hs_fill{}, Tp_fill{}, Ta_fill{}, Dp_fill{};  // markers of the per-record values
  CdipFloatVariable energy{}, direction{}, a1{}, b1{}, a2{}, b2{}, check{};  // the per-band variables
  CdipBandBlock block{};                 // the block that holds the record read last
};

/// One record as the file holds it.
struct CdipNetcdfRecord {
  long long sample_start = 0;  // seconds since 1970-01-01 UTC, start of the sample
  int flag = 0;                // waveFlagPrimary
  std::optional<float> Hs;     // significant wave height, m; nothing when fill
  std::optional<float> Tp;     // peak period, s
  std::optional<float> Ta;     // average period, s
  std::optional<float> Dp;     // peak direction, degrees, coming from, clockwise from north
  std::vector<CdipBand> bands;  // the file's bands, lowest first
  int zeroed_bands = 0;         // bands written as E = 0, a1..b2 = 0 (flag not 1, or a fill value)
};

/// Which sample starts (seconds since 1970-01-01 UTC) a reading wants.
using CdipSampleWindow = std::function<bool(long long sample_start)>;

/// Opens the file and checks it. Of the per-record values only waveTime is read
/// whole: the others, and the blocks of band values, only from the first record
/// that `window` wants to the last (all records when `window` is empty), so that
/// over OPeNDAP a window transfers its slice of each variable and no more.
/// Ends the run naming the file (and the
/// variable) for a file of several stations (a `station` dimension), a missing
/// variable or dimension, a variable of other dimensions than documented,
/// waveTime units other than seconds since 1970-01-01, or a band layout that
/// CheckCdipLayout refuses.
[[nodiscard]] CdipNetcdfSource OpenCdipNetcdf(const std::string& name, const CdipSampleWindow& window = {});

/// The number of records (the length of waveTime).
[[nodiscard]] std::size_t CdipRecordCount(const CdipNetcdfSource& source);

/// Reads record `index` (0-based, within the range read) into `record`, reading the
/// block of records from `index` on (up to the range's end) when `source.block` does not hold it. A band whose frequency flag is
/// not 1, or whose density or a1..b2 is fill, NaN or (density) negative, is
/// given E = 0 and a1..b2 = 0 and direction kCdipNoDirection; a fill mean
/// direction alone gives kCdipNoDirection, a fill check factor 0.
void ReadCdipNetcdfRecord(CdipNetcdfSource& source, std::size_t index, CdipNetcdfRecord& record);

}  // namespace quellan
