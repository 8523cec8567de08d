#pragma once
// Small NDBC data files for the importer tests, and the way to the shared real ones.

#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"

namespace quellan::testing_import {

/// A real NDBC file of the tests (see tests/data/README.md).
inline std::string DataFile(const std::string& relative) { return std::string(QUELLAN_TEST_DATA) + "/" + relative; }

/// Writes `text` gzip-compressed.
inline void WriteGzip(const std::filesystem::path& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

/// The message of the FatalError that `run` throws, or "no error".
template <typename Run>
std::string ErrorOf(Run run) {
  try {
    run();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace quellan::testing_import
