/*
 * Thins a stream of records of unknown length in one pass: a stride sets which indexes are kept,
 * and it doubles whenever the spaced list outgrows its limit. For each record the caller asks
 * WantsNext, then calls either OfferRecord or PassRecord. Both advance the same counter, so a
 * record skipped without PassRecord would shift all later indexes.
 */
#include "view/record_picker.h"

#include <algorithm>

namespace quellan {
namespace {

bool IsAsked(const RecordPicker& picker, int stamp) {
  return std::find(picker.asked.begin(), picker.asked.end(), stamp) != picker.asked.end();
}

bool IsFound(const RecordPicker& picker, int stamp) {
  return std::any_of(picker.found.begin(), picker.found.end(),
                     [stamp](const PolarRecord& record) { return record.stamp == stamp; });
}

// Strictly greater, so of equal heights the earliest record stays the highest.
bool IsHigher(const RecordPicker& picker, float height) {
  return !picker.highest || height > picker.highest->height;
}

}  // namespace

RecordPicker MakeRecordPicker(const std::vector<int>& asked, long values_per_record) {
  RecordPicker picker;
  picker.asked = asked;
  // The max avoids a division by zero. A grid of 64 x 144 has 9216 values, so 21 records fit; one
  // of 42 x 35 would fit 136, which the clamp cuts to 48.
  const long fits = kSpacedValueBudget / std::max(1L, values_per_record);
  picker.spaced_limit = static_cast<int>(std::clamp(fits, 1L, static_cast<long>(kMostSpacedRecords)));
  return picker;
}

// Repeats the tests of OfferRecord, so the two must change together. Here offered is still the
// index the next record will get.
bool WantsNext(const RecordPicker& picker, int stamp, float height) {
  if (!picker.asked.empty()) return IsAsked(picker, stamp) && !IsFound(picker, stamp);
  return picker.offered % picker.stride == 0 || IsHigher(picker, height);
}

void PassRecord(RecordPicker& picker) { ++picker.offered; }

void OfferRecord(RecordPicker& picker, PolarRecord record) {
  const long index = picker.offered++;
  if (!picker.asked.empty()) {
    if (IsAsked(picker, record.stamp) && !IsFound(picker, record.stamp)) picker.found.push_back(std::move(record));
    return;
  }
  if (IsHigher(picker, record.height)) {
    // Copied, not moved, because the same record may also go into the spaced list below.
    picker.highest = record;
    picker.highest_index = index;
  }
  if (index % picker.stride != 0) return;
  picker.spaced.push_back(std::move(record));
  picker.spaced_index.push_back(index);
  if (picker.spaced.size() <= static_cast<size_t>(picker.spaced_limit)) return;
  // Too many: keep every second one, so the kept records stay evenly spaced.
  picker.stride *= 2;
  size_t kept = 0;
  for (size_t i = 0; i < picker.spaced.size(); ++i) {
    if (picker.spaced_index[i] % picker.stride != 0) continue;
    picker.spaced[kept] = std::move(picker.spaced[i]);
    picker.spaced_index[kept] = picker.spaced_index[i];
    ++kept;
  }
  picker.spaced.resize(kept);
  picker.spaced_index.resize(kept);
}

// Merges the highest record into the spaced ones by index: with 0, 4, 8 spaced and the highest at
// 6, the order is 0, 4, 6, 8. The default choice moves the spaced records out, so call this once,
// at the end.
std::vector<PolarRecord> PickedRecords(RecordPicker& picker) {
  if (!picker.asked.empty()) {
    for (PolarRecord& record : picker.found) record.reason = "asked";
    return picker.found;
  }
  std::vector<PolarRecord> out;
  bool highest_placed = false;
  for (size_t i = 0; i < picker.spaced.size(); ++i) {
    const long index = picker.spaced_index[i];
    if (picker.highest && !highest_placed && picker.highest_index < index) {
      out.push_back(*picker.highest);
      out.back().reason = "highest sea";
      highest_placed = true;
    }
    if (index == picker.highest_index) {
      highest_placed = true;
      out.push_back(std::move(picker.spaced[i]));
      out.back().reason = "highest sea";
      continue;
    }
    out.push_back(std::move(picker.spaced[i]));
    out.back().reason = index == 0 ? "first" : "spaced";
  }
  // Reached when the highest record comes after the last spaced one.
  if (picker.highest && !highest_placed) {
    out.push_back(*picker.highest);
    out.back().reason = "highest sea";
  }
  return out;
}

std::vector<int> MissingAsked(const RecordPicker& picker) {
  std::vector<int> missing;
  for (int stamp : picker.asked) {
    if (!IsFound(picker, stamp)) missing.push_back(stamp);
  }
  return missing;
}

}  // namespace quellan
