#pragma once
// The one fixed-column number formatter behind every output file.
//
// Numbers are right-aligned in their field. A real is rounded to its decimals
// (ties to even on the exact binary value, as the C library does), has a zero
// before the point only when the field has room for it, and keeps its point
// when it has no decimals ("45."). A value that does not fit its field, NaN
// and infinities included, becomes a field of asterisks, never a wider field.

#include <string>

#include "core/errors.h"

namespace quellan {

/// What a value too wide for its field becomes: a field of asterisks (the menu,
/// whose files keep the layout's own answer to it; the files count them), or a
/// FieldTooWide that ends the run before the record is written (the command line).
enum class WideFieldRule { kAsterisks, kRefuse };

/// Sets the rule for every thread; kAsterisks until set.
void SetWideFieldRule(WideFieldRule rule);

/// A value too wide for its field under WideFieldRule::kRefuse.
struct FieldTooWide : FatalError {
  FieldTooWide(double value, int width, int decimals);
  double value;
  int width;
  int decimals;
};

/// Appends what the rule makes of `value`, too wide for `width` columns with
/// `decimals` decimals: asterisks (told to NoteWideField), or a FieldTooWide thrown.
void AppendTooWide(std::string& out, double value, int width, int decimals);

/// Appends `value` right-aligned in `width` columns (asterisks when too wide).
void AppendInt(std::string& out, long long value, int width);

/// Appends `value` in `width` columns with `decimals` decimals (0..5).
/// Negative values that round to zero keep their sign ("-0.0").
void AppendReal(std::string& out, float value, int width, int decimals);

/// AppendBlanks(out, blanks) and AppendReal(out, value, width, decimals), the
/// string grown once for both.
void AppendBlanksAndReal(std::string& out, int blanks, float value, int width, int decimals);

/// Appends `count` blanks. One at a time, inline: the counts are a few, and
/// append(count, ' ') costs more than the blanks themselves.
inline void AppendBlanks(std::string& out, int count) {
  for (; count > 0; --count) out.push_back(' ');
}

}  // namespace quellan
