// The latest state of each changed item of a batch, put by the batch's threads and taken by the
// GUI thread: however often an item changes between two takes, the list shows it once, and the
// memory held is at most one state per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "batch/batch_download.h"

namespace tolvaren {

class CoalescedStates {
 public:
  explicit CoalescedStates(size_t items) : slot_of_(items, -1) {}

  // Keeps `state` as the item's latest. True when it is the first change since the last take:
  // the caller then asks the GUI thread to take. Any thread; an index out of range is dropped.
  bool put(size_t index, const ItemState& state);
  // The changed items' latest states, in the order they first changed since the last take.
  std::vector<std::pair<size_t, ItemState>> take();

 private:
  std::mutex mutex_;
  std::vector<std::pair<size_t, ItemState>> changes_;
  std::vector<std::int32_t> slot_of_;  // the item's place in changes_; -1 when unchanged
};

}  // namespace tolvaren
