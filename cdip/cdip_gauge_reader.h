#pragma once
// The gauge files of a CDIP (SCRIPPS) directional buoy: blocks of 74 fixed-column
// lines, ten header lines and 64 frequency-band lines, one block per measurement.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/text_files.h"
#include "core/time_stamps.h"

namespace quellan {

/// Frequency-band lines of a block.
inline constexpr int kCdipBands = 64;

/// Lines of a block: ten header lines and the band lines.
inline constexpr int kCdipBlockLines = 10 + kCdipBands;

/// One band line.
struct CdipBand {
  float frequency = 0.0f;    // band centre frequency, Hz (columns 1-7)
  float bandwidth = 0.0f;    // band width, Hz (8-14), read, not used
  float E = 0.0f;            // energy density, m^2/Hz (15-25)
  int mean_direction = 0;    // band mean direction, degrees (27-31), read, not used
  float a1 = 0.0f;           // first-order cosine coefficient, nautical coming-from frame (33-41)
  float b1 = 0.0f;           // first-order sine coefficient (42-50)
  float a2 = 0.0f;           // second-order cosine coefficient (51-59)
  float b2 = 0.0f;           // second-order sine coefficient (60-68)
  float check = 0.0f;        // check factor (70-75), read, not used
};

/// One block of 74 lines.
struct CdipRecord {
  int yy = 0;                         // year, last two digits (line 1, columns 21-22)
  int mo = 0;                         // month (23-24)
  int dd = 0;                         // day (25-26)
  int hh = 0;                         // hour (27-28)
  int mi = 0;                         // minute (29-30)
  int latitude_degrees = 0;           // line 3, columns 10-12, read, not used
  float latitude_minutes = 0.0f;      // 13-19, read, not used
  char latitude_hemisphere = ' ';     // 20, read, not used
  int longitude_degrees = 0;          // 21-24, read, not used
  float longitude_minutes = 0.0f;     // 25-31, read, not used
  char longitude_hemisphere = ' ';    // 32, read, not used
  float depth = 0.0f;                 // water depth at the buoy, m (line 4, columns 16-22; blank reads 0)
  int header_integer = 0;             // line 6, columns 18-24, read, not used
  float header_real = 0.0f;           // line 6, columns 47-53, read, not used
  float Hs = 0.0f;                    // significant wave height, m (line 7, columns 8-14)
  float Tp = 0.0f;                    // peak period, s (22-28)
  float Dp = 0.0f;                    // wave direction, degrees, nautical, coming from (39-45)
  float Ta = 0.0f;                    // average period, s (52-58)
  std::array<CdipBand, kCdipBands> bands{};  // lines 11-74, lowest frequency first
};

/// The full pass over a gauge file: the open file and its line count.
struct CdipGaugeReader {
  InputFile file;    // opened for reading only
  std::string line;  // the line being read, kept so that its storage is reused
};

/// Opens the gauge file for the full pass; a refusal ends the program.
[[nodiscard]] CdipGaugeReader OpenCdipGaugeReader(const std::string& name);

/// Reads the next block into `record`. Returns false when the file ends where
/// a block would start, or after nothing but blank lines. A file that ends
/// inside a block, or a field that does not read as a number (the time fields
/// of line 1 included), ends the program naming the file, line and columns.
[[nodiscard]] bool ReadCdipRecord(CdipGaugeReader& reader, CdipRecord& record);

/// A block's band lines as read, kept to be read into a record later, on any
/// thread: reading the lines is what must go in order, reading their numbers is not.
struct CdipBandLines {
  std::string text;                                   // the 64 lines one after the other as TakeRawLines took them
  std::array<std::uint32_t, kCdipBands + 1> starts{};  // line b is text[starts[b], starts[b + 1])
  long first_line = 0;                                // line number of the first band line in the file
};

/// ReadCdipRecord without the band lines' text: their bytes are kept in `lines`
/// for ReadCdipBands, the reading thread only finds their ends. A file that ends
/// inside the block still ends the program here.
[[nodiscard]] bool ReadCdipRecordLines(CdipGaugeReader& reader, CdipRecord& record, CdipBandLines& lines);

/// Reads the kept band lines of `file_name` into record.bands; a field that does
/// not read ends the program as ReadCdipRecord would, naming the file, line and columns.
void ReadCdipBands(const std::string& file_name, const CdipBandLines& lines, CdipRecord& record);

/// The first pass: the buoy depth (m) of the first block, read from its lines
/// 1, 3 and 4; nothing when the file holds no block (or only blank lines).
/// The file is closed again.
[[nodiscard]] std::optional<float> FirstRecordDepth(const std::string& name);

/// The head of the first block (time, position and depth lines read into a record;
/// no band): nothing when the file ends before the depth line. A head line that
/// does not read ends the run as the run's reading would.
[[nodiscard]] std::optional<CdipRecord> ReadCdipHead(const std::string& name);

/// The hour of day with the minutes as a fraction, hh + mi/60.
[[nodiscard]] float HourOfDay(const CdipRecord& record);

/// hh + mi/60 to the nearest whole hour, halves away from zero (23:30 gives 24).
[[nodiscard]] int RoundedHour(const CdipRecord& record);

/// yy·1000000 + mo·10000 + dd·100 + rounded hour (the hour part can be 24).
[[nodiscard]] int TimeStampOf(const CdipRecord& record);

/// The stamps of the first and last block of gauge file `name`; nothing when it
/// holds none or a block does not read.
[[nodiscard]] std::optional<StampRange> CdipStampRange(const std::string& name);

}  // namespace quellan
