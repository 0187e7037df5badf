// tolvaren-cli check: the lines and the JSON of a working and a broken road, the exit codes and
// the files --save keeps.
#include <nlohmann/json.hpp>

#include <unistd.h>

#include "cli/tests/cli_fixture.h"
#include "tests/faults/hostile_site.h"
#include "tests/support/test_site.h"

namespace tolvaren::cli::testing {
namespace {

using tolvaren::testing::RefusingPort;
using tolvaren::testing::TestSite;

// The five steps in report order: text line i starts with kSteps[i], and JSON entry i has "step"
// equal to it.
const char* const kSteps[] = {"site", "results", "detail", "download", "file"};

// Against the demo site every step passes. The results line reports the page's charset, and the
// file line reports the kind PDF and that downloads can resume.
TEST_F(CliTest, CheckPassesEveryStepOnAWorkingSite) {
  const CliResult r = run_on_site({"check"});
  ASSERT_EQ(r.code, kExitOk) << r.out << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with(kSteps[i])) << lines[i];
    EXPECT_NE(lines[i].find("✓"), std::string::npos) << lines[i];
  }
  EXPECT_NE(lines[1].find("charset utf-8"), std::string::npos) << lines[1];
  EXPECT_NE(lines[4].find("PDF"), std::string::npos) << lines[4];
  EXPECT_NE(lines[4].find("resumable"), std::string::npos) << lines[4];
}

// The keyword given to check is the one searched: the first hit's title must contain it.
TEST_F(CliTest, CheckJsonIsAnArrayOfTheSteps) {
  const CliResult r = run_on_site({"check", "--json", "混凝土"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const auto steps = nlohmann::json::parse(r.out);
  ASSERT_TRUE(steps.is_array());
  ASSERT_EQ(steps.size(), 5u);
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i]["step"], kSteps[i]);
    EXPECT_EQ(steps[i]["result"], "passed");
    EXPECT_EQ(steps[i]["ok"], true);
  }
  EXPECT_NE(steps[1]["first_title"].get<std::string>().find("混凝土"), std::string::npos);
  EXPECT_EQ(steps[4]["kind"], "PDF");
  EXPECT_EQ(steps[4]["resumable"], true);
}

// RefusingPort gives a host that refuses connections. Both output forms still list all five steps:
// the first names the refusal, and every later one is marked not run.
TEST_F(CliTest, CheckStopsAtTheFirstFailedStep) {
  RefusingPort down;
  for (const bool json : {false, true}) {
    const CliResult r = json ? run({"--site", down.host(), "check", "--json"})
                             : run({"--site", down.host(), "check"});
    EXPECT_EQ(r.code, kExitFailed) << r.err;
    if (json) {
      const auto steps = nlohmann::json::parse(r.out);
      ASSERT_EQ(steps.size(), 5u);
      EXPECT_EQ(steps[0]["result"], "connection_refused");
      for (size_t i = 1; i < 5; ++i) EXPECT_EQ(steps[i]["result"], "not_run");
    } else {
      const auto lines = lines_of(r.out);
      ASSERT_EQ(lines.size(), 5u) << r.out;
      EXPECT_NE(lines[0].find("✗  the connection is refused"), std::string::npos) << lines[0];
      for (size_t i = 1; i < 5; ++i) EXPECT_NE(lines[i].find("-  not run"), std::string::npos);
    }
  }
}

// A login page served at the search address yields no hits. The results line names the marker it
// lacked and the page's title, so the reason can be seen without opening the page.
TEST_F(CliTest, CheckSaysWhyAResultsPageHasNoHit) {
  TestSite login;
  login.page("/search.aspx?searchtype=0&Keyword=GB",
             "<html><head><title>请登录</title></head><body>用户名</body></html>");
  const CliResult r = run({"--site", login.host(), "check"});
  EXPECT_EQ(r.code, kExitFailed);
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_NE(lines[1].find("✗  no hit"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("lacks href=\" &#xD 标题： \" target"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("page title \"请登录\""), std::string::npos) << lines[1];
}

// These fail as usage errors: an unknown option, a second keyword, and --save without a folder.
// --help still exits 0 and mentions --save.
TEST_F(CliTest, CheckUsageErrors) {
  EXPECT_EQ(run_on_site({"check", "--frobnicate"}).code, kExitUsage);
  EXPECT_EQ(run_on_site({"check", "a", "b"}).code, kExitUsage);
  EXPECT_EQ(run_on_site({"check", "--save"}).code, kExitUsage);
  const CliResult help = run({"check", "--help"});
  EXPECT_EQ(help.code, kExitOk);
  EXPECT_NE(help.out.find("--save"), std::string::npos);
}

// Each saved reply is numbered by its step. The loop covers steps 2 to 5, whose headers must start
// with a 2xx status line, and check.txt must hold exactly what was printed.
TEST_F(CliTest, CheckSaveKeepsEveryReplyAndTheReport) {
  const std::filesystem::path saved = folder_ / "report";
  const CliResult r = run_on_site({"check", "--save", saved.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  for (const char* stem : {"2-results", "3-detail", "4-download", "5-file"}) {
    const std::string headers = read_file(saved / (std::string(stem) + ".headers.txt"));
    EXPECT_TRUE(headers.starts_with("HTTP/1.1 2")) << stem << ": " << headers;
  }
  EXPECT_NE(read_file(saved / "2-results.html").find("搜索结果"), std::string::npos);
  EXPECT_TRUE(read_file(saved / "5-file.head").starts_with("%PDF-"));
  EXPECT_EQ(read_file(saved / "check.txt"), r.out);
}

// Links to an outside file sit at the names of two saved files. The outside file keeps "keep",
// both refused names are on standard error, the run fails, and 4-download.html is still written.
TEST_F(CliTest, CheckSaveNeverWritesThroughALink) {
  const std::filesystem::path saved = folder_ / "report";
  const std::filesystem::path outside = folder_ / "outside.txt";
  std::filesystem::create_directories(saved);
  { std::ofstream(outside) << "keep"; }
  std::filesystem::create_symlink(outside, saved / "2-results.html");
  std::filesystem::create_hard_link(outside, saved / "3-detail.html");

  const CliResult r = run_on_site({"check", "--save", saved.string()});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(read_file(outside), "keep");
  EXPECT_NE(r.err.find("2-results.html"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("3-detail.html"), std::string::npos) << r.err;
  EXPECT_TRUE(read_file(saved / "4-download.html").find("href") != std::string::npos);

  // A folder that cannot be made: nothing is checked.
  const CliResult blocked = run_on_site({"check", "--save", (outside / "sub").string()});
  EXPECT_EQ(blocked.code, kExitFailed);
  EXPECT_EQ(blocked.out, "");
  EXPECT_NE(blocked.err.find("cannot save into"), std::string::npos) << blocked.err;
}

}  // namespace
}  // namespace tolvaren::cli::testing
