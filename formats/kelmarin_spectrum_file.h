#pragma once
// The Kelmarin spectrum file: a count line, the frequency lines, then per time
// step a record header line and the density lines. The full 2-D variant of the
// buoy converters writes its count and frequency lines with its first record.

#include <optional>
#include <span>
#include <string>

#include "core/text_files.h"

namespace quellan {

/// The two widths of the record header: the buoy converters write the wind
/// direction with no decimals and the peak frequency in 8 columns; the Orvane
/// converter writes 2 decimals and 5 columns with 3 decimals.
enum class SpectrumHeaderLayout { kBuoy, kOrvane };

struct SpectrumRecordHeader {
  int stamp = 0;               // TimeStamp yymmddhh
  float wind_speed = 0.0f;     // m/s
  float wind_direction = 0.0f; // degrees, in the frame the converter states
  float peak_frequency = 0.0f; // Hz
};

/// The functions on a `text` append whole lines to it: a record's text, formatted
/// anywhere (GatheredText of a file, or a worker's buffer), then ended with
/// EndHeader or EndRecord. The functions on a file write and end a whole header or record.

/// The count line: `count` and `directions`, each right-aligned in `width`
/// columns (3 for the Kelmarin variant, 4 for NDBC full 2-D, 5 for CDIP full 2-D).
void WriteSpectrumCountLine(std::string& text, int count, int directions, int width);

/// The frequency lines: ten values a line, each in 8 columns with 5 decimals.
void WriteSpectrumFrequencyLines(std::string& text, std::span<const float> frequencies);

/// Count line and frequency lines of the Kelmarin variant (counts in 3 columns): the header.
/// Why `frequencies` cannot stand in the header's fields of eight columns with five
/// decimals, the form a model reads them in: one is too wide for its field, or two
/// neighbours show as the same number. Nothing when every one fits and they rise.
[[nodiscard]] std::optional<std::string> FrequencyFieldMisfit(std::span<const float> frequencies);

void WriteKelmarinSpectrumHeader(OutputFile& file, std::span<const float> frequencies, int directions);

/// The record header line alone.
void WriteSpectrumRecordHeader(std::string& text, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout);

/// The density lines of one frequency (or band): seven values a line, each a
/// blank and 10 columns with 5 decimals. Frequencies of a multiple of seven
/// values each may go in one call.
void WriteSpectrumDensities(std::string& text, std::span<const float> densities);

/// One record's lines: the header line, then the densities (see WriteSpectrumRecord).
void AppendSpectrumRecord(std::string& text, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout,
                          std::span<const float> densities, int directions);

/// One whole record: the header line, then for each frequency its `directions` densities
/// (m^2/Hz/rad), seven a line, each a blank and 10 columns with 5 decimals.
/// `densities` holds frequency after frequency, `directions` values each.
void WriteSpectrumRecord(OutputFile& file, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout,
                         std::span<const float> densities, int directions);

}  // namespace quellan
