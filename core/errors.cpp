/*
 * Builds the text of errors that end a run and throws it. LocatedError puts file and line before
 * the message, Fail throws a message as a FatalError, and both pass their text through Printable,
 * which copies what a terminal can show and escapes other bytes one at a time.
 */
#include "core/errors.h"

namespace quellan {
namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0f];
}

bool IsContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 sequence of a printable character at
// text[at] (lead byte 0x80 or above), or 0 when there is none: overlong forms,
// surrogates, code points above U+10FFFF and the C1 controls count as none.
size_t PrintableSequence(std::string_view text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  char32_t code = 0;
  // 0xc0 and 0xc1 could only begin overlong forms, so leaving them out here spares the two-byte
  // length from the overlong test below.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the following bytes without a bounds check.
  if (at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if (!IsContinuation(byte(k))) return 0;
    code = (code << 6) | (byte(k) & 0x3fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  const bool c1_control = code >= 0x80 && code <= 0x9f;
  if (overlong || surrogate || c1_control || code > 0x10ffff) return 0;
  return length;
}

}  // namespace

// Text from LocatedError passes through Printable a second time here; the escapes survive because
// backslashes and hex digits are plain ASCII.
void Fail(const std::string& message) { throw FatalError(Printable(message)); }

std::string LocatedError(std::string_view file, long line, std::string_view what) {
  std::string text = Printable(file);
  text += ':';
  text += std::to_string(line);
  text += ": ";
  text += Printable(what);
  return text;
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7f) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    const size_t length = byte >= 0x80 ? PrintableSequence(text, at) : 0;
    if (length == 0) {
      AppendEscaped(out, byte);
      // Only one byte is passed over, so the next is judged afresh: 0xe2 followed by A comes out
      // as \xe2A.
      ++at;
      continue;
    }
    out.append(text, at, length);
    at += length;
  }
  return out;
}

}  // namespace quellan
