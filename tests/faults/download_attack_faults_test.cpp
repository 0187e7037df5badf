// The download engine against a site that attacks and files planted in the download folder:
// a .part that is a link, a hard link, a FIFO or somebody else's; a file that changes between two
// requests; range replies whose sizes do not add up; a file-size limit; redirects to other
// schemes; a folder that disappears. Nothing outside the folder may change, nothing may be
// written through a link, two versions are never spliced, and every download ends.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "download/download_job.h"
#include "download/file_size_signal.h"
#include "download/part_record.h"
#include "download/sha256.h"
#include "tests/faults/quick_download_settings.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/temp_folder.h"

namespace tolvaren::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kVersionA = file_content(200 * 1000, 1);
const std::string kVersionB = file_content(200 * 1000, 2);
const std::string kUserFile = "the user's own file, which no download may touch\n";

std::string head(const std::string& status, const std::string& headers = {}) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n";
}

// The first byte the Range header of `request` asks for; -1 without one.
int64_t range_start(const RawRequest& request) {
  const std::string range = request.header("range");
  return range.starts_with("bytes=") ? std::stoll(range.substr(6)) : -1;
}

// A server that keeps to the rules: `content` with `validator_header` (e.g. "ETag: \"A\""), a
// range when asked and when If-Range (if sent) matches, else the whole file. With
// `ignore_if_range` it sends the range whatever If-Range says.
void serve_file(const RawRequest& request, int fd, const std::string& content, const std::string& validator_header,
                bool ignore_if_range = false) {
  const std::string validator = validator_header.substr(validator_header.find(": ") + 2);
  const std::string if_range = request.header("if-range");
  const int64_t start = range_start(request);
  const int64_t size = static_cast<int64_t>(content.size());
  const bool range = start >= 0 && (ignore_if_range || if_range.empty() || if_range == validator);
  if (range && start >= size) {
    RawHttpServer::send_all(fd, head("416 Range Not Satisfiable", validator_header + "\r\nContent-Range: bytes */" +
                                                                      std::to_string(size) + "\r\nContent-Length: 0\r\n"));
  } else if (range) {
    const std::string rest = content.substr(static_cast<size_t>(start));
    RawHttpServer::send_all(fd, head("206 Partial Content",
                                     validator_header + "\r\nContent-Length: " + std::to_string(rest.size()) +
                                         "\r\nContent-Range: bytes " + std::to_string(start) + "-" +
                                         std::to_string(size - 1) + "/" + std::to_string(size) + "\r\n") +
                                    rest);
  } else {
    RawHttpServer::send_all(
        fd, head("200 OK", validator_header + "\r\nContent-Length: " + std::to_string(size) + "\r\n") + content);
  }
}

// The first `cut` bytes of a 200 reply of `content`, then the connection closes.
void serve_cut_off(int fd, const std::string& content, const std::string& validator_header, size_t cut) {
  RawHttpServer::send_all(fd, head("200 OK", validator_header + "\r\nContent-Length: " +
                                                 std::to_string(content.size()) + "\r\n") +
                                  content.substr(0, cut));
}

DownloadResult download(const std::string& address, const fs::path& target, bool replace_existing = false,
                        DownloadSettings settings = quick_download_settings(2)) {
  DownloadJob job(address, settings);
  return job.download(target, replace_existing, -1, nullptr);
}

// ---- the .part is something planted ----

enum class Planted { symlink_to_user_file, dangling_symlink, hard_link_to_user_file, fifo, folder };

struct PlantedCase {
  const char* name;
  Planted planted;
  bool server_honours_range;
};

TEST(DownloadAttacks, APlantedPartIsNeverWrittenAndTheDownloadTakesAFreeName) {
  const PlantedCase cases[] = {
      {"symlink to a user file, 206 would append", Planted::symlink_to_user_file, true},
      {"symlink to a user file, 200 would truncate", Planted::symlink_to_user_file, false},
      {"dangling symlink would create its target", Planted::dangling_symlink, false},
      {"hard link to a user file, 206 would append", Planted::hard_link_to_user_file, true},
      {"hard link to a user file, 200 would truncate", Planted::hard_link_to_user_file, false},
      {"FIFO", Planted::fifo, false},
      {"folder", Planted::folder, false},
  };
  for (const PlantedCase& c : cases) {
    RawHttpServer server([&](const RawRequest& request, int fd) {
      serve_file(request, fd, kVersionA, "ETag: \"A\"", c.server_honours_range);
    });
    TempFolder folder;
    TempFolder elsewhere;
    const fs::path user_file = elsewhere / "notes.txt";
    const fs::path part = folder / "f.bin.part";
    write_file(user_file, kUserFile);
    switch (c.planted) {
      case Planted::symlink_to_user_file:
        fs::create_symlink(user_file, part);
        break;
      case Planted::dangling_symlink:
        fs::create_symlink(elsewhere / "created.txt", part);
        break;
      case Planted::hard_link_to_user_file:
        fs::create_hard_link(user_file, part);
        break;
      case Planted::fifo:
        ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0);
        break;
      case Planted::folder:
        fs::create_directory(part);
        break;
    }
    // Even a record that names this address does not make a link usable.
    ASSERT_EQ(write_part_record(part, {server.url("/f.bin"), "\"A\""}), 0);

    const DownloadResult result = download(server.url("/f.bin"), folder / "f.bin");
    ASSERT_TRUE(result.error.ok()) << c.name << ": " << describe_download_error(result.error);
    EXPECT_EQ(result.saved_as, folder / "f (1).bin") << c.name;
    EXPECT_TRUE(read_file(folder / "f (1).bin") == kVersionA) << c.name;
    EXPECT_EQ(read_file(user_file), kUserFile) << c.name;
    EXPECT_FALSE(fs::exists(elsewhere / "created.txt")) << c.name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "f.bin"))) << c.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(part))) << c.name << ": the planted entry stays as it was";
  }
}

// ---- resuming only the same file from the same address ----

struct VersionCase {
  const char* name;
  std::string validator_a;  // the header line that names version A, and then version B
  std::string validator_b;
  bool server_ignores_if_range;
};

// Version A is cut off at 50,000 bytes; the next request finds version B.
TEST(DownloadAttacks, AResumeNeverSplicesTwoVersionsOfTheFile) {
  const VersionCase cases[] = {
      {"ETag, If-Range honoured", "ETag: \"A\"", "ETag: \"B\"", false},
      {"ETag, If-Range ignored", "ETag: \"A\"", "ETag: \"B\"", true},
      {"Last-Modified, If-Range honoured", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT",
       "Last-Modified: Tue, 02 Jan 2024 00:00:00 GMT", false},
      {"Last-Modified, If-Range ignored", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT",
       "Last-Modified: Tue, 02 Jan 2024 00:00:00 GMT", true},
  };
  for (const VersionCase& c : cases) {
    std::vector<std::string> if_ranges;
    RawHttpServer server([&](const RawRequest& request, int fd) {
      if_ranges.push_back(request.header("if-range"));
      if (if_ranges.size() == 1) return serve_cut_off(fd, kVersionA, c.validator_a, 50000);
      serve_file(request, fd, kVersionB, c.validator_b, c.server_ignores_if_range);
    });
    TempFolder folder;
    DownloadSettings no_retry = quick_download_settings(2);
    no_retry.max_retries = 0;
    const DownloadResult cut = download(server.url("/f.bin"), folder / "f.bin", false, no_retry);
    ASSERT_EQ(cut.error.failure, DownloadFailure::connection_lost) << c.name;
    ASSERT_TRUE(cut.resumable) << c.name;
    ASSERT_EQ(cut.bytes, 50000) << c.name;

    const DownloadResult result = download(server.url("/f.bin"), folder / "f.bin");
    ASSERT_TRUE(result.error.ok()) << c.name << ": " << describe_download_error(result.error);
    EXPECT_TRUE(read_file(folder / "f.bin") == kVersionB) << c.name << ": A's start with B's rest";
    ASSERT_GE(if_ranges.size(), 2u) << c.name;
    EXPECT_EQ(if_ranges[1], c.validator_a.substr(c.validator_a.find(": ") + 2)) << c.name;
    EXPECT_FALSE(fs::exists(folder / "f.bin.part.meta")) << c.name;
  }
}

TEST(DownloadAttacks, AnUnchangedFileResumesWhereItWasCutOff) {
  std::vector<int64_t> starts;
  RawHttpServer server([&](const RawRequest& request, int fd) {
    starts.push_back(range_start(request));
    if (starts.size() == 1) return serve_cut_off(fd, kVersionA, "ETag: \"A\"", 50000);
    serve_file(request, fd, kVersionA, "ETag: \"A\"");
  });
  TempFolder folder;
  DownloadSettings no_retry = quick_download_settings(2);
  no_retry.max_retries = 0;
  ASSERT_FALSE(download(server.url("/f.bin"), folder / "f.bin", false, no_retry).error.ok());
  const DownloadResult result = download(server.url("/f.bin"), folder / "f.bin");
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  EXPECT_TRUE(read_file(folder / "f.bin") == kVersionA);
  EXPECT_EQ(starts, (std::vector<int64_t>{-1, 50000}));
}

// Without ETag or Last-Modified nothing can tell the versions apart: a .part left by an earlier
// download starts again from zero.
TEST(DownloadAttacks, APartWithoutValidatorIsNotResumedByALaterDownload) {
  std::vector<int64_t> starts;
  RawHttpServer server([&](const RawRequest& request, int fd) {
    starts.push_back(range_start(request));
    const std::string& content = starts.size() == 1 ? kVersionA : kVersionB;
    const std::string length = "Content-Length: " + std::to_string(content.size()) + "\r\n";
    if (starts.size() == 1) return (void)RawHttpServer::send_all(fd, head("200 OK", length) + content.substr(0, 50000));
    const int64_t start = std::max<int64_t>(range_start(request), 0);
    RawHttpServer::send_all(fd, head("206 Partial Content",
                                     "Content-Length: " + std::to_string(content.size() - start) +
                                         "\r\nContent-Range: bytes " + std::to_string(start) + "-" +
                                         std::to_string(content.size() - 1) + "/" + std::to_string(content.size()) +
                                         "\r\n") +
                                    content.substr(static_cast<size_t>(start)));
  });
  TempFolder folder;
  DownloadSettings no_retry = quick_download_settings(2);
  no_retry.max_retries = 0;
  const DownloadResult cut = download(server.url("/f.bin"), folder / "f.bin", false, no_retry);
  ASSERT_EQ(cut.bytes, 50000);
  EXPECT_FALSE(cut.resumable);
  const DownloadResult result = download(server.url("/f.bin"), folder / "f.bin");
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  EXPECT_TRUE(read_file(folder / "f.bin") == kVersionB);
  EXPECT_EQ(starts, (std::vector<int64_t>{-1, -1}));
}

// Two addresses whose files both fall back to the name "download".
TEST(DownloadAttacks, TheDotPartOfAnotherAddressIsLeftAlone) {
  RawHttpServer server([&](const RawRequest& request, int fd) {
    if (request.target == "/a/") return serve_cut_off(fd, kVersionA, "ETag: \"same\"", 50000);
    serve_file(request, fd, kVersionB, "ETag: \"same\"");
  });
  TempFolder folder;
  DownloadSettings no_retry = quick_download_settings(2);
  no_retry.max_retries = 0;
  ASSERT_FALSE(download(server.url("/a/"), folder / "download", false, no_retry).error.ok());
  const std::string part_of_a = read_file(folder / "download.part");
  ASSERT_EQ(part_of_a.size(), 50000u);

  const DownloadResult b = download(server.url("/b/"), folder / "download");
  ASSERT_TRUE(b.error.ok()) << describe_download_error(b.error);
  EXPECT_EQ(b.saved_as, folder / "download (1)");
  EXPECT_TRUE(read_file(folder / "download (1)") == kVersionB);
  EXPECT_TRUE(read_file(folder / "download.part") == part_of_a);
}

// A .part nobody recorded (planted, or left by an older version) and a 416 that claims it is
// complete.
TEST(DownloadAttacks, ADotPartWithoutARecordIsNeverTakenAsTheFinishedFile) {
  const std::string planted = "planted bytes that are not the file";
  RawHttpServer server([&](const RawRequest& request, int fd) {
    if (range_start(request) >= 0) {
      RawHttpServer::send_all(fd, head("416 Range Not Satisfiable", "Content-Range: bytes */" +
                                                                        std::to_string(planted.size()) +
                                                                        "\r\nContent-Length: 0\r\n"));
      return;
    }
    serve_file(request, fd, kVersionA, "ETag: \"A\"");
  });
  TempFolder folder;
  write_file(folder / "f.bin.part", planted);
  const DownloadResult result = download(server.url("/f.bin"), folder / "f.bin");
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  EXPECT_EQ(result.saved_as, folder / "f (1).bin");
  EXPECT_TRUE(read_file(folder / "f (1).bin") == kVersionA);
  EXPECT_EQ(read_file(folder / "f.bin.part"), planted);
  EXPECT_FALSE(fs::exists(folder / "f.bin"));
}

// ---- range replies whose sizes do not add up ----

struct RangeCase {
  const char* name;
  // The Content-Range of the reply to a request from byte `start`, with 100 bytes of body.
  std::string (*content_range)(int64_t start);
  DownloadFailure failure;
  int max_requests;
};

TEST(DownloadAttacks, RangeRepliesThatNeverAddUpEndTheDownload) {
  const RangeCase cases[] = {
      {"total below the range's end",
       [](int64_t n) { return std::to_string(n) + "-" + std::to_string(n + 99) + "/50"; },
       DownloadFailure::unexpected_reply, 1},
      {"total equal to the range's end",
       [](int64_t n) { return std::to_string(n) + "-" + std::to_string(n + 99) + "/" + std::to_string(n + 99); },
       DownloadFailure::unexpected_reply, 1},
      {"a new total with every reply",
       [](int64_t n) { return std::to_string(n) + "-" + std::to_string(n + 99) + "/" + std::to_string(n + 1000); },
       DownloadFailure::unexpected_reply, 6},
      {"100 bytes per request of a huge file",
       [](int64_t n) { return std::to_string(n) + "-" + std::to_string(n + 99) + "/1000000000"; },
       DownloadFailure::connection_lost, 20},
  };
  for (const RangeCase& c : cases) {
    std::atomic<int> requests{0};
    RawHttpServer server([&](const RawRequest& request, int fd) {
      ++requests;
      const int64_t start = std::max<int64_t>(range_start(request), 0);
      RawHttpServer::send_all(fd, head("206 Partial Content",
                                       "Content-Range: bytes " + c.content_range(start) + "\r\nContent-Length: 100\r\n") +
                                      std::string(100, 'r'));
    });
    TempFolder folder;
    DownloadSettings settings = quick_download_settings(2);
    settings.first_retry_pause = 1ms;
    DownloadJob job(server.url("/f.bin"), settings);
    // Without the bounds the download would never end: cancel it after a while and fail.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
      for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(10ms);
      job.cancel();
    });
    const DownloadResult result = job.download(folder / "f.bin", false, -1, nullptr);
    done = true;
    watchdog.join();
    EXPECT_EQ(result.error.failure, c.failure) << c.name << ": " << describe_download_error(result.error);
    EXPECT_LE(requests.load(), c.max_requests) << c.name;
    EXPECT_LE(result.bytes, 100 * c.max_requests) << c.name;
    EXPECT_FALSE(fs::exists(folder / "f.bin")) << c.name;
  }
}

// ---- the file-size limit ----

// A child process with a 64 KiB file-size limit downloads 1 MiB: the write fails with EFBIG and
// the download reports it, instead of the process dying of SIGXFSZ.
TEST(DownloadAttacks, AFileSizeLimitFailsTheWriteInsteadOfKillingTheProgram) {
  const std::string big = file_content(1 << 20, 3);
  RawHttpServer server([&](const RawRequest& request, int fd) { serve_file(request, fd, big, "ETag: \"big\""); });
  TempFolder folder;
  const std::string address = server.url("/big.bin");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ignore_file_size_signal();
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const DownloadResult result = download(address, folder / "big.bin");
    const bool reported = result.error.failure == DownloadFailure::cannot_write_file && result.error.system_error == EFBIG;
    ::_exit(reported ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the download did not end with cannot_write_file (EFBIG)";
  EXPECT_EQ(fs::file_size(folder / "big.bin.part"), 64u * 1024);
}

// ---- another program changes the .part while it is written ----

enum class PartChange { none, cut_short, written_over };

struct PartChangeCase {
  const char* what;
  size_t size;  // below and above the size from which a thread digests the .part as it grows
  PartChange change;
};

// Half the file arrives; then another program (a sync tool, a cleaner) cuts the .part short or
// writes over its start, and the rest arrives. A file with a hole, or with bytes that did not
// come from the site, is never saved as whole: the download fails with its reason and leaves
// neither file nor .part to resume. Undisturbed, the digest is the saved file's.
TEST(DownloadAttacks, APartChangedUnderTheWriterIsNeverSaved) {
  const PartChangeCase cases[] = {
      {"3 MiB, undisturbed", 3u << 20, PartChange::none},
      {"3 MiB, cut short", 3u << 20, PartChange::cut_short},
      {"3 MiB, written over", 3u << 20, PartChange::written_over},
      {"12 MiB, undisturbed", 12u << 20, PartChange::none},
      {"12 MiB, cut short", 12u << 20, PartChange::cut_short},
  };
  for (const PartChangeCase& c : cases) {
    const std::string content = file_content(c.size, 4);
    TempFolder folder;
    const fs::path part = folder / "f.pdf.part";
    RawHttpServer server([&](const RawRequest&, int fd) {
      const size_t half = c.size / 2;
      RawHttpServer::send_all(fd, head("200 OK", "ETag: \"A\"\r\nContent-Length: " + std::to_string(c.size) + "\r\n") +
                                      content.substr(0, half));
      for (int i = 0; i < 2000; ++i) {
        std::error_code error;
        const uintmax_t written = fs::file_size(part, error);
        if (!error && written >= half) break;
        std::this_thread::sleep_for(5ms);
      }
      if (c.change == PartChange::cut_short) ::truncate(part.c_str(), 1000);
      if (c.change == PartChange::written_over) {
        const std::string zeros(64 * 1024, '\0');
        std::FILE* other = std::fopen(part.c_str(), "r+b");
        if (other != nullptr) {
          std::fwrite(zeros.data(), 1, zeros.size(), other);
          std::fclose(other);
        }
      }
      RawHttpServer::send_all(fd, content.substr(half));
    });
    DownloadSettings no_retry = quick_download_settings(2);
    no_retry.max_retries = 0;
    const DownloadResult result = download(server.url("/f.pdf"), folder / "f.pdf", false, no_retry);
    if (c.change == PartChange::none) {
      ASSERT_TRUE(result.error.ok()) << c.what << ": " << describe_download_error(result.error);
      EXPECT_TRUE(read_file(folder / "f.pdf") == content) << c.what;
      EXPECT_EQ(result.sha256, sha256_of(content)) << c.what;
      continue;
    }
    EXPECT_EQ(result.error.failure, DownloadFailure::file_changed) << c.what;
    EXPECT_NE(describe_download_error(result.error).find("文件在下载中被改动"), std::string::npos) << c.what;
    EXPECT_EQ(result.sha256, "") << c.what;
    EXPECT_FALSE(result.part_kept) << c.what;
    EXPECT_FALSE(fs::exists(folder / "f.pdf")) << c.what;
    EXPECT_TRUE(fs::is_empty(folder.path())) << c.what << ": no .part and no record to resume";
  }
}

// ---- redirects and a folder that disappears ----

TEST(DownloadAttacks, ARedirectToAnotherSchemeSaysOnlyHttpAndHttpsAreDownloaded) {
  for (const std::string location : {"data:text/plain,hello", "javascript:alert(1)", "file:///etc/passwd",
                                     "ftp://127.0.0.1/x"}) {
    RawHttpServer server([&](const RawRequest&, int fd) {
      RawHttpServer::send_all(fd, head("302 Found", "Location: " + location + "\r\nContent-Length: 0\r\n"));
    });
    TempFolder folder;
    DownloadJob prober(server.url("/f.bin"), quick_download_settings(2));
    EXPECT_EQ(prober.probe().error.failure, DownloadFailure::unsupported_scheme) << location;
    const DownloadResult result = download(server.url("/f.bin"), folder / "f.bin");
    EXPECT_EQ(result.error.failure, DownloadFailure::unsupported_scheme) << location;
    EXPECT_EQ(describe_download_error(result.error), "只能下载 http 或 https 地址。") << location;
  }
}

TEST(DownloadAttacks, APartWhoseFolderWasRemovedIsNotReportedAsKept) {
  TempFolder base;
  const fs::path folder = base / "target";
  fs::create_directory(folder);
  std::atomic<bool> removed{false};
  RawHttpServer server([&](const RawRequest&, int fd) {
    serve_cut_off(fd, kVersionA, "ETag: \"A\"", 1000);
    // Once the bytes are on disk, the folder goes.
    std::error_code error;
    for (int i = 0; i < 500 && fs::file_size(folder / "f.bin.part", error) < 1000; ++i) std::this_thread::sleep_for(5ms);
    fs::remove_all(folder);
    removed = true;
  });
  DownloadSettings no_retry = quick_download_settings(2);
  no_retry.max_retries = 0;
  const DownloadResult result = download(server.url("/f.bin"), folder / "f.bin", false, no_retry);
  ASSERT_TRUE(removed);
  EXPECT_EQ(result.error.failure, DownloadFailure::connection_lost);
  EXPECT_FALSE(result.resumable);
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace tolvaren::testing
