// tolvaren-cli get: the links are resolved by up to kMaxSiteConnections threads and handed to
// up to --jobs download threads, each running a DownloadJob as the download dialog does (probe,
// then the transfer into NAME.part, resumed when one is there). Ctrl+C cancels every request and
// job; the .part files stay for the next run.
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "app/download/download_error.h"
#include "app/download/download_job.h"
#include "app/download/file_name.h"
#include "app/texts.h"
#include "text/charset.h"
#include "tools/cli/commands.h"
#include "tools/cli/download_name.h"
#include "tools/cli/progress_board.h"
#include "tools/cli/site_link.h"

namespace tolvaren::cli {

namespace {

// A link item, with its optional title, paired with the address that resolve_link produced for it.
struct ResolvedItem {
  LinkItem item;
  std::string address;
};

// Resolved links on their way to the download threads.
class ResolvedQueue {
 public:
  void push(ResolvedItem item) {
    std::lock_guard<std::mutex> guard(mutex_);
    items_.push_back(std::move(item));
    changed_.notify_one();
  }
  // Items pushed before close are still handed out; pop returns nullopt only once the deque is
  // also empty.
  void close() {
    std::lock_guard<std::mutex> guard(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // The next item; nullopt once closed and empty.
  std::optional<ResolvedItem> pop() {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [&] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    ResolvedItem item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ResolvedItem> items_;
  bool closed_ = false;
};

// The running jobs, so that an interrupt reaches each of them.
class JobRegistry {
 public:
  void add(DownloadJob* job) {
    std::lock_guard<std::mutex> guard(mutex_);
    jobs_.insert(job);
    // A job registered after cancel_all is cancelled at once, so a job that starts just after an
    // interrupt still stops.
    if (cancelled_) job->cancel();
  }
  void remove(DownloadJob* job) {
    std::lock_guard<std::mutex> guard(mutex_);
    jobs_.erase(job);
  }
  void cancel_all() {
    std::lock_guard<std::mutex> guard(mutex_);
    cancelled_ = true;
    for (DownloadJob* job : jobs_) job->cancel();
  }

 private:
  std::mutex mutex_;
  std::set<DownloadJob*> jobs_;
  bool cancelled_ = false;
};

// Names given out in this run, so that two downloads of the same name never share a file.
class NameClaims {
 public:
  explicit NameClaims(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::string claim(const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    const std::string free = free_file_name(name, [&](const std::string& candidate) {
      std::error_code error;
      // symlink_status does not follow links, so a dangling link counts as taken. A failed status
      // check reports a type other than not_found and also counts as taken.
      const bool exists = std::filesystem::symlink_status(folder_ / candidate, error).type() !=
                          std::filesystem::file_type::not_found;
      return exists || claimed_.count(candidate) != 0;
    });
    // The name is recorded before the file exists on disk, so a second claim of the same name in
    // this run gets a different one.
    claimed_.insert(free);
    return free;
  }

 private:
  std::mutex mutex_;
  const std::filesystem::path folder_;
  std::set<std::string> claimed_;
};

// The links to get, in order: the arguments, the hits of the search, the lines of the file.
// False, with the reason on standard error, when the file cannot be read.
bool gather_items(const Session& session, const GetOptions& options, Io& io,
                  std::vector<LinkItem>& items, bool& failed) {
  for (const std::string& link : options.links) items.push_back({link, std::nullopt});
  if (options.search) {
    const std::vector<SearchHit> hits = search_site(session, *options.search);
    // A search with no hits is a failure only when no interrupt ended it; the other items are
    // still gathered, and `failed` carries the result to run_get.
    if (hits.empty() && !session.cancel->load()) {
      io.err << "tolvaren-cli: " << *options.search << ": " << gbk_to_utf8(texts::kSearchFailed)
             << "\n";
      failed = true;
    }
    for (const SearchHit& hit : hits) items.push_back({hit.link, hit.title});
  }
  if (options.from_file) {
    std::ifstream file;
    std::istream* in = &io.in;
    // A list named "-" is read from io.in.
    if (*options.from_file != "-") {
      file.open(*options.from_file, std::ios::binary);
      if (!file) {
        io.err << "tolvaren-cli: cannot read the list " << *options.from_file << "\n";
        return false;
      }
      in = &file;
    }
    // Lines that parse_link_line rejects are skipped without a message.
    for (std::string line; std::getline(*in, line);) {
      if (auto item = parse_link_line(line)) items.push_back(std::move(*item));
    }
  }
  return true;
}

class GetRun {
 public:
  GetRun(const Session& session, const GetOptions& options, Io& io)
      : session_(session), options_(options), io_(io), board_(io.err, io.err_is_terminal),
        names_(options.folder) {}

  // Resolves and downloads `items`; true when every file was saved.
  bool run(const std::vector<LinkItem>& items) {
    items_ = &items;
    // Both thread counts are capped by the number of items: with 3 items and --jobs 8, only 3
    // download threads start.
    const size_t resolvers = std::min<size_t>(kMaxSiteConnections, items.size());
    const size_t downloaders = std::min<size_t>(static_cast<size_t>(options_.jobs), items.size());
    // Each resolver counts this down as it ends; the last one closes the queue, which lets the
    // download threads leave pop.
    resolvers_left_ = resolvers;
    threads_left_ = resolvers + downloaders;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < resolvers; ++i) threads.emplace_back([this] { resolve_loop(); });
    for (size_t i = 0; i < downloaders; ++i) threads.emplace_back([this] { download_loop(); });
    // The calling thread polls for an interrupt here while the workers run; it joins them only
    // after all have reported done.
    wait_for_threads();
    for (std::thread& thread : threads) thread.join();
    return !failed_;
  }

 private:
  // Waits until every thread has ended, passing an interrupt on to the running jobs.
  void wait_for_threads() {
    std::unique_lock<std::mutex> guard(done_mutex_);
    bool cancelled = false;
    while (threads_left_ > 0) {
      // Nothing notifies done_ on an interrupt, so the 50 ms timeout is what lets the cancel flag
      // be seen. cancel_all runs once.
      done_.wait_for(guard, std::chrono::milliseconds(50));
      if (!cancelled && session_.cancel->load()) {
        cancelled = true;
        jobs_.cancel_all();
      }
    }
  }
  // Each worker calls this exactly once, as its last step.
  void thread_done() {
    std::lock_guard<std::mutex> guard(done_mutex_);
    --threads_left_;
    done_.notify_all();
  }

  void fail(const std::string& link, const std::string& reason) {
    failed_ = true;
    board_.event("failed: " + one_line(link) + ": " + reason);
  }

  void resolve_loop() {
    // The atomic fetch-add hands each index to one resolver only, so downloads can start in a
    // different order from the items.
    for (size_t k = next_item_++; k < items_->size() && !session_.cancel->load();
         k = next_item_++) {
      const LinkItem& item = (*items_)[k];
      const LinkResolution resolution = resolve_link(session_, item.link);
      // A resolution that finished after an interrupt is dropped without being reported as a
      // failure.
      if (session_.cancel->load()) break;
      if (!resolution.ok()) {
        fail(item.link, resolution.reason + " (" + resolution.error + ")");
        continue;
      }
      queue_.push({item, resolution.address});
    }
    // The atomic decrement returns the new value, so only the resolver that ends last closes the
    // queue.
    if (--resolvers_left_ == 0) queue_.close();
    thread_done();
  }

  void download_loop() {
    while (auto next = queue_.pop()) {
      // After an interrupt, the queued items are popped and discarded, so the queue empties and
      // the loop ends.
      if (session_.cancel->load()) continue;  // drained without work
      download(*next);
    }
    thread_done();
  }

  void download(const ResolvedItem& resolved) {
    DownloadJob job(resolved.address, session_.download);
    // The job is registered before the probe, so an interrupt also reaches a probe. It is removed
    // on every path before the local job goes out of scope, because the registry holds a raw
    // pointer to it.
    jobs_.add(&job);
    const ProbeResult probe = job.probe();
    if (!probe.error.ok()) {
      jobs_.remove(&job);
      // A probe ended by cancellation is not counted as a failure.
      if (!job.cancelled()) fail(resolved.item.link, describe_download_error(probe.error));
      return;
    }
    // A name is claimed only after a successful probe, so a link that fails to probe uses up no
    // name.
    const std::string name =
        names_.claim(download_file_name(resolved.item.title, probe.suggested_name));
    const int id = board_.start(name);
    const DownloadResult result =
        job.download(options_.folder / name, /*replace_existing=*/false, probe.size,
                     [&](const DownloadProgress& progress) { board_.update(id, progress); });
    jobs_.remove(&job);
    board_.finish(id);
    // A cancelled download leaves failed_ unset; the interrupt decides the exit code in run_get.
    if (result.error.failure == DownloadFailure::cancelled) {
      board_.event("stopped: " + name + " (the .part file is kept)");
      return;
    }
    if (!result.error.ok()) {
      fail(resolved.item.link, name + ": " + describe_download_error(result.error));
      return;
    }
    const std::string saved = result.saved_as.string();
    {
      // Standard output carries only the saved paths. The mutex keeps each path on its own line
      // when several downloads finish together.
      std::lock_guard<std::mutex> guard(out_mutex_);
      io_.out << saved << "\n" << std::flush;
    }
    // When standard error is not a terminal, the saved path is also logged there as an event.
    if (!io_.err_is_terminal) board_.event("saved: " + saved);
  }

  const Session& session_;
  const GetOptions& options_;
  Io& io_;
  ProgressBoard board_;
  NameClaims names_;
  JobRegistry jobs_;
  ResolvedQueue queue_;
  // Points to the caller's vector; it is valid only while run() is running.
  const std::vector<LinkItem>* items_ = nullptr;
  std::atomic<size_t> next_item_{0};
  std::atomic<size_t> resolvers_left_{0};
  std::atomic<bool> failed_{false};
  std::mutex out_mutex_;
  std::mutex done_mutex_;
  std::condition_variable done_;
  // Guarded by done_mutex_, not atomic, because wait_for_threads reads it under that lock.
  size_t threads_left_ = 0;
};

}  // namespace

// Returns kExitFailed when the list cannot be read or the folder is unusable, kExitInterrupted
// after an interrupt, and kExitUsage when nothing was given. If nothing is left only because the
// search found nothing, it returns kExitFailed instead.
int run_get(const Session& session, const GetOptions& options, Io& io) {
  std::vector<LinkItem> items;
  bool failed = false;
  if (!gather_items(session, options, io, items, failed)) return kExitFailed;
  if (session.cancel->load()) return kExitInterrupted;
  if (items.empty()) {
    if (failed) return kExitFailed;
    io.err << "tolvaren-cli get: nothing to get (give LINKs, --search or --from-file)\n";
    return kExitUsage;
  }
  std::error_code error;
  // The error is ignored here; is_directory decides, so a folder that already exists and one just
  // created both pass.
  std::filesystem::create_directories(options.folder, error);
  if (!std::filesystem::is_directory(options.folder, error)) {
    io.err << "tolvaren-cli: cannot use the folder " << options.folder.string() << "\n";
    return kExitFailed;
  }
  GetRun run(session, options, io);
  const bool all_saved = run.run(items);
  if (session.cancel->load()) return kExitInterrupted;
  // A failed search makes the run fail even when every gathered file was saved.
  return all_saved && !failed ? kExitOk : kExitFailed;
}

}  // namespace tolvaren::cli
