#pragma once
// Which records of a spectrum file the page keeps, chosen while the file streams by:
// the highest sea, the first record and up to a limit evenly spaced, or the stamps asked.

#include <optional>
#include <vector>

#include "view/page_data.h"

namespace quellan {

/// The most values (frequencies x directions x records) the spaced records of one file
/// may carry, so that a page stays a few megabytes: 48 half-plane records of 42 x 35,
/// about 20 full 2-D records of 64 x 144.
inline constexpr long kSpacedValueBudget = 200000;
inline constexpr int kMostSpacedRecords = 48;
/// The most values the asked records (`--records`) of one file may carry, so that the
/// page stays within kMostPageBytes however many stamps are asked: 380 records of
/// 30 x 35, 43 of 64 x 144.
inline constexpr long kAskedValueBudget = 400000;

struct RecordPicker {
  std::vector<int> asked;      // stamps asked for, sorted, each once; empty: the default choice
  long asked_limit = 0;        // the most asked records kept
  std::vector<int> left_off;   // stamps of asked records found beyond asked_limit, sorted
  int spaced_limit = kMostSpacedRecords;
  long offered = 0;            // records offered so far
  long stride = 1;             // every stride-th record is kept as spaced
  std::vector<PolarRecord> spaced;      // index multiple of stride, the first included
  std::vector<long> spaced_index;       // their indexes
  std::optional<PolarRecord> highest;   // the highest sea so far
  long highest_index = -1;
  std::vector<PolarRecord> found;       // asked records, first of each stamp
  std::vector<int> found_stamps;        // their stamps, sorted
};

/// A picker for `asked` stamps (empty: default choice) on a grid of `values_per_record`.
[[nodiscard]] RecordPicker MakeRecordPicker(const std::vector<int>& asked, long values_per_record);

/// Whether the next record offered will be kept (so the caller builds it only then).
[[nodiscard]] bool WantsNext(const RecordPicker& picker, int stamp, float height);

/// Passes over the next record (WantsNext said no) so that the spacing counts it and
/// an asked record beyond the limit is counted as left off.
void PassRecord(RecordPicker& picker, int stamp);

/// Offers the next record in file order.
void OfferRecord(RecordPicker& picker, PolarRecord record);

/// The kept records in file order, each once, its reason the first that applies
/// ("asked", "highest sea", "first", "spaced").
[[nodiscard]] std::vector<PolarRecord> PickedRecords(RecordPicker& picker);

/// The asked stamps that no record had (not those left off for the limit).
[[nodiscard]] std::vector<int> MissingAsked(const RecordPicker& picker);

}  // namespace quellan
