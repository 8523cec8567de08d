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
  if (directions <= 0) return;
  const size_t per_frequency = static_cast<size_t>(directions);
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
