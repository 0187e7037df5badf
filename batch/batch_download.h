// A batch of hits to download into one folder. A resolver thread takes the waiting hits a round
// at a time (up to `resolve_round` of them, resolved at once, with optional hooks around each
// round: the window holds g_lock for a round, so that a search waits for one round only) and
// hands their download addresses to `concurrency` download threads. Each download runs a
// DownloadJob (probe, then NAME.part, resumed when a .part of the same address is there) and is
// named after its title (download_file_name). Items can be cancelled and retried one by one; a
// cancelled download keeps its .part. No Qt.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/name_claims.h"
#include "download/download_job.h"

namespace tolvaren {

struct BatchItem {
  std::string title;  // UTF-8; blank when the hit has none (the server's name is used then)
  std::string link;   // UTF-8, what the resolve function takes
};

// The download address of an item (UTF-8), or why there is none.
struct ItemResolution {
  std::string address;
  std::string reason;  // set on failure
  bool ok() const { return reason.empty(); }
};

// Resolves one item; `cancel` becomes true when the item or the batch is cancelled. Runs on the
// batch's own threads, several at once.
using ResolveFunction =
    std::function<ItemResolution(const BatchItem& item, const std::atomic<bool>& cancel)>;

enum class ItemPhase { waiting, resolving, downloading, saved, failed };

struct ItemState {
  ItemPhase phase = ItemPhase::waiting;
  std::string name;                // the file's name once the download has one
  DownloadProgress progress;       // while downloading
  std::filesystem::path saved_as;  // when saved
  std::string reason;              // when failed (UTF-8)
  bool cancelled = false;          // failed because it was cancelled (a .part may be kept)
};

struct BatchSettings {
  std::filesystem::path folder;  // must exist
  int concurrency = 2;           // downloads at once
  int resolve_round = 4;         // resolutions per round, run at once
  // Run on the resolver thread before and after each round; either may be empty. `stopping`
  // becomes true when the batch is being destroyed: a hook that waits should give up then.
  std::function<void(const std::atomic<bool>& stopping)> round_begins;
  std::function<void()> round_ends;
  DownloadSettings download;
};

// Called on every change of an item, on the thread that made it, with the batch's lock held:
// it must not call into the batch, and should return soon.
using ItemCallback = std::function<void(size_t index, const ItemState& state)>;

class BatchDownload {
 public:
  BatchDownload(std::vector<BatchItem> items, BatchSettings settings, ResolveFunction resolve,
                ItemCallback on_change);
  // Cancels every item and waits for the threads; .part files stay.
  ~BatchDownload();
  BatchDownload(const BatchDownload&) = delete;
  BatchDownload& operator=(const BatchDownload&) = delete;

  // Starts the threads; the items are waiting until then.
  void start();

  size_t size() const { return slots_.size(); }
  const BatchItem& item(size_t index) const { return slots_[index]->item; }
  ItemState state(size_t index) const;

  // Stops the item: a waiting one fails at once, a resolving or downloading one as soon as its
  // request stops. Does nothing for a saved or failed item.
  void cancel(size_t index);
  // Puts a failed item back to waiting; does nothing otherwise.
  void retry(size_t index);
  void cancel_all();

  // True once every item is saved or failed; waits up to `timeout` for that.
  bool wait_until_done(std::chrono::milliseconds timeout);

 private:
  enum class Step { to_resolve, resolving, to_download, downloading, saved, failed };
  struct Slot {
    BatchItem item;
    Step step = Step::to_resolve;
    ItemState state;
    std::string address;
    std::atomic<bool> cancel{false};
    DownloadJob* job = nullptr;  // while downloading
  };

  void resolve_loop();
  void resolve_one(size_t index);
  void download_loop();
  void download_one(size_t index, std::unique_lock<std::mutex>& lock);
  // Moves a slot to `step` and reports its state. Requires mutex_.
  void enter(size_t index, Step step);
  void fail(size_t index, std::string reason, bool cancelled);  // requires mutex_
  bool all_done() const;                                         // requires mutex_

  const BatchSettings settings_;
  const ResolveFunction resolve_;
  const ItemCallback on_change_;
  std::vector<std::unique_ptr<Slot>> slots_;
  NameClaims names_;
  mutable std::mutex mutex_;
  std::condition_variable work_;  // something to resolve or download, or stopping
  std::condition_variable done_;  // an item reached saved or failed
  bool stopping_ = false;
  std::atomic<bool> stopping_flag_{false};  // set first in the destructor, for the round hook
  std::vector<std::thread> threads_;
};

}  // namespace tolvaren
