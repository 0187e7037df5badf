// Ctrl+C during a download, and the run after it: a site whose file comes slowly, so that the
// interrupt falls in the middle of the transfer.
#include <httplib.h>

#include <mutex>
#include <thread>

#include "cli/tests/cli_fixture.h"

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

TEST_F(CliTest, AnInterruptBeforeTheStartEndsWith130AndNoFile) {
  interrupted_.store(true);
  const CliResult r = run_on_site({"get", "-o", folder_.string(), "--search", "国家"});
  EXPECT_EQ(r.code, kExitInterrupted);
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
}  // namespace tolvaren::cli::testing
