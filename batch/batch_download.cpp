#include "batch/batch_download.h"

#include <algorithm>
#include <optional>

#include "download/download_error.h"
#include "download/download_name.h"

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
    slots_.push_back(std::move(slot));
  }
}

BatchDownload::~BatchDownload() {
  stopping_flag_ = true;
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
  threads_.emplace_back([this] { resolve_loop(); });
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
  slot.step = step;
  switch (step) {
    case Step::to_resolve:
    case Step::to_download: slot.state.phase = ItemPhase::waiting; break;
    case Step::resolving: slot.state.phase = ItemPhase::resolving; break;
    case Step::downloading: slot.state.phase = ItemPhase::downloading; break;
    case Step::saved: slot.state.phase = ItemPhase::saved; break;
    case Step::failed: slot.state.phase = ItemPhase::failed; break;
  }
  if (step == Step::saved || step == Step::failed) done_.notify_all();
  if (on_change_) on_change_(index, slot.state);
}

void BatchDownload::fail(size_t index, std::string reason, bool cancelled) {
  Slot& slot = *slots_[index];
  slot.state.reason = std::move(reason);
  slot.state.cancelled = cancelled;
  enter(index, Step::failed);
}

bool BatchDownload::all_done() const {
  return std::all_of(slots_.begin(), slots_.end(), [](const std::unique_ptr<Slot>& slot) {
    return slot->step == Step::saved || slot->step == Step::failed;
  });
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
    case Step::failed: break;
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
  const size_t round_size = static_cast<size_t>(std::max(1, settings_.resolve_round));
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::vector<size_t> round;
    work_.wait(lock, [&] {
      if (stopping_) return true;
      return std::any_of(slots_.begin(), slots_.end(), [](const std::unique_ptr<Slot>& slot) {
        return slot->step == Step::to_resolve;
      });
    });
    if (stopping_) return;
    for (size_t i = 0; i < slots_.size() && round.size() < round_size; ++i) {
      if (slots_[i]->step == Step::to_resolve) round.push_back(i);
    }
    lock.unlock();
    if (settings_.round_begins) settings_.round_begins(stopping_flag_);
    std::vector<std::thread> resolvers;
    for (size_t index : round) resolvers.emplace_back([this, index] { resolve_one(index); });
    for (std::thread& thread : resolvers) thread.join();
    if (settings_.round_ends) settings_.round_ends();
    lock.lock();
  }
}

void BatchDownload::resolve_one(size_t index) {
  Slot& slot = *slots_[index];
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Cancelled while the round waited to begin.
    if (slot.step != Step::to_resolve) return;
    enter(index, Step::resolving);
  }
  const ItemResolution resolution =
      slot.cancel ? ItemResolution{} : resolve_(slot.item, slot.cancel);
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (slot.cancel) {
      fail(index, cancelled_reason(), true);
    } else if (!resolution.ok()) {
      fail(index, resolution.reason, false);
    } else {
      slot.address = resolution.address;
      enter(index, Step::to_download);
    }
  }
  work_.notify_all();
}

void BatchDownload::download_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::optional<size_t> next;
    work_.wait(lock, [&] {
      if (stopping_) return true;
      for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i]->step == Step::to_download) {
          next = i;
          return true;
        }
      }
      return false;
    });
    if (stopping_) return;
    download_one(*next, lock);
  }
}

void BatchDownload::download_one(size_t index, std::unique_lock<std::mutex>& lock) {
  Slot& slot = *slots_[index];
  DownloadJob job(slot.address, settings_.download);
  slot.job = &job;
  enter(index, Step::downloading);
  lock.unlock();

  const ProbeResult probe = job.probe();
  std::string name;
  DownloadResult result;
  if (probe.error.ok()) {
    const std::optional<std::string> title =
        slot.item.title.empty() ? std::nullopt : std::optional<std::string>(slot.item.title);
    name = names_.claim(download_file_name(title, probe.suggested_name));
    lock.lock();
    slot.state.name = name;
    slot.state.progress = DownloadProgress{};
    slot.state.progress.total = probe.size;
    enter(index, Step::downloading);
    lock.unlock();
    result = job.download(settings_.folder / name, /*replace_existing=*/false, probe.size,
                          [&](const DownloadProgress& progress) {
                            std::lock_guard<std::mutex> guard(mutex_);
                            slot.state.progress = progress;
                            if (on_change_) on_change_(index, slot.state);
                          });
  } else {
    result.error = probe.error;
  }

  lock.lock();
  slot.job = nullptr;
  if (result.error.ok()) {
    slot.state.saved_as = result.saved_as;
    enter(index, Step::saved);
  } else {
    if (!name.empty()) names_.release(name);
    const bool cancelled = job.cancelled() || result.error.failure == DownloadFailure::cancelled;
    fail(index, cancelled ? cancelled_reason() : describe_download_error(result.error), cancelled);
  }
}

}  // namespace tolvaren
