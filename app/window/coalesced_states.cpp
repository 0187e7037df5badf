/*
 * Merges item changes under one mutex: put either overwrites an item's pending entry, found
 * through slot_of_, or appends a new one, and take resets those slots and hands the whole list
 * over.
 */
#include "app/window/coalesced_states.h"

namespace tolvaren {

bool CoalescedStates::put(size_t index, const ItemState& state) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (index >= slot_of_.size()) return false;
  if (slot_of_[index] >= 0) {
    changes_[static_cast<size_t>(slot_of_[index])].second = state;
    return false;
  }
  slot_of_[index] = static_cast<std::int32_t>(changes_.size());
  changes_.emplace_back(index, state);
  return changes_.size() == 1;
}

std::vector<std::pair<size_t, ItemState>> CoalescedStates::take() {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& change : changes_) slot_of_[change.first] = -1;
  return std::exchange(changes_, {});
}

}  // namespace tolvaren
