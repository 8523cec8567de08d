/*
 * Keeps a bounded choice of polar records while a file streams by. The caller offers or passes
 * over each record in file order, and both raise the count that fixes the spacing. With asked
 * stamps only those are kept, up to a limit; otherwise the highest record and an evenly spaced set
 * are, the set being thinned and its stride doubled when it outgrows its limit. At the end
 * PickedRecords joins the two in file order.
 */
#include "view/record_picker.h"

#include <algorithm>
#include <cmath>

namespace quellan {
namespace {

bool IsAsked(const RecordPicker& picker, int stamp) {
  return std::binary_search(picker.asked.begin(), picker.asked.end(), stamp);
}

bool IsFound(const RecordPicker& picker, int stamp) {
  return std::binary_search(picker.found_stamps.begin(), picker.found_stamps.end(), stamp);
}

// A record without a height (a density of asterisks) is never the highest sea, so that
// an unreadable first record cannot hide every later one.
bool IsHigher(const RecordPicker& picker, float height) {
  if (std::isnan(height)) return false;
  return !picker.highest || height > picker.highest->height;
}

}  // namespace

RecordPicker MakeRecordPicker(const std::vector<int>& asked, long values_per_record) {
  RecordPicker picker;
  picker.asked = asked;
  std::sort(picker.asked.begin(), picker.asked.end());
  picker.asked.erase(std::unique(picker.asked.begin(), picker.asked.end()), picker.asked.end());
  // A grid of 0 values counts as 1 so that the division is defined, and a grid larger than the
  // budget still gets room for one record.
  picker.asked_limit = std::max(1L, kAskedValueBudget / std::max(1L, values_per_record));
  const long fits = kSpacedValueBudget / std::max(1L, values_per_record);
  // 42 x 35 = 1470 values would allow 136 records and are clamped to 48; 64 x 144 = 9216 allow 21.
  picker.spaced_limit = static_cast<int>(std::clamp(fits, 1L, static_cast<long>(kMostSpacedRecords)));
  return picker;
}

bool WantsNext(const RecordPicker& picker, int stamp, float height) {
  if (!picker.asked.empty()) {
    return IsAsked(picker, stamp) && !IsFound(picker, stamp) &&
           static_cast<long>(picker.found.size()) < picker.asked_limit;
  }
  // The index tested is the count before this record, so the answer holds only until the next
  // OfferRecord or PassRecord.
  return picker.offered % picker.stride == 0 || IsHigher(picker, height);
}

void PassRecord(RecordPicker& picker, int stamp) {
  ++picker.offered;
  if (!picker.asked.empty() && static_cast<long>(picker.found.size()) >= picker.asked_limit &&
      IsAsked(picker, stamp) && !IsFound(picker, stamp) &&
      !std::binary_search(picker.left_off.begin(), picker.left_off.end(), stamp)) {
    picker.left_off.insert(std::upper_bound(picker.left_off.begin(), picker.left_off.end(), stamp), stamp);
  }
}

void OfferRecord(RecordPicker& picker, PolarRecord record) {
  const long index = picker.offered++;
  if (!picker.asked.empty()) {
    if (WantsNext(picker, record.stamp, record.height)) {
      picker.found_stamps.insert(std::upper_bound(picker.found_stamps.begin(), picker.found_stamps.end(), record.stamp),
                                 record.stamp);
      picker.found.push_back(std::move(record));
    }
    return;
  }
  if (IsHigher(picker, record.height)) {
    // Copied, not moved, because the same record may also be kept as spaced below.
    picker.highest = record;
    picker.highest_index = index;
  }
  if (index % picker.stride != 0) return;
  picker.spaced.push_back(std::move(record));
  picker.spaced_index.push_back(index);
  if (picker.spaced.size() <= static_cast<size_t>(picker.spaced_limit)) return;
  // Too many: keep every second one, so the kept records stay evenly spaced.
  picker.stride *= 2;
  // With a limit of 48 the thinning starts at index 48, the 49th record; stride 2 then leaves 0,
  // 2, ... 48, which are 25 records.
  size_t kept = 0;
  for (size_t i = 0; i < picker.spaced.size(); ++i) {
    if (picker.spaced_index[i] % picker.stride != 0) continue;
    // Never a record moved onto itself: a vector moved onto itself is left empty.
    if (kept != i) {
      picker.spaced[kept] = std::move(picker.spaced[i]);
      picker.spaced_index[kept] = picker.spaced_index[i];
    }
    ++kept;
  }
  picker.spaced.resize(kept);
  picker.spaced_index.resize(kept);
}

// Without asked stamps the spaced records are moved out of the picker, so call this once, at the
// end of the file.
std::vector<PolarRecord> PickedRecords(RecordPicker& picker) {
  if (!picker.asked.empty()) {
    for (PolarRecord& record : picker.found) record.reason = "asked";
    return picker.found;
  }
  std::vector<PolarRecord> out;
  bool highest_placed = false;
  for (size_t i = 0; i < picker.spaced.size(); ++i) {
    const long index = picker.spaced_index[i];
    // Placed before the first spaced record with a larger index: 6 among 0, 4 and 8 comes out as
    // 0, 4, 6, 8.
    if (picker.highest && !highest_placed && picker.highest_index < index) {
      out.push_back(*picker.highest);
      out.back().reason = "highest sea";
      highest_placed = true;
    }
    // A highest record that is also spaced goes out once, under the height reason even at index 0.
    if (index == picker.highest_index) {
      highest_placed = true;
      out.push_back(std::move(picker.spaced[i]));
      out.back().reason = "highest sea";
      continue;
    }
    out.push_back(std::move(picker.spaced[i]));
    out.back().reason = index == 0 ? "first" : "spaced";
  }
  if (picker.highest && !highest_placed) {
    out.push_back(*picker.highest);
    out.back().reason = "highest sea";
  }
  return out;
}

std::vector<int> MissingAsked(const RecordPicker& picker) {
  std::vector<int> missing;
  for (int stamp : picker.asked) {
    if (!IsFound(picker, stamp) && !std::binary_search(picker.left_off.begin(), picker.left_off.end(), stamp)) {
      missing.push_back(stamp);
    }
  }
  return missing;
}

}  // namespace quellan
