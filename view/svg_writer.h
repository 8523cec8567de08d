#pragma once
// A small writer of SVG and HTML text: elements appended to a string, coordinates with
// one decimal, text escaped.

#include <string>
#include <string_view>

namespace quellan {

/// `text` with &, <, >, " and ' escaped for HTML and SVG text and attributes.
[[nodiscard]] std::string EscapeMarkup(std::string_view text);

/// Appends `value` with one decimal ("12.5", "-0.3"); the unit of every SVG coordinate.
void AppendCoordinate(std::string& out, float value);

/// Appends the shortest text that reads back as `value` ("0.01592", "1e-05"); NaN and
/// infinities as "null" (JSON has no such number).
void AppendJsonNumber(std::string& out, float value);
void AppendJsonNumber(std::string& out, double value);

/// Appends a JSON string literal that is safe inside <script>: control characters,
/// "<", ">" and "&" are written as \u escapes.
void AppendJsonString(std::string& out, std::string_view text);

/// Opens an <svg> of `width` x `height` pixels with a matching viewBox and `attributes`
/// (written as given, e.g. `class="polar"`).
void OpenSvg(std::string& out, int width, int height, std::string_view attributes);
void CloseSvg(std::string& out);

/// A line from (x1, y1) to (x2, y2) with a class.
void AddLine(std::string& out, float x1, float y1, float x2, float y2, std::string_view css_class);

/// A rectangle with its attributes (fill, class).
void AddRect(std::string& out, float x, float y, float width, float height, std::string_view attributes);

/// Text at (x, y) anchored "start", "middle" or "end", with extra attributes.
void AddText(std::string& out, float x, float y, std::string_view anchor, std::string_view text,
             std::string_view attributes = "");

/// A path with its d and its attributes.
void AddPath(std::string& out, std::string_view d, std::string_view attributes);

/// Path commands: " M x y" and " L x y".
void MoveTo(std::string& d, float x, float y);
void LineTo(std::string& d, float x, float y);

}  // namespace quellan
