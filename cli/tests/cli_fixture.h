// Running tolvaren-cli in-process against the demo site: the command line goes to cli::run with
// string streams, an environment of its own (no configuration file of the user's, no locale:
// English) and a folder for the downloads.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "cli/cli.h"
#include "tools/demo_site/demo_site.h"

namespace tolvaren::cli::testing {

struct CliResult {
  int code = -1;
  std::string out;
  std::string err;
};

using tolvaren::testing::read_file;

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = demo::start_demo_site();
    ASSERT_NE(site_, nullptr);
    char pattern[] = "/tmp/tolvaren-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    env_["HOME"] = folder_.string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The runs from here on see a Chinese user's locale, in which tolvaren-cli says the window's
  // words where it shares them.
  void speak_chinese() { env_["LANG"] = "zh_CN.UTF-8"; }

  // Runs "tolvaren-cli ARGS..." with `input` on standard input.
  CliResult run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "tolvaren-cli");
    std::istringstream in(input);
    std::ostringstream out, err;
    std::ostream other_out(out_buffer_);
    Io io{in, out_buffer_ != nullptr ? other_out : out, err};
    io.interrupted = &interrupted_;
    io.page_limits = page_limits_;
    io.env = [this](const char* name) -> const char* {
      const auto it = env_.find(name);
      return it == env_.end() ? nullptr : it->second.c_str();
    };
    CliResult result;
    result.code = cli::run(args, io);
    result.out = out.str();
    result.err = err.str();
    return result;
  }
  // The same with --site of the demo site first.
  CliResult run_on_site(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--site", site_->host()});
    return run(std::move(args), input);
  }

  std::unique_ptr<demo::DemoSite> site_;
  std::filesystem::path folder_;
  std::map<std::string, std::string> env_;
  std::atomic<bool> interrupted_{false};
  PageFetchLimits page_limits_{};  // the page fetches' limits of each run
  std::streambuf* out_buffer_ = nullptr;  // set: standard output goes there
};

// An output whose every write fails with `error` (errno), as a full disk or a closed pipe.
class FailingOutput : public std::streambuf {
 public:
  explicit FailingOutput(int error) : error_(error) {}

 protected:
  int_type overflow(int_type) override {
    errno = error_;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = error_;
    return 0;
  }

 private:
  int error_;
};

}  // namespace tolvaren::cli::testing
