#pragma once
// Reads an archive text back with menu item 1's own reader, for the round trips.

#include <string>
#include <vector>

#include "core/notices.h"
#include "support/files.h"
#include "ndbc/ndbc_reader.h"

namespace quellan::testing_archive {

/// What item 1's reader made of an archive file.
struct ReadBack {
  std::vector<NdbcObservation> observations;  // parameter events, in file order
  std::vector<NdbcSpectrum> spectra;          // completed spectra, in file order
  std::string console;                        // the reader's notices, one per line
  NdbcRunEnd end = NdbcRunEnd::kNotYet;       // why the run ended
};

inline ReadBack ReadArchive(const std::filesystem::path& path) {
  ReadBack back;
  CollectedNotices notices;
  NdbcReader reader = StartNdbcReader(OpenInputFile(path.string()), NdbcWindow{});
  for (;;) {
    const NdbcEventKind kind = NextNdbcEvent(reader, notices);
    if (kind == NdbcEventKind::kEnd) break;
    if (kind == NdbcEventKind::kSpectrum) back.spectra.push_back(reader.spectrum);
    if (kind == NdbcEventKind::kParameters) back.observations.push_back(reader.observation);
  }
  back.end = reader.end;
  for (const std::string& line : notices.lines()) back.console += line + "\n";
  return back;
}

inline ReadBack ReadArchiveText(const std::string& text) {
  test::TempFolder folder;
  test::WriteText(folder / "archive.arc", text);
  return ReadArchive(folder / "archive.arc");
}

}  // namespace quellan::testing_archive
