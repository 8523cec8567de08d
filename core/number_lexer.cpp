/*
 * Scans number text once from left to right and returns the characters for std::from_chars without
 * converting them. The skip helpers return where they stopped, so an unchanged position means
 * nothing was found. The result views the caller's text or buffer and must not outlive it.
 */
#include "core/number_lexer.h"

#include <algorithm>

namespace quellan {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

size_t SkipSign(std::string_view text, size_t pos) {
  return pos < text.size() && (text[pos] == '+' || text[pos] == '-') ? pos + 1 : pos;
}

}  // namespace

std::optional<std::string_view> LexReal(std::string_view text, NumberBuffer& buffer) {
  // Also keeps the copy below within buffer; a text of exactly 128 characters is refused.
  if (text.size() >= kMaxNumberLength) return std::nullopt;
  size_t pos = SkipSign(text, 0);
  const size_t integer_start = pos;
  pos = SkipDigits(text, pos);
  bool digits = pos > integer_start;
  if (pos < text.size() && text[pos] == '.') {
    const size_t fraction_start = ++pos;
    pos = SkipDigits(text, pos);
    // "5." and ".5" pass, a lone "." does not.
    digits = digits || pos > fraction_start;
  }
  if (!digits) return std::nullopt;
  size_t exponent = std::string_view::npos;  // where the exponent letter stands
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E' || text[pos] == 'd' || text[pos] == 'D')) {
    exponent = pos;
    pos = SkipSign(text, pos + 1);
    const size_t exponent_digits = pos;
    pos = SkipDigits(text, pos);
    if (pos == exponent_digits) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  const bool plus = text.front() == '+';
  const bool fortran = exponent != std::string_view::npos && (text[exponent] == 'd' || text[exponent] == 'D');
  if (!plus && !fortran) return text;  // from_chars reads it as it stands
  const std::string_view kept = plus ? text.substr(1) : text;
  std::copy(kept.begin(), kept.end(), buffer.begin());
  // Without the plus the letter stands one place earlier: "+1.5D3" has its D at 4, written at 3,
  // giving "1.5e3".
  if (fortran) buffer[exponent - (plus ? 1 : 0)] = 'e';
  return std::string_view(buffer.data(), kept.size());
}

std::optional<std::string_view> LexWholeNumber(std::string_view text) {
  if (text.size() >= kMaxNumberLength) return std::nullopt;
  const size_t start = SkipSign(text, 0);
  const size_t end = SkipDigits(text, start);
  if (end == start || end != text.size()) return std::nullopt;
  // A digit was found, so text is not empty and front() is valid.
  return text.front() == '+' ? text.substr(1) : text;
}

}  // namespace quellan
