#include "batch/batch_download.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "download/download_error.h"
#include "download/download_name.h"
#include "download/file_name.h"
#include "download/finished_download.h"
#include "files/file_system.h"
#include "files/written_lately.h"

namespace tolvaren {

namespace {

// Whether the saved `row` is the edition `number` (blank: whichever). A row without a number
// cannot tell, so it is no item's edition: a newer edition given the old one's link is fetched.
bool is_edition(const SavedFile& row, const std::string& number) {
  return number.empty() || (!row.standard_number.empty() && row.standard_number == number);
}

// How long a download waits between two looks at a .part that another program is writing, and
// how many looks it takes before it gives up (an hour).
constexpr auto kBusyPauseStep = std::chrono::milliseconds(100);
constexpr int kBusyPauseSteps = 10;
constexpr int kMaxBusyLooks = 3600;
// How many steps a download waits for the index to record a file that took its name: a few for
// any such file, and up to half a minute while that file was written in the last minute (another
// run's download, renamed from its .part and about to be recorded, even on a loaded machine).
constexpr int kRecordLooks = 5;
constexpr int kFreshRecordLooks = 300;
constexpr auto kFreshFile = std::chrono::minutes(1);

// A batch picks its names itself: a file that takes one meanwhile sends it back to the index.
// Each file keeps its .part's record until its row is written, for a run killed in between.
BatchSettings with_taken_targets_refused(BatchSettings settings) {
  settings.download.refuse_taken_target = true;
  settings.download.keep_part_record = true;
  return settings;
}

std::string cancelled_reason() {
  DownloadError error;
  error.failure = DownloadFailure::cancelled;
  return describe_download_error(error);
}

}  // namespace

BatchDownload::BatchDownload(std::vector<BatchItem> items, BatchSettings settings,
                             ResolveFunction resolve, ItemCallback on_change)
    : settings_(with_taken_targets_refused(std::move(settings))), resolve_(std::move(resolve)),
      on_change_(std::move(on_change)), names_(settings_.folder) {
  for (BatchItem& item : items) {
    auto slot = std::make_unique<Slot>();
    slot->item = std::move(item);
    to_resolve_.push_back(slots_.size());
    slots_.push_back(std::move(slot));
  }
}

BatchDownload::~BatchDownload() {
  cancel_all();
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void BatchDownload::start() {
  if (!threads_.empty() || slots_.empty()) return;
  const size_t resolvers =
      std::min<size_t>(static_cast<size_t>(std::max(1, settings_.resolve_round)), slots_.size());
  for (size_t i = 0; i < resolvers; ++i) threads_.emplace_back([this] { resolve_loop(); });
  const size_t downloaders =
      std::min<size_t>(static_cast<size_t>(std::max(1, settings_.concurrency)), slots_.size());
  for (size_t i = 0; i < downloaders; ++i) threads_.emplace_back([this] { download_loop(); });
}

ItemState BatchDownload::state(size_t index) const {
  std::lock_guard<std::mutex> guard(mutex_);
  return slots_.at(index)->state;
}

void BatchDownload::enter(size_t index, Step step) {
  Slot& slot = *slots_[index];
  const auto finished = [](Step s) { return s == Step::saved || s == Step::failed || s == Step::already_saved; };
  if (finished(slot.step) && !finished(step)) --finished_;
  if (!finished(slot.step) && finished(step)) ++finished_;
  if (step == Step::to_resolve && slot.step != Step::to_resolve) to_resolve_.push_back(index);
  if (step == Step::to_download && slot.step != Step::to_download) to_download_.push_back(index);
  slot.step = step;
  switch (step) {
    case Step::to_resolve:
    case Step::twin_wait:
    case Step::to_download: slot.state.phase = ItemPhase::waiting; break;
    case Step::resolving: slot.state.phase = ItemPhase::resolving; break;
    case Step::downloading: slot.state.phase = ItemPhase::downloading; break;
    case Step::saved: slot.state.phase = ItemPhase::saved; break;
    case Step::failed: slot.state.phase = ItemPhase::failed; break;
    case Step::already_saved: slot.state.phase = ItemPhase::already_saved; break;
  }
  if (finished(step)) done_.notify_all();
  if (on_change_) on_change_(index, slot.state);
}

void BatchDownload::fail(size_t index, std::string reason, bool cancelled) {
  Slot& slot = *slots_[index];
  slot.state.reason = std::move(reason);
  slot.state.cancelled = cancelled;
  enter(index, Step::failed);
  settle_twins(index);
}

std::optional<size_t> BatchDownload::take(std::deque<size_t>& queue, Step step) {
  while (!queue.empty()) {
    const size_t index = queue.front();
    queue.pop_front();
    if (slots_[index]->step == step) return index;
  }
  return std::nullopt;
}

void BatchDownload::cancel(size_t index) {
  std::lock_guard<std::mutex> guard(mutex_);
  Slot& slot = *slots_.at(index);
  switch (slot.step) {
    case Step::to_resolve:
    case Step::twin_wait:
    case Step::to_download: fail(index, cancelled_reason(), true); break;
    case Step::resolving:
    case Step::downloading:
      slot.cancel = true;
      if (slot.job != nullptr) slot.job->cancel();
      break;
    case Step::saved:
    case Step::failed:
    case Step::already_saved: break;
  }
}

void BatchDownload::retry(size_t index) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    Slot& slot = *slots_.at(index);
    if (slot.step != Step::failed) return;
    slot.cancel = false;
    slot.address.clear();
    slot.probe.reset();
    slot.state = ItemState{};
    enter(index, Step::to_resolve);
  }
  work_.notify_all();
}

void BatchDownload::cancel_all() {
  for (size_t i = 0; i < slots_.size(); ++i) cancel(i);
}

bool BatchDownload::wait_until_done(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> guard(mutex_);
  return done_.wait_for(guard, timeout, [&] { return all_done(); });
}

void BatchDownload::resolve_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::optional<size_t> next;
    work_.wait(lock, [&] { return stopping_ || (next = take(to_resolve_, Step::to_resolve)).has_value(); });
    if (stopping_) return;
    resolve_one(*next, lock);
  }
}

void BatchDownload::resolve_one(size_t index, std::unique_lock<std::mutex>& lock) {
  Slot& slot = *slots_[index];
  enter(index, Step::resolving);
  lock.unlock();
  // Only good rows whose file is still there as recorded count (find_saved).
  const std::optional<SavedFile> saved = slot.cancel ? std::nullopt : saved_file(slot.item.link, slot.item.number);
  const SiteWaitListener on_site_wait = [this, index](int seconds) {
    const std::lock_guard<std::mutex> guard(mutex_);
    Slot& waiting = *slots_[index];
    if (waiting.step != Step::resolving) return;
    waiting.state.progress.site_wait_seconds = seconds;
    if (on_change_) on_change_(index, waiting.state);
  };
  const ItemResolution resolution =
      slot.cancel || saved ? ItemResolution{} : resolve_(slot.item, slot.cancel, on_site_wait);
  // An item found by its number learns its link only now: it too is skipped when saved.
  const std::optional<SavedFile> chosen_saved =
      !slot.cancel && resolution.ok() && slot.item.link.empty() ? saved_file(resolution.link, resolution.number)
                                                                 : std::nullopt;
  lock.lock();
  slot.state.progress.site_wait_seconds.reset();
  if (saved && !slot.cancel) {
    end_already_saved(index, saved->file_name);
  } else if (slot.cancel) {
    fail(index, cancelled_reason(), true);
  } else if (!resolution.ok()) {
    fail(index, resolution.reason, false);
  } else {
    slot.link = slot.item.link.empty() ? resolution.link : slot.item.link;
    slot.number = slot.item.link.empty() && !resolution.number.empty() ? resolution.number
                                                                       : slot.item.number;
    if (slot.item.title.empty()) slot.state.title = resolution.title;
    if (chosen_saved) {
      end_already_saved(index, chosen_saved->file_name);
      return;
    }
    slot.address = resolution.address;
    if (!owns_link(index)) return;
    probe_for_download(index, lock);
  }
}

void BatchDownload::probe_for_download(size_t index, std::unique_lock<std::mutex>& lock) {
  Slot& slot = *slots_[index];
  DownloadJob probing(slot.address, settings_.download);
  slot.job = &probing;
  if (slot.cancel) probing.cancel();
  lock.unlock();
  ProbeResult probe = probing.probe();
  lock.lock();
  slot.job = nullptr;
  if (slot.cancel || probing.cancelled()) {
    fail(index, cancelled_reason(), true);
    return;
  }
  slot.probe = std::move(probe);
  enter(index, Step::to_download);
  work_.notify_all();
}

void BatchDownload::end_already_saved(size_t index, const std::string& file_name) {
  slots_[index]->state.saved_as = settings_.folder / path_from_utf8(file_name);
  enter(index, Step::already_saved);
  settle_twins(index);
}

std::optional<SavedFile> BatchDownload::await_record(const Slot& slot, const std::string& taken_name) {
  if (!settings_.skip_saved || slot.link.empty() || names_.holds(taken_name)) return std::nullopt;
  for (int look = 0; !slot.cancel; ++look) {
    // One reading of the index for both questions: the row may arrive between two readings.
    const std::shared_ptr<const FolderIndex> index = current_index();
    if (std::optional<SavedFile> saved = find_saved(*index, settings_.folder, slot.link)) {
      if (is_edition(*saved, slot.number)) return saved;
    }
    if (!may_await_record(*index, taken_name, look)) break;
    std::this_thread::sleep_for(kBusyPauseStep);
  }
  return std::nullopt;
}

bool BatchDownload::may_await_record(const FolderIndex& index, const std::string& taken_name, int look) const {
  for (const SavedFile& row : index.files) {
    if (row.file_name == taken_name) return false;  // another document's
  }
  if (look < kRecordLooks) return true;
  return look < kFreshRecordLooks && written_lately(settings_.folder / path_from_utf8(taken_name), kFreshFile);
}

std::optional<SavedFile> BatchDownload::saved_file(const std::string& link, const std::string& number) {
  if (!settings_.skip_saved || link.empty()) return std::nullopt;
  std::optional<SavedFile> saved = find_saved(*current_index(), settings_.folder, link);
  if (saved && !is_edition(*saved, number)) return std::nullopt;
  return saved;
}

std::shared_ptr<const FolderIndex> BatchDownload::current_index() {
  std::shared_ptr<const FolderIndex> index;
  {
    // The index only grows by appends (and is rewritten whole), so its size and time tell
    // whether it changed; they are taken before it is read, so a change meanwhile reads again.
    const std::lock_guard<std::mutex> guard(index_mutex_);
    const std::filesystem::path path = settings_.folder / kFolderIndexName;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const std::optional<std::uintmax_t> known_size = error ? std::nullopt : std::optional(size);
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
    if (!index_ || known_size != index_size_ || time != index_time_) {
      index_ = std::make_shared<const FolderIndex>(read_folder_index(settings_.folder));
      index_size_ = known_size;
      index_time_ = time;
    }
    index = index_;
  }
  return index;
}

bool BatchDownload::owns_link(size_t index) {
  Slot& slot = *slots_[index];
  const std::string key(link_key(slot.link));
  if (key.empty()) return true;
  const auto [owner, added] = link_owners_.try_emplace(key, index);
  if (added || owner->second == index) return true;
  const Slot& first = *slots_[owner->second];
  if (first.step == Step::saved || first.step == Step::already_saved) {
    slot.state.saved_as = first.state.saved_as;
    enter(index, Step::already_saved);
    return false;
  }
  if (first.step == Step::failed) {
    owner->second = index;
    return true;
  }
  twins_[key].push_back(index);
  enter(index, Step::twin_wait);
  return false;
}

void BatchDownload::settle_twins(size_t index) {
  const Slot& slot = *slots_[index];
  const std::string key(link_key(slot.link));
  const auto owner = link_owners_.find(key);
  if (key.empty() || owner == link_owners_.end() || owner->second != index) return;
  const auto waiting = twins_.find(key);
  if (waiting == twins_.end()) return;
  std::deque<size_t> twins = std::move(waiting->second);
  twins_.erase(waiting);
  const bool saved = slot.step == Step::saved || slot.step == Step::already_saved;
  for (auto twin = twins.begin(); twin != twins.end(); ++twin) {
    if (slots_[*twin]->step != Step::twin_wait) continue;  // cancelled meanwhile
    if (saved) {
      slots_[*twin]->state.saved_as = slot.state.saved_as;
      enter(*twin, Step::already_saved);
      continue;
    }
    // The first that still waits downloads it in the failed one's place; the rest wait on.
    owner->second = *twin;
    twins_[key].assign(std::next(twin), twins.end());
    enter(*twin, Step::to_download);
    work_.notify_all();
    return;
  }
}

void BatchDownload::download_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::optional<size_t> next;
    work_.wait(lock, [&] { return stopping_ || (next = take(to_download_, Step::to_download)).has_value(); });
    if (stopping_) return;
    download_one(*next, lock);
  }
}

void BatchDownload::download_one(size_t index, std::unique_lock<std::mutex>& lock) {
  Slot& slot = *slots_[index];
  const std::string address = slot.address;
  const std::string resolved_title = slot.state.title;
  DownloadJob probing(address, settings_.download);
  slot.job = &probing;
  std::optional<ProbeResult> probed = std::exchange(slot.probe, std::nullopt);
  enter(index, Step::downloading);
  lock.unlock();

  const ProbeResult probe = probed ? std::move(*probed) : probing.probe();
  std::string name;
  DownloadResult result;
  bool cancelled = probing.cancelled();
  if (probe.error.ok()) {
    const std::string& known = slot.item.title.empty() ? resolved_title : slot.item.title;
    const std::optional<std::string> title =
        known.empty() ? std::nullopt : std::optional<std::string>(known);
    const std::string wanted_name = download_file_name(title, probe.suggested_name);
    name = names_.claim(wanted_name);
    lock.lock();
    slot.state.name = name;
    slot.state.progress = DownloadProgress{};
    slot.state.progress.total = probe.size;
    enter(index, Step::downloading);
    lock.unlock();
    const auto end_saved_meanwhile = [&](const SavedFile& saved) {
      lock.lock();
      slot.job = nullptr;
      names_.release(name);
      end_already_saved(index, saved.file_name);
    };
    // Right before the download starts: another batch may have saved it since this one looked
    // (two runs filling one folder at once). When a file has the name it wanted, that may be
    // the other batch's, just renamed from its .part and not yet recorded: give the index a
    // moment to show it.
    std::optional<SavedFile> saved = saved_file(slot.link, slot.number);
    if (!saved && name != wanted_name) saved = await_record(slot, wanted_name);
    if (saved) {
      end_saved_meanwhile(*saved);
      return;
    }
    // A file with the name it wanted, saved from this address by a run killed before it wrote
    // the row, is that run's download: recorded now, not fetched again beside it.
    if (name != wanted_name) {
      const std::string first_name = fit_file_name_to_folder(settings_.folder, wanted_name);
      if (std::optional<DownloadResult> finished = unrecorded_download(first_name, address, probe.size)) {
        names_.release(name);
        name = first_name;
        result = std::move(*finished);
        lock.lock();
        slot.state.name = name;
        lock.unlock();
      }
    }
    for (int looks = 0; result.saved_as.empty(); ++looks) {
      DownloadJob job(address, settings_.download);
      lock.lock();
      slot.job = &job;
      if (slot.cancel) job.cancel();
      lock.unlock();
      result = job.download(settings_.folder / path_from_utf8(name), /*replace_existing=*/false, probe.size,
                            [&](const DownloadProgress& progress) {
                              std::lock_guard<std::mutex> guard(mutex_);
                              slot.state.progress = progress;
                              if (on_change_) on_change_(index, slot.state);
                            });
      cancelled = job.cancelled();
      lock.lock();
      slot.job = &probing;  // outlives this loop; a cancel now stops the wait below
      lock.unlock();
      // A file took the name after this download chose it, before any byte came: perhaps
      // another run's copy of this document, about to be recorded. Else the next free name.
      if (result.error.failure == DownloadFailure::name_taken && !cancelled && looks < kMaxBusyLooks) {
        names_.release(name);  // not this batch's file
        if (const std::optional<SavedFile> saved = await_record(slot, name)) {
          name.clear();
          end_saved_meanwhile(*saved);
          return;
        }
        name = names_.claim(wanted_name);
        lock.lock();
        slot.state.name = name;
        enter(index, Step::downloading);
        lock.unlock();
        continue;
      }
      // Another program is writing this address's own .part: wait for it to finish, then look
      // at the index again, which then shows the file saved (or try again, when it failed).
      if (result.error.failure != DownloadFailure::file_busy || cancelled || looks == kMaxBusyLooks) break;
      for (int waited = 0; waited < kBusyPauseSteps && !slot.cancel; ++waited) {
        std::this_thread::sleep_for(kBusyPauseStep);
      }
      if (slot.cancel) {
        cancelled = true;
        break;
      }
      if (const std::optional<SavedFile> saved = saved_file(slot.link, slot.number)) {
        end_saved_meanwhile(*saved);
        return;
      }
    }
  } else {
    result.error = probe.error;
  }

  IndexWriteResult recorded;
  if (result.error.ok()) {
    record(slot, address, slot.item.title.empty() ? resolved_title : slot.item.title, result, recorded);
  }

  lock.lock();
  slot.job = nullptr;
  if (result.error.ok()) {
    slot.state.saved_as = result.saved_as;
    slot.state.index_failure = recorded.failure;
    slot.state.index_error = recorded.system_error;
    enter(index, Step::saved);
    settle_twins(index);
  } else {
    if (!name.empty()) names_.release(name);
    slot.state.part_kept = result.part_kept;
    slot.state.download_error = result.error;
    cancelled = cancelled || slot.cancel || result.error.failure == DownloadFailure::cancelled;
    fail(index, cancelled ? cancelled_reason() : describe_download_error(result.error), cancelled);
  }
}

void BatchDownload::record(const Slot& slot, const std::string& address, const std::string& title,
                           const DownloadResult& saved, IndexWriteResult& result) const {
  SavedFile origin;
  origin.standard_number = slot.number;
  origin.title = title;
  origin.link = slot.link;
  origin.address = address;
  result = record_download(settings_.folder, saved.saved_as, std::move(origin), saved.sha256, saved.bytes);
  if (result.ok()) forget_download_record(saved.saved_as);
}

std::optional<DownloadResult> BatchDownload::unrecorded_download(const std::string& name, const std::string& address,
                                                                 int64_t size) {
  const std::filesystem::path file = settings_.folder / path_from_utf8(name);
  if (unrecorded_download_address(file) != address) return std::nullopt;
  for (const SavedFile& row : current_index()->files) {
    if (row.file_name == name) return std::nullopt;  // recorded: another document's, or replaced
  }
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(file, error);
  if (error || (size >= 0 && bytes != static_cast<std::uintmax_t>(size))) return std::nullopt;
  DownloadResult finished;
  finished.saved_as = file;
  finished.bytes = static_cast<int64_t>(bytes);  // its digest is read again as it is recorded
  return finished;
}

}  // namespace tolvaren
