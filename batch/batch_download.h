// A batch of hits to download into one folder. `resolve_round` resolver threads take the
// waiting hits one after another, resolve each and probe its download address (size, the
// server's name), and hand them to `concurrency` download threads, which then only transfer:
// the few downloads at once are not kept waiting by a probe's round trip. Each download runs a
// DownloadJob (NAME.part, resumed when a .part of the same address is there) and is named after
// its title (download_file_name). Each saved file is
// recorded in the folder's index (tolvaren-index.csv) with its SHA-256, and an item whose link
// the index already shows saved in the folder is not fetched again (skip_saved): the index is
// consulted again right before each download starts, so that two batches filling one folder at
// once do not both fetch a document. A link is downloaded once per batch: an item whose link
// (written with or without its scheme) another item already has waits for that one and ends as
// already saved with it, or takes its place when it fails. Items can be cancelled and retried one
// by one; a cancelled download keeps its .part. The items wait in queues and finished ones are
// counted, so a batch's work grows with its size, not its square.
//
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_bounds.h"
#include "batch/name_claims.h"
#include "download/download_job.h"
#include "download/folder_index.h"

namespace tolvaren {

// A hit as it travels from the search (or a list line) to the batch: its title and link. The
// window's result list keeps the same two as its GBK row (HitRow of site/).
struct BatchItem {
  std::string title;  // UTF-8; blank when the hit has none (the server's name is used then)
  std::string link;   // UTF-8, what the resolve function takes
  std::string number = {};  // the hit's standard number with its year, for the index; may be blank
};

// The download address of an item (UTF-8), or why there is none.
struct ItemResolution {
  std::string address;
  std::string reason;  // set on failure
  std::string title = {};  // the hit's title as the resolver found it; names the file of an item without one
  std::string link = {};   // the hit's link as the resolver chose it, for an item without one
  std::string number = {};  // the chosen hit's standard number, for the index of an item without a link
  bool ok() const { return reason.empty(); }
};

// Resolves one item; `cancel` becomes true when the item or the batch is cancelled, and
// `on_site_wait` is told each wait the site asks for meanwhile (it shows in the item's state).
// Runs on the batch's own threads, several at once.
using ResolveFunction = std::function<ItemResolution(
    const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener& on_site_wait)>;

// already_saved: the folder's index shows the item's link saved there (skip_saved), or another
// item of the batch saved the same link; counted as done.
enum class ItemPhase { waiting, resolving, downloading, saved, failed, already_saved };

struct ItemState {
  ItemPhase phase = ItemPhase::waiting;
  std::string name;                // the file's name once the download has one
  DownloadProgress progress;       // while downloading; of a resolving item, its site_wait_seconds
  std::filesystem::path saved_as;  // when saved or already_saved
  std::string title;               // the resolver's title, when the item had none
  // When saved but the folder's index could not record it (the file stays saved).
  IndexWriteFailure index_failure = IndexWriteFailure::none;
  int index_error = 0;             // errno, for IndexWriteFailure::system
  std::string reason;              // when failed (UTF-8)
  DownloadError download_error;    // when the download failed: its kind, for a program's own words
  bool cancelled = false;          // failed because it was cancelled
  bool part_kept = false;          // failed, and the bytes it had are kept in its .part
};

struct BatchSettings {
  std::filesystem::path folder;                  // must exist
  int concurrency = kDefaultDownloadsAtOnce;     // downloads at once
  int resolve_round = kResolutionsAtOnce;        // resolutions at once
  DownloadSettings download;
  // Items whose link the folder's index shows saved (find_saved) end as already_saved, unless
  // the item names an edition (its number) and the saved row names another: a site may give a
  // new edition the old one's link. The index is read when an item is resolved and again right
  // before its download starts.
  bool skip_saved = true;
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

  // True once every item is saved, already saved or failed; waits up to `timeout` for that.
  bool wait_until_done(std::chrono::milliseconds timeout);

 private:
  // twin_wait: another item has the same link and is downloading it; this one waits for it.
  enum class Step { to_resolve, resolving, twin_wait, to_download, downloading, saved, failed, already_saved };
  struct Slot {
    BatchItem item;
    Step step = Step::to_resolve;
    ItemState state;
    std::string address;
    std::string link;  // the item's link, or the one its resolver chose
    std::string number;  // the item's number, or the one its resolver chose
    std::atomic<bool> cancel{false};
    DownloadJob* job = nullptr;  // while probing or downloading
    // The probe of the address, asked for by the resolver that found it, so that a download
    // thread only transfers; empty when the download has to ask itself (a twin taking over).
    std::optional<ProbeResult> probe;
  };

  void resolve_loop();
  void resolve_one(size_t index, std::unique_lock<std::mutex>& lock);
  // Probes the address of item `index`, just resolved and owning its link, and queues it for a
  // download thread; a cancel meanwhile fails it. Requires `lock` held; releases it meanwhile.
  void probe_for_download(size_t index, std::unique_lock<std::mutex>& lock);
  void download_loop();
  void download_one(size_t index, std::unique_lock<std::mutex>& lock);
  // Records a saved file in the folder's index; runs without the lock (the item's fields do not
  // change while it downloads).
  void record(const Slot& slot, const std::string& address, const std::string& title,
              const DownloadResult& saved, IndexWriteResult& result) const;
  // The file the folder's index shows saved for `link` (skip_saved), when it is the edition
  // `number` (blank: any). Runs without mutex_.
  std::optional<SavedFile> saved_file(const std::string& link, const std::string& number);
  // The file `name` of the folder as a download of `address` (of `size` bytes, -1: unknown)
  // left it when its run was killed before writing its row (unrecorded_download_address), as
  // the result of that download; nullopt when it is no such file. Runs without mutex_.
  std::optional<DownloadResult> unrecorded_download(const std::string& name, const std::string& address, int64_t size);
  // The folder's index, read again when it changed since the last look. Runs without mutex_.
  std::shared_ptr<const FolderIndex> current_index();
  // The file the index shows saved for the slot's link, looked for again while the file that
  // took `taken_name` may be another run's copy not yet recorded (may_await_record).
  std::optional<SavedFile> await_record(const Slot& slot, const std::string& taken_name);
  // Whether a download whose name was taken by a file that the index does not show (perhaps
  // another run's, just renamed from its .part) looks at the index again, at its `look`-th try.
  bool may_await_record(const FolderIndex& index, const std::string& taken_name, int look) const;
  // Whether item `index`, just resolved, goes on to download: false when another item has its
  // link (it then waits for that one, or is already saved with it). Requires mutex_.
  bool owns_link(size_t index);
  // Hands the outcome of item `index` (saved or failed) to the items waiting for its link.
  // Requires mutex_.
  void settle_twins(size_t index);
  // Ends item `index` as already saved at `file_name` in the folder. Requires mutex_.
  void end_already_saved(size_t index, const std::string& file_name);
  // The next item of `queue` still in `step`, taken out of the queue; nullopt when none is.
  // Entries of items that moved on meanwhile (cancelled) are dropped. Requires mutex_.
  std::optional<size_t> take(std::deque<size_t>& queue, Step step);
  // Moves a slot to `step`, queues or counts it, and reports its state. Requires mutex_.
  void enter(size_t index, Step step);
  void fail(size_t index, std::string reason, bool cancelled);  // requires mutex_
  bool all_done() const { return finished_ == slots_.size(); }  // requires mutex_

  const BatchSettings settings_;
  const ResolveFunction resolve_;
  const ItemCallback on_change_;
  std::vector<std::unique_ptr<Slot>> slots_;
  NameClaims names_;
  std::mutex index_mutex_;  // guards the three below
  std::shared_ptr<const FolderIndex> index_;  // the folder's index at its last look
  std::optional<std::uintmax_t> index_size_;
  std::filesystem::file_time_type index_time_{};
  mutable std::mutex mutex_;
  // The item downloading each link (by link_key), and the items waiting for it, in order.
  std::map<std::string, size_t> link_owners_;
  std::map<std::string, std::deque<size_t>> twins_;
  std::condition_variable work_;  // something to resolve or download, or stopping
  std::condition_variable done_;  // an item reached saved or failed
  std::deque<size_t> to_resolve_;   // items waiting for a resolver (and stale entries)
  std::deque<size_t> to_download_;  // items waiting for a download thread (and stale entries)
  size_t finished_ = 0;             // items saved or failed
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tolvaren
