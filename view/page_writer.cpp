/*
 * Turns a PageData into one HTML string with its style, numbers and script inline. RenderPage runs
 * the whole: title and tables first, then the series panels, the estimator table and the spectrum
 * sections, and at the end the JSON of PageJson and the script. The Append functions add to the
 * end of the string they are given, so the order of calls is the order on the page, and within an
 * svg what is added later is painted over what came before. Each spectrum section is drawn here
 * with its default record and redrawn by the script from the JSON, so geometry, colours, class
 * names and row order must stay the same in both. The page data is read and never changed.
 */
#include "view/page_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "core/angles.h"
#include "view/conventions.h"
#include "view/page_script.h"
#include "view/spectrum_sums.h"
#include "view/svg_writer.h"
#include "view/time_series.h"

namespace quellan {
namespace {

// A sequential ramp from pale (no energy) to dark blue (the record's largest density);
// the script reads the same stops from the page's numbers.
constexpr std::array<const char*, 7> kRamp = {"#ffffd9", "#c7e9b4", "#7fcdbb", "#41b6c4",
                                              "#1d91c0", "#225ea8", "#0c2c84"};
// Lies off the ramp, so an unreadable density cannot be taken for a low one. It goes into the JSON
// as "unreadable", and the script paints a null density with it.
constexpr const char* kUnreadableFill = "#999999";
// Picked by a file's position in PageData::files modulo 8, in the legend and in the panels alike;
// a ninth file gets the first one's colour again.
constexpr std::array<const char*, 8> kFileColours = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                                     "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

// Polar plot geometry, shared with the script through the page's numbers.
constexpr int kPolarWidth = 540;
constexpr int kPolarHeight = 440;
// The circle spans 40 to 400 both ways. The angle labels at radius 194 still fit inside the svg,
// and the colour scale at x 470 stands clear on the right.
constexpr float kPolarCx = 220.0f;
constexpr float kPolarCy = 220.0f;
constexpr float kPolarRadius = 180.0f;

// Frequency spectrum plot.
constexpr int kSpectrumWidth = 420;
constexpr int kSpectrumHeight = 280;
// The margins leave a plot of 420 - 64 - 12 = 344 by 280 - 16 - 44 = 220. The script gets the
// sizes and margins and does the same subtraction.
constexpr float kSpectrumLeft = 64.0f;
constexpr float kSpectrumRight = 12.0f;
constexpr float kSpectrumTop = 16.0f;
constexpr float kSpectrumBottom = 44.0f;

// The time-frequency picture: the file's height above, the picture below, on the page's
// time axis; the script paints the picture into a canvas over its area.
constexpr int kPictureWidth = 880;
constexpr int kPictureHeight = 392;
// The plot is 880 - 64 - 110 = 706 wide. The height panel ends at 34 + 90 = 124, the picture runs
// from 136 to 356, and the 36 units below it hold the dates. The right margin has to hold the
// colour scale with its labels.
constexpr float kPictureLeft = 64.0f;
constexpr float kPictureRight = 110.0f;
constexpr float kPictureHeightTop = 34.0f;     // the height panel
constexpr float kPictureHeightPanel = 90.0f;
constexpr float kPictureTop = 136.0f;          // the picture
constexpr float kPictureArea = 220.0f;
// Keep this a whole number: AppendPicture casts it to int for the ticks of the scale, and the last
// tick falls on the scale's foot only if nothing is cut off. The script gets it as "decades".
constexpr float kPictureDecades = 3.0f;        // the colours span this many powers of ten below the largest

// Series panels.
constexpr int kPanelWidth = 560;
constexpr int kPanelHeight = 170;
// Leaves a plot of 560 - 56 - 12 = 492 by 170 - 22 - 30 = 118.
constexpr float kPanelLeft = 56.0f;
constexpr float kPanelRight = 12.0f;
constexpr float kPanelTop = 22.0f;
constexpr float kPanelBottom = 30.0f;

// The largest float has 39 digits before the point, so 64 bytes suffice for the few decimals asked
// for here. NaN would print as "nan"; ValueText puts a word in its place.
std::string Number(float value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return text;
}

// A stamp as the page shows it: its date ("2008-05-27 02:00"), or the digits of a stamp
// that is no date.
std::string StampDate(int stamp) {
  if (stamp < 0) return "unreadable";
  if (const std::optional<double> hours = StampHours(stamp)) return DateText(*hours);
  // The stamp is an int, so a leading zero of its year is not printed: 08139902, if taken for no
  // date, shows as 8139902.
  return std::to_string(stamp);
}

// A value of a record's table; NaN (a marker or asterisks) is "missing".
std::string ValueText(float value, int decimals) {
  return std::isnan(value) ? "missing" : Number(value, decimals);
}

// Tick values low, low + step, ... up to high, each computed from its index so that no
// sum drifts past the top or prints "-0"; none for a range that is no range (the values
// of a hostile file: infinite, not a number, or too many steps to draw).
std::vector<float> Ticks(float low, float high, float step) {
  // Bounds both the test before the loop and the loop itself, so the page cannot grow without
  // limit from one odd value.
  constexpr int kMostTicks = 64;
  std::vector<float> ticks;
  // The step is tested as "not greater than 0", so zero and negative steps are refused before the
  // division. Finite ends can still lie so far apart that high - low overflows to infinity; that
  // is more than 64 steps and returns no ticks as well.
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(step) || !(step > 0.0f) || high < low ||
      (high - low) / step > static_cast<float>(kMostTicks)) {
    return ticks;
  }
  for (int k = 0; k <= kMostTicks; ++k) {
    float v = low + static_cast<float>(k) * step;
    // A thousandth of a step of slack keeps the top tick when rounding puts it just above high, as
    // 3 * 0.1 may land against 0.3.
    if (v > high + 1e-3f * step) break;
    // Rounding can leave a tiny remainder where zero is meant, as for low -0.3 and step 0.1 at k =
    // 3; set to plain 0 it prints without a minus sign.
    if (std::fabs(v) < 1e-3f * step) v = 0.0f;
    ticks.push_back(v);
  }
  return ticks;
}

// 1, 2 or 5 times a power of ten, at least `raw`.
float NiceStep(float raw) {
  // Written with a negation so that NaN is caught together with zero and negative values; log10
  // below needs a positive number. Callers divide by the result or step by it, so it must not be
  // 0.
  if (!(raw > 0.0f)) return 1.0f;
  // For raw 0.07 the logarithm is about -1.15, its floor -2 and the power 0.01; the candidates are
  // 0.01, 0.02, 0.05 and 0.1, and 0.1 is the first that reaches 0.07. The factor 10 serves values
  // between 5 and 10 times the power.
  const float power = std::pow(10.0f, std::floor(std::log10(raw)));
  for (float factor : {1.0f, 2.0f, 5.0f, 10.0f}) {
    if (factor * power >= raw) return factor * power;
  }
  // Reached when rounding in log10 or pow leaves the power so low that even ten times it misses
  // raw by a hair.
  return 10.0f * power;
}

// The smallest 1, 2 or 5 times a power of ten not below `value` (for a plot's top).
float NiceCeiling(float value) { return value > 0.0f ? NiceStep(value) : 1.0f; }

// Maps 0 to 1 onto the seven stops and mixes the two neighbours channel by channel. For 0.25, t is
// 1.5, so the result lies halfway between the second and third stop: "#c7e9b4" and "#7fcdbb" give
// "#a3dbb8". NaN must be sorted out first, because clamp lets it through and the cast to an index
// needs a real number.
std::string Colour(float fraction) {
  if (std::isnan(fraction)) return kUnreadableFill;
  const float t = std::clamp(fraction, 0.0f, 1.0f) * static_cast<float>(kRamp.size() - 1);
  // A fraction of 1 gives t = 6, the last stop. The limit keeps low at 5 with w = 1, so that
  // kRamp[low + 1] still exists and the mix comes out as the last stop itself.
  const size_t low = std::min(static_cast<size_t>(t), kRamp.size() - 2);
  const float w = t - static_cast<float>(low);
  unsigned a[3];
  unsigned b[3];
  std::sscanf(kRamp[low] + 1, "%2x%2x%2x", &a[0], &a[1], &a[2]);
  std::sscanf(kRamp[low + 1] + 1, "%2x%2x%2x", &b[0], &b[1], &b[2]);
  char text[8];
  long c[3];
  for (int i = 0; i < 3; ++i) {
    // Between two channels of 0 to 255 the mix stays in that range, so two hex digits hold it and
    // the text fills its 8 bytes exactly, terminator included.
    c[i] = std::lround(static_cast<float>(a[i]) + (static_cast<float>(b[i]) - static_cast<float>(a[i])) * w);
  }
  std::snprintf(text, sizeof text, "#%02lx%02lx%02lx", c[0], c[1], c[2]);
  return text;
}

// Screen point of radius r at direction `degrees`: the model frame has the grid's x-axis to
// the right and counts counterclockwise; the nautical frame has north up and counts clockwise.
void PolarPoint(SpectrumFrame frame, float r, float degrees, float& x, float& y) {
  // The y of an svg grows downward, hence the minus signs. At radius 180 a direction of 90 degrees
  // is the top, (220, 40), in the model frame and the right, (400, 220), in the nautical one. The
  // script's point function repeats these formulas.
  const float a = degrees * kRadiansPerDegree;
  if (frame == SpectrumFrame::kModel) {
    x = kPolarCx + r * std::cos(a);
    y = kPolarCy - r * std::sin(a);
  } else {
    x = kPolarCx + r * std::sin(a);
    y = kPolarCy - r * std::cos(a);
  }
}

// A comparison with NaN is false, so unreadable densities are passed over. A record without any
// positive density gives 0, which callers must test before dividing by it.
float LargestDensity(const PolarRecord& record) {
  float largest = 0.0f;
  for (float v : record.densities) {
    if (v > largest) largest = v;
  }
  return largest;
}

// Looks for the exact reason text "highest sea", so whoever fills PolarRecord::reason must use the
// same words. Otherwise the first record is taken. With no records the 0 is no valid index;
// AppendSpectrumSection and the script both check for that before they use it.
size_t DefaultRecord(const PolarGrid& grid) {
  for (size_t i = 0; i < grid.records.size(); ++i) {
    if (grid.records[i].reason == "highest sea") return i;
  }
  return 0;
}

// ---------------------------------------------------------------- the polar plot

void AppendHalfPlaneShade(std::string& out, const PolarGrid& grid) {
  // The half plane the model takes is -90 to +90 degrees; the other half is shaded.
  if (grid.frame != SpectrumFrame::kModel) return;
  // A group of its own, because the script turns it by 180 degrees about the centre when the plot
  // is switched to "coming from" and takes the turn off again for "going to".
  out += "<g class=\"half-plane-shade\">\n";
  std::string d = "M";
  AppendCoordinate(d, kPolarCx);
  d += ' ';
  AppendCoordinate(d, kPolarCy - kPolarRadius);
  d += " A";
  AppendCoordinate(d, kPolarRadius);
  d += ' ';
  AppendCoordinate(d, kPolarRadius);
  // The last of these flags is the sweep: 0 runs the arc counterclockwise on the screen, from the
  // top of the circle through the left side to the bottom. With 1 it would shade the right half,
  // which is the one the model takes. The closing line runs along the vertical diameter.
  d += " 0 0 0 ";
  AppendCoordinate(d, kPolarCx);
  d += ' ';
  AppendCoordinate(d, kPolarCy + kPolarRadius);
  d += " Z";
  AddPath(out, d, "class=\"outside-half-plane\"");
  AddText(out, kPolarCx - 0.55f * kPolarRadius, kPolarCy - 0.6f * kPolarRadius, "middle",
          "outside the half plane", "class=\"note-label\"");
  out += "</g>\n";
}

// The polar plot's own title: what its directions mean, going to or coming from. The
// script writes the same words when the switch turns the plot.
std::string PolarFrameTitle(const PolarGrid& grid, bool coming_from) {
  return std::string("drawn ") + (coming_from ? "coming from" : "going to") + ", degrees " +
         (grid.frame == SpectrumFrame::kModel ? "counterclockwise from the grid's x-axis" : "clockwise from north");
}

// Rings of frequency, spokes of direction and their labels, drawn over the cells.
void AppendPolarFrame(std::string& out, const PolarGrid& grid, float outer_frequency) {
  const bool model = grid.frame == SpectrumFrame::kModel;
  // Rounding a quarter of the range up to a round step gives at most four rings: an outer
  // frequency of 0.5 Hz asks for 0.125, gets 0.2 and draws rings at 0.2 and 0.4 Hz.
  const float step = NiceStep(outer_frequency / 4.0f);
  // Starts at the first step, since a ring at 0 Hz would be a point. The slight stretch of the
  // upper end keeps a ring that falls on the outer edge.
  for (float f : Ticks(step, outer_frequency * 1.0001f, step)) {
    const float r = kPolarRadius * f / outer_frequency;
    out += "<circle cx=\"";
    AppendCoordinate(out, kPolarCx);
    out += "\" cy=\"";
    AppendCoordinate(out, kPolarCy);
    out += "\" r=\"";
    AppendCoordinate(out, r);
    out += "\" class=\"ring\"/>\n";
    float x = 0.0f;
    float y = 0.0f;
    // Both angles put the ring labels midway between two spokes, which stand at multiples of 30:
    // 45 is up and to the right in the model frame, 135 down and to the right in the nautical one.
    PolarPoint(grid.frame, r, model ? 45.0f : 135.0f, x, y);
    AddText(out, x + 2.0f, y - 2.0f, "start", Number(f, 2) + " Hz", "class=\"ring-label\"");
  }
  for (int a = 0; a < 360; a += 30) {
    float x = 0.0f;
    float y = 0.0f;
    PolarPoint(grid.frame, kPolarRadius, static_cast<float>(a), x, y);
    AddLine(out, kPolarCx, kPolarCy, x, y, "spoke");
    PolarPoint(grid.frame, kPolarRadius + 14.0f, static_cast<float>(a), x, y);
    // The model frame labels its angles from -150 to 180, so that the half plane reads -90 to 90:
    // 210 is shown as -150 and 270 as -90, while 180 stays.
    const int shown = model && a > 180 ? a - 360 : a;
    std::string label = std::to_string(shown) + "\u00b0";
    // The quotient picks the letter: 0 gives N, 90 E, 180 S and 270 W.
    if (!model && a % 90 == 0) label = std::string(1, "NESW"[a / 90]) + " " + label;
    AddText(out, x, y + 4.0f, "middle", label, "class=\"angle-label\"");
  }
  if (model) {
    AddLine(out, kPolarCx, kPolarCy - kPolarRadius, kPolarCx, kPolarCy + kPolarRadius, "half-plane-edge");
    AddLine(out, kPolarCx, kPolarCy, kPolarCx + kPolarRadius + 4.0f, kPolarCy, "grid-axis");
    AddText(out, kPolarCx + kPolarRadius - 4.0f, kPolarCy + 16.0f, "end", "grid x-axis", "class=\"axis-name\"");
  }
  // The page starts with "going to", in agreement with data-sense="to" in AppendPolar and the
  // button checked in AppendSpectrumSection. The script replaces this text at each drawing.
  AddText(out, 8.0f, 14.0f, "start", PolarFrameTitle(grid, false), "class=\"polar-frame\"");
  AddText(out, 8.0f, static_cast<float>(kPolarHeight) - 6.0f, "start",
          "frequency outward (Hz), direction around (deg)", "class=\"axis-name\"");
}

// The colour ramp as a gradient, once a page, for every colour scale on it.
void AppendRampGradient(std::string& out) {
  // The gradient runs from y 1 to y 0, so the pale first stop is at the foot and the dark last one
  // at the top. The scales refer to it by the id "ramp", and an id must occur once in a page.
  out += "<svg width=\"0\" height=\"0\" class=\"defs\"><defs><linearGradient id=\"ramp\" x1=\"0\" y1=\"1\" x2=\"0\" "
         "y2=\"0\">";
  for (size_t i = 0; i < kRamp.size(); ++i) {
    out += "<stop offset=\"" + Number(static_cast<float>(i) / static_cast<float>(kRamp.size() - 1), 3) +
           "\" stop-color=\"" + kRamp[i] + "\"/>";
  }
  out += "</linearGradient></defs></svg>\n";
}

// A linear scale from 0 to the record's largest density, in quarters. Each label carries its
// fraction, from which the script works out the new text when another record is drawn: for a
// largest of 0.8 the label with 0.25 becomes 0.2000.
void AppendColourScale(std::string& out, float largest) {
  const float x = 470.0f;
  const float top = 50.0f;
  const float height = 340.0f;
  AddRect(out, x, top, 16.0f, height, "fill=\"url(#ramp)\" class=\"colour-scale\"");
  for (int k = 0; k <= 4; ++k) {
    const float fraction = static_cast<float>(k) / 4.0f;
    const float y = top + height * (1.0f - fraction);
    AddLine(out, x + 16.0f, y, x + 20.0f, y, "tick");
    AddText(out, x + 22.0f, y + 4.0f, "start", Number(largest * fraction, 4),
            "class=\"scale-label\" data-fraction=\"" + Number(fraction, 2) + "\"");
  }
  AddText(out, x + 8.0f, top - 12.0f, "middle", "m\u00b2/Hz/rad", "class=\"axis-name\"");
}

// Draws one four-cornered path per frequency and direction, between two frequency edges and half a
// direction step to either side of the direction. The sides are straight, so the outer edge is a
// chord of its ring and not an arc.
void AppendCells(std::string& out, const PolarGrid& grid, const PolarRecord& record, float outer_frequency) {
  // There is one more edge than there are frequencies, since cell f reaches from edges[f] to
  // edges[f + 1]. The last edge is the outer_frequency passed in, which puts the outermost cells'
  // corners on the plot's radius.
  const std::vector<float> edges = FrequencyEdges(grid.frequencies);
  const size_t nd = grid.directions.size();
  const float half_step = 0.5f * DirectionStep(static_cast<int>(nd));
  const float largest = LargestDensity(record);
  std::string cells;
  for (size_t f = 0; f < grid.frequencies.size(); ++f) {
    const float r0 = kPolarRadius * edges[f] / outer_frequency;
    const float r1 = kPolarRadius * edges[f + 1] / outer_frequency;
    for (size_t j = 0; j < nd; ++j) {
      // With a step of 10 degrees the direction 30 covers 25 to 35. An angle below 0 or above 360
      // needs no wrapping, since it just goes into sine and cosine.
      const float a0 = grid.directions[j] - half_step;
      const float a1 = grid.directions[j] + half_step;
      std::string d;
      float x = 0.0f;
      float y = 0.0f;
      PolarPoint(grid.frame, r0, a0, x, y);
      MoveTo(d, x, y);
      PolarPoint(grid.frame, r1, a0, x, y);
      LineTo(d, x, y);
      PolarPoint(grid.frame, r1, a1, x, y);
      LineTo(d, x, y);
      PolarPoint(grid.frame, r0, a1, x, y);
      LineTo(d, x, y);
      d += " Z";
      // A record holds a density per cell or is drawn unreadable whole.
      const float v = record.densities.size() == grid.frequencies.size() * nd ? record.densities[f * nd + j]
                                                                               : std::nanf("");
      // Colours are relative to the record's own largest density, so equal colours in two records
      // do not mean equal densities; the scale's labels give the absolute values. The test of
      // largest avoids a division by zero.
      AddPath(cells, d, "fill=\"" + Colour(largest > 0.0f ? v / largest : 0.0f) + "\" class=\"cell\"");
    }
  }
  // The script empties this group and fills it anew. Because the group keeps its place in the svg,
  // the new cells stay beneath the rings, spokes and labels.
  out += "<g class=\"cells\" data-count=\"" + std::to_string(grid.frequencies.size() * nd) + "\">\n" + cells +
         "</g>\n";
}

// The order of the calls is the order of painting: shade, cells, rings and spokes, colour scale.
// The record must be grid.records[index]; the stamp and index written on the svg say which record
// it shows, and the script updates both.
void AppendPolar(std::string& out, const PolarGrid& grid, const PolarRecord& record, size_t index) {
  const float outer = FrequencyEdges(grid.frequencies).back();
  OpenSvg(out, kPolarWidth, kPolarHeight,
          "class=\"polar\" data-sense=\"to\" data-frame=\"" +
              std::string(grid.frame == SpectrumFrame::kModel ? "model" : "nautical") +
              "\" data-stamp=\"" + std::to_string(record.stamp) + "\" data-index=\"" + std::to_string(index) + "\"");
  AppendHalfPlaneShade(out, grid);
  AppendCells(out, grid, record, outer);
  AppendPolarFrame(out, grid, outer);
  AppendColourScale(out, LargestDensity(record));
  CloseSvg(out);
}

// ---------------------------------------------------------------- the frequency spectrum

void AppendFrequencySpectrum(std::string& out, const PolarGrid& grid, const PolarRecord& record) {
  // The axis ends at the last frequency edge and not at the last frequency, the same outer limit
  // as the polar plot has.
  const float outer = FrequencyEdges(grid.frequencies).back();
  float largest = 0.0f;
  for (float s : record.frequency_spectrum) {
    if (s > largest) largest = s;
  }
  // A largest density of 3.2 gives a top of 5 and ticks at 0, 1.25, 2.5, 3.75 and 5. If no density
  // is positive the top is 1, so the division by it further down always has a positive divisor.
  const float top = NiceCeiling(largest);
  const float w = static_cast<float>(kSpectrumWidth) - kSpectrumLeft - kSpectrumRight;
  const float h = static_cast<float>(kSpectrumHeight) - kSpectrumTop - kSpectrumBottom;
  OpenSvg(out, kSpectrumWidth, kSpectrumHeight, "class=\"frequency-spectrum\"");
  AddRect(out, kSpectrumLeft, kSpectrumTop, w, h, "class=\"plot-area\"");
  const float step = NiceStep(outer / 5.0f);
  for (float f : Ticks(0.0f, outer * 1.0001f, step)) {
    const float x = kSpectrumLeft + w * f / outer;
    AddLine(out, x, kSpectrumTop + h, x, kSpectrumTop + h + 4.0f, "tick");
    AddText(out, x, kSpectrumTop + h + 16.0f, "middle", Number(f, 2));
  }
  for (int k = 0; k <= 4; ++k) {
    const float fraction = static_cast<float>(k) / 4.0f;
    const float y = kSpectrumTop + h * (1.0f - fraction);
    AddLine(out, kSpectrumLeft - 4.0f, y, kSpectrumLeft, y, "tick");
    // The fraction on the tick lets the script relabel the axis for another record, whose top it
    // finds with its own niceStep.
    AddText(out, kSpectrumLeft - 6.0f, y + 4.0f, "end", Number(top * fraction, 3),
            "class=\"spectrum-tick\" data-fraction=\"" + Number(fraction, 2) + "\"");
  }
  AddText(out, kSpectrumLeft + 0.5f * w, static_cast<float>(kSpectrumHeight) - 8.0f, "middle", "frequency (Hz)",
          "class=\"axis-name\"");
  AddText(out, 14.0f, kSpectrumTop + 0.5f * h, "middle", "density (m\u00b2/Hz)",
          "class=\"axis-name\" transform=\"rotate(-90 14 " + Number(kSpectrumTop + 0.5f * h, 1) + ")\"");
  std::string d;
  bool drawing = false;
  for (size_t f = 0; f < grid.frequencies.size(); ++f) {
    // Read by the index of the frequency, so frequency_spectrum must hold one value for each
    // frequency of the grid.
    const float s = record.frequency_spectrum[f];
    // A missing value interrupts the line. The next readable one starts a new stroke, so that no
    // line is drawn across the hole as if it had been measured.
    if (std::isnan(s)) {
      drawing = false;
      continue;
    }
    const float x = kSpectrumLeft + w * grid.frequencies[f] / outer;
    const float y = kSpectrumTop + h * (1.0f - s / top);
    if (drawing) LineTo(d, x, y);
    else MoveTo(d, x, y);
    drawing = true;
  }
  AddPath(out, d,
          "class=\"spectrum-line\" data-points=\"" + std::to_string(grid.frequencies.size()) + "\" fill=\"none\"");
  CloseSvg(out);
}

// Whether any drawn record of a grid has a row of an estimator diagnostics file: its
// table then has the diagnostics' rows for every record ("none" where one has no row).
bool HasDiagnostics(const PolarGrid& grid) {
  return std::any_of(grid.records.begin(), grid.records.end(),
                     [](const PolarRecord& r) { return r.diagnostics.has_value(); });
}

// The names of the diagnostics' rows of the parameters table; the script fills the
// values in the same order from each record's "diagnostics".
constexpr const char* kDiagnosticsNames[] = {
    "estimator",
    "bands diagnosed",
    "first moment / buoy r1",
    "second moment / buoy r2",
    "mean direction - alpha1, mean (deg)",
    "mean direction - alpha1, worst (deg)",
    "bands with two peaks",
    "fallbacks to the closed form",
    "negative density clipped (bands, % of energy)",
};

// The values must keep the order of kDiagnosticsNames, since table and script pair names and
// values by position. A record without a row gets as many "none" as there are names, which keeps
// the number of cells the same for each record of the grid.
std::vector<std::string> DiagnosticsValues(const PolarRecord& record) {
  if (!record.diagnostics) return std::vector<std::string>(std::size(kDiagnosticsNames), "none");
  const EstimatorDiagnosticsRow& d = *record.diagnostics;
  // The last entry joins two figures in one cell: 3 clipped bands with a share of 0.125 read "3,
  // 0.125 %".
  return {record.estimator,
          std::to_string(d.bands),
          Number(d.first_ratio, 3),
          Number(d.second_ratio, 3),
          Number(d.mean_departure, 2),
          Number(d.worst_departure, 2),
          std::to_string(d.two_peaks),
          std::to_string(d.fallbacks),
          std::to_string(d.clipped) + ", " + Number(d.negative_share, 3) + " %"};
}

// The order of the rows is a contract: the script writes its values into the table's cells by
// position, eight fixed ones and then the diagnostics. A row added or moved here needs the same
// change in the script's list of values and in the record's JSON.
void AppendParameters(std::string& out, const PolarGrid& grid, const PolarRecord& record) {
  auto row = [&out](const std::string& name, const std::string& value) {
    out += "<tr><th>" + EscapeMarkup(name) + "</th><td>" + EscapeMarkup(value) + "</td></tr>\n";
  };
  out += "<table class=\"parameters\">\n";
  row("time", StampDate(record.stamp));
  row("chosen as", record.reason);
  row("line", std::to_string(record.line));
  row("height 4\u221am0 (m)", ValueText(record.height, 3));
  row("peak frequency (Hz)", ValueText(record.peak_frequency, 5));
  // A peak frequency of 0.08 Hz gives 12.50 s. Zero fails the comparison and so does NaN, and both
  // give "none".
  row("peak period (s)", record.peak_frequency > 0.0f ? Number(1.0f / record.peak_frequency, 2) : "none");
  row("wind speed (m/s)", ValueText(record.wind_speed, 1));
  row("wind direction (deg, " + grid.wind_frame + ")", ValueText(record.wind_direction, 2));
  // Asks the grid and not the record. The table is built once and refilled for other records, so
  // the rows must be there even if the first record shown has no diagnostics.
  if (HasDiagnostics(grid)) {
    const std::vector<std::string> values = DiagnosticsValues(record);
    for (size_t k = 0; k < values.size(); ++k) row(kDiagnosticsNames[k], values[k]);
  }
  out += "</table>\n";
}

// Declared ahead because the section below calls it, while its definition needs the path and range
// helpers of the time series further down.
void AppendPicture(std::string& out, const PageData& page, const PolarGrid& grid);

// grid_index must be the grid's position in PageData::spectra, whatever its place on the page: the
// script uses data-grid to find the numbers in the JSON array, which is written in that order.
void AppendSpectrumSection(std::string& out, const PageData& page, const PolarGrid& grid, size_t grid_index) {
  out += "<section class=\"spectrum\" data-grid=\"" + std::to_string(grid_index) + "\">\n";
  const bool model = grid.frame == SpectrumFrame::kModel;
  out += "<h2>" + EscapeMarkup(grid.file) + ": " + std::to_string(grid.frequencies.size()) + " frequencies by " +
         std::to_string(grid.directions.size()) + " directions, " + (model ? "model frame" : "nautical frame") +
         ", " + std::to_string(grid.record_count) + " records</h2>\n";
  out += "<p class=\"frame-note\">" + EscapeMarkup(model ? kModelFrameConvention : kNauticalSpectrumConvention) +
         "</p>\n";
  // The picture comes before the test for records, since it is made of reduced columns and can be
  // shown for a file with no chosen record.
  AppendPicture(out, page, grid);
  // Without records there is no slider, list or plot. The script also stops at this point, after
  // painting the picture and before it looks for those elements.
  if (grid.records.empty()) {
    out += "<p class=\"note\">No record of this file is drawn.</p>\n</section>\n";
    return;
  }
  // The slider, the selected option, the first drawing and the JSON's "default" use this same
  // index, so the page looks the same before and after the script's first drawing.
  const size_t shown = DefaultRecord(grid);
  const std::string last = std::to_string(grid.records.size() - 1);
  out += "<div class=\"chooser\"><label>record <input type=\"range\" class=\"record-slider\" min=\"0\" max=\"" +
         last + "\" value=\"" + std::to_string(shown) + "\"></label> <select class=\"record-list\">";
  for (size_t i = 0; i < grid.records.size(); ++i) {
    out += "<option value=\"" + std::to_string(i) + "\"" + (i == shown ? " selected" : "") + ">" +
           StampDate(grid.records[i].stamp) + " (" + grid.records[i].reason + ")</option>";
  }
  // Radio buttons of one name exclude each other across the page. The grid's index in the name
  // gives each section its own pair.
  const std::string sense = "sense-" + std::to_string(grid_index);
  out += "</select> <span class=\"sense-switch\"><label><input type=\"radio\" name=\"" + sense +
         "\" value=\"to\" checked> going to</label> <label><input type=\"radio\" name=\"" + sense +
         "\" value=\"from\"> coming from</label></span></div>\n<div class=\"plots\">\n";
  AppendPolar(out, grid, grid.records[shown], shown);
  out += "<div class=\"side\">\n";
  AppendFrequencySpectrum(out, grid, grid.records[shown]);
  AppendParameters(out, grid, grid.records[shown]);
  out += "</div>\n</div>\n</section>\n";
}

// ---------------------------------------------------------------- the estimators

// The run's figures of each estimator diagnostics file.
void AppendEstimatorSection(std::string& out, const PageData& page) {
  if (page.estimators.empty()) return;
  out += "<section id=\"estimators\">\n<h2>Directional estimators</h2>\n<p class=\"frame-note\">How each "
         "estimate honours the buoy's own coefficients, over the records of its diagnostics file: the "
         "distribution's first and second moments over r1 and r2 (1: held exactly) and its mean direction's "
         "departure from alpha1, each a record's energy-weighted mean over its bands of at least 1 % of the "
         "peak density, then averaged over the records.</p>\n<table class=\"files\"><tr><th>file</th>"
         "<th>boundary</th><th>estimator</th><th>records</th><th>m1/r1</th><th>m2/r2</th><th>departure "
         "(deg)</th><th>worst (deg)</th><th>bands with two peaks</th><th>fallbacks</th><th>clipped "
         "bands</th></tr>\n";
  // The stamp of the worst record is written only for a run that has rows; for an empty run
  // worst_stamp names no record.
  for (const EstimatorRun& run : page.estimators) {
    out += "<tr><td>" + EscapeMarkup(run.file) + "</td><td>" + EscapeMarkup(SetName(run.file)) + "</td><td>" +
           EscapeMarkup(run.estimator) + "</td><td>" + std::to_string(run.records) + "</td><td>" +
           Number(run.first_ratio, 3) + "</td><td>" + Number(run.second_ratio, 3) + "</td><td>" +
           Number(run.mean_departure, 2) + "</td><td>" + Number(run.worst_departure, 2) +
           (run.records ? " at " + StampDate(run.worst_stamp) : "") + "</td><td>" + std::to_string(run.two_peaks) +
           "</td><td>" + std::to_string(run.fallbacks) + "</td><td>" + std::to_string(run.clipped) + "</td></tr>\n";
  }
  out += "</table>\n</section>\n";
}

// ---------------------------------------------------------------- the time series

bool IsCompass(Quantity quantity) { return quantity == Quantity::kDirection || quantity == Quantity::kWindDirection; }

bool IsWind(Quantity quantity) { return quantity == Quantity::kWindSpeed || quantity == Quantity::kWindDirection; }

// Whether a series holds anything to draw: a wind of 0 throughout is a file without
// wind (the converters write 0.0 when none was asked or the source has none).
bool HasValues(const Series& series) {
  // One column with a value is enough. Testing min for NaN suffices, as max is NaN together with
  // it. A wind column counts if either end differs from 0, while a height of 0 is a value like any
  // other.
  return std::any_of(series.points.begin(), series.points.end(), [&series](const SeriesPoint& p) {
    return !std::isnan(p.min) && (!IsWind(series.quantity) || p.min != 0.0f || p.max != 0.0f);
  });
}

// A panel's value axis: its ends are ticks, so that the top tick is the plot's top.
struct Range {
  float low = 0.0f;
  float high = 1.0f;
  float step = 0.25f;
};

// Takes the series of both planes together, so that the full-plane and half-plane panels of a
// quantity share one axis and can be compared by eye. The first value found replaces the preset 0
// to 1, which would otherwise widen the range. Callers divide by high - low, and each return keeps
// it above 0 for ordinary values.
Range QuantityRange(const PageData& page, Quantity quantity) {
  bool any = false;
  Range range;
  for (const Series& series : page.series) {
    if (series.quantity != quantity || !HasValues(series)) continue;
    for (const SeriesPoint& point : series.points) {
      if (std::isnan(point.min)) continue;
      range.low = any ? std::min(range.low, point.min) : point.min;
      range.high = any ? std::max(range.high, point.max) : point.max;
      any = true;
    }
  }
  if (!any) return {0.0f, 1.0f, 0.25f};
  // Compass directions tick by quarters.
  if (quantity == Quantity::kDirection || quantity == Quantity::kWindDirection) {
    // A fixed full circle, even if the values fill just a part of it. Directions outside 0 to 360
    // fall through to the general rule below and are still drawn.
    if (range.low >= 0.0f && range.high <= 360.0f) return {0.0f, 360.0f, 90.0f};
  }
  // A constant series has no extent to divide by; one unit either way puts it in the middle of the
  // panel.
  if (range.high - range.low < 1e-3f) {
    range.low -= 1.0f;
    range.high += 1.0f;
  }
  const float step = NiceStep((range.high - range.low) / 4.0f);
  // Both ends move outward to multiples of the step: values from 1.3 to 6.8 ask for 5.5 / 4 =
  // 1.375, get a step of 2, and the axis runs from 0 to 8 with ticks at 0, 2, 4, 6 and 8.
  return {std::floor(range.low / step) * step, std::ceil(range.high / step) * step, step};
}

// Compares names as given, so Series::file must be spelled as in the list of files. An unknown
// name gets index 0 and with it the first file's colour.
size_t FileIndex(const PageData& page, const std::string& name) {
  for (size_t i = 0; i < page.files.size(); ++i) {
    if (page.files[i].name == name) return i;
  }
  return 0;
}

// The path of one series: columns joined in time order, broken at a gap (a marker or
// hours without a record) and, for compass directions, wherever the line would cross
// the 0/360 wrap (a jump of more than 180 degrees).
struct SeriesPath {
  std::string d;
  long drawn = 0;  // points with a value
};

// Each column becomes a vertical stroke from its smallest to its largest value, and the line runs
// on from there to the next column's smallest. The two callables map hours and values to the svg,
// which lets the panels and the height above the picture share this code.
template <typename X, typename Y>
SeriesPath PathOf(const Series& series, bool compass, float column_width, X x_of, Y y_of) {
  SeriesPath path;
  bool drawing = false;
  float last = 0.0f;  // the value the line ends at
  for (const SeriesPoint& point : series.points) {
    if (std::isnan(point.min)) {
      drawing = false;
      continue;
    }
    ++path.drawn;
    // Hours are the start of a column; half its width puts the stroke in its middle.
    const float x = x_of(point.hours) + 0.5f * column_width;
    // A column with values near 2 and 358 degrees would otherwise get a stroke across the whole
    // panel, though the directions lie 4 degrees apart.
    if (compass && point.max - point.min > 180.0f) {
      // The column straddles the wrap: its extremes as marks, joined to nothing.
      MoveTo(path.d, x - 1.0f, y_of(point.min));
      LineTo(path.d, x + 1.0f, y_of(point.min));
      MoveTo(path.d, x - 1.0f, y_of(point.max));
      LineTo(path.d, x + 1.0f, y_of(point.max));
      drawing = false;
      continue;
    }
    // For a compass quantity, a line that ends at 350 is not joined to a column starting at 10:
    // the difference is 340, so the pen is lifted there. The pen is also lifted after a missing
    // column or hours without a record.
    const bool joins = drawing && !point.gap_before && (!compass || std::fabs(point.min - last) <= 180.0f);
    if (joins) LineTo(path.d, x, y_of(point.min));
    else MoveTo(path.d, x, y_of(point.min));
    // The second point is left out where it would repeat a point the line has just reached. After
    // a move it is added in any case, so that the stroke has an end.
    if (point.max != point.min || !joins) LineTo(path.d, x, y_of(point.max));
    // The stroke ends at the column's largest value, so the next jump is measured from there and
    // not from min.
    last = point.max;
    drawing = true;
  }
  return path;
}

// Draws one quantity of one plane for the files that have it. Background, grid lines and ticks
// come first, then for each series its gap marks and its line, so the lines lie on top of the
// grid.
void AppendPanel(std::string& out, const PageData& page, Quantity quantity, Plane plane) {
  const Range range = QuantityRange(page, quantity);
  const float w = static_cast<float>(kPanelWidth) - kPanelLeft - kPanelRight;
  const float h = static_cast<float>(kPanelHeight) - kPanelTop - kPanelBottom;
  // At least one hour, so that an axis of no length does not cause a division by zero. The script
  // takes the same minimum for its own time mapping.
  const double span = std::max(1.0, page.axis.end_hours - page.axis.start_hours);
  auto x_of = [&](double hours) {
    return kPanelLeft + w * static_cast<float>((hours - page.axis.start_hours) / span);
  };
  auto y_of = [&](float v) { return kPanelTop + h * (1.0f - (v - range.low) / (range.high - range.low)); };

  const char* plane_name = plane == Plane::kFull ? "full plane" : "half plane";
  OpenSvg(out, kPanelWidth, kPanelHeight,
          "class=\"panel\" data-quantity=\"" + std::string(QuantityName(quantity)) + "\" data-plane=\"" +
              (plane == Plane::kFull ? "full" : "half") + "\"");
  AddRect(out, kPanelLeft, kPanelTop, w, h, "class=\"plot-area\"");
  AddText(out, kPanelLeft, 14.0f, "start",
          std::string(QuantityName(quantity)) + " (" + QuantityUnit(quantity) + "), " + plane_name,
          "class=\"panel-title\"");
  const float step = range.step;
  for (float v : Ticks(range.low, range.high, step)) {
    const float y = y_of(v);
    AddLine(out, kPanelLeft - 4.0f, y, kPanelLeft + w, y, "grid-line");
    // The decimals follow the step, so that neighbouring ticks differ in print: a step of 0.05
    // gets two, 0.5 gets one and 2 gets none.
    AddText(out, kPanelLeft - 6.0f, y + 4.0f, "end", Number(v, step < 0.1f ? 2 : step < 1.0f ? 1 : 0),
            "class=\"value-tick\"");
  }
  // Three dates: the start, the middle and the end of the axis, each readable apart.
  for (int k = 0; k <= 2; ++k) {
    // On whole hours, as the labels say them.
    const double hours = std::round(page.axis.start_hours + span * k / 2.0);
    const float x = x_of(hours);
    AddLine(out, x, kPanelTop + h, x, kPanelTop + h + 4.0f, "tick");
    // The first label begins at its tick and the last one ends at it, which keeps both inside the
    // panel.
    AddText(out, x, kPanelTop + h + 16.0f, k == 0 ? "start" : k == 2 ? "end" : "middle", DateText(hours),
            "class=\"date-tick\"");
  }
  const float column_width = w * static_cast<float>(page.axis.column_hours / span);
  bool any = false;
  for (const Series& series : page.series) {
    if (series.quantity != quantity || series.plane != plane || !HasValues(series)) continue;
    any = true;
    // Marks are collected apart from the line and written before it, so that a grey band does not
    // cover the series it belongs to.
    std::string gaps;
    for (const SeriesPoint& point : series.points) {
      if (!std::isnan(point.min)) continue;
      // On a long axis a column can be narrower than one unit; the minimum width keeps a single
      // missing column visible.
      AddRect(gaps, x_of(point.hours), kPanelTop + h - 3.0f, std::max(column_width, 1.0f), 3.0f, "class=\"gap\"");
    }
    for (const TimeGap& gap : series.gaps) {
      const float x0 = x_of(gap.from);
      AddRect(gaps, x0, kPanelTop, std::max(x_of(gap.to) - x0, 1.0f), h,
              "class=\"hour-gap\" data-from=\"" + DateText(gap.from) + "\" data-to=\"" + DateText(gap.to) + "\"");
    }
    const SeriesPath path = PathOf(series, IsCompass(quantity), column_width, x_of, y_of);
    const char* colour = kFileColours[FileIndex(page, series.file) % kFileColours.size()];
    out += gaps;
    AddPath(out, path.d,
            "class=\"series\" stroke=\"" + std::string(colour) + "\" fill=\"none\" data-file=\"" +
                EscapeMarkup(series.file) + "\" data-quantity=\"" + QuantityName(quantity) + "\" data-points=\"" +
                std::to_string(path.drawn) + "\"");
  }
  // Reached when the other plane has this quantity or this plane has other ones. The panel stays,
  // with the shared axis, so that the pair in the row keeps its shape.
  if (!any) AddText(out, kPanelLeft + 0.5f * w, kPanelTop + 0.5f * h, "middle", "no file of this plane");
  CloseSvg(out);
}

// Asks for any quantity of the plane. A plane with no series at all gets no panels, while one that
// lacks a single quantity gets an empty panel for it.
bool HasPlane(const PageData& page, Plane plane) {
  return std::any_of(page.series.begin(), page.series.end(), [plane](const Series& s) { return s.plane == plane; });
}

// Writes the reduction factors, the legend and then one row per quantity. A quantity that no file
// holds is passed over in silence; one that is held but has nothing to draw gets a sentence in
// place of its panels.
void AppendSeriesSection(std::string& out, const PageData& page) {
  out += "<section id=\"series\">\n<h2>Time series</h2>\n";
  for (const BoundarySet& set : page.sets) {
    if (!set.reduction_factor) continue;
    out += "<p class=\"reduction\">Reduction factor of " + EscapeMarkup(set.name) +
           " (mean half-plane height over mean full-plane height): <b>" + Number(*set.reduction_factor, 3) +
           "</b></p>\n";
  }
  out += "<p class=\"legend\">";
  for (size_t i = 0; i < page.files.size(); ++i) {
    out += "<span style=\"color:" + std::string(kFileColours[i % kFileColours.size()]) + "\">\u25a0 " +
           EscapeMarkup(page.files[i].name) + "</span> ";
  }
  out += "</p>\n<p class=\"axis-note\">Each column of " + Number(static_cast<float>(page.axis.column_hours), 0) +
         " h draws the smallest and largest value in it; grey marks at the bottom are missing values, grey bands "
         "hours without a record.</p>\n";
  bool wind_said = false;
  // The cast relies on the enumerators running from 0 without holes and on kQuantityCount being
  // their number. Their order is also the order of the rows.
  for (int q = 0; q < kQuantityCount; ++q) {
    const Quantity quantity = static_cast<Quantity>(q);
    const bool present = std::any_of(page.series.begin(), page.series.end(),
                                     [quantity](const Series& s) { return s.quantity == quantity; });
    if (!present) continue;
    const bool drawn = std::any_of(page.series.begin(), page.series.end(), [quantity](const Series& s) {
      return s.quantity == quantity && HasValues(s);
    });
    if (!drawn) {
      // A panel without values would only draw an axis around nothing.
      if (IsWind(quantity) && wind_said) continue;
      wind_said = wind_said || IsWind(quantity);
      out += std::string("<p class=\"empty-panel\" data-quantity=\"") + QuantityName(quantity) + "\">" +
             (IsWind(quantity) ? std::string("no wind in these files")
                               : "no " + std::string(QuantityName(quantity)) + " in these files") +
             "</p>\n";
      continue;
    }
    out += "<div class=\"row\">\n";
    for (Plane plane : {Plane::kFull, Plane::kHalf}) {
      if (HasPlane(page, plane)) AppendPanel(out, page, quantity, plane);
    }
    out += "</div>\n";
  }
  out += "</section>\n";
}

// ---------------------------------------------------------------- the time-frequency picture

float LargestOfPicture(const TimeFrequencyPicture& picture) {
  float largest = 0.0f;
  for (const PictureColumn& column : picture.columns) {
    for (float v : column.densities) {
      if (v > largest) largest = v;
    }
  }
  return largest;
}

// Draws what stands still around the picture: the height panel, the axes, the scale and the cursor
// line. The coloured area is left to the script, which paints it from the JSON. x_of must match
// the script's mapping of hours, as the cursor, the clicks and the painted columns rely on it.
void AppendPicture(std::string& out, const PageData& page, const PolarGrid& grid) {
  const float w = static_cast<float>(kPictureWidth) - kPictureLeft - kPictureRight;
  const double span = std::max(1.0, page.axis.end_hours - page.axis.start_hours);
  auto x_of = [&](double hours) {
    return kPictureLeft + w * static_cast<float>((hours - page.axis.start_hours) / span);
  };
  const float column_width = w * static_cast<float>(page.axis.column_hours / span);
  out += "<div class=\"picture-box\">\n";
  OpenSvg(out, kPictureWidth, kPictureHeight, "class=\"picture-frame\"");
  AddText(out, kPictureLeft, 14.0f, "start",
          "Time-frequency picture: energy density E(f) (m\u00b2/Hz), the largest in each column of " +
              Number(static_cast<float>(page.axis.column_hours), 0) + " h; click a time for its nearest drawn record",
          "class=\"panel-title\"");

  // The file's height on the same time axis.
  const Series* height = nullptr;
  for (const Series& series : page.series) {
    if (series.file == grid.file && series.quantity == Quantity::kHeight) height = &series;
  }
  AddRect(out, kPictureLeft, kPictureHeightTop, w, kPictureHeightPanel, "class=\"plot-area\"");
  // Starting from 1 keeps a very calm record from filling the panel with tiny waves. A largest
  // height of 3.4 m gives a top of 5.
  float top = 1.0f;
  if (height) {
    for (const SeriesPoint& point : height->points) {
      if (!std::isnan(point.max)) top = std::max(top, point.max);
    }
  }
  top = NiceCeiling(top);
  auto y_of = [&](float v) { return kPictureHeightTop + kPictureHeightPanel * (1.0f - v / top); };
  const float height_step = NiceStep(top / 2.0f);
  for (float v : Ticks(0.0f, top, height_step)) {
    AddLine(out, kPictureLeft - 4.0f, y_of(v), kPictureLeft + w, y_of(v), "grid-line");
    AddText(out, kPictureLeft - 6.0f, y_of(v) + 4.0f, "end", Number(v, height_step < 1.0f ? 1 : 0),
            "class=\"value-tick\"");
  }
  AddText(out, kPictureLeft + w + 6.0f, kPictureHeightTop + 12.0f, "start", "height (m)", "class=\"axis-name\"");
  if (height) {
    for (const TimeGap& gap : height->gaps) {
      AddRect(out, x_of(gap.from), kPictureHeightTop, std::max(x_of(gap.to) - x_of(gap.from), 1.0f),
              kPictureHeightPanel, "class=\"hour-gap\"");
    }
    // Heights do not wrap, so no jump breaks the line, however large it is.
    const SeriesPath path = PathOf(*height, false, column_width, x_of, y_of);
    AddPath(out, path.d, "class=\"picture-height\" fill=\"none\" data-points=\"" + std::to_string(path.drawn) + "\"");
  }

  // The picture's frame: frequency up, dates along, the colour scale beside.
  AddRect(out, kPictureLeft, kPictureTop, w, kPictureArea, "class=\"picture-area\"");
  const float outer = FrequencyEdges(grid.frequencies).back();
  const float frequency_step = NiceStep(outer / 5.0f);
  for (float f : Ticks(0.0f, outer, frequency_step)) {
    const float y = kPictureTop + kPictureArea * (1.0f - f / outer);
    AddLine(out, kPictureLeft - 4.0f, y, kPictureLeft, y, "tick");
    AddText(out, kPictureLeft - 6.0f, y + 4.0f, "end", Number(f, 2), "class=\"value-tick\"");
  }
  AddText(out, 14.0f, kPictureTop + 0.5f * kPictureArea, "middle", "frequency (Hz)",
          "class=\"axis-name\" transform=\"rotate(-90 14 " + Number(kPictureTop + 0.5f * kPictureArea, 1) + ")\"");
  for (int k = 0; k <= 4; ++k) {
    // Five dates fit here, where the narrower series panels have three; rounding puts the ticks on
    // the whole hours their labels name.
    const double hours = std::round(page.axis.start_hours + span * k / 4.0);
    const float x = x_of(hours);
    AddLine(out, x, kPictureTop + kPictureArea, x, kPictureTop + kPictureArea + 4.0f, "tick");
    AddText(out, x, kPictureTop + kPictureArea + 16.0f, k == 0 ? "start" : k == 4 ? "end" : "middle",
            DateText(hours), "class=\"date-tick\"");
  }
  const float largest = LargestOfPicture(grid.picture);
  const float scale_x = kPictureLeft + w + 14.0f;
  AddRect(out, scale_x, kPictureTop, 14.0f, kPictureArea, "fill=\"url(#ramp)\" class=\"colour-scale\"");
  // The scale is logarithmic, with equal distances for equal powers of ten. For a largest density
  // of 2 the ticks read 2.0000, 0.2000, 0.0200 and 0.0020 from top to foot, which matches the
  // script's step from densities to the ramp.
  for (int k = 0; k <= static_cast<int>(kPictureDecades); ++k) {
    const float y = kPictureTop + kPictureArea * static_cast<float>(k) / kPictureDecades;
    AddLine(out, scale_x + 14.0f, y, scale_x + 18.0f, y, "tick");
    AddText(out, scale_x + 20.0f, y + 4.0f, "start", Number(largest * std::pow(10.0f, -static_cast<float>(k)), 4),
            "class=\"scale-label\"");
  }
  AddText(out, scale_x, kPictureTop - 12.0f, "start", "m\u00b2/Hz, log", "class=\"axis-name\"");
  // Starts at the left edge as a placeholder. The script moves it to the time of the record drawn,
  // or hides it if that record has no date.
  AddLine(out, kPictureLeft, kPictureHeightTop, kPictureLeft, kPictureTop + kPictureArea, "picture-cursor");
  CloseSvg(out);
  // The canvas has the size of the picture area, 706 by 220, and lies on it by its left and top.
  // These are measured from the enclosing box, so the svg must remain the first thing in that box.
  out += "<canvas class=\"picture\" width=\"" + Number(w, 0) + "\" height=\"" + Number(kPictureArea, 0) +
         "\" style=\"left:" + Number(kPictureLeft, 0) + "px;top:" + Number(kPictureTop, 0) + "px\" data-columns=\"" +
         std::to_string(grid.picture.columns.size()) + "\"></canvas>\n</div>\n";
}

// ---------------------------------------------------------------- the numbers

template <typename T>
void AppendNumbers(std::string& out, const std::vector<T>& values) {
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    // Indexes, such as those of a set's files, are written as whole numbers. Other values go
    // through AppendJsonNumber; the script counts on null for a missing one.
    if constexpr (std::is_integral_v<T>) out += std::to_string(values[i]);
    else AppendJsonNumber(out, values[i]);
  }
  out += ']';
}

void AppendKey(std::string& out, const char* key) {
  AppendJsonString(out, key);
  out += ':';
}

// Writes the reduced numbers behind the panels. The script does not read them, since the panels
// are drawn here once and stay as they are. The breaks appear as pairs under "gaps"; the points'
// own gap_before is not written.
void AppendSeriesJson(std::string& out, const Series& series) {
  out += '{';
  AppendKey(out, "file");
  AppendJsonString(out, series.file);
  out += ',';
  AppendKey(out, "quantity");
  AppendJsonString(out, QuantityName(series.quantity));
  out += ',';
  AppendKey(out, "unit");
  AppendJsonString(out, QuantityUnit(series.quantity));
  out += ',';
  AppendKey(out, "plane");
  AppendJsonString(out, series.plane == Plane::kFull ? "full" : "half");
  out += ",\"values\":" + std::to_string(series.values) + ",\"missing\":" + std::to_string(series.missing);
  out += ",\"interval_hours\":";
  AppendJsonNumber(out, series.interval_hours);
  out += ",\"gaps\":[";
  for (size_t i = 0; i < series.gaps.size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    AppendJsonNumber(out, series.gaps[i].from);
    out += ',';
    AppendJsonNumber(out, series.gaps[i].to);
    out += ']';
  }
  out += ']';
  out += ",\"points\":[";
  for (size_t i = 0; i < series.points.size(); ++i) {
    if (i > 0) out += ',';
    // A point is an array of three, in the order hours, smallest, largest, to keep long series
    // short in the page.
    out += '[';
    AppendJsonNumber(out, series.points[i].hours);
    out += ',';
    AppendJsonNumber(out, series.points[i].min);
    out += ',';
    AppendJsonNumber(out, series.points[i].max);
    out += ']';
  }
  out += "]}";
}

// Writes what the script needs to redraw a grid. The edges and the direction step are worked out
// here and passed on, so that the script does not need a second version of those rules.
void AppendGridJson(std::string& out, const PolarGrid& grid) {
  out += '{';
  AppendKey(out, "file");
  AppendJsonString(out, grid.file);
  out += ',';
  AppendKey(out, "frame");
  AppendJsonString(out, grid.frame == SpectrumFrame::kModel ? "model" : "nautical");
  out += ',';
  AppendKey(out, "wind_frame");
  AppendJsonString(out, grid.wind_frame);
  out += ",\"record_count\":" + std::to_string(grid.record_count) + ",\"frequencies\":";
  AppendNumbers(out, grid.frequencies);
  out += ",\"edges\":";
  AppendNumbers(out, FrequencyEdges(grid.frequencies));
  out += ",\"directions\":";
  AppendNumbers(out, grid.directions);
  out += ",\"direction_step\":";
  AppendJsonNumber(out, DirectionStep(static_cast<int>(grid.directions.size())));
  out += ",\"picture\":{\"column_hours\":";
  AppendJsonNumber(out, grid.picture.column_hours);
  out += ",\"interval_hours\":";
  AppendJsonNumber(out, grid.picture.interval_hours);
  // Fixes the top of the colours for the whole file; the script counts the decades down from its
  // logarithm.
  out += ",\"largest\":";
  AppendJsonNumber(out, LargestOfPicture(grid.picture));
  out += ",\"columns\":[";
  for (size_t i = 0; i < grid.picture.columns.size(); ++i) {
    if (i > 0) out += ',';
    // A column is a pair of its start and its densities, which the script reads as column[0] and
    // column[1].
    out += '[';
    AppendJsonNumber(out, grid.picture.columns[i].hours);
    out += ',';
    AppendNumbers(out, grid.picture.columns[i].densities);
    out += ']';
  }
  out += "]}";
  out += ",\"default\":" + std::to_string(DefaultRecord(grid)) + ",\"records\":[";
  for (size_t i = 0; i < grid.records.size(); ++i) {
    const PolarRecord& r = grid.records[i];
    if (i > 0) out += ",\n";
    out += "{\"stamp\":" + std::to_string(r.stamp) + ",\"date\":";
    AppendJsonString(out, StampDate(r.stamp));
    out += ",\"hours\":";
    // A stamp that is no date gives null. The script then hides the cursor for this record and
    // passes over it when it looks for the record nearest to a click.
    if (const std::optional<double> hours = StampHours(r.stamp)) AppendJsonNumber(out, *hours);
    else out += "null";
    out += ",\"line\":" + std::to_string(r.line) + ",\"reason\":";
    AppendJsonString(out, r.reason);
    out += ",\"height\":";
    AppendJsonNumber(out, r.height);
    out += ",\"wind_speed\":";
    AppendJsonNumber(out, r.wind_speed);
    out += ",\"wind_direction\":";
    AppendJsonNumber(out, r.wind_direction);
    out += ",\"peak_frequency\":";
    AppendJsonNumber(out, r.peak_frequency);
    out += ",\"frequency_spectrum\":";
    AppendNumbers(out, r.frequency_spectrum);
    out += ",\"densities\":";
    // Kept in the record's own order, frequency after frequency: with 36 directions the density of
    // frequency 2 and direction 5 is number 2 * 36 + 5 = 77, which is how the script finds it.
    AppendNumbers(out, r.densities);
    // Written for each record of the grid or for none, just as AppendParameters adds its rows, so
    // that the values meet the right cells.
    if (HasDiagnostics(grid)) {
      out += ",\"diagnostics\":[";
      const std::vector<std::string> values = DiagnosticsValues(r);
      for (size_t k = 0; k < values.size(); ++k) {
        if (k > 0) out += ',';
        AppendJsonString(out, values[k]);
      }
      out += ']';
    }
    out += '}';
  }
  out += "]}";
}

}  // namespace

// Collects the files, the time axis, the boundaries, the notes, the shared geometry, the series
// and the spectra in one object. The script reads "axis", "polar" and "spectra" by these names.
// The arrays keep the order of PageData, because indexes refer to them: a set's "files" and a
// section's data-grid.
std::string PageJson(const PageData& page) {
  std::string out = "{\"files\":[";
  for (size_t i = 0; i < page.files.size(); ++i) {
    const FileSummary& f = page.files[i];
    if (i > 0) out += ',';
    out += '{';
    AppendKey(out, "name");
    AppendJsonString(out, f.name);
    out += ',';
    AppendKey(out, "layout");
    AppendJsonString(out, f.layout);
    out += ",\"records\":" + std::to_string(f.records) + ",\"first_stamp\":" + std::to_string(f.first_stamp) +
           ",\"last_stamp\":" + std::to_string(f.last_stamp) + '}';
  }
  out += "],\n\"axis\":{\"start_hours\":";
  AppendJsonNumber(out, page.axis.start_hours);
  out += ",\"end_hours\":";
  AppendJsonNumber(out, page.axis.end_hours);
  out += ",\"column_hours\":";
  AppendJsonNumber(out, page.axis.column_hours);
  // The reduction factor of the first boundary, and each boundary's own.
  out += "},\n\"reduction_factor\":";
  // Null if the first boundary has no factor, even if a later one has; those stand with their own
  // set below.
  if (!page.sets.empty() && page.sets[0].reduction_factor) AppendJsonNumber(out, *page.sets[0].reduction_factor);
  else out += "null";
  out += ",\n\"sets\":[";
  for (size_t i = 0; i < page.sets.size(); ++i) {
    const BoundarySet& set = page.sets[i];
    if (i > 0) out += ',';
    out += '{';
    AppendKey(out, "name");
    AppendJsonString(out, set.name);
    out += ",\"files\":";
    AppendNumbers(out, set.files);
    out += ",\"reduction_factor\":";
    if (set.reduction_factor) AppendJsonNumber(out, *set.reduction_factor);
    else out += "null";
    out += '}';
  }
  out += "],\n\"notes\":[";
  for (size_t i = 0; i < page.notes.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, page.notes[i]);
  }
  out += "],\n\"conventions\":[";
  for (size_t i = 0; i < std::size(kConventions); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, kConventions[i]);
  }
  out += "],\n\"polar\":{\"cx\":";
  AppendJsonNumber(out, kPolarCx);
  out += ",\"cy\":";
  AppendJsonNumber(out, kPolarCy);
  out += ",\"radius\":";
  AppendJsonNumber(out, kPolarRadius);
  out += ",\"ramp\":[";
  for (size_t i = 0; i < kRamp.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, kRamp[i]);
  }
  out += "],\"unreadable\":";
  AppendJsonString(out, kUnreadableFill);
  out += ",\"spectrum\":{\"width\":" + std::to_string(kSpectrumWidth) + ",\"height\":" +
         std::to_string(kSpectrumHeight) + ",\"left\":";
  AppendJsonNumber(out, kSpectrumLeft);
  out += ",\"right\":";
  AppendJsonNumber(out, kSpectrumRight);
  out += ",\"top\":";
  AppendJsonNumber(out, kSpectrumTop);
  out += ",\"bottom\":";
  AppendJsonNumber(out, kSpectrumBottom);
  out += "},\"picture\":{\"left\":";
  AppendJsonNumber(out, kPictureLeft);
  out += ",\"top\":";
  AppendJsonNumber(out, kPictureTop);
  out += ",\"width\":";
  // The width of the plot itself, 706, and not of the svg. The "spectrum" block above differs: it
  // gives the whole size and leaves the margins for the script to subtract.
  AppendJsonNumber(out, static_cast<float>(kPictureWidth) - kPictureLeft - kPictureRight);
  out += ",\"height\":";
  AppendJsonNumber(out, kPictureArea);
  out += ",\"decades\":";
  AppendJsonNumber(out, kPictureDecades);
  out += "}},\n\"series\":[";
  for (size_t i = 0; i < page.series.size(); ++i) {
    if (i > 0) out += ",\n";
    AppendSeriesJson(out, page.series[i]);
  }
  out += "],\n\"spectra\":[";
  for (size_t i = 0; i < page.spectra.size(); ++i) {
    if (i > 0) out += ",\n";
    AppendGridJson(out, page.spectra[i]);
  }
  out += "]}";
  return out;
}

// The boundaries and the period the files cover: "sw: 2019-02-06 01:00 to 2019-02-10 11:00".
std::string PageTitle(const PageData& page) {
  // The period runs from the earliest first record to the latest last one, which may belong to
  // different files. It is taken from the files' summaries, so it can be longer than the period of
  // any single file.
  std::optional<double> first;
  std::optional<double> last;
  for (const FileSummary& f : page.files) {
    // The stamps of a file without records are 0 and say nothing about time.
    if (f.records == 0) continue;
    const std::optional<double> a = StampHours(f.first_stamp);
    const std::optional<double> b = StampHours(f.last_stamp);
    // A stamp that is no date gives no hours and is left out, so one bad record at a file's start
    // does not spoil the title.
    if (a && (!first || *a < *first)) first = a;
    if (b && (!last || *b > *last)) last = b;
  }
  std::string names;
  for (const BoundarySet& set : page.sets) names += (names.empty() ? "" : ", ") + set.name;
  // Both ends are needed for a period; with one of them missing the title says that there are no
  // dated records.
  return names + ": " + (first && last ? DateText(*first) + " to " + DateText(*last) : std::string("no dated records"));
}

std::string RenderPage(const PageData& page) {
  const std::string title = PageTitle(page);

  std::string out;
  // Room for a megabyte at the start saves many rounds of growing and copying while the pieces are
  // added. A larger page still grows as needed.
  out.reserve(1 << 20);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + EscapeMarkup(title) +
         "</title>\n<style>\n" + std::string(kPageStyle) + "</style>\n</head>\n<body>\n";
  out += "<h1>" + EscapeMarkup(title) + "</h1>\n";
  // Written once ahead of the sections, whose colour scales refer to the gradient by its id.
  AppendRampGradient(out);
  out += "<table class=\"files\"><tr><th>file</th><th>boundary</th><th>layout</th><th>records</th><th>first</th>"
         "<th>last</th></tr>\n";
  for (const FileSummary& f : page.files) {
    out += "<tr><td>" + EscapeMarkup(f.name) + "</td><td>" + EscapeMarkup(SetName(f.name)) + "</td><td>" +
           EscapeMarkup(f.layout) + "</td><td>" +
           std::to_string(f.records) + "</td><td>" + (f.records ? StampDate(f.first_stamp) : "") + "</td><td>" +
           (f.records ? StampDate(f.last_stamp) : "") + "</td></tr>\n";
  }
  out += "</table>\n<section id=\"conventions\">\n<h2>Conventions</h2>\n<ul>\n";
  for (const char* convention : kConventions) out += "<li>" + EscapeMarkup(convention) + "</li>\n";
  out += "</ul>\n</section>\n";
  if (!page.notes.empty()) {
    out += "<section id=\"notes\">\n<h2>Notes on the input</h2>\n<ul>\n";
    for (const std::string& note : page.notes) out += "<li class=\"note\">" + EscapeMarkup(note) + "</li>\n";
    out += "</ul>\n</section>\n";
  }
  AppendSeriesSection(out, page);
  AppendEstimatorSection(out, page);
  if (!page.spectra.empty()) out += "<h2>Directional spectra</h2>\n";
  // Two or more full 2-D files (the same buoy run with two estimators, say) are drawn
  // side by side, the same record of each: choosing a record in one chooses it in all.
  std::vector<size_t> full_2d;
  // The nautical frame is the mark of a full 2-D file here. A single one stays among the others;
  // from two on they are left out of the first loop and drawn in the second, so no spectrum
  // appears twice.
  for (size_t i = 0; i < page.spectra.size(); ++i) {
    if (page.spectra[i].frame == SpectrumFrame::kNautical) full_2d.push_back(i);
  }
  for (size_t i = 0; i < page.spectra.size(); ++i) {
    if (full_2d.size() >= 2 && page.spectra[i].frame == SpectrumFrame::kNautical) continue;
    // Passes the position in page.spectra, also in the second loop, so that leaving some out does
    // not shift the link between a section and its numbers.
    AppendSpectrumSection(out, page, page.spectra[i], i);
  }
  if (full_2d.size() >= 2) {
    std::string names;
    for (size_t i : full_2d) names += (names.empty() ? "" : ", ") + page.spectra[i].file;
    // The script looks for the class "side-by-side" two levels above a spectrum section. The row
    // in between must therefore remain the sections' direct parent, or choosing a record would no
    // longer reach the neighbours.
    out += "<section class=\"side-by-side\">\n<h2>Side by side: " + EscapeMarkup(names) +
           "</h2>\n<p class=\"frame-note\">The same record of each full-circle spectrum file: choosing a record "
           "in one chooses the record of the same time in the others.</p>\n<div class=\"row\">\n";
    for (size_t i : full_2d) AppendSpectrumSection(out, page, page.spectra[i], i);
    out += "</div>\n</section>\n";
  }
  // The numbers and the script come last, because the script runs as soon as it is parsed and
  // looks up the data and the sections at once. kPageDataId must be the id the script asks for,
  // "quellan-data".
  out += "<script type=\"application/json\" id=\"" + std::string(kPageDataId) + "\">\n" + PageJson(page) +
         "\n</script>\n<script>\n" + std::string(kPageScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace quellan
