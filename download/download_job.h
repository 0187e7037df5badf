// One download, run on the caller's thread through http/'s transfer loop: first a look at the
// reply headers (the name the server suggests, the size), then the transfer into "NAME.part",
// which resumes its own .part with a Range request while the server confirms the same file
// (If-Range), retries a dropped connection with a growing pause and is renamed to NAME when
// complete. Only http and https, also after redirects; TLS is verified.
// cancel() may be called from any thread and stops a running step at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "download/download_error.h"
#include "http/proxy_choice.h"
#include "http/request_pacer.h"
#include "http/retry_after.h"

namespace tolvaren {

struct DownloadSettings {
  int max_retries = 4;  // further attempts after a transient failure that made no progress
  std::chrono::milliseconds first_retry_pause{1000};  // doubles with each retry
  long connect_timeout_seconds = 30;
  long stall_seconds = 60;  // give up on a connection that moves no byte for this long
  long max_redirects = 10;
  std::chrono::milliseconds progress_interval{100};  // at most one progress report per interval
  // The proxy of every request; by default the environment's, as libcurl reads it.
  ProxyChoice proxy = ProxyChoice::from_environment();
  // When given, each request to an address on `paced_host` (HOST[:PORT], the site's) waits its
  // turn there first; the pacer must outlive the job.
  RequestPacer* pacer = nullptr;
  std::string paced_host;
  // The most a job waits in all for the waits a site asks for (429 or 503): once spent, the
  // site's answer is the failure.
  std::chrono::milliseconds site_wait_budget = kMaxRetryAfter;
  // A file at the target (not replaced) that no .part of this download held: fail with
  // name_taken before the transfer, not save beside it. Another run may have just saved this
  // very document there; a batch looks at the folder's index again before it picks a new name.
  bool refuse_taken_target = false;
  // The .part's record stays beside the saved file (finished_download.h) until the caller has
  // recorded the file in the folder's index and forgets it (forget_download_record): a run
  // killed in between leaves a file that the next run can tell is this address's download.
  bool keep_part_record = false;
};

struct DownloadProgress {
  int64_t bytes_done = 0;      // in the file, a resumed part included
  int64_t total = -1;          // -1 while unknown
  double bytes_per_second = 0;
  std::optional<double> seconds_left;
  // Set while the download waits because the site answered 429 or 503: the wait in seconds.
  std::optional<int> site_wait_seconds;
};

struct ProbeResult {
  DownloadError error;
  std::string suggested_name;  // sanitised, never empty
  int64_t size = -1;           // the full size, -1 when the server does not say
};

struct DownloadResult {
  DownloadError error;
  std::filesystem::path saved_as;  // on success: the final file
  int64_t bytes = 0;               // bytes in the file (or in the .part on failure)
  // On success: the SHA-256 of the saved file's bytes, read back from it (while they arrived,
  // for a big file) and checked against those that arrived.
  std::string sha256;
  // On failure: a .part with `bytes` (> 0) is still in its place.
  bool part_kept = false;
  // On failure: the kept .part has a validator too, so that a later download of the same
  // address resumes it (without one it starts from zero).
  bool resumable = false;
};

using ProgressCallback = std::function<void(const DownloadProgress&)>;

// The .part file that collects the bytes of `target`.
std::filesystem::path part_file_for(const std::filesystem::path& target);

class DownloadJob {
 public:
  // `address` is UTF-8; it is made transfer-ready with encode_request_target.
  explicit DownloadJob(std::string address, DownloadSettings settings = {});
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;
  ~DownloadJob();

  // Reads the headers of a GET reply and drops the body: the suggested name (Content-Disposition,
  // else the last path segment of the final address) and the size. Retries like download().
  ProbeResult probe();

  // Downloads into part_file_for(target), resuming what it holds, and renames it to `target`
  // when complete. An existing `target` is replaced only when `replace_existing`; otherwise a
  // file that appeared there meanwhile is kept and the download gets a free "name (n)" beside
  // it. The .part is resumed only when its record names this address and the server confirms
  // the validator recorded with it (If-Range); a .part that is a link, has other names or is
  // not this address's is left alone and the download takes the free "name (n)" instead.
  // A target named like a .part or its record ("x.part", "x.part.meta") is never used (see
  // claim_part_file). `expected_size` (from probe) lets a 416 reply confirm a .part that is
  // already complete. A reply with a Content-Encoding (other than identity) fails at its first
  // byte (encoded_body). Before the complete .part takes its name, it is read back for its
  // digest, which must find the bytes that arrived (else file_changed, as when its size changes
  // while it is written), and its first bytes and Content-Type are checked (check_content): a
  // body that is no document fails (not_a_document, empty_body, encoded_body). These failures
  // leave neither file nor .part; a body of another kind than the name says is saved under the
  // extension of its kind, at a free name. On other failures or a cancel a non-empty .part is
  // kept for the next attempt. `on_progress` runs on this thread at most once per
  // progress_interval, and once more at the end.
  DownloadResult download(const std::filesystem::path& target, bool replace_existing,
                          int64_t expected_size, const ProgressCallback& on_progress);

  // Stops probe() or download() as soon as possible and makes later calls return at once with
  // DownloadFailure::cancelled. Thread-safe.
  void cancel();
  bool cancelled() const;

 private:
  // The requests, the transfer loop and the retry pauses: libcurl stays inside download/.
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tolvaren
