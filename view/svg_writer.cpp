/*
 * Builds markup by appending to a string the caller owns. Of the element functions only AddText
 * escapes its text, so attributes, classes and path data must arrive ready for markup. Elements go
 * between OpenSvg and CloseSvg, and path data is gathered with MoveTo and LineTo before AddPath
 * writes it. The JSON functions work apart from these, with their own escaping.
 */
#include "view/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quellan {

std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // The input is read in one pass, so the ampersands of the entities written are not escaped
      // again.
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

void AppendCoordinate(std::string& out, float value) {
  // Tenths as an integer, so that -0.04 prints "0" and no locale is consulted.
  // Far outside any plot (a value of 1e30 on an axis of metres) or not a number, a
  // coordinate is held at a million pixels, which no tenths overflow.
  const double held = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), -1e6, 1e6);
  const long tenths = std::lround(held * 10.0);
  // The sign is written apart because the whole part of -3 tenths is 0 and would lose it: -0.3
  // prints as "-", "0", ".3".
  if (tenths < 0) out += '-';
  const long magnitude = tenths < 0 ? -tenths : tenths;
  out += std::to_string(magnitude / 10);
  // Whole values get no decimal: 12.0 is 120 tenths and prints 12, while 12.46 rounds to 125 and
  // prints 12.5.
  if (magnitude % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + magnitude % 10);
  }
}

void AppendJsonNumber(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[32];
  // to_chars adds no terminating null, so the text is appended only up to the end it reports.
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[32];
  // Converted as a double, since going through the float version would round the value to about
  // seven digits.
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '&') {
      // Inside <script> an unescaped "<" may start "</script>" or "<!--", which ends
      // or bends the script's text; JSON reads the escapes back as the same characters.
      char escaped[8];
      // The escape is six characters plus a null. The unsigned cast in the test above keeps UTF-8
      // bytes, negative where char is signed, from counting as control characters.
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

void OpenSvg(std::string& out, int width, int height, std::string_view attributes) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
         " " + h + "\" ";
  out += attributes;
  out += ">\n";
}

void CloseSvg(std::string& out) { out += "</svg>\n"; }

void AddLine(std::string& out, float x1, float y1, float x2, float y2, std::string_view css_class) {
  out += "<line x1=\"";
  AppendCoordinate(out, x1);
  out += "\" y1=\"";
  AppendCoordinate(out, y1);
  out += "\" x2=\"";
  AppendCoordinate(out, x2);
  out += "\" y2=\"";
  AppendCoordinate(out, y2);
  out += "\" class=\"";
  out += css_class;
  out += "\"/>\n";
}

void AddRect(std::string& out, float x, float y, float width, float height, std::string_view attributes) {
  out += "<rect x=\"";
  AppendCoordinate(out, x);
  out += "\" y=\"";
  AppendCoordinate(out, y);
  out += "\" width=\"";
  AppendCoordinate(out, width);
  out += "\" height=\"";
  AppendCoordinate(out, height);
  out += "\" ";
  out += attributes;
  out += "/>\n";
}

void AddText(std::string& out, float x, float y, std::string_view anchor, std::string_view text,
             std::string_view attributes) {
  out += "<text x=\"";
  AppendCoordinate(out, x);
  out += "\" y=\"";
  AppendCoordinate(out, y);
  out += "\" text-anchor=\"";
  out += anchor;
  out += "\"";
  if (!attributes.empty()) {
    out += ' ';
    out += attributes;
  }
  out += '>';
  out += EscapeMarkup(text);
  out += "</text>\n";
}

void AddPath(std::string& out, std::string_view d, std::string_view attributes) {
  out += "<path d=\"";
  out += d;
  out += "\" ";
  out += attributes;
  out += "/>\n";
}

void MoveTo(std::string& d, float x, float y) {
  // Only the first command goes without a leading space: MoveTo(0, 0) and LineTo(10, 2.5) make "M0
  // 0 L10 2.5".
  d += d.empty() ? "M" : " M";
  AppendCoordinate(d, x);
  d += ' ';
  AppendCoordinate(d, y);
}

// Needs a MoveTo before it, since SVG path data must begin with a move.
void LineTo(std::string& d, float x, float y) {
  d += " L";
  AppendCoordinate(d, x);
  d += ' ';
  AppendCoordinate(d, y);
}

}  // namespace quellan
