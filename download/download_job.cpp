// The HTTP side of a download: request setup on http/'s shared handles and transfer loop, the
// reading of status and Content-Range, and the resume/restart/retry policy.
#include "download/download_job.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string_view>

#include "download/content_check.h"
#include "download/content_disposition.h"
#include "download/content_kind.h"
#include "download/file_name.h"
#include "download/part_claim.h"
#include "download/part_file.h"
#include "download/part_record.h"
#include "download/transfer_rate.h"
#include "build_version.h"
#include "files/file_system.h"
#include "http/curl_handles.h"
#include "http/reply_info.h"
#include "http/request_target.h"
#include "http/transfer_loop.h"
#include "http/retry_after.h"
#include "http/url.h"

namespace tolvaren {

namespace {

using curl::content_length;
using curl::last_reply_header;
using curl::response_status;

constexpr long kReceiveBufferBytes = 512L * 1024;  // fewer, larger writes than the 16 KiB default
constexpr int kMaxRestarts = 2;
// Requests of one download in all, whatever progress each made: a site that sends a few bytes per
// request must not keep a download going for ever.
constexpr int kMaxAttempts = 20;
constexpr auto kMaxRetryPause = std::chrono::seconds(30);
// Reply headers beyond this (all responses of one request together) are hostile, not a file.
constexpr int64_t kMaxReplyHeaderBytes = 256 * 1024;

DownloadError failure(DownloadFailure kind) {
  DownloadError error;
  error.failure = kind;
  return error;
}

DownloadError error_from_curl(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return {};
    case CURLE_UNSUPPORTED_PROTOCOL:
      return failure(DownloadFailure::unsupported_scheme);
    case CURLE_URL_MALFORMAT:
      return failure(DownloadFailure::bad_address);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return failure(DownloadFailure::host_not_found);
    case CURLE_COULDNT_CONNECT:
      return failure(DownloadFailure::cannot_connect);
    case CURLE_OPERATION_TIMEDOUT:
      return failure(DownloadFailure::timed_out);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return failure(DownloadFailure::connection_lost);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return failure(DownloadFailure::tls_failed);
    case CURLE_TOO_MANY_REDIRECTS:
      return failure(DownloadFailure::too_many_redirects);
    case CURLE_ABORTED_BY_CALLBACK:
      return failure(DownloadFailure::cancelled);
    default: {
      DownloadError error = failure(DownloadFailure::other);
      error.detail = curl_easy_strerror(code);
      return error;
    }
  }
}

// Counts the reply header bytes into the int64_t at `context`; past the limit it stops the
// transfer.
size_t count_header_bytes(char*, size_t one, size_t count, void* context) {
  auto& total = *static_cast<int64_t*>(context);
  total += static_cast<int64_t>(one * count);
  return total > kMaxReplyHeaderBytes ? 0 : one * count;
}

DownloadError status_error(long status) {
  // Only a proxy answers 407.
  if (status == 407) return failure(DownloadFailure::proxy_needs_password);
  DownloadError error = failure(DownloadFailure::http_status);
  error.http_status = status;
  return error;
}

int64_t parse_number(std::string_view text) {
  int64_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0 ? value : -1;
}

// "bytes 100-199/200" -> {100, 199, 200}; "bytes */200" -> {-1, -1, 200}; -1 for each part
// missing.
struct ContentRange {
  int64_t start = -1;
  int64_t end = -1;
  int64_t total = -1;
};
ContentRange parse_content_range(std::string_view value) {
  ContentRange range;
  if (!value.starts_with("bytes ")) return range;
  value.remove_prefix(6);
  const size_t slash = value.find('/');
  if (slash == std::string_view::npos) return range;
  range.total = parse_number(value.substr(slash + 1));
  const std::string_view span = value.substr(0, slash);
  const size_t dash = span.find('-');
  if (dash != std::string_view::npos) {
    range.start = parse_number(span.substr(0, dash));
    range.end = parse_number(span.substr(dash + 1));
  }
  return range;
}

// encoded_body when the reply's body is not the file's bytes as they are but compressed for the
// transfer (Content-Encoding other than identity): Tolvaren never asks for that, a range of it
// cannot continue a .part, and what it holds is unknown until decoded. The detail names the
// encoding, in plain letters only.
DownloadError encoding_error(CURL* easy) {
  const std::string encoding = last_reply_header(easy, "Content-Encoding");
  std::string name;
  for (const char c : encoding) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == ',' || c == ' ';
    if (plain && name.size() < 40) name.push_back(c);
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  if (encoding.empty() || name == "identity") return {};
  DownloadError error = failure(DownloadFailure::encoded_body);
  error.detail = name.empty() ? "?" : name;
  return error;
}

// Content refusals and a file changed by another program: no .part of them stays to be resumed.
bool leaves_no_part(const DownloadError& error) {
  switch (error.failure) {
    case DownloadFailure::not_a_document:
    case DownloadFailure::empty_body:
    case DownloadFailure::encoded_body:
    case DownloadFailure::file_changed:
      return true;
    default:
      return false;
  }
}

// The validator of the last reply, as recorded with a .part and sent in If-Range.
std::string validator_of_reply(CURL* easy) {
  return reply_validator(last_reply_header(easy, "ETag"), last_reply_header(easy, "Last-Modified"));
}

}  // namespace

std::filesystem::path part_file_for(const std::filesystem::path& target) {
  std::filesystem::path part = target;
  part += ".part";
  return part;
}

struct DownloadJob::Impl {
  struct Attempt;
  struct Resume;

  Impl(std::string address, DownloadSettings settings)
      : address_(std::move(address)), settings_(settings) {}

  ProbeResult probe();
  DownloadResult download(const std::filesystem::path& target, bool replace_existing,
                          int64_t expected_size, const ProgressCallback& on_progress);
  void cancel();
  bool cancelled() const { return cancelled_.load(); }

  curl::Easy new_request();
  // True when the address is on the pacer's host: its requests wait their turn.
  bool paced() const;
  CURLcode perform(CURL* easy);
  // What a failed perform() means, from libcurl's code and what the reply was.
  DownloadError transfer_error(CURL* easy, CURLcode code) const;
  // Sleeps before retry number `retry` (1, 2, ...); false when cancelled meanwhile. After a 429
  // or 503 the pause is the one the site asked for (else a growing one with jitter), the pacer
  // holds every request to the site as long, and `on_site_wait` hears the wait in seconds.
  bool pause_before_retry(int retry, const SiteWaitListener& on_site_wait = {});
  // Notes the wait a 429 or 503 reply asks for, for the next pause_before_retry.
  void note_site_wait(CURL* easy, long status);
  // One request for the rest of `file`; `restart` asks for an emptied .part and a new request.
  DownloadError attempt_download(PartFile& file, Resume& resume, TransferRate& rate,
                                 const ProgressCallback& on_progress, bool& restart);

  const std::string address_;
  const DownloadSettings settings_;
  curl::TransferLoop loop_;
  int64_t reply_header_bytes_ = 0;  // of the running perform(), redirects included
  std::atomic<bool> cancelled_{false};
  std::mutex pause_mutex_;
  std::condition_variable pause_wakeup_;
  bool site_asked_wait_ = false;                   // the last reply was a 429 or 503
  std::optional<std::chrono::seconds> site_wait_;  // its Retry-After, when it had a usable one
  std::chrono::milliseconds site_waited_{0};       // all the waits sites asked this job for

  // The last reply asked for a wait and the job has waited its site_wait_budget already.
  bool site_waits_spent() const { return site_asked_wait_ && site_waited_ >= settings_.site_wait_budget; }
};

// What the requests of one download() know about the file the .part holds.
struct DownloadJob::Impl::Resume {
  std::string address;    // as recorded with the .part
  std::string validator;  // of the bytes in the .part; empty when the server gave none
  int64_t total = -1;     // the file's size as the first reply of this download gave it
  int64_t expected_size = -1;
  std::string content_type;  // of the last reply whose body went into the .part
};

// What one transfer of download() shares with its libcurl callbacks.
struct DownloadJob::Impl::Attempt {
  Impl* job = nullptr;
  CURL* easy = nullptr;
  PartFile* file = nullptr;
  Resume* resume = nullptr;
  int64_t total = -1;
  int64_t limit = -1;        // the .part may not grow past this size (the end of a range reply)
  bool body_started = false;
  bool restart = false;      // the reply cannot continue the .part: empty it and ask again
  bool status_failed = false;
  DownloadError write_error;
  DownloadError reply_error;  // the reply contradicts itself
  TransferRate* rate = nullptr;
  const ProgressCallback* on_progress = nullptr;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point last_report;

  // Decides at the first body bytes whether they continue the .part, replace it, or are an
  // error page; false stops the transfer.
  bool accept_reply() {
    const long status = response_status(easy);
    if (status >= 200 && status < 300) {
      reply_error = encoding_error(easy);
      if (!reply_error.ok()) return false;
      resume->content_type = last_reply_header(easy, "Content-Type");
    }
    if (status == 206) {
      const ContentRange range = parse_content_range(last_reply_header(easy, "Content-Range"));
      if (range.start < 0 || range.end < range.start || (range.total >= 0 && range.total <= range.end)) {
        reply_error = failure(DownloadFailure::unexpected_reply);
        return false;
      }
      // Not the rest of this .part: another offset, an unknown or changed size, another version.
      const std::string validator = validator_of_reply(easy);
      if (range.start != file->size() || range.total < 0 ||
          (resume->total >= 0 && range.total != resume->total) ||
          (!resume->validator.empty() && !validator.empty() && validator != resume->validator)) {
        restart = true;
        return false;
      }
      resume->total = range.total;
      total = range.total;
      limit = range.end + 1;
      return true;
    }
    if (status >= 200 && status < 300) {
      // The whole file, not the rest: start again, and record what the .part now holds.
      if (file->size() > 0) {
        write_error = file->truncate();
        if (!write_error.ok()) return false;
      }
      const std::string validator = validator_of_reply(easy);
      if (validator != resume->validator) {
        if (const int failed = write_part_record(file->path(), {resume->address, validator}); failed != 0) {
          write_error.failure = DownloadFailure::cannot_write_file;
          write_error.system_error = failed;
          return false;
        }
        resume->validator = validator;
      }
      total = content_length(easy);
      resume->total = total;
      return true;
    }
    status_failed = true;
    return false;
  }

  void report(bool force) {
    if (on_progress == nullptr || !*on_progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_report < job->settings_.progress_interval) return;
    last_report = now;
    rate->add(std::chrono::duration<double>(now - started).count(), file->size());
    DownloadProgress progress;
    progress.bytes_done = file->size();
    progress.total = total;
    progress.bytes_per_second = rate->bytes_per_second();
    progress.seconds_left = rate->seconds_left(total);
    (*on_progress)(progress);
  }

  static size_t on_body(char* data, size_t one, size_t count, void* context) {
    auto* self = static_cast<Attempt*>(context);
    const size_t size = one * count;
    if (!self->body_started) {
      self->body_started = true;
      if (!self->accept_reply()) return CURL_WRITEFUNC_ERROR;
    }
    if (self->limit >= 0 && static_cast<uint64_t>(self->file->size()) + size > static_cast<uint64_t>(self->limit)) {
      self->reply_error = failure(DownloadFailure::unexpected_reply);
      return CURL_WRITEFUNC_ERROR;
    }
    self->write_error = self->file->append(data, size);
    return self->write_error.ok() ? size : CURL_WRITEFUNC_ERROR;
  }

  static int on_progress_tick(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<Attempt*>(context);
    if (self->job->cancelled()) return 1;
    self->report(false);
    return 0;
  }
};

DownloadJob::DownloadJob(std::string address, DownloadSettings settings)
    : impl_(std::make_unique<Impl>(encode_request_target(address), settings)) {}

DownloadJob::~DownloadJob() = default;

ProbeResult DownloadJob::probe() { return impl_->probe(); }

DownloadResult DownloadJob::download(const std::filesystem::path& target, bool replace_existing,
                                     int64_t expected_size, const ProgressCallback& on_progress) {
  return impl_->download(target, replace_existing, expected_size, on_progress);
}

void DownloadJob::cancel() { impl_->cancel(); }

bool DownloadJob::cancelled() const { return impl_->cancelled(); }

void DownloadJob::Impl::cancel() {
  {
    std::lock_guard<std::mutex> guard(pause_mutex_);
    cancelled_ = true;
  }
  pause_wakeup_.notify_all();
  loop_.wake();
}

curl::Easy DownloadJob::Impl::new_request() {
  curl::Easy easy = curl::make_http_easy(kReceiveBufferBytes);
  if (!easy) return easy;
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, address_.c_str());
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, settings_.max_redirects);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Tolvaren/" TOLVAREN_VERSION);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, count_header_bytes);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &reply_header_bytes_);
  // Left unset, libcurl takes the proxy from the environment; an empty one means none.
  if (settings_.proxy.kind == ProxyChoice::Kind::none) curl_easy_setopt(e, CURLOPT_PROXY, "");
  if (settings_.proxy.kind == ProxyChoice::Kind::url) {
    curl_easy_setopt(e, CURLOPT_PROXY, settings_.proxy.url.c_str());
  }
  return easy;
}

DownloadError DownloadJob::Impl::transfer_error(CURL* easy, CURLcode code) const {
  if (reply_header_bytes_ > kMaxReplyHeaderBytes) return failure(DownloadFailure::unexpected_reply);
  long connect_status = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connect_status);
  if (connect_status == 407) return failure(DownloadFailure::proxy_needs_password);
  if (settings_.proxy.kind == ProxyChoice::Kind::url &&
      (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_PROXY ||
       (connect_status != 0 && (connect_status < 200 || connect_status > 299)))) {
    return failure(DownloadFailure::proxy_refused);
  }
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    // libcurl says this for an address of another scheme (also after a redirect) and for a reply
    // that is not HTTP at all; the address it failed on tells which. A redirect to an address it
    // cannot even take apart ("data:", "javascript:") leaves the http address in place, with the
    // redirect status as the last one.
    const long status = response_status(easy);
    const bool refused_redirect = status >= 300 && status < 400;
    if (is_http_address(curl::effective_address(easy, {})) && !refused_redirect) {
      return failure(DownloadFailure::unexpected_reply);
    }
  }
  return error_from_curl(code);
}

bool DownloadJob::Impl::paced() const {
  if (settings_.pacer == nullptr || settings_.paced_host.empty()) return false;
  return url_host(Text(address_), false, true) == url_host(Text(settings_.paced_host), false, true);
}

CURLcode DownloadJob::Impl::perform(CURL* easy) {
  reply_header_bytes_ = 0;
  if (paced() && !settings_.pacer->wait_turn(&cancelled_)) return CURLE_ABORTED_BY_CALLBACK;
  // A stall: no byte for stall_seconds, checked from the connection on.
  const curl::StallPolicy policy{std::chrono::seconds(settings_.connect_timeout_seconds),
                                 std::chrono::seconds(settings_.stall_seconds), 1};
  return loop_.run(easy, policy, &cancelled_);
}

void DownloadJob::Impl::note_site_wait(CURL* easy, long status) {
  site_asked_wait_ = status == 429 || status == 503;
  site_wait_.reset();
  if (site_asked_wait_) {
    site_wait_ = parse_retry_after(last_reply_header(easy, "Retry-After"),
                                   std::chrono::system_clock::now());
  }
}

bool DownloadJob::Impl::pause_before_retry(int retry, const SiteWaitListener& on_site_wait) {
  auto pause = settings_.first_retry_pause * (1 << std::min(retry - 1, 16));
  pause = std::min<std::chrono::milliseconds>(pause, kMaxRetryPause);
  if (site_asked_wait_) {
    site_asked_wait_ = false;
    pause = site_wait_ ? std::chrono::duration_cast<std::chrono::milliseconds>(*site_wait_)
                       : backoff_pause(retry, settings_.first_retry_pause, std::random_device{}());
    pause = std::max(std::chrono::milliseconds(0), std::min(pause, settings_.site_wait_budget - site_waited_));
    site_waited_ += pause;
    if (paced()) settings_.pacer->hold_until(RequestPacer::Clock::now() + pause);
    if (on_site_wait) {
      on_site_wait(static_cast<int>((pause.count() + 999) / 1000));
    }
  }
  std::unique_lock<std::mutex> lock(pause_mutex_);
  return !pause_wakeup_.wait_for(lock, pause, [this] { return cancelled_.load(); });
}

ProbeResult DownloadJob::Impl::probe() {
  ProbeResult result;
  result.suggested_name = suggested_file_name({}, address_);
  for (int retry = 0;; ++retry) {
    if (cancelled_) {
      result.error = failure(DownloadFailure::cancelled);
      return result;
    }
    curl::Easy easy = new_request();
    if (!easy) {
      result.error = error_from_curl(CURLE_OUT_OF_MEMORY);
      return result;
    }
    bool body_seen = false;
    using WriteFunction = size_t (*)(char*, size_t, size_t, void*);
    const WriteFunction stop_at_body = [](char*, size_t, size_t, void* seen) -> size_t {
      *static_cast<bool*>(seen) = true;
      return CURL_WRITEFUNC_ERROR;
    };
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, stop_at_body);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body_seen);
    CURLcode code = perform(easy.get());
    if (body_seen && code == CURLE_WRITE_ERROR) code = CURLE_OK;
    const long status = response_status(easy.get());
    if (cancelled_) {
      result.error = failure(DownloadFailure::cancelled);
    } else if (code == CURLE_OK && (status < 200 || status >= 300)) {
      note_site_wait(easy.get(), status);
      result.error = status_error(status);
    } else {
      result.error = transfer_error(easy.get(), code);
    }
    if (result.error.ok()) {
      result.suggested_name = suggested_file_name(last_reply_header(easy.get(), "Content-Disposition"),
                                                  curl::effective_address(easy.get(), address_));
      result.size = content_length(easy.get());
      return result;
    }
    if (!is_transient(result.error) || retry >= settings_.max_retries || site_waits_spent() ||
        !pause_before_retry(retry + 1)) {
      if (cancelled_) result.error = failure(DownloadFailure::cancelled);
      return result;
    }
  }
}

DownloadError DownloadJob::Impl::attempt_download(PartFile& file, Resume& resume, TransferRate& rate,
                                            const ProgressCallback& on_progress, bool& restart) {
  curl::Easy easy = new_request();
  if (!easy) return error_from_curl(CURLE_OUT_OF_MEMORY);
  Attempt attempt;
  attempt.job = this;
  attempt.easy = easy.get();
  attempt.file = &file;
  attempt.resume = &resume;
  attempt.total = resume.total >= 0 ? resume.total : resume.expected_size;
  attempt.rate = &rate;
  attempt.on_progress = &on_progress;
  attempt.started = std::chrono::steady_clock::now();
  const int64_t offset = file.size();
  const std::string range = std::to_string(offset) + "-";
  if (offset > 0) curl_easy_setopt(easy.get(), CURLOPT_RANGE, range.c_str());
  // The rest only of the same version, else the whole file.
  curl::HeaderList headers;
  if (offset > 0 && !resume.validator.empty()) {
    if (!headers.append(("If-Range: " + resume.validator).c_str())) {
      return error_from_curl(CURLE_OUT_OF_MEMORY);
    }
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  }
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Attempt::on_body);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &attempt);
  curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &Attempt::on_progress_tick);
  curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &attempt);

  const CURLcode code = perform(easy.get());
  const long status = response_status(easy.get());
  if (cancelled_) return failure(DownloadFailure::cancelled);
  if (status == 416 && offset > 0) {
    // Nothing left to send from our offset: complete when it is the same file and the sizes
    // agree, else start again. The same file: the server confirmed the validator (If-Range), or
    // this download's own replies gave its size.
    const std::string validator = validator_of_reply(easy.get());
    const bool same_file = (!resume.validator.empty() && (validator.empty() || validator == resume.validator)) ||
                           resume.total >= 0;
    int64_t total = parse_content_range(last_reply_header(easy.get(), "Content-Range")).total;
    if (total < 0) total = resume.total >= 0 ? resume.total : resume.expected_size;
    restart = !same_file || total != offset || (resume.total >= 0 && total != resume.total);
    if (!restart) attempt.report(true);
    return {};
  }
  if (attempt.status_failed || (code == CURLE_OK && (status < 200 || status >= 300))) {
    note_site_wait(easy.get(), status);
    return status_error(status);
  }
  if (!attempt.write_error.ok()) return attempt.write_error;
  if (!attempt.reply_error.ok()) return attempt.reply_error;
  if (attempt.restart) {
    restart = true;
    return {};
  }
  if (code != CURLE_OK) return transfer_error(easy.get(), code);
  if (!attempt.body_started) {
    // An empty body: an empty file, or a range reply that cannot be right.
    if (status == 206) return failure(DownloadFailure::unexpected_reply);
    DownloadError error = file.truncate();
    if (!error.ok()) return error;
    attempt.total = 0;
  }
  if (attempt.total >= 0 && file.size() != attempt.total) return failure(DownloadFailure::connection_lost);
  attempt.report(true);
  return {};
}

DownloadResult DownloadJob::Impl::download(const std::filesystem::path& target, bool replace_existing,
                                           int64_t expected_size, const ProgressCallback& on_progress) {
  DownloadResult result;
  if (cancelled_) {
    result.error = failure(DownloadFailure::cancelled);
    return result;
  }
  std::optional<ClaimedPart> part = claim_part_file(target, replace_existing, address_, result.error);
  if (!part) return result;
  // Looked at while a .part's lock is held: a download that renamed the target's .part did so
  // before this one could take that .part (or went around its record, left for a moment), so
  // its file shows here.
  if (settings_.refuse_taken_target && !replace_existing &&
      (is_taken_name(target) || is_taken_name(part->target))) {
    if (part->file.size() == 0) part->file.discard();
    result.error = failure(DownloadFailure::name_taken);
    return result;
  }
  PartFile& file = part->file;
  Resume resume;
  resume.address = address_;
  resume.validator = part->validator;
  resume.expected_size = expected_size;
  // Bytes of an earlier download that no validator can vouch for: start from zero.
  if (file.size() > 0 && resume.validator.empty()) {
    result.error = file.truncate();
    if (!result.error.ok()) return result;
  }
  DownloadError error;
  TransferRate rate;
  int retries = 0;
  int restarts = 0;
  for (int attempts = 1;; ++attempts) {
    const int64_t before = file.size();
    bool restart = false;
    error = attempt_download(file, resume, rate, on_progress, restart);
    if (restart) {
      resume.total = -1;
      error = ++restarts > kMaxRestarts ? failure(DownloadFailure::unexpected_reply) : file.truncate();
      if (!error.ok()) break;
    } else {
      if (error.ok() || !is_transient(error)) break;
      // A connection that delivered something earns a fresh set of retries.
      if (file.size() > before) retries = 0;
      if (++retries > settings_.max_retries) break;
    }
    if (attempts >= kMaxAttempts) {
      if (error.ok()) error = failure(DownloadFailure::unexpected_reply);
      break;
    }
    const auto tell_site_wait = [&](int seconds) {
      if (!on_progress) return;
      DownloadProgress waiting;
      waiting.bytes_done = file.size();
      waiting.total = resume.total;
      waiting.site_wait_seconds = seconds;
      on_progress(waiting);
    };
    if (!restart && site_waits_spent()) break;  // the site's 429 or 503 is the failure
    if (!restart && !pause_before_retry(retries, tell_site_wait)) {
      error = failure(DownloadFailure::cancelled);
      break;
    }
  }
  result.bytes = file.size();
  std::filesystem::path final_target = part->target;
  bool replace = part->replace_existing;
  if (error.ok()) {
    // The file must hold the bytes that arrived, and they decide what it is saved as, before it
    // takes a name.
    error = file.digest(result.sha256);
    if (error.ok()) {
      const ContentVerdict verdict = check_content(file.head(kSniffBytes), file.size(), resume.content_type,
                                                   utf8_of(final_target.filename()));
      error = verdict.error;
      if (error.ok() && verdict.name != utf8_of(final_target.filename())) {
        final_target = final_target.parent_path() / path_from_utf8(verdict.name);
        replace = false;  // the user agreed to replace the name they chose, no other
      }
    }
    if (error.ok()) error = file.finish(final_target, replace, settings_.keep_part_record, result.saved_as);
    if (!error.ok()) result.sha256.clear();
  }
  if (!error.ok() && (result.bytes == 0 || leaves_no_part(error))) {
    // Nothing is saved under the document's name, and no .part stays to be resumed (nor an
    // empty one).
    file.discard();
  } else if (!error.ok()) {
    result.part_kept = file.still_in_place();
    result.resumable = result.part_kept && !resume.validator.empty();
  }
  result.error = error;
  return result;
}

}  // namespace tolvaren
