#include "formats/kelmarin_spectrum_file.h"

#include <algorithm>
#include <string>

#include "formats/fixed_format.h"

namespace quellan {

void WriteSpectrumCountLine(OutputFile& file, int count, int directions, int width) {
  std::string line;
  AppendInt(line, count, width);
  AppendInt(line, directions, width);
  WriteLine(file, line);
}

void WriteSpectrumFrequencyLines(OutputFile& file, std::span<const float> frequencies) {
  std::string line;
  for (size_t start = 0; start < frequencies.size(); start += 10) {
    line.clear();
    const size_t end = std::min(start + 10, frequencies.size());
    for (size_t i = start; i < end; ++i) AppendReal(line, frequencies[i], 8, 5);
    WriteLine(file, line);
  }
}

void WriteKelmarinSpectrumHeader(OutputFile& file, std::span<const float> frequencies, int directions) {
  WriteSpectrumCountLine(file, static_cast<int>(frequencies.size()), directions, 3);
  WriteSpectrumFrequencyLines(file, frequencies);
}

void WriteSpectrumRecordHeader(OutputFile& file, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout) {
  const bool orvane = layout == SpectrumHeaderLayout::kOrvane;
  std::string line;
  AppendInt(line, header.stamp, 8);
  AppendBlanks(line, 2);
  AppendReal(line, header.wind_speed, 6, 1);
  AppendBlanks(line, 2);
  AppendReal(line, header.wind_direction, 9, orvane ? 2 : 0);
  AppendBlanks(line, 2);
  if (orvane) AppendReal(line, header.peak_frequency, 5, 3);
  else AppendReal(line, header.peak_frequency, 8, 5);
  AppendBlanks(line, 2);
  AppendReal(line, 0.0f, 6, 2);
  WriteLine(file, line);
}

void WriteSpectrumDensities(OutputFile& file, std::span<const float> densities) {
  std::string line;
  for (size_t k = 0; k < densities.size(); k += 7) {
    line.clear();
    const size_t end = std::min(k + 7, densities.size());
    for (size_t d = k; d < end; ++d) {
      line += ' ';
      AppendReal(line, densities[d], 10, 5);
    }
    WriteLine(file, line);
  }
}

void WriteSpectrumRecord(OutputFile& file, const SpectrumRecordHeader& header, SpectrumHeaderLayout layout,
                         std::span<const float> densities, int directions) {
  WriteSpectrumRecordHeader(file, header, layout);
  if (directions <= 0) return;
  const size_t per_frequency = static_cast<size_t>(directions);
  for (size_t start = 0; start + per_frequency <= densities.size(); start += per_frequency) {
    WriteSpectrumDensities(file, densities.subspan(start, per_frequency));
  }
}

}  // namespace quellan
