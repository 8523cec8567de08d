#include "formats/kelmarin_spectrum_file.h"

#include <algorithm>
#include <string>

#include "formats/fixed_format.h"
#include "formats/line_format.h"

namespace quellan {

void WriteSpectrumCountLine(OutputFile& file, int count, int directions, int width) {
  std::string line;
  AppendInt(line, count, width);
  AppendInt(line, directions, width);
  AppendLine(file, line);
}

void WriteSpectrumFrequencyLines(OutputFile& file, std::span<const float> frequencies) {
  std::string line;
  for (size_t start = 0; start < frequencies.size(); start += 10) {
    line.clear();
    const size_t end = std::min(start + 10, frequencies.size());
    AppendRealRun(line, frequencies.subspan(start, end - start), {0, 8, 5});
    AppendLine(file, line);
  }
}

void WriteKelmarinSpectrumHeader(OutputFile& file, std::span<const float> frequencies, int directions) {
  WriteSpectrumCountLine(file, static_cast<int>(frequencies.size()), directions, 3);
  WriteSpectrumFrequencyLines(file, frequencies);
  EndHeader(file);
}

void WriteSpectrumRecordHeader(OutputFile& file, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout) {
  const bool orvane = layout == SpectrumHeaderLayout::kOrvane;
  std::string line;
  AppendInt(line, header.stamp, 8);
  const float values[] = {header.wind_speed, header.wind_direction, header.peak_frequency, 0.0f};
  constexpr RealField kBuoyFields[] = {{2, 6, 1}, {2, 9, 0}, {2, 8, 5}, {2, 6, 2}};
  constexpr RealField kOrvaneFields[] = {{2, 6, 1}, {2, 9, 2}, {2, 5, 3}, {2, 6, 2}};
  AppendRealLine(line, values, orvane ? kOrvaneFields : kBuoyFields);
  AppendLine(file, line);
}

void WriteSpectrumDensities(OutputFile& file, std::span<const float> densities) {
  std::string line;
  for (size_t k = 0; k < densities.size(); k += 7) {
    line.clear();
    const size_t end = std::min(k + 7, densities.size());
    AppendRealRun(line, densities.subspan(k, end - k), {1, 10, 5});
    AppendLine(file, line);
  }
}

void WriteSpectrumRecord(OutputFile& file, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout,
                         std::span<const float> densities, int directions) {
  WriteSpectrumRecordHeader(file, header, layout);
  if (directions > 0) {
    const size_t per_frequency = static_cast<size_t>(directions);
    for (size_t start = 0; start + per_frequency <= densities.size(); start += per_frequency) {
      WriteSpectrumDensities(file, densities.subspan(start, per_frequency));
    }
  }
  EndRecord(file);
}

}  // namespace quellan
