#pragma once
// What every fuzz target shares: the input as a file for the readers that open
// one by name, the refusal the readers are allowed, and the check that a
// contract held.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace quellan::fuzz {

/// The name of this process's scratch file (in /dev/shm when it is there, else
/// the temporary folder; removed at exit), for a target that writes it itself.
const std::string& ScratchFileName();

/// Replaces the contents of this process's scratch file with `data` and returns
/// its name. A failure to write aborts: the run would test nothing.
const std::string& WriteScratchFile(const uint8_t* data, size_t size);

/// Runs `action`; a FatalError is the readers' way of refusing bad input and
/// ends the action quietly. Any other exception escapes and is a finding.
template <typename Action>
void UnlessRefused(Action&& action) {
  try {
    action();
  } catch (const FatalError&) {
  }
}

/// Aborts with `what` when `holds` is false: a broken contract is a finding.
void Expect(bool holds, const char* what);

/// How a refusal of a data file begins: its name and line (`buoy.txt:17: `), or
/// for a netCDF file its name alone (`file.nc: `).
enum class Location { kLine, kFile };

/// Aborts, quoting `message`, unless it begins with the location in `file`.
void ExpectLocated(std::string_view message, std::string_view file, Location location);

/// Like UnlessRefused, and the refusal's message must begin with the location
/// in `file`: every error names the file and the line.
template <typename Action>
void UnlessRefusedAt(const std::string& file, Location location, Action&& action) {
  try {
    action();
  } catch (const FatalError& error) {
    ExpectLocated(error.what(), file, location);
  }
}

}  // namespace quellan::fuzz
