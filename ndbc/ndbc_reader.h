#pragma once
// The reader of NDBC CD-ROM archive files: one fixed-column line per record,
// tagged by the letter in column 10 (A header, B parameters, I directional
// coefficients three bands a line, K densities five bands a line). It rounds
// every line's time to the hour, applies the run's time window and output
// interval, checks that the lines of one time agree and gathers the bands of one
// time into a spectrum. Payload column p is line column 16 + p.
//
// An integer field is read right-aligned with its blanks ignored (all blank
// reads 0, a sign is allowed); a field holding anything else, a station field
// that does not read as a number, a directional line announcing more than 3
// bands or a density line more than 5 end the program with the file, the line
// and the columns (FatalError: what was written before stays complete).

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fixed_fields.h"
#include "core/notices.h"
#include "core/time_stamps.h"
#include "core/text_files.h"

namespace quellan {

/// The most bands one spectrum holds.
inline constexpr int kNdbcMaxBands = 99;

/// The most lines read in one run; the rest of a longer file is not read.
inline constexpr long kNdbcLineLimit = 99999999;

/// The stamp the summary shows when no spectrum completed.
inline constexpr int kNoSpectrumStamp = 99130000;

/// A line's time after rounding to the hour.
struct NdbcTime {
  int yy = 0;     // two-digit year
  int mm = 0;     // month
  int dd = 0;     // day
  int hh = 0;     // hour 0..23
  int stamp = 0;  // TimeStamp yy·1000000 + mm·10000 + dd·100 + hh
};

/// Rounds yy mm dd hh mn to the hour as RoundToHourRolling (core/time_stamps.h) does.
[[nodiscard]] NdbcTime RoundToHour(int yy, int mm, int dd, int hh, int mn);

/// One parameter line (kind B), decoded.
struct NdbcObservation {
  int station = 0;                  // station number, columns 11-15
  NdbcTime time;                    // after rounding
  float z = 0.0f;                   // anemometer height, m
  float zT = 0.0f;                  // thermometer (and humidity) height, m
  float Ta = 0.0f;                  // air temperature, °C (999.9 missing)
  float Td = 0.0f;                  // dew-point temperature, °C (999.9 missing)
  float Ts = 0.0f;                  // sea surface temperature, °C (99.99 missing)
  float pressure = 0.0f;            // air pressure, hPa
  float U = 0.0f;                   // wind speed at the anemometer, m/s
  float Udir = 0.0f;                // wind direction, degrees, nautical, coming from (999.9 missing)
  float Hs = 0.0f;                  // significant wave height, m
  float Tm = 0.0f;                  // mean wave period, s
  float Tp = 0.0f;                  // peak period, s
  float wave_direction = 0.0f;      // mean wave direction, degrees, nautical, coming from (999 missing)
};

/// The bands of one observation time; band k is element k - 1.
struct NdbcSpectrum {
  int stamp = 0;                            // TimeStamp of its directional lines
  int n = 0;                                // number of bands, 1..99
  std::array<float, kNdbcMaxBands> f{};     // band frequency, Hz
  std::array<float, kNdbcMaxBands> E{};     // energy density, m^2/Hz
  std::array<float, kNdbcMaxBands> r1{};    // first normalised Fourier coefficient
  std::array<float, kNdbcMaxBands> r2{};    // second normalised Fourier coefficient
  std::array<float, kNdbcMaxBands> alpha1{};  // mean direction, degrees, nautical, coming from
  std::array<float, kNdbcMaxBands> alpha2{};  // principal direction, degrees, nautical
};

/// What the reader hands over next.
enum class NdbcEventKind {
  kParameters,         // `observation` holds a parameter line to adjust and write
  kIgnoredParameters,  // `observation` holds a line ignored for its markers (Hs and U above 90, or stamp 0)
  kSpectrum,           // `spectrum` holds one completed observation
  kEnd,                // the run is over; `end` says why
};

/// Why the run ended.
enum class NdbcRunEnd {
  kNotYet,     // still reading
  kEndOfData,  // end of the file
  kPastWindow, // a line past the window end
  kConflict,   // lines of one time disagree (the notice was written)
  kLineLimit,  // the line limit was reached (the notice was written)
};

/// The window and interval of one run.
struct NdbcWindow {
  int start = 0;                    // first TimeStamp kept, included
  int end = 99999999;               // last TimeStamp kept, included
  int interval = 1;                 // hours; a line is kept when its hour is a multiple (never 0)
  long line_limit = kNdbcLineLimit; // lines read at most
};

/// The part of an archive line where its decoding stopped at a field that does not read.
enum class NdbcLineStop : std::uint8_t {
  kNone,     // every field the line's kind holds was read
  kStation,  // the station
  kTime,     // year, month, day, hour or minute
  kCount,    // A, I, K: the band count
  kBody,     // B: a parameter; I, K: a band's field
};

/// The most values of one band line: 3 directional bands of 6 values.
inline constexpr int kNdbcLineValues = 18;

/// One archive line decoded on its own: what it says whatever came before it, so
/// that any thread can decode it; the reader's state machine then takes it in order.
struct NdbcDecodedLine {
  char kind = ' ';                         // 'A', 'B', 'I' or 'K'; ' ' for a line the reader passes over
  NdbcLineStop stop = NdbcLineStop::kNone;  // where a field did not read: `error` is raised when the reader gets there
  int station = 0;                          // columns 11-15
  NdbcTime time;                            // after rounding
  int count = 0;                            // A: band count of the observation; I, K: bands on the line
  int raw_height = 0;                       // B: the anemometer height field
  NdbcObservation observation;              // B
  std::array<float, kNdbcLineValues> values{};  // I: f, r1, r2, alpha1, alpha2, E a band; K: f, E a band
  std::exception_ptr error;                 // what the field at `stop` raised
};

/// Decodes `text`, line `origin` of its file, into `line` (nothing is thrown: a
/// field that does not read is kept in `line.error`).
void DecodeNdbcLine(LineOrigin origin, std::string_view text, NdbcDecodedLine& line);

/// The two ways DecodeNdbcLine takes, for tests and benchmarks. The first decodes an
/// archive line of the usual shape (every field its kind holds right-aligned digits
/// after blanks, none past the line's end; a directional or density line announcing
/// no more bands than it can hold) in vectors, where the AVX-512 paths are on and the
/// CPU has VBMI; it returns false, having written nothing, for any other line. The
/// second decodes any line field by field. Both give the same `line` where the first
/// decodes.
[[nodiscard]] bool DecodeUsualNdbcLine(std::string_view text, NdbcDecodedLine& line);
void DecodeNdbcLineByFields(LineOrigin origin, std::string_view text, NdbcDecodedLine& line);

/// The reader and its gathering state for one run.
struct NdbcReader {
  InputFile file;                   // the buoy file, line_number counts its lines
  NdbcWindow window;                // time window and interval
  NdbcObservation observation;      // last parameter line decoded
  NdbcSpectrum spectrum;            // bands being gathered, complete at a spectrum event
  NdbcRunEnd end = NdbcRunEnd::kNotYet;  // set with the kEnd event
  int station = 0;                  // station of the last A, B, I or K line read
  int last_parameter_stamp = 0;     // of the last B line whose time was decoded (0 when none)
  int last_spectrum_stamp = kNoSpectrumStamp;  // of the last K line decoded or spectrum completed
  bool have_header = false;         // an A line has been read
  int header_stamp = 0;             // of the last A line
  int nb = 0;                       // band count announced by the last A line (or the reference)
  int last_directional_stamp = 0;   // of the last I line used
  int nI = 0;                       // bands delivered by I lines of this observation
  int nK = 0;                       // bands delivered by K lines of this observation
  bool collecting = false;          // an I line of this observation was used
  bool have_reference = false;      // nRef is set (files without K lines)
  int nRef = 0;                     // reference band count of files without K lines
  long archive_lines = 0;           // A, B, I and K lines read
  long line_number = 0;             // of the last line taken by the state machine (the file may be read ahead)
  bool spectrum_open = false;       // a band line of the current observation was used, its spectrum not yet complete
  std::string text;                 // the line being read, kept so that its storage is reused
  NdbcDecodedLine decoded;          // the line being taken, when read line by line
};

/// Starts a run on the opened buoy file.
[[nodiscard]] NdbcReader StartNdbcReader(InputFile file, const NdbcWindow& window);

/// Reads lines until the next event; conflict notices go to `notices`. At the end
/// of the file it also tells when the file held no archive line at all (another
/// kind of file, or a shifted layout) and when it ended inside an observation
/// whose spectrum is then not written. After kEnd every further call returns kEnd again.
[[nodiscard]] NdbcEventKind NextNdbcEvent(NdbcReader& reader, NoticeSink& notices);

/// Lines of the archive read ahead of the state machine, so that their fields can
/// be decoded on other threads, in parts cut before header lines.
struct NdbcLineBlock {
  std::string text;                    // the lines as they stand in the file, each with its LF
  std::vector<std::uint32_t> starts;   // line k is text[starts[k], starts[k + 1])
  long first_line = 0;                 // number of line 0 in the file
  bool first_tidy = false;             // line 0 is the file's first line, already as ReadLine gives it
  size_t count = 0;                    // lines held
  std::vector<size_t> parts;           // the first line of each part, then `count`
  std::vector<NdbcDecodedLine> lines;  // line k decoded, once its part is
  bool at_end = false;                 // nothing follows these lines: the end of the file (or `error`)
  std::exception_ptr error;            // what reading the line after them raised
  size_t next = 0;                     // the first line the state machine has not taken
};

/// Reads up to `lines` more lines of the reader's file into `block` (never past the
/// line limit), with parts of at least `part_lines` lines each cut before a header
/// line (or at 2 × `part_lines` where none comes). Only where lines end is found
/// here; a line that cannot be read is kept in `block.error`.
void TakeNdbcLines(NdbcReader& reader, NdbcLineBlock& block, size_t lines, size_t part_lines);

/// Decodes the lines of part `part` of a block of the file `file_name`; any thread.
void DecodeNdbcPart(NdbcLineBlock& block, size_t part, std::string_view file_name);

/// NextNdbcEvent on the decoded lines of `block`, from `block.next` on: the same
/// events, notices and errors in the same order as when the reader reads the lines
/// itself. Nothing when the block is used up before the next event: take the next.
[[nodiscard]] std::optional<NdbcEventKind> NextNdbcEvent(NdbcReader& reader, NdbcLineBlock& block,
                                                         NoticeSink& notices);

/// The stamps of the first and last parameter line or spectrum of the archive file
/// `input`, read with no window (up to a conflict, where the reader stops);
/// nothing when it holds none or cannot be read to its end.
[[nodiscard]] std::optional<StampRange> NdbcStampRange(const std::string& input);

}  // namespace quellan
