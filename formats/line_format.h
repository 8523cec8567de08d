#pragma once
// Whole lines of real fields at once, for the dense lines of the output files
// (seven densities, ten frequencies, a row of parameters).
//
// The text is exactly what AppendBlanks and AppendReal (formats/fixed_format.h)
// write field by field, for every value. Where the processor has AVX2 the
// common values go four at a time through vector registers; every value that
// path does not cover (asterisks, negative values that round to zero, NaN and
// infinities, more than eight digits before the point, fields of more than 16
// columns with their blanks) and every value on other processors is handed to
// AppendReal itself.

#include <span>
#include <string>

namespace quellan {

/// One real column of a line.
struct RealField {
  int blanks = 0;    // blanks before the number
  int width = 0;     // columns of the number, sign and point included
  int decimals = 0;  // digits after the point, 0..5
};

/// Appends every value of `values` in `field`, one after the other: the same
/// text as AppendBlanks(out, field.blanks) and AppendReal(out, value,
/// field.width, field.decimals) for each value in turn.
void AppendRealRun(std::string& out, std::span<const float> values, RealField field);

/// Appends values[i] in fields[i] for every i, as AppendRealRun does for one
/// field. Extra values or extra fields are ignored.
void AppendRealLine(std::string& out, std::span<const float> values, std::span<const RealField> fields);

/// Whether the vector path may be used where the processor has it (the
/// default); tests and benchmarks turn it off to check the exact path alone.
/// Safe from any thread; a line already being formatted may use either path.
void AllowVectorLineFormat(bool allowed);

}  // namespace quellan
