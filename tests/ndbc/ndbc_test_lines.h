#pragma once
// Builds NDBC archive lines column by column from raw integer fields, for the
// tests and the benchmark. Columns 1-9 are blank, column 10 the kind letter,
// 11-15 the station; payload column p is line column 16 + p.

#include <cstdio>
#include <string>
#include <vector>

namespace quellan::testing_lines {

/// Raw fields of a B line, in the archive's units (0.1 m, 0.1 °C, 0.01 m/s, ...).
struct ParameterFields {
  int height = 50;       // anemometer height, 0.1 m
  int Ta = 152;          // air temperature, 0.1 °C
  int Td = 121;          // dew point, 0.1 °C
  int pressure = 10152;  // 0.1 hPa
  int U = 712;           // 0.01 m/s
  int Udir = 2950;       // 0.1 degree
  int Hs = 21;           // 0.1 m
  int Tm = 68;           // 0.1 s
  int wave_direction = 285;  // degrees
  int Ts = 1475;         // 0.01 °C
  int Tp = 111;          // 0.1 s
};

/// Raw fields of one band of an I line.
struct DirectionalBand {
  int f = 500;      // 0.0001 Hz
  int r1 = 80;      // 0.01
  int r2 = 50;      // 0.01
  int alpha1 = 2900;  // 0.1 degree
  int alpha2 = 2880;  // 0.1 degree
  int E = 1500;     // 0.001 m^2/Hz
};

/// Raw fields of one band of a K line.
struct DensityBand {
  int f = 500;      // 0.0001 Hz
  int E = 150000;   // 0.00001 m^2/Hz
};

/// Writes `text` right-aligned in payload columns first..first+width-1 (cut on the left when longer).
inline void PutText(std::string& line, int first, int width, std::string text) {
  const size_t w = static_cast<size_t>(width);
  if (text.size() < w) text.insert(0, w - text.size(), ' ');
  if (text.size() > w) text.erase(0, text.size() - w);
  const size_t at = static_cast<size_t>(16 + first - 1);
  if (line.size() < at + w) line.resize(at + w, ' ');
  line.replace(at, w, text);
}

/// Writes `value` right-aligned in payload columns first..first+width-1.
inline void Put(std::string& line, int first, int width, long value) { PutText(line, first, width, std::to_string(value)); }

/// Blanks payload columns first..first+width-1 (an ignored field).
inline void Blank(std::string& line, int first, int width) { PutText(line, first, width, ""); }

/// The first 26 columns: kind, station and the time yymmddhhmn.
inline std::string Start(char kind, int station, const std::string& time) {
  char text[64];
  std::snprintf(text, sizeof text, "         %c%5d %s", kind, station, time.c_str());
  return text;
}

/// yy mm dd hh mn as ten digits.
inline std::string Time(int yy, int mm, int dd, int hh, int mn) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d", yy, mm, dd, hh, mn);
  return text;
}

inline std::string HeaderLine(int station, const std::string& time, int nb) {
  std::string line = Start('A', station, time);
  Blank(line, 11, 35);
  Put(line, 46, 3, nb);
  return line;
}

inline std::string ParameterLine(int station, const std::string& time, const ParameterFields& p) {
  std::string line = Start('B', station, time);
  Put(line, 11, 3, p.height);
  Put(line, 14, 4, p.Ta);
  Put(line, 18, 4, p.Td);
  Put(line, 22, 5, p.pressure);
  Put(line, 27, 4, p.U);
  Put(line, 31, 4, p.Udir);
  Blank(line, 35, 14);
  Put(line, 49, 3, p.Hs);
  Put(line, 52, 3, p.Tm);
  Put(line, 55, 3, p.wave_direction);
  Put(line, 58, 4, 0);
  Blank(line, 62, 2);
  Put(line, 64, 4, p.Ts);
  Blank(line, 68, 10);
  Put(line, 78, 3, p.Tp);
  Blank(line, 81, 6);
  Put(line, 87, 4, 0);
  return line;
}

inline std::string DirectionalLine(int station, const std::string& time, const std::vector<DirectionalBand>& bands) {
  std::string line = Start('I', station, time);
  Put(line, 11, 1, static_cast<long>(bands.size()));
  for (size_t g = 0; g < bands.size(); ++g) {
    const int at = 12 + static_cast<int>(g) * 30;
    const DirectionalBand& b = bands[g];
    Put(line, at, 4, b.f);
    Blank(line, at + 4, 4);
    Put(line, at + 8, 4, b.r1);
    Put(line, at + 12, 4, b.r2);
    Put(line, at + 16, 4, b.alpha1);
    Put(line, at + 20, 4, b.alpha2);
    Put(line, at + 24, 6, b.E);
  }
  return line;
}

inline std::string DensityLine(int station, const std::string& time, const std::vector<DensityBand>& bands) {
  std::string line = Start('K', station, time);
  Blank(line, 11, 7);
  Put(line, 18, 1, static_cast<long>(bands.size()));
  for (size_t g = 0; g < bands.size(); ++g) {
    const int at = 19 + static_cast<int>(g) * 17;
    Put(line, at, 4, bands[g].f);
    Blank(line, at + 4, 5);
    Put(line, at + 9, 8, bands[g].E);
  }
  return line;
}

/// The lines as the text of a file, each ended by a newline.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

/// The lines of a file's text, without their newlines.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace quellan::testing_lines
