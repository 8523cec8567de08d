#pragma once
// The names of the files a converter writes beside the one it was given.

#include <span>
#include <string>
#include <string_view>

namespace quellan {

/// Where the suffix goes: after the first "." only (Orvane converters), or after
/// the first "." or blank, whichever comes first (buoy converters).
enum class CompanionStop { kDot, kDotOrBlank };

/// `typed` with the three characters after its first stop replaced by `suffix`
/// (the rest of the name stays: a.b.eng gives a.txtng), the stop being searched
/// in the file-name part only (after the last "/": ./a.eng gives ./a.txt) and
/// within the first `width` characters of the blank-padded name (a name without
/// a "." thus gets a blank and the suffix in the buoy converters: "abc txt").
/// When no stop lies within the width, or the result would be `typed` itself,
/// "." and the suffix are appended to the whole name instead, so that no
/// companion ever replaces the file it was derived from.
[[nodiscard]] std::string CompanionName(std::string_view typed, int width, CompanionStop stop,
                                        std::string_view suffix);

/// Ends the run before any file is created or emptied when one of `outputs` would
/// destroy something: the input (its records are still to be read), another output
/// (compared as files: the same path, a "./" form, a symbolic link), or a directory;
/// or when a name holds a NUL byte (the file would get another name).
void CheckOutputNames(const std::string& input, std::span<const std::string> outputs);

/// The same for a run of several inputs (an import of a station's files).
void CheckOutputNames(std::span<const std::string> inputs, std::span<const std::string> outputs);

}  // namespace quellan
