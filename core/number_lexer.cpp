#include "core/number_lexer.h"

namespace quellan {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies the optional sign (dropping a plus) and returns the position after it.
size_t LexSign(std::string_view text, size_t pos, LexedNumber& out) {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-') out.chars[out.size++] = '-';
    ++pos;
  }
  return pos;
}

size_t LexDigits(std::string_view text, size_t pos, LexedNumber& out) {
  while (pos < text.size() && IsDigit(text[pos])) out.chars[out.size++] = text[pos++];
  return pos;
}

}  // namespace

std::optional<LexedNumber> LexReal(std::string_view text) {
  if (text.size() >= kMaxNumberLength) return std::nullopt;
  LexedNumber out;
  size_t pos = LexSign(text, 0, out);
  const size_t integer_start = pos;
  pos = LexDigits(text, pos, out);
  bool digits = pos > integer_start;
  if (pos < text.size() && text[pos] == '.') {
    out.chars[out.size++] = '.';
    const size_t fraction_start = ++pos;
    pos = LexDigits(text, pos, out);
    digits = digits || pos > fraction_start;
  }
  if (!digits) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E' || text[pos] == 'd' || text[pos] == 'D')) {
    out.chars[out.size++] = 'e';
    pos = LexSign(text, pos + 1, out);
    const size_t exponent_start = pos;
    pos = LexDigits(text, pos, out);
    if (pos == exponent_start) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  return out;
}

std::optional<LexedNumber> LexWholeNumber(std::string_view text) {
  if (text.size() >= kMaxNumberLength) return std::nullopt;
  LexedNumber out;
  const size_t start = LexSign(text, 0, out);
  const size_t pos = LexDigits(text, start, out);
  if (pos == start || pos != text.size()) return std::nullopt;
  return out;
}

}  // namespace quellan
