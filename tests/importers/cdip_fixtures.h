#pragma once
// The netCDF fixtures of the CDIP importer tests, built by ncgen from the CDL
// texts beside this file, each in the classic and the netCDF-4 kind.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace quellan::cdip_fixtures {

/// The path of fixture `name` (a CDL file's name without .cdl) built as `kind`.
inline std::string Fixture(std::string_view name, std::string_view kind) {
  return std::string(QUELLAN_CDIP_FIXTURES) + "/" + std::string(name) + "." + std::string(kind) + ".nc";
}

/// Runs a parameterised test once per netCDF kind.
inline auto Kinds() { return testing::Values("nc3", "nc4"); }

/// The message of the FatalError that `run` throws, from the file name on
/// (without the folder), or "" when it throws none.
template <typename Run>
std::string ErrorFrom(std::string_view file_name, Run run) {
  try {
    run();
  } catch (const std::exception& error) {
    const std::string text = error.what();
    const std::size_t at = text.find(file_name);
    return at == std::string::npos ? text : text.substr(at);
  }
  return "";
}

}  // namespace quellan::cdip_fixtures
