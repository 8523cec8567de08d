/*
 * Formats directional spectra as fixed-column text: a count line and frequency lines once, then a
 * header line and density lines per record. The functions on a string only append whole lines, so
 * a record can be built in any buffer; those on an OutputFile append to its gathered text and then
 * close it with EndHeader or EndRecord. Line lengths carry meaning, since the reader tells count
 * widths and header layouts apart by them.
 */
#include "formats/kelmarin_spectrum_file.h"

#include <algorithm>
#include <string>

#include "formats/fixed_format.h"
#include "formats/line_format.h"

namespace quellan {
namespace {

void AppendTextLine(std::string& text, std::string_view line) {
  text += line;
  text += '\n';
}

}  // namespace

// 25 frequencies and 35 directions in width 3 give " 25 35". SpectrumCountsOfLine takes half the
// line's length as the width, so nothing else may go on this line.
void WriteSpectrumCountLine(std::string& text, int count, int directions, int width) {
  std::string line;
  AppendInt(line, count, width);
  AppendInt(line, directions, width);
  AppendTextLine(text, line);
}

void WriteSpectrumFrequencyLines(std::string& text, std::span<const float> frequencies) {
  static const PreparedRun kFrequency = PrepareRun({0, 8, 5});
  AppendPreparedRunLines(text, frequencies, kFrequency, 10);
}

// Judges the formatted text, not the floats: 0.041801 and 0.041804 differ, yet both show as
// 0.04180.
std::optional<std::string> FrequencyFieldMisfit(std::span<const float> frequencies) {
  std::string previous;
  for (size_t i = 0; i < frequencies.size(); ++i) {
    std::string field;
    AppendReal(field, frequencies[i], 8, 5);
    const std::string_view shown = std::string_view(field).substr(field.find_first_not_of(' '));
    // Asterisks must be caught before std::stod below, which throws on them.
    if (field.find('*') != std::string::npos) {
      return "frequency " + std::to_string(i + 1) + " is too wide for its field of 8 columns with 5 decimals";
    }
    if (i > 0 && std::stod(field) <= std::stod(previous)) {
      return "frequencies " + std::to_string(i) + " and " + std::to_string(i + 1) + " both show as " +
             std::string(shown) + " at 5 decimals";
    }
    previous = field;
  }
  return std::nullopt;
}

void WriteKelmarinSpectrumHeader(OutputFile& file, std::span<const float> frequencies, int directions) {
  WriteSpectrumCountLine(GatheredText(file), static_cast<int>(frequencies.size()), directions, 3);
  WriteSpectrumFrequencyLines(GatheredText(file), frequencies);
  EndHeader(file);
}

void WriteSpectrumRecordHeader(std::string& text, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout) {
  const bool orvane = layout == SpectrumHeaderLayout::kOrvane;
  std::string line;
  AppendInt(line, header.stamp, 8);
  const float values[] = {header.wind_speed, header.wind_direction, header.peak_frequency, 0.0f};
  // Blanks, width, decimals. After the 8-column stamp the buoy fields add 8 + 11 + 10 + 8 columns,
  // 45 in all, and the Orvane fields 8 + 11 + 7 + 8, 42 in all; the reader's header lengths must
  // change with them.
  constexpr RealField kBuoyFields[] = {{2, 6, 1}, {2, 9, 0}, {2, 8, 5}, {2, 6, 2}};
  constexpr RealField kOrvaneFields[] = {{2, 6, 1}, {2, 9, 2}, {2, 5, 3}, {2, 6, 2}};
  static const PreparedLine kBuoy = PrepareLine(kBuoyFields);
  static const PreparedLine kOrvane = PrepareLine(kOrvaneFields);
  AppendPreparedLine(line, values, orvane ? kOrvane : kBuoy);
  AppendTextLine(text, line);
}

// The lines go straight onto the record's text: a record of the full plane is
// some 1,500 of them.
void WriteSpectrumDensities(std::string& text, std::span<const float> densities) {
  static const PreparedRun kDensity = PrepareRun({1, 10, 5});
  AppendPreparedRunLines(text, densities, kDensity, 7);
}

void AppendSpectrumRecord(std::string& text, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout,
                          std::span<const float> densities, int directions) {
  WriteSpectrumRecordHeader(text, header, layout);
  // Leaves the header line alone and keeps the modulo and division below from a zero divisor.
  if (directions <= 0) return;
  const size_t per_frequency = static_cast<size_t>(directions);
  // Frequencies of whole lines (the half plane's 35 directions: five lines
  // each) are the lines of one run: the record's densities in one call.
  if (per_frequency % 7 == 0) {
    // Rounds down to whole frequencies, as the loop below does: 100 densities of 35 directions
    // write 70.
    return WriteSpectrumDensities(text, densities.first(densities.size() / per_frequency * per_frequency));
  }
  // 72 directions take ten lines of seven and one of two; a call per frequency starts each on a
  // new line.
  for (size_t start = 0; start + per_frequency <= densities.size(); start += per_frequency) {
    WriteSpectrumDensities(text, densities.subspan(start, per_frequency));
  }
}

void WriteSpectrumRecord(OutputFile& file, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout,
                         std::span<const float> densities, int directions) {
  AppendSpectrumRecord(GatheredText(file), header, layout, densities, directions);
  EndRecord(file);
}

}  // namespace quellan
