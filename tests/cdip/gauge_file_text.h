#pragma once
// Gauge file text for tests and benchmarks: blocks of 74 lines with every
// field in the columns the reader expects, labels in the columns it skips.

#include <array>
#include <cstdio>
#include <string>

namespace quellan::gauge_text {

struct Band {
  float frequency = 0.0f;  // Hz, columns 1-7
  float bandwidth = 0.0f;  // Hz, 8-14
  float E = 0.0f;          // m^2/Hz, 15-25 in exponent form
  int direction = 0;       // degrees, 27-31
  float a1 = 0.0f, b1 = 0.0f, a2 = 0.0f, b2 = 0.0f;  // 33-41, 42-50, 51-59, 60-68
  float check = 1.0f;      // 70-75
};

struct Block {
  int yy = 5, mo = 12, dd = 31, hh = 21, mi = 0;  // line 1, columns 21-30
  float depth = 100.0f;                           // line 4, columns 16-22
  float Hs = 1.5f, Tp = 12.5f, Dp = 262.0f, Ta = 7.8f;  // line 7
  std::array<Band, 64> bands{};
};

/// Nominal band frequencies (band b at 0.02 + 0.005 b Hz up to band 16, then
/// 0.10 + 0.01 (b - 16) Hz), energy 1 and zero coefficients: 1/(2π) in every bin.
inline Block UniformBlock() {
  Block block;
  for (int b = 1; b <= 64; ++b) {
    Band& band = block.bands[static_cast<size_t>(b - 1)];
    band.frequency = b <= 16 ? 0.02f + 0.005f * static_cast<float>(b) : 0.10f + 0.01f * static_cast<float>(b - 16);
    band.bandwidth = b <= 16 ? 0.005f : 0.01f;
    band.E = 1.0f;
  }
  return block;
}

/// The 74 lines of `block`, each ending in a newline.
inline std::string BlockText(const Block& block) {
  char line[160];
  std::string text;
  const auto add = [&text, &line] { text += line; text += '\n'; };
  std::snprintf(line, sizeof line, "%-20s%02d%02d%02d%02d%02d", "Sample time (UTC):", block.yy, block.mo, block.dd,
                block.hh, block.mi);
  add();
  std::snprintf(line, sizeof line, "Station: test gauge");
  add();
  std::snprintf(line, sizeof line, "%-9s%3d%7.3fN%4d%7.3fW", "Position", 32, 57.33, 117, 16.08);
  add();
  std::snprintf(line, sizeof line, "%-15s%7.1f", "Water depth(m):", static_cast<double>(block.depth));
  add();
  std::snprintf(line, sizeof line, "Sensor: test");
  add();
  std::snprintf(line, sizeof line, "%-17s%7d%-22s%7.3f", "Sample length(s)", 1600, "  Sample rate (Hz):", 1.28);
  add();
  std::snprintf(line, sizeof line, "%-7s%7.2f%-7s%7.2f%-10s%7.1f%-6s%7.2f", "Hs(m):", static_cast<double>(block.Hs),
                " Tp(s):", static_cast<double>(block.Tp), " Dp(deg):", static_cast<double>(block.Dp), "Ta(s):",
                static_cast<double>(block.Ta));
  add();
  std::snprintf(line, sizeof line, "%s", "");
  add();
  std::snprintf(line, sizeof line, "  freq   band   energy    Dmean     a1       b1       a2       b2    check");
  add();
  std::snprintf(line, sizeof line, "  (Hz)   (Hz)  (m*m/Hz)   (deg)");
  add();
  for (const Band& b : block.bands) {
    std::snprintf(line, sizeof line, "%7.4f%7.4f%11.4E %5d %9.4f%9.4f%9.4f%9.4f %6.2f",
                  static_cast<double>(b.frequency), static_cast<double>(b.bandwidth), static_cast<double>(b.E),
                  b.direction, static_cast<double>(b.a1), static_cast<double>(b.b1), static_cast<double>(b.a2),
                  static_cast<double>(b.b2), static_cast<double>(b.check));
    add();
  }
  return text;
}

}  // namespace quellan::gauge_text
