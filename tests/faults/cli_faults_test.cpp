// tolvaren-cli's search, resolve and get against a site that refuses, stalls, drips, resets,
// loops, floods, answers garbage or an error status, on each of its pages and on the file, and
// that offers hostile file names. Every run goes through cli::run with shortened time-outs and
// a watchdog that fails the test (and interrupts the run) instead of hanging. Each case states
// the exit code and the words on standard error (in Chinese, the window's words); afterwards
// nothing may lie outside the output folder, and a .part only when something of the file
// arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "download/download_error.h"
#include "app/texts.h"
#include "tests/faults/hostile_site.h"
#include "tests/faults/page_fault_handlers.h"
#include "tests/faults/worker_rig.h"
#include "tests/faults/quick_download_settings.h"
#include "tests/support/temp_folder.h"
#include "text/charset.h"
#include "cli/cli.h"

namespace tolvaren::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kDetailTarget = "/std/1.html";
const std::string kDownloadTarget = "/down.aspx?id=1";
const std::string kFileTarget = "/f/1.bin";
const std::string kFile = file_content(64 * 1024, 7);

std::string window_text(const char* gbk_text) { return gbk_to_utf8(gbk_text); }

DownloadError download_error(DownloadFailure failure, long http_status = 0) {
  DownloadError error;
  error.failure = failure;
  error.http_status = http_status;
  return error;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Fails the test when the run it guards has not ended within `limit`, then interrupts the run
// as Ctrl+C would; a run that does not end even then aborts the test program.
class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds limit, std::atomic<bool>& interrupt)
      : thread_([this, what = std::move(what), limit, &interrupt] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (changed_.wait_for(lock, limit, [this] { return ended_; })) return;
          ADD_FAILURE() << what << " did not end within " << limit.count() << " s";
          interrupt.store(true);
          if (changed_.wait_for(lock, 15s, [this] { return ended_; })) return;
          std::fprintf(stderr, "%s does not end even after an interrupt\n", what.c_str());
          std::abort();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  std::thread thread_;  // last: it uses the members above
};

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Every path under `root` but those under `root`/`except`, relative to `root`.
std::vector<std::string> paths_outside(const fs::path& root, const std::string& except) {
  std::vector<std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    if (relative == except) {
      it.disable_recursion_pending();
      continue;
    }
    found.push_back(relative);
  }
  return found;
}

// A hostile site with one standard on it (its hit on the results page, its detail page, its
// download page, its file), ports that fail before HTTP begins, and a folder whose "out" is the
// output folder of get.
class CliFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.on(kSearchTarget, page(hit_line(kDetailTarget, "GB 1-2001 第一")));
    site_.on(kDetailTarget, page(detail_page(kDownloadTarget.substr(1))));
    serve_file_at(site_.host());
    site_.on(kFileTarget, [](Connection& c) { c.send(http_reply("200 OK", kFile)); });
  }
  void TearDown() override {
    // get writes into out/ only: nothing beside it, nothing above the folder.
    EXPECT_EQ(paths_outside(root_.path(), "out"), std::vector<std::string>{});
  }

  // The download page gives `host` + kFileTarget as the file's address.
  void serve_file_at(const std::string& host) {
    site_.on(kDownloadTarget, page(download_page(host + kFileTarget)));
  }
  std::string link() const { return site_.host() + kDetailTarget; }
  fs::path out() const { return root_ / "out"; }
  std::vector<std::string> out_files() const {
    std::vector<std::string> names;
    if (!fs::exists(out())) return names;
    for (const auto& entry : fs::directory_iterator(out())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Runs "tolvaren-cli ARGS...", reported and guarded by a watchdog.
  CliRun run(const std::string& label, std::vector<std::string> args,
             std::chrono::seconds limit = 60s) {
    args.insert(args.begin(), "tolvaren-cli");
    std::istringstream in;
    std::ostringstream out, err;
    cli::Io io{in, out, err};
    io.interrupted = &interrupted_;
    // A Chinese user's locale: tolvaren-cli says the window's own words for what both show.
    io.env = [](const char* name) -> const char* {
      return std::string_view(name) == "LANG" ? "zh_CN.UTF-8" : nullptr;
    };
    io.page_limits = page_limits_;
    io.download_settings = download_settings_;
    CliRun result;
    const Clock::time_point started = Clock::now();
    {
      Watchdog watchdog(label, limit, interrupted_);
      result.code = cli::run(args, io);
    }
    result.out = out.str();
    result.err = err.str();
    std::string last_line = result.err.substr(0, result.err.find_last_not_of('\n') + 1);
    last_line = last_line.substr(last_line.find_last_of('\n') + 1);
    std::printf("[ fault    ] %-52s %6.2f s  exit %d  %s\n", label.c_str(),
                std::chrono::duration<double>(Clock::now() - started).count(), result.code,
                last_line.c_str());
    return result;
  }
  CliRun search(const std::string& label) {
    return run(label, {"--site", site_.host(), "search", kKeyword});
  }
  CliRun resolve(const std::string& label, const std::string& host) {
    return run(label, {"--site", host, "resolve", host + kDetailTarget});
  }
  CliRun get(const std::string& label, const std::string& host) {
    return run(label, {"--site", host, "get", "-o", out().string(), host + kDetailTarget});
  }

  HostileSite site_;
  RefusingPort refusing_;
  UnreachablePort unreachable_;
  TempFolder root_;
  PageFetchLimits page_limits_ = quick_limits();
  DownloadSettings download_settings_ = quick_download_settings();
  std::atomic<bool> interrupted_{false};
};

// ---- Faults on the site's pages ----

Handler binary_garbage(const std::string& page) {
  const std::string garbage = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + file_content(4096);
  return [body = garbage + page](Connection& c) { c.send(http_reply("200 OK", body)); };
}
Handler garbage_instead_of_a_reply(const std::string&) {
  return [](Connection& c) { c.send(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\x01\xFF", 19)); };
}
Handler status_without_a_body(const std::string& status) {
  return [status](Connection& c) { c.send(http_reply(status, "")); };
}
Handler not_found(const std::string&) { return status_without_a_body("404 Not Found"); }
Handler server_error(const std::string&) {
  return status_without_a_body("500 Internal Server Error");
}
Handler not_found_with_an_error_page(const std::string&) {
  return [](Connection& c) {
    c.send(http_reply("404 Not Found", "<html><body><h1>404</h1>not here</body></html>"));
  };
}

// How the program reads what the site sent (as the window does).
enum class Reading {
  fetch_fails,      // no page: the step's failure
  without_markers,  // a page without the markers: no hit, no download page, or no address
};

struct PageCase {
  const char* name;
  Fault fault;  // for Endpoint::site
  Reading reading;
  Endpoint endpoint = Endpoint::site;
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

const PageCase kPageCases[] = {
    {"refused connection", {}, Reading::fetch_fails, Endpoint::refusing},
    {"connection never completes", {}, Reading::fetch_fails, Endpoint::unreachable},
    {"accepts and never answers", never_answers, Reading::fetch_fails},
    {"answers headers then stalls", headers_then_stalls, Reading::fetch_fails},
    // The trickle floor ends it after the first byte or two of the body.
    {"drips the body one byte a second", drips_the_body, Reading::without_markers},
    {"resets early in the body", resets_early_in_the_body, Reading::without_markers},
    {"binary garbage before the page", binary_garbage, Reading::without_markers},
    {"garbage instead of a reply", garbage_instead_of_a_reply, Reading::fetch_fails},
    {"announces and sends 100 MiB", announces_100_mib, Reading::without_markers},
    {"redirect loop", redirect_loop, Reading::fetch_fails},
    {"404 without a body", not_found, Reading::fetch_fails},
    {"500 without a body", server_error, Reading::fetch_fails},
    {"404 with an error page", not_found_with_an_error_page, Reading::without_markers},
};

class CliPageFaults : public CliFaults, public ::testing::WithParamInterface<PageCase> {
 protected:
  // The host the command is pointed at: the hostile site, or a dead port.
  std::string host() const {
    switch (GetParam().endpoint) {
      case Endpoint::refusing:
        return refusing_.host();
      case Endpoint::unreachable:
        return unreachable_.host();
      case Endpoint::site:
        break;
    }
    return site_.host();
  }
  // Puts the case's fault on `target`, which otherwise answers `page_text`.
  void break_page(const std::string& target, const std::string& page_text) {
    if (GetParam().endpoint == Endpoint::site) site_.on(target, GetParam().fault(page_text));
  }
  std::string label(const std::string& where) const { return where + ": " + GetParam().name; }
  // The failure that a fault on the detail page leads to: the page did not come, or it names
  // no download page (详情页中没有下载页); the site root is never asked instead.
  std::string detail_page_failure() const {
    return window_text(GetParam().reading == Reading::fetch_fails ? texts::kDetailPageFailed
                                                                  : texts::kNoDownloadPageLink);
  }
};

TEST_P(CliPageFaults, SearchNamesTheFailedSearch) {
  break_page(kSearchTarget, hit_line(kDetailTarget, "GB 1-2001 第一"));
  const CliRun r = run(label("search"), {"--site", host(), "search", kKeyword});
  EXPECT_EQ(r.code, cli::kExitFailed);
  EXPECT_EQ(r.out, "");
  // 没有内容，搜索失败！ for a page that came without hits; a fetch that failed on the way names
  // its cause and points to tolvaren-cli check.
  EXPECT_TRUE(r.err == window_text(texts::kSearchFailed) + "\n" ||
              r.err.ends_with("（tolvaren-cli check 可以查出通往网站的路断在哪里）\n"))
      << r.err;
}

TEST_P(CliPageFaults, ResolveNamesTheStepThatFailedAtTheDetailPage) {
  break_page(kDetailTarget, detail_page(kDownloadTarget.substr(1)));
  const CliRun r = resolve(label("resolve, detail page"), host());
  EXPECT_EQ(r.code, cli::kExitFailed);
  EXPECT_EQ(r.out, "");
  // 第1次解析地址失败，请重试！, or 详情页中没有下载页 when the page had no path
  EXPECT_EQ(r.err, "tolvaren-cli: " + host() + kDetailTarget + ": " + detail_page_failure() + "\n");
}

TEST_P(CliPageFaults, ResolveNamesTheFailedDownloadPageOrGivesTheSchemeAlone) {
  if (GetParam().endpoint != Endpoint::site) GTEST_SKIP() << "a dead site fails at the detail page";
  break_page(kDownloadTarget, download_page(site_.host() + kFileTarget));
  const CliRun r = resolve(label("resolve, download page"), site_.host());
  if (GetParam().reading == Reading::fetch_fails) {
    EXPECT_EQ(r.code, cli::kExitFailed);
    EXPECT_EQ(r.out, "");
    // 第2次解析地址失败，请重试！
    EXPECT_EQ(r.err, "tolvaren-cli: " + link() + ": " + window_text(texts::kDownloadPageFailed) +
                         "\n");
  } else {
    // The window's box would show "http://" alone: for a script that is no address.
    EXPECT_EQ(r.code, cli::kExitFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvaren-cli: " + link() + ": 下载页中没有下载地址\n");
  }
}

TEST_P(CliPageFaults, GetNamesTheFailedResolutionAndWritesNothing) {
  break_page(kDetailTarget, detail_page(kDownloadTarget.substr(1)));
  const CliRun r = get(label("get, detail page"), host());
  EXPECT_EQ(r.code, cli::kExitFailed);
  EXPECT_EQ(r.out, "");
  // 第N次解析地址失败，请重试！ (解析下载地址失败，错误代码001！)
  EXPECT_EQ(r.err, "失败：" + host() + kDetailTarget + "：" + detail_page_failure() + "（" +
                       window_text(texts::kResolveFailed) + "）\n");
  EXPECT_EQ(out_files(), std::vector<std::string>{});
}

TEST_P(CliPageFaults, GetNamesTheFailedDownloadPageOrTheUnusableAddress) {
  if (GetParam().endpoint != Endpoint::site) GTEST_SKIP() << "a dead site fails at the detail page";
  break_page(kDownloadTarget, download_page(site_.host() + kFileTarget));
  const CliRun r = get(label("get, download page"), site_.host());
  EXPECT_EQ(r.code, cli::kExitFailed);
  EXPECT_EQ(r.out, "");
  if (GetParam().reading == Reading::fetch_fails) {
    EXPECT_EQ(r.err, "失败：" + link() + "：" + window_text(texts::kDownloadPageFailed) + "（" +
                         window_text(texts::kResolveFailed) + "）\n");
  } else {
    // "http://" alone is no address to download from.
    EXPECT_EQ(r.err, "失败：" + link() + "：下载页中没有下载地址（" +
                         window_text(texts::kResolveFailed) + "）\n");
  }
  EXPECT_EQ(out_files(), std::vector<std::string>{});
}

std::string case_name(const char* text) {
  std::string name;
  bool upper = true;
  for (const char* p = text; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      name += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Site, CliPageFaults, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return case_name(info.param.name); });

// ---- Faults on the file ----

const std::string kHalf = kFile.substr(0, kFile.size() / 2);

struct FileCase {
  const char* name;
  Handler handler;  // empty: the address is on a port that refuses connections
  DownloadError error;
  int64_t bytes_kept;  // in the .part afterwards
  bool at_probe;       // the first look at the reply fails already, before a name is chosen
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

DownloadError refusal(DownloadFailure failure, std::string detail) {
  DownloadError error = download_error(failure);
  error.detail = std::move(detail);
  return error;
}

const FileCase kFileCases[] = {
    {"refused connection", {}, download_error(DownloadFailure::cannot_connect), 0, true},
    {"accepts and never answers", [](Connection& c) { c.hold(); }, download_error(DownloadFailure::timed_out), 0,
     true},
    {"answers headers then stalls",
     [](Connection& c) {
       c.send(http_reply("200 OK", "", {}, static_cast<int64_t>(kFile.size())));
       c.hold();
     },
     download_error(DownloadFailure::timed_out), 0, true},
    // Every attempt gets half and a reset; the site ignores Range, so the .part keeps one half.
    {"resets mid-body every time",
     [](Connection& c) {
       c.send(http_reply("200 OK", kHalf, {}, static_cast<int64_t>(kFile.size())));
       std::this_thread::sleep_for(50ms);
       c.reset();
     },
     download_error(DownloadFailure::connection_lost), static_cast<int64_t>(kHalf.size()), false},
    {"redirect loop", redirect_loop(""), download_error(DownloadFailure::too_many_redirects), 0, true},
    {"redirect to file:",
     [](Connection& c) { c.send(http_reply("302 Found", "", "Location: file:///etc/passwd\r\n")); },
     download_error(DownloadFailure::unsupported_scheme), 0, true},
    {"404 with an error page", not_found_with_an_error_page(""),
     download_error(DownloadFailure::http_status, 404), 0, true},
    {"500 with an error page",
     [](Connection& c) { c.send(http_reply("500 Internal Server Error", "<html>oops</html>")); },
     download_error(DownloadFailure::http_status, 500), 0, true},
    {"garbage instead of a reply", garbage_instead_of_a_reply(""),
     download_error(DownloadFailure::unexpected_reply), 0, true},
    // No document: nothing is saved and no .part stays.
    {"a log-in page in place of the file", page("<title>请登录</title><div>请先登录</div>"),
     refusal(DownloadFailure::not_a_document, "请登录"), 0, false},
    {"the file served as text/html",
     [](Connection& c) { c.send(http_reply("200 OK", kFile, "Content-Type: text/html\r\n")); },
     refusal(DownloadFailure::not_a_document, ""), 0, false},
    {"the file sent gzip-encoded",
     [](Connection& c) { c.send(http_reply("200 OK", kFile, "Content-Encoding: gzip\r\n")); },
     refusal(DownloadFailure::encoded_body, "gzip"), 0, false},
};

class CliFileFaults : public CliFaults, public ::testing::WithParamInterface<FileCase> {};

TEST_P(CliFileFaults, GetNamesTheDownloadFailureAndKeepsOnlyWhatArrived) {
  const FileCase& c = GetParam();
  if (c.handler) {
    site_.on(kFileTarget, c.handler);
  } else {
    serve_file_at(refusing_.host());
  }
  const CliRun r = get(std::string("get, file: ") + c.name, site_.host());
  EXPECT_EQ(r.code, cli::kExitFailed);
  EXPECT_EQ(r.out, "");
  const std::string words = describe_download_error(c.error);
  if (c.at_probe) {
    EXPECT_EQ(r.err, "失败：" + link() + "：" + words + "\n");
  } else {
    EXPECT_EQ(r.err, "开始：1.bin\n失败：" + link() + "：1.bin：" + words + "\n");
  }
  if (c.bytes_kept == 0) {
    EXPECT_EQ(out_files(), std::vector<std::string>{});
  } else {
    EXPECT_FALSE(fs::exists(out() / "1.bin"));
    EXPECT_EQ(read_file(out() / "1.bin.part"), kFile.substr(0, static_cast<size_t>(c.bytes_kept)));
  }
}

INSTANTIATE_TEST_SUITE_P(Site, CliFileFaults, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return case_name(info.param.name); });

// ---- A file that arrives in the end, and hostile names ----

// Sends `content` with an ETag, the range asked for (a resumed download) or all of it, and
// `extra_headers`.
void serve_file(Connection& c, const std::string& content, const std::string& extra_headers = {}) {
  const std::string range = c.header("range");
  const std::string headers = "ETag: \"v1\"\r\n" + extra_headers;
  if (range.starts_with("bytes=")) {
    const size_t start = std::stoul(range.substr(6));
    if (start < content.size()) {
      c.send(http_reply("206 Partial Content", content.substr(start),
                        headers + "Content-Range: bytes " + std::to_string(start) + "-" +
                            std::to_string(content.size() - 1) + "/" +
                            std::to_string(content.size()) + "\r\n"));
      return;
    }
  }
  c.send(http_reply("200 OK", content, headers));
}

// Answers the file requests in turn: the n-th with the n-th handler, later ones with the last.
// Records the Range header of each.
class FileScript {
 public:
  explicit FileScript(std::vector<Handler> handlers) : handlers_(std::move(handlers)) {}
  Handler handler() {
    return [this](Connection& c) {
      Handler next;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ranges_.push_back(c.header("range"));
        next = handlers_[std::min(ranges_.size(), handlers_.size()) - 1];
      }
      next(c);
    };
  }
  std::vector<std::string> ranges() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ranges_;
  }

 private:
  std::mutex mutex_;
  std::vector<Handler> handlers_;
  std::vector<std::string> ranges_;
};

const Handler kWholeFile = [](Connection& c) { serve_file(c, kFile); };

// The file server fails once and then behaves: the retry saves the file, byte-identical.
TEST_F(CliFaults, GetRetriesAFileServerThatFailsOnceAndSavesTheFileWhole) {
  struct Case {
    const char* name;
    Handler first_download;  // the request after the first look at the reply
    const char* resumed_from;  // the Range of the retry
  };
  const Case cases[] = {
      {"drops the connection mid-body once",
       [](Connection& c) {
         c.send(http_reply("200 OK", kHalf, "ETag: \"v1\"\r\n", static_cast<int64_t>(kFile.size())));
         std::this_thread::sleep_for(50ms);
         c.reset();
       },
       "bytes=32768-"},
      {"drops the connection before a byte once", [](Connection& c) { c.reset(); }, ""},
      {"answers 503 once",
       [](Connection& c) { c.send(http_reply("503 Service Unavailable", "busy")); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    FileScript script({kWholeFile, c.first_download, kWholeFile});
    site_.on(kFileTarget, script.handler());
    const CliRun r = get(std::string("get, file server ") + c.name, site_.host());
    ASSERT_EQ(r.code, cli::kExitOk) << r.err;
    EXPECT_EQ(r.out, (out() / "1.bin").string() + "\n");
    EXPECT_EQ(r.err, "开始：1.bin\n已保存：" + (out() / "1.bin").string() + "\n");
    EXPECT_TRUE(read_file(out() / "1.bin") == kFile);
    // The saved file and the folder's index, which records it.
    EXPECT_EQ(out_files(), (std::vector<std::string>{"1.bin", "tolvaren-index.csv"}));
    const std::vector<std::string> ranges = script.ranges();
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[2], c.resumed_from);
  }
}

// A saved name is one plain file name in the output folder: no path, nothing hidden, no home
// folder, no direction override.
void expect_plain_name(const fs::path& saved, const fs::path& folder) {
  EXPECT_EQ(saved.parent_path(), folder);
  const std::string name = saved.filename().string();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('/'), std::string::npos) << name;
  EXPECT_NE(name.front(), '.') << name;
  EXPECT_NE(name.front(), '~') << name;
  EXPECT_EQ(name.find("\xe2\x80\xae"), std::string::npos) << name;
  EXPECT_TRUE(read_file(saved) == kFile) << name;
}

// Names from the server (Content-Disposition) and from the hit's title that try to leave the
// folder, hide the file, reach a home folder or disguise the extension.
TEST_F(CliFaults, GetSavesHostileNamesAsPlainNamesInTheOutputFolder) {
  const char* const names[] = {
      "../x",
      "../../etc/passwd",
      "/tmp/absolute.pdf",
      "..",
      "~news",
      "~/.bashrc",
      ".hidden",
      "report\xe2\x80\xae" "fdp.exe",
      "\xe2\x80\xae~news",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    fs::remove_all(out());
    site_.on(kFileTarget, [name](Connection& c) {
      serve_file(c, kFile, "Content-Disposition: attachment; filename=\"" + std::string(name) +
                               "\"\r\n");
    });
    const CliRun server_named = get(std::string("get, server's name ") + name, site_.host());
    ASSERT_EQ(server_named.code, cli::kExitOk) << server_named.err;
    ASSERT_EQ(lines_of(server_named.out).size(), 1u);
    expect_plain_name(lines_of(server_named.out)[0], out());

    fs::remove_all(out());
    site_.on(kFileTarget, kWholeFile);
    site_.on(kSearchTarget, page(hit_line(kDetailTarget, name)));
    const CliRun title_named =
        run(std::string("get --search, title ") + name,
            {"--site", site_.host(), "get", "-o", out().string(), "--search", kKeyword});
    ASSERT_EQ(title_named.code, cli::kExitOk) << title_named.err;
    ASSERT_EQ(lines_of(title_named.out).size(), 1u);
    expect_plain_name(lines_of(title_named.out)[0], out());
    EXPECT_TRUE(lines_of(title_named.out)[0].ends_with(".bin")) << "the server's extension";
  }
  EXPECT_FALSE(fs::exists("/tmp/absolute.pdf"));
}

// ---- Ctrl+C while the site says nothing ----

// The site stops answering in the middle of a step; the time-outs are far longer than the
// watchdog allows, so only the interrupt can end the run: with 130, nothing on standard output
// and nothing but the .part of what arrived.
TEST_F(CliFaults, CtrlCWhileTheSiteSaysNothingEndsWith130AndKeepsWhatArrived) {
  page_limits_.connect_timeout = 600s;
  page_limits_.stall_timeout = 600s;
  download_settings_.stall_seconds = 600;
  struct Case {
    const char* name;
    std::string target;  // where the site goes silent
    Handler handler;
    std::vector<std::string> args;
    size_t kept;  // bytes of the file in its .part afterwards
  };
  const Handler half_then_silence = [](Connection& c) {
    c.send(http_reply("200 OK", kHalf, "ETag: \"v1\"\r\n", static_cast<int64_t>(kFile.size())));
    c.hold();
  };
  const Case cases[] = {
      {"resolve, detail page silent", kDetailTarget, never_answers(""),
       {"--site", site_.host(), "resolve", link()}, 0},
      {"get, detail page silent", kDetailTarget, never_answers(""),
       {"--site", site_.host(), "get", "-o", out().string(), link()}, 0},
      {"get, file silent after half", kFileTarget, half_then_silence,
       {"--site", site_.host(), "get", "-o", out().string(), link()}, kHalf.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    interrupted_.store(false);
    site_.on(c.target, c.handler);
    // Ctrl+C once the silent request has been asked for (and the half has arrived) for a while.
    std::thread ctrl_c([&] {
      for (int i = 0; i < 1000; ++i) {
        const std::vector<std::string> asked = site_.requests();
        std::error_code error;
        const uintmax_t part = fs::file_size(out() / "1.bin.part", error);
        if (std::count(asked.begin(), asked.end(), c.target) > (c.kept > 0 ? 1 : 0) &&
            (c.kept == 0 || (!error && part == c.kept))) {
          break;
        }
        std::this_thread::sleep_for(10ms);
      }
      std::this_thread::sleep_for(200ms);
      interrupted_.store(true);
    });
    const CliRun r = run(std::string("Ctrl+C: ") + c.name, c.args, 20s);
    ctrl_c.join();
    EXPECT_EQ(r.code, cli::kExitInterrupted) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.kept == 0) {
      EXPECT_EQ(out_files(), std::vector<std::string>{});
    } else {
      EXPECT_FALSE(fs::exists(out() / "1.bin"));
      EXPECT_TRUE(read_file(out() / "1.bin.part") == kHalf);
    }
    site_.on(c.target, c.target == kFileTarget ? kWholeFile : page(detail_page(kDownloadTarget.substr(1))));
  }
}

}  // namespace
}  // namespace tolvaren::testing
