/*
 * Writes boundary records as two kinds of SWAN input, a 2-D spectral file and a TPAR table, both
 * through the same four steps. Begin writes the header, Format turns a record into text without
 * touching the file, Record writes that text and End closes the file. The buffer `bytes` carries
 * the text from Format to Record; in the TPAR writer an empty buffer marks a record to leave out,
 * which Record counts and End reports.
 */
#include "formats/swan_spectrum_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/time_stamps.h"

namespace quellan {
namespace {

// The largest integer of a row: five digits of the record's largest density.
constexpr float kLargestInteger = 99999.0f;

// A header line with its comment at column 41, as SWAN writes its own files.
void HeaderLine(std::string& text, const std::string& value, const char* comment) {
  text += value;
  if (value.size() < 40) text.append(40 - value.size(), ' ');
  text += comment;
  text += '\n';
}

std::string Fixed(double value, int decimals, int width) {
  char buffer[64];
  // The format takes the width first and the decimals second, the reverse of this function's
  // parameter order.
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  return buffer;
}

std::string Count(int n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%6d", n);
  return buffer;
}

}  // namespace

// For example, 14:05:00 on 31 October 1995 gives 19951031.140500; the zero padding keeps each part
// in its place.
std::string SwanTime(long long seconds) {
  const CalendarTime t = CalendarOfSeconds(seconds);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d.%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

SwanSpectrumWriter::SwanSpectrumWriter(const std::string& name, int directions, RunOutputs& run)
    : file_(CreateOutputFile(name, run)), directions_(directions) {}

void SwanSpectrumWriter::Begin(const BoundaryGrid& grid) {
  std::string& text = GatheredText(file_);
  HeaderLine(text, "SWAN   1", "Swan standard spectral file, version");
  text += "$   Data produced by Quellan Tools\n";
  HeaderLine(text, "TIME", "time-dependent data");
  HeaderLine(text, Count(1), "time coding option");
  if (grid.latitude && grid.longitude) {
    HeaderLine(text, "LONLAT", "locations in spherical coordinates");
    HeaderLine(text, Count(1), "number of locations");
    text += Fixed(static_cast<double>(*grid.longitude), 6, 12) + Fixed(static_cast<double>(*grid.latitude), 6, 12) +
            "\n";
  } else {
    HeaderLine(text, "LOCATIONS", "locations in x-y space (none known)");
    HeaderLine(text, Count(1), "number of locations");
    text += "    0.000000    0.000000\n";
  }
  HeaderLine(text, "AFREQ", "absolute frequencies in Hz");
  HeaderLine(text, Count(static_cast<int>(grid.frequencies.size())), "number of frequencies");
  for (const float f : grid.frequencies) text += Fixed(static_cast<double>(f), 6, 12) + "\n";
  HeaderLine(text, "NDIR", "spectral nautical directions in degr");
  HeaderLine(text, Count(grid.directions), "number of directions");
  for (int d = 0; d < grid.directions; ++d) {
    // With 36 directions the list runs 0, 10, 20 and so on up to 350 degrees; 360 is left out,
    // being the same direction as 0.
    text += Fixed(360.0 * d / grid.directions, 4, 12) + "\n";
  }
  HeaderLine(text, "QUANT", "");
  HeaderLine(text, Count(1), "number of quantities in table");
  HeaderLine(text, "VaDens", "variance densities in m2/Hz/degr");
  HeaderLine(text, "m2/Hz/degr", "unit");
  HeaderLine(text, "   -0.9900E+02", "exception value");
  EndHeader(file_);
}

void SwanSpectrumWriter::Format(const BoundaryRecord& record, std::string& bytes) const {
  bytes.clear();
  HeaderLine(bytes, SwanTime(record.time), "date and time");
  if (record.density.empty()) {
    bytes += "NODATA\n";
    return;
  }
  const float largest = *std::max_element(record.density.begin(), record.density.end());
  // The negated test also catches a NaN maximum. Without this branch a record of zeros would give
  // a factor of 0 and a division by zero in `scale`.
  if (!(largest > 0.0f)) {
    bytes += "ZERO\n";
    return;
  }
  const float factor = largest / kLargestInteger;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.8E\n", static_cast<double>(factor));
  bytes += "FACTOR\n";
  bytes += buffer;
  // Each value in six columns: the integers are at most 99999, so five digits
  // after at least one blank, written two at a time from a table.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // With a largest density of 0.99999 the factor is about 0.00001 and the scale about 100000, so a
  // density of 0.5 becomes the integer 50000, which times the factor gives 0.5 again.
  const float scale = 1.0f / factor;
  const size_t nd = static_cast<size_t>(directions_);
  const size_t rows = record.density.size() / nd;
  const size_t at = bytes.size();
  // A row takes six columns a direction and a newline. The blanks filled in here are the padding
  // between numbers, since the loop writes digits only. `out` is taken after the resize, which may
  // move the buffer.
  bytes.resize(at + rows * (nd * 6 + 1), ' ');
  char* out = bytes.data() + at;
  for (size_t row = 0; row < rows; ++row) {
    const float* values = record.density.data() + row * nd;
    for (size_t d = 0; d < nd; ++d, out += 6) {
      unsigned value = static_cast<unsigned>(std::min(std::lrint(values[d] * scale), 99999L));
      char* digit = out + 6;
      while (value >= 10) {
        digit -= 2;
        std::memcpy(digit, kPairs + 2 * (value % 100), 2);
        value /= 100;
      }
      // 12345 leaves 1 after the pairs 45 and 23, and it is written here. 1200 leaves 0 after 00
      // and 12, and nothing is added, so no leading zero appears. A plain 0 has written no pair
      // yet and still gets its digit.
      if (value > 0 || digit == out + 6) *--digit = static_cast<char>('0' + value);
    }
    *out++ = '\n';
  }
}

void SwanSpectrumWriter::Record(const BoundaryRecord&, std::string& bytes) { WriteRecord(file_, bytes); }

void SwanSpectrumWriter::End(NoticeSink&) { CloseOutputFile(file_); }

TparWriter::TparWriter(const std::string& name, RunOutputs& run) : file_(CreateOutputFile(name, run)) {}

void TparWriter::Begin(const BoundaryGrid&) {
  AppendLine(file_, "TPAR");
  EndHeader(file_);
}

// Leaves `bytes` empty for a record that must not be written. The limits at the end match the
// printed decimals: a height of 0.0004 would print as 0.000 and a spread of 0.04 as 0.0. The
// negated comparisons turn away NaN as well.
void TparWriter::Format(const BoundaryRecord& record, std::string& bytes) const {
  bytes.clear();
  const BoundaryParameters& p = record.parameters;
  if (record.density.empty() || !p.has_energy) return;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s %7.3f %7.3f %6.1f %5.1f\n", SwanTime(record.time).c_str(),
                static_cast<double>(p.Hs), static_cast<double>(p.Tp), static_cast<double>(p.peak_direction),
                static_cast<double>(p.peak_spread));
  // A value that rounds to zero stops SWAN as a missing one does.
  if (!(p.Hs >= 0.0005f) || !(p.peak_spread >= 0.05f)) return;
  bytes = buffer;
}

void TparWriter::Record(const BoundaryRecord&, std::string& bytes) {
  if (bytes.empty()) {
    left_out_ += 1;
    return;
  }
  WriteRecord(file_, bytes);
}

void TparWriter::End(NoticeSink& notices) {
  CloseOutputFile(file_);
  if (left_out_ > 0) {
    notices.Notice("*** " + file_.name() + ": " + std::to_string(left_out_) +
                   " records without energy or data not written (SWAN stops at a zero or missing value)");
  }
}

}  // namespace quellan
