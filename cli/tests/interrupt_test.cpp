// Ctrl+C during a download, and the run after it: a site whose file comes slowly, so that the
// interrupt falls in the middle of the transfer.
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/tests/cli_fixture.h"
#include "tests/support/raw_http_server.h"

namespace tolvaren::cli::testing {
namespace {

constexpr size_t kFileBytes = 1 << 20;
constexpr size_t kChunkBytes = 16 << 10;

// One standard: its detail page, its download page and a 1 MiB file sent in slow chunks (Range
// requests answered by the server library). Records the Range header of every file request.
class SlowSite {
 public:
  SlowSite() {
    for (size_t i = 0; i < kFileBytes; ++i) file_.push_back(static_cast<char>((i * 131 + 7) % 251));
    server_.Get("/std/1.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<a onclick=\"window.open('down.aspx?id=1')\">x</a>", "text/html");
    });
    server_.Get("/down.aspx", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("<a href=\"http://" + host() + "/files/1.bin\" style=\"color:red\">x</a>",
                      "text/html");
    });
    server_.Get("/files/1.bin", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> guard(mutex_);
        ranges_.push_back(req.get_header_value("Range"));
      }
      res.set_header("ETag", "\"slow-1\"");
      res.set_content_provider(
          file_.size(), "application/octet-stream",
          [this](size_t offset, size_t length, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return sink.write(file_.data() + offset, std::min(length, kChunkBytes));
          });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~SlowSite() {
    server_.stop();
    thread_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& file() const { return file_; }
  std::vector<std::string> ranges() {
    std::lock_guard<std::mutex> guard(mutex_);
    return ranges_;
  }

 private:
  std::string file_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::vector<std::string> ranges_;
};

TEST_F(CliTest, AnInterruptedGetKeepsItsPartAndTheNextRunResumesItByteIdentical) {
  SlowSite slow;
  const std::filesystem::path part = folder_ / "1.bin.part";
  const std::vector<std::string> args = {"--site", slow.host(), "get", "-o", folder_.string(),
                                         slow.host() + "/std/1.html"};
  // Ctrl+C once part of the file has arrived.
  std::thread interrupter([&] {
    for (int i = 0; i < 2000; ++i) {
      std::error_code error;
      if (std::filesystem::file_size(part, error) >= 4 * kChunkBytes && !error) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    interrupted_.store(true);
  });
  const CliResult first = run(args);
  interrupter.join();
  EXPECT_EQ(first.code, kExitInterrupted) << first.err;
  EXPECT_EQ(first.out, "");
  EXPECT_NE(first.err.find("stopped: 1.bin (the .part file is kept)\n"), std::string::npos) << first.err;
  ASSERT_TRUE(std::filesystem::exists(part));
  const auto kept = std::filesystem::file_size(part);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, kFileBytes);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "1.bin"));

  interrupted_.store(false);
  const CliResult second = run(args);
  ASSERT_EQ(second.code, kExitOk) << second.err;
  EXPECT_EQ(second.out, (folder_ / "1.bin").string() + "\n");
  EXPECT_EQ(read_file(folder_ / "1.bin"), slow.file());
  EXPECT_FALSE(std::filesystem::exists(part));
  // The second run asked only for the rest.
  bool resumed = false;
  for (const std::string& range : slow.ranges()) resumed = resumed || range.starts_with("bytes=");
  EXPECT_TRUE(resumed);
}

// Ctrl+C while the file's server has not sent a byte: no .part stays, and none is said to.
TEST_F(CliTest, AnInterruptBeforeTheFirstByteKeepsNoPartAndSaysNone) {
  using tolvaren::testing::RawHttpServer;
  using tolvaren::testing::RawRequest;
  std::atomic<int> file_requests{0};
  std::unique_ptr<RawHttpServer> site;
  site = std::make_unique<RawHttpServer>(
      [&](const RawRequest& request, int fd) {
        std::string body;
        if (request.target == "/std/1.html") {
          body = "<a onclick=\"window.open('down.aspx?id=1')\">x</a>";
        } else if (request.target == "/down.aspx?id=1") {
          body = "<a href=\"http://" + site->host() + "/files/1.bin\" style=\"color:red\">x</a>";
        } else if (file_requests++ == 0) {
          body = "the probe's first bytes";  // the probe reads the headers only
        } else {
          return site->hold(fd);  // the download itself gets nothing
        }
        RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                        "\r\nConnection: close\r\n\r\n" + body);
      },
      tolvaren::testing::Serving::concurrently);
  std::thread interrupter([&] {
    for (int i = 0; i < 2000 && file_requests < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    interrupted_.store(true);
  });
  const CliResult r = run({"--site", site->host(), "get", "-o", folder_.string(), site->host() + "/std/1.html"});
  interrupter.join();
  EXPECT_EQ(r.code, kExitInterrupted) << r.err;
  EXPECT_NE(r.err.find("stopped: 1.bin\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

// Ctrl+C with a --failed list: the list then holds every item not saved, the one stopped in
// its download and those never started, in the order given; also when it is the input list.
TEST_F(CliTest, AnInterruptedGetListsEveryItemNotSavedInItsFailedList) {
  SlowSite slow;
  const std::filesystem::path part = folder_ / "1.bin.part";
  const std::string todo = slow.host() + "/std/1.html\nT\t" + slow.host() + "/std/2.html\n" +
                           slow.host() + "/std/3.html\n";
  const std::filesystem::path separate = folder_ / "retry.txt";
  const std::filesystem::path same = folder_ / "todo.txt";
  for (const std::filesystem::path& failed : {separate, same}) {
    SCOPED_TRACE(failed.string());
    std::filesystem::remove(part);
    std::ofstream(same, std::ios::binary) << todo;
    interrupted_.store(false);
    std::thread interrupter([&] {
      for (int i = 0; i < 2000; ++i) {
        std::error_code error;
        if (std::filesystem::file_size(part, error) >= kChunkBytes && !error) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      interrupted_.store(true);
    });
    const CliResult r = run({"--site", slow.host(), "get", "-o", folder_.string(), "--jobs", "1",
                             "--from-file", same.string(), "--failed", failed.string()});
    interrupter.join();
    EXPECT_EQ(r.code, kExitInterrupted) << r.err;
    EXPECT_EQ(read_file(failed), todo);
  }
}

TEST_F(CliTest, AnInterruptBeforeTheStartEndsWith130AndNoFile) {
  interrupted_.store(true);
  const CliResult r = run_on_site({"get", "-o", folder_.string(), "--search", "国家"});
  EXPECT_EQ(r.code, kExitInterrupted);
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
}  // namespace tolvaren::cli::testing
