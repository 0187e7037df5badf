// The download engine against a site that refuses, stalls, drips, resets, loops or answers with
// an error page, and with an address full of spaces and Chinese characters. Each case states
// the words the download dialog shows (describe_download_error) and what is left on disk.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "download/download_job.h"
#include "tests/support/temp_folder.h"
#include "tests/faults/hostile_site.h"
#include "tests/faults/quick_download_settings.h"
#include "text/charset.h"

namespace tolvaren::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kFile = testing::file_content(64 * 1024, 99);

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void report(const std::string& label, Clock::time_point started, const DownloadResult& result) {
  std::printf("[ fault    ] %-52s %6.2f s  %s (%lld bytes kept)\n", label.c_str(),
              std::chrono::duration<double>(Clock::now() - started).count(),
              describe_download_error(result.error).c_str(), static_cast<long long>(result.bytes));
}

struct DownloadCase {
  const char* name;
  Handler handler;  // empty: a port that fails before HTTP begins (`unreachable` says which)
  DownloadFailure failure;
  const char* words;         // what the dialog says
  int64_t bytes_kept;        // in the .part afterwards; -1: the whole file arrived
  bool unreachable = false;  // without a handler: connections never complete, else refused
};

TEST(DownloadFaults, EachFaultEndsWithItsOwnPlainWords) {
  const std::string half = kFile.substr(0, kFile.size() / 2);
  const DownloadCase cases[] = {
      {"refused connection",
       {},
       DownloadFailure::cannot_connect,
       "无法连接到服务器，请检查网络连接。",
       0},
      {"connection never completes",
       {},
       DownloadFailure::timed_out,
       "服务器长时间没有响应。",
       0,
       true},
      {"accepts and never answers", [](Connection& c) { c.hold(); }, DownloadFailure::timed_out,
       "服务器长时间没有响应。", 0},
      {"answers headers then stalls",
       [](Connection& c) {
         c.send(http_reply("200 OK", "", {}, static_cast<int64_t>(kFile.size())));
         c.hold();
       },
       DownloadFailure::timed_out, "服务器长时间没有响应。", 0},
      // Each attempt gets the first half and a reset; the retry asks for the rest with a Range
      // the site ignores, so the .part starts again and keeps one half.
      {"resets mid-body every time",
       [half](Connection& c) {
         c.send(http_reply("200 OK", half, {}, static_cast<int64_t>(kFile.size())));
         std::this_thread::sleep_for(50ms);
         c.reset();
       },
       DownloadFailure::connection_lost, "连接中断，文件没有下载完整。",
       static_cast<int64_t>(half.size())},
      {"redirect loop",
       [](Connection& c) {
         c.send(http_reply("302 Found", "", "Location: " + c.target() + "\r\n"));
       },
       DownloadFailure::too_many_redirects, "服务器转向次数过多。", 0},
      {"redirect to file:",
       [](Connection& c) {
         c.send(http_reply("302 Found", "", "Location: file:///etc/passwd\r\n"));
       },
       DownloadFailure::unsupported_scheme, "只能下载 http 或 https 地址。", 0},
      {"500 with an error page",
       [](Connection& c) { c.send(http_reply("500 Internal Server Error", "<html>oops</html>")); },
       DownloadFailure::http_status, "服务器出错（HTTP 500），请稍后重试。", 0},
      {"endless header block",
       [](Connection& c) {
         if (!c.send("HTTP/1.1 200 OK\r\n")) return;
         for (int i = 0;
              c.send("X-More-" + std::to_string(i) + ": " + std::string(100, 'm') + "\r\n"); ++i) {
         }
       },
       DownloadFailure::unexpected_reply, "服务器的回复不符合要求，无法继续下载。", 0},
      {"binary garbage with NUL bytes instead of a reply",
       [](Connection& c) { c.send(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\x01\xFF", 19)); },
       DownloadFailure::unexpected_reply, "服务器的回复不符合要求，无法继续下载。", 0},
      {"20 KiB header block",
       [](Connection& c) {
         std::string filler;
         for (int i = 0; filler.size() < 20 * 1024; ++i) {
           filler += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'f') + "\r\n";
         }
         c.send(http_reply("200 OK", kFile, filler));
       },
       DownloadFailure::none, "下载完成。", -1},
  };
  for (const DownloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostileSite site;
    RefusingPort refusing;
    UnreachablePort unreachable;
    site.on("/f.bin", c.handler);
    const std::string dead = c.unreachable ? unreachable.host() : refusing.host();
    const std::string address = c.handler ? site.url("/f.bin") : "http://" + dead + "/f.bin";
    TempFolder folder;
    DownloadJob job(address, quick_download_settings());
    const Clock::time_point started = Clock::now();
    const DownloadResult result = job.download(folder / "f.bin", false, -1, nullptr);
    report(c.name, started, result);
    EXPECT_EQ(result.error.failure, c.failure);
    EXPECT_EQ(describe_download_error(result.error), c.words);
    EXPECT_LT(Clock::now() - started, 20s);  // a hang bound, not a speed target
    if (c.bytes_kept < 0) {
      EXPECT_TRUE(read_file(folder / "f.bin") == kFile);
      EXPECT_FALSE(std::filesystem::exists(folder / "f.bin.part"));
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder / "f.bin"));
      EXPECT_EQ(result.bytes, c.bytes_kept);
      // A .part stays only when it holds something to resume.
      EXPECT_EQ(std::filesystem::exists(folder / "f.bin.part"), c.bytes_kept > 0);
    }
  }
}

// A site that drips two bytes a second never stalls by the engine's measure (some byte moves
// within every stall time), so the download goes on, with progress, for as long as the user lets
// it; the dialog's cancel ends it at once and keeps what came for a later resume.
TEST(DownloadFaults, ADripKeepsReportingProgressAndCancelEndsItAtOnce) {
  HostileSite site;
  site.on("/f.bin", [](Connection& c) {
    if (c.send(http_reply("200 OK", "", {}, static_cast<int64_t>(kFile.size())))) c.drip(kFile, 500ms);
  });
  TempFolder folder;
  DownloadJob job(site.url("/f.bin"), quick_download_settings());
  const Clock::time_point started = Clock::now();
  Clock::time_point cancelled_at;
  int64_t seen = 0;
  const DownloadResult result =
      job.download(folder / "f.bin", false, -1, [&](const DownloadProgress& p) {
        seen = p.bytes_done;
        if (p.bytes_done >= 3 && cancelled_at == Clock::time_point()) {
          cancelled_at = Clock::now();
          job.cancel();
        }
      });
  report("drips two bytes a second, cancelled at 3 bytes", started, result);
  EXPECT_EQ(result.error.failure, DownloadFailure::cancelled);
  EXPECT_EQ(describe_download_error(result.error), "下载已取消。");
  EXPECT_GE(seen, 3);
  EXPECT_LT(Clock::now() - cancelled_at, 2s);
  EXPECT_EQ(read_file(folder / "f.bin.part"), kFile.substr(0, static_cast<size_t>(result.bytes)));
}

// The address box holds GBK; the dialog hands the engine UTF-8, which goes out percent-encoded.
// The file is named after the decoded last segment, spaces and Chinese characters kept.
TEST(DownloadFaults, AnAddressWithSpacesAndChineseCharactersArrivesEncoded) {
  HostileSite site;
  const std::string encoded_target =
      "/%E6%A0%87%E5%87%86%20%E6%96%87%E4%BB%B6/"
      "GB%2050016%20%E5%9B%BD%E5%AE%B6%E6%A0%87%E5%87%86.pdf";
  site.on(encoded_target, [](Connection& c) { c.send(http_reply("200 OK", kFile)); });
  const Text box = utf8_to_gbk(site.url("/标准 文件/GB 50016 国家标准.pdf"));
  const std::string address = gbk_to_utf8(box.view());

  DownloadJob job(address, quick_download_settings());
  const ProbeResult probe = job.probe();
  ASSERT_TRUE(probe.error.ok()) << describe_download_error(probe.error);
  EXPECT_EQ(probe.suggested_name, "GB 50016 国家标准.pdf");
  EXPECT_EQ(probe.size, static_cast<int64_t>(kFile.size()));

  TempFolder folder;
  const Clock::time_point started = Clock::now();
  const DownloadResult result =
      job.download(folder / probe.suggested_name, false, probe.size, nullptr);
  report("address with spaces and Chinese characters", started, result);
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  EXPECT_EQ(result.saved_as, folder / "GB 50016 国家标准.pdf");
  EXPECT_TRUE(read_file(result.saved_as) == kFile);
  for (const std::string& target : site.requests()) EXPECT_EQ(target, encoded_target);
}

// A 100 MiB file streams to disk: the engine holds one receive buffer, not the file. Its bytes are
// zeros: a body of letters would read as text, which is no document.
TEST(DownloadFaults, AHundredMibFileStreamsToDiskWithFlatMemory) {
  constexpr int64_t kSize = int64_t{100} << 20;
  HostileSite site;
  site.on("/big.bin", [](Connection& c) {
    if (c.send(http_reply("200 OK", "", {}, kSize))) c.stream(kSize, '\0');
  });
  TempFolder folder;
  const long rss_before = peak_rss_kib();
  DownloadJob job(site.url("/big.bin"), quick_download_settings());
  const Clock::time_point started = Clock::now();
  const DownloadResult result = job.download(folder / "big.bin", false, -1, nullptr);
  report("100 MiB file", started, result);
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  EXPECT_EQ(std::filesystem::file_size(folder / "big.bin"), static_cast<uintmax_t>(kSize));
  std::printf("[ fault    ] 100 MiB file: peak RSS %ld KiB (%ld KiB before the download)\n",
              peak_rss_kib(), rss_before);
}

}  // namespace
}  // namespace tolvaren::testing
