#include "batch/batch_download.h"

#include <algorithm>
#include <optional>

#include "download/download_error.h"
#include "download/download_name.h"
#include "files/file_system.h"

namespace tolvaren {

namespace {

std::string cancelled_reason() {
  DownloadError error;
  error.failure = DownloadFailure::cancelled;
  return describe_download_error(error);
}

}  // namespace

BatchDownload::BatchDownload(std::vector<BatchItem> items, BatchSettings settings,
                             ResolveFunction resolve, ItemCallback on_change)
    : settings_(std::move(settings)), resolve_(std::move(resolve)),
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
  if (settings_.skip_saved) saved_ = read_folder_index(settings_.folder);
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
    case Step::to_download: fail(index, cancelled_reason(), true); break;
    case Step::resolving: slot.cancel = true; break;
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
  const std::optional<SavedFile> saved =
      settings_.skip_saved ? find_saved(saved_, settings_.folder, slot.item.link) : std::nullopt;
  const ItemResolution resolution =
      slot.cancel || saved ? ItemResolution{} : resolve_(slot.item, slot.cancel);
  lock.lock();
  if (saved && !slot.cancel) {
    slot.state.saved_as = settings_.folder / path_from_utf8(saved->file_name);
    enter(index, Step::already_saved);
  } else if (slot.cancel) {
    fail(index, cancelled_reason(), true);
  } else if (!resolution.ok()) {
    fail(index, resolution.reason, false);
  } else {
    slot.link = slot.item.link.empty() ? resolution.link : slot.item.link;
    if (slot.item.title.empty()) slot.state.title = resolution.title;
    // An item found by its number learns its link only now: it too is skipped when saved.
    const std::optional<SavedFile> chosen_saved =
        settings_.skip_saved && slot.item.link.empty() && !slot.link.empty()
            ? find_saved(saved_, settings_.folder, slot.link)
            : std::nullopt;
    if (chosen_saved) {
      slot.state.saved_as = settings_.folder / path_from_utf8(chosen_saved->file_name);
      enter(index, Step::already_saved);
      return;
    }
    slot.address = resolution.address;
    enter(index, Step::to_download);
    work_.notify_all();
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
  DownloadJob job(address, settings_.download);
  slot.job = &job;
  enter(index, Step::downloading);
  lock.unlock();

  const ProbeResult probe = job.probe();
  std::string name;
  DownloadResult result;
  if (probe.error.ok()) {
    const std::string& known = slot.item.title.empty() ? resolved_title : slot.item.title;
    const std::optional<std::string> title =
        known.empty() ? std::nullopt : std::optional<std::string>(known);
    name = names_.claim(download_file_name(title, probe.suggested_name));
    lock.lock();
    slot.state.name = name;
    slot.state.progress = DownloadProgress{};
    slot.state.progress.total = probe.size;
    enter(index, Step::downloading);
    lock.unlock();
    result = job.download(settings_.folder / path_from_utf8(name), /*replace_existing=*/false, probe.size,
                          [&](const DownloadProgress& progress) {
                            std::lock_guard<std::mutex> guard(mutex_);
                            slot.state.progress = progress;
                            if (on_change_) on_change_(index, slot.state);
                          });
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
  } else {
    if (!name.empty()) names_.release(name);
    slot.state.part_kept = result.part_kept;
    const bool cancelled = job.cancelled() || result.error.failure == DownloadFailure::cancelled;
    fail(index, cancelled ? cancelled_reason() : describe_download_error(result.error), cancelled);
  }
}

void BatchDownload::record(const Slot& slot, const std::string& address, const std::string& title,
                           const DownloadResult& saved, IndexWriteResult& result) const {
  SavedFile origin;
  origin.standard_number = slot.item.number;
  origin.title = title;
  origin.link = slot.link;
  origin.address = address;
  result = record_download(settings_.folder, saved.saved_as, std::move(origin), saved.sha256, saved.bytes);
}

}  // namespace tolvaren
