// The site definition from the command line: show, test, --definition, site.toml, and a site
// whose every marker changed mended by `definition propose` and by a signed update.
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "cli/tests/cli_fixture.h"
#include "tests/support/signing_key.h"

namespace tolvaren::cli::testing {
namespace {

// Creates the parent folders first, so a file such as config/tolvaren/site.toml can be written
// into a fresh test folder. Binary mode writes the text byte for byte, and an existing file is
// truncated, which is how the later site.toml overwrites the earlier one.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A site whose every marker has changed since the built-in definition was written.
class ChangedSiteTest : public CliTest {
 protected:
  // Starts a second demo site with changed markers on a free port (port 0) next to the fixture's
  // usual site. It also points XDG_CONFIG_HOME and XDG_DATA_HOME into the test folder, so the CLI
  // looks for site.toml and the installed definition there. The ASSERT stops the test if the site
  // failed to start.
  void SetUp() override {
    CliTest::SetUp();
    demo::DemoSiteOptions options;
    options.changed_markers = true;
    changed_ = demo::start_demo_site(0, "127.0.0.1", options);
    ASSERT_NE(changed_, nullptr);
    env_["XDG_CONFIG_HOME"] = (folder_ / "config").string();
    env_["XDG_DATA_HOME"] = (folder_ / "data").string();
  }
  // Puts --site and the changed site's host before the command, because global options precede it,
  // as in {"--site", host, "search", "GB"}.
  CliResult run_changed(std::vector<std::string> args) {
    args.insert(args.begin(), {"--site", changed_->host()});
    return run(std::move(args));
  }
  // `definition propose` from what a browser shows of the changed site.
  CliResult propose(const std::filesystem::path& output) {
    // Passes the keyword, the search URL, one hit's title, its download page and the file address,
    // all taken from the changed site, and writes the proposed definition to output.
    const std::string host = changed_->host();
    return run_changed({"definition", "propose", "--keyword", "GB", "--search-url",
                        "http://" + host + "/query/list.aspx?kw=GB", "--title",
                        "GB 90012-2018 虚构建筑防火通用规范", "--download-page-url",
                        "http://" + host + "/get/dl.aspx?doc=1002", "--address",
                        "http://" + host + "/files/1002.pdf", "-o", output.string()});
  }
  // Both paths follow the XDG homes set in SetUp: the user's own definition lives under config,
  // and `definition update` installs under data.
  std::filesystem::path user_file() const { return folder_ / "config" / "tolvaren" / "site.toml"; }
  std::filesystem::path installed() const { return folder_ / "data" / "tolvaren" / "definition.toml"; }

  std::unique_ptr<demo::DemoSite> changed_;
};

// Each value line is key, tab, value, tab, where it came from; the built-in definition gives 13
// lines in all, with the header first.
TEST_F(CliTest, DefinitionShowNamesEachValueAndWhereItCameFrom) {
  const CliResult shown = run({"definition", "show"});
  EXPECT_EQ(shown.code, 0) << shown.err;
  const std::vector<std::string> lines = lines_of(shown.out);
  ASSERT_EQ(lines.size(), 13u) << shown.out;
  EXPECT_EQ(lines[0], "Site definition \"built-in\", serial 1");
  EXPECT_EQ(lines[5], "results.hit_start\thref=\"\tbuilt in");
  EXPECT_EQ(lines[4], "search.url\thttp://{host}/search.aspx?searchtype=0&Keyword={keyword}\tbuilt in");
}

// The proposed file is checked four ways: by its own output, by `definition test`, through
// --definition, and then as site.toml.
TEST_F(ChangedSiteTest, ProposeMendsSearchGetAndCheck) {
  // The built-in definition finds nothing there any more.
  EXPECT_EQ(run_changed({"search", "GB"}).code, 1);
  EXPECT_EQ(run_changed({"check"}).code, 1);

  const std::filesystem::path proposed = folder_ / "proposed.toml";
  const CliResult made = propose(proposed);
  ASSERT_EQ(made.code, 0) << made.out << made.err;
  // The shortest markers that cut every hit alike.
  EXPECT_NE(made.out.find("results.hit_start\toc=\"\n"), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("download.address_start\t//\n"), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("search.url\thttp://{host}/query/list.aspx?kw={keyword}"), std::string::npos);
  EXPECT_NE(made.out.find("test 3 (download, the download page): passed"), std::string::npos);
  // Runs without --site, so only the tests stored in the file are run.
  const CliResult tested = run({"definition", "test", proposed.string()});
  EXPECT_EQ(tested.code, 0) << tested.out << tested.err;

  const CliResult found = run_changed({"--definition", proposed.string(), "search", "GB"});
  ASSERT_EQ(found.code, 0) << found.err;
  // The same hits as the site before its redesign gives with the built-in definition.
  std::string before = run_on_site({"search", "GB"}).out;
  // Replaces every occurrence of the old site's host with the changed site's host, so the two
  // outputs can be compared whole.
  for (size_t at; (at = before.find(site_->host())) != std::string::npos;) {
    before.replace(at, site_->host().size(), changed_->host());
  }
  EXPECT_EQ(found.out, before);
  EXPECT_EQ(lines_of(found.out)[0],
            "GB/T 90001-2020 示例混凝土强度检验方法\t" + changed_->host() + "/std/1001.html");
  // With -o, get prints one line per saved file: its path. That file's content is then checked for
  // the standard's number.
  const CliResult got = run_changed({"--definition", proposed.string(), "get", "-o",
                                     (folder_ / "docs").string(), changed_->host() + "/std/1003.html"});
  EXPECT_EQ(got.code, 0) << got.err;
  ASSERT_EQ(lines_of(got.out).size(), 1u) << got.out;
  EXPECT_NE(read_file(lines_of(got.out)[0]).find("GB/T 90023-2021"), std::string::npos);
  const CliResult checked = run_changed({"--definition", proposed.string(), "check"});
  EXPECT_EQ(checked.code, 0) << checked.out << checked.err;

  // The same as the user's own site.toml: no flag needed, and show says where each value is from.
  write_file(user_file(), read_file(proposed));
  // No --definition flag here: the definition is taken from site.toml under XDG_CONFIG_HOME.
  EXPECT_EQ(run_changed({"search", "GB"}).code, 0);
  const CliResult shown = run({"definition", "show"});
  // Shows that show now names the user's file, rather than "built in", as the source of a value.
  EXPECT_NE(shown.out.find("results.hit_end\t</a>\t" + user_file().string()), std::string::npos)
      << shown.out;
}

TEST_F(ChangedSiteTest, AFailingDefinitionIsRefusedBeforeAnyRequest) {
  const std::filesystem::path file = folder_ / "bad.toml";
  // The definition's own [[test]] holds a results page where its hit_end marker finds no hit, so
  // the definition fails before it is used.
  write_file(file, "[results]\nhit_end = '&#xA'\n"
                   "[[test]]\npage = 'results'\ntitles = ['x']\n"
                   "text = '<a href=\"/a\" target=\"_blank\" title=\"标题：x&#xD\">'\n");
  // Nothing listens on the site: a request would fail otherwise.
  const CliResult refused = run({"--site", "127.0.0.1:9", "--definition", file.string(), "search", "GB"});
  // Exit code 2, and the error names the failing test. Port 9 has no listener, so reaching the
  // site would give a different error.
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "tolvaren-cli: the site definition " + file.string() +
                             " is refused: 1 test fails:\n  test 1 (results): no hit found\n");
  // `definition test` reports the failure on standard output with exit code 1, not as a refusal on
  // standard error.
  const CliResult tested = run({"definition", "test", file.string()});
  EXPECT_EQ(tested.code, 1);
  EXPECT_EQ(tested.out, "test 1 (results): FAILED: no hit found\n");
  // A --definition path that does not exist also ends with code 2, even for `definition show`.
  const CliResult unknown_key =
      run({"--definition", (folder_ / "missing.toml").string(), "definition", "show"});
  EXPECT_EQ(unknown_key.code, 2);

  // As site.toml it is skipped with a warning; the built-in definition stays.
  write_file(user_file(), read_file(file));
  // Run against the original site, so the built-in definition still finds hits and the search
  // exits 0 with only the warning on standard error.
  const CliResult searched = run_on_site({"search", "GB"});
  EXPECT_EQ(searched.code, 0);
  EXPECT_EQ(searched.err, "tolvaren-cli: warning: the site definition " + user_file().string() +
                              " is not used: 1 test fails:\n  test 1 (results): no hit found\n");
  // Overwrites site.toml with a misspelled key; the warning names that key.
  write_file(user_file(), "[results]\nhit_stat = 'x'\n");
  EXPECT_NE(run_on_site({"search", "GB"}).err.find("unknown key results.hit_stat"), std::string::npos);
}

// The published definition and its signature, served as a maintainer would.
class UpdateTest : public ChangedSiteTest {
 protected:
  // Serves files_ over HTTP: the regex's first group is the path after the slash, and any name
  // missing from the map answers 404. The loop waits until the server runs, so the CLI's first
  // request cannot arrive before it listens. The test key is made in the test folder.
  void SetUp() override {
    ChangedSiteTest::SetUp();
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const auto it = files_.find(req.matches[1]);
      if (it == files_.end()) return void(res.status = 404);
      res.set_content(it->second, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    key_ = std::make_unique<tolvaren::testing::SigningKey>(folder_);
    ASSERT_EQ(key_->public_key().size(), 44u);
  }
  // stop() must come before join(), since listen_after_bind blocks until the server stops.
  void TearDown() override {
    server_.stop();
    thread_.join();
    ChangedSiteTest::TearDown();
  }
  std::string sign(const std::string& text) { return key_->sign(text); }
  // Puts the definition and its signature at two fixed names, def.toml and def.toml.sig, replacing
  // any earlier pair.
  void publish(const std::string& text, const std::string& signature) {
    files_["def.toml"] = text;
    files_["def.toml.sig"] = signature;
  }
  // Rewrites tolvaren.conf on each call. Without with_key, no definition_key line is written, so
  // no key is trusted.
  void settings(bool with_key) {
    write_file(folder_ / "config" / "tolvaren" / "tolvaren.conf",
               "definition_url=http://127.0.0.1:" + std::to_string(port_) + "/def.toml\n" +
                   (with_key ? "definition_key=" + key_->public_key() + "\n" : ""));
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::map<std::string, std::string> files_;
  std::unique_ptr<tolvaren::testing::SigningKey> key_;  // a maintainer's, made for this test
};

// Before settings() runs there is no tolvaren.conf, so update must fail for lack of a
// definition_url= line.
TEST_F(UpdateTest, OnlyASignedNewerPassingDefinitionIsInstalled) {
  const CliResult none = run({"definition", "update"});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no definition_url= line"), std::string::npos) << none.err;

  const std::filesystem::path proposed = folder_ / "proposed.toml";
  ASSERT_EQ(propose(proposed).code, 0);
  const std::string definition = read_file(proposed);
  // tampered changes one word of the text but keeps the signature made for the original. failing
  // swaps </a> for </b>, so its tests fail even though its signature matches.
  std::string tampered = definition;
  tampered.replace(tampered.find("proposed"), 8, "Proposed");
  std::string failing = definition;
  failing.replace(failing.find("</a>"), 4, "</b>");
  // Each case must exit 1, say "nothing changed" and leave no installed definition.
  const struct {
    std::string text;
    std::string signature;
    bool with_key;
    std::string refusal;
  } refusals[] = {
      {definition, sign(definition), false, "its signature is not valid for any trusted key"},
      {tampered, sign(definition), true, "its signature is not valid for any trusted key"},
      {failing, sign(failing), true, "test fails"},
      {definition, "bm8=", true, "its signature is not valid"},
  };
  for (const auto& refusal : refusals) {
    publish(refusal.text, refusal.signature);
    settings(refusal.with_key);
    const CliResult refused = run({"definition", "update"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find(refusal.refusal), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing changed"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(installed()));
  }

  // Only the correct text, signed and with the key trusted, is installed, as serial 2. After that
  // the changed site works without --definition.
  publish(definition, sign(definition));
  settings(true);
  const CliResult taken = run({"definition", "update"});
  ASSERT_EQ(taken.code, 0) << taken.err;
  EXPECT_EQ(taken.out, "Installed the site definition \"proposed\", serial 2, as " +
                           installed().string() + "\n");
  EXPECT_EQ(read_file(installed()), definition);
  EXPECT_EQ(run_changed({"search", "GB"}).code, 0);
  EXPECT_EQ(run_changed({"check"}).code, 0);

  // The same serial again, or a lower one: refused, the installed file as it was.
  const CliResult again = run({"definition", "update"});
  // The same definition again is refused by its serial.
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("not higher than the installed one (2 <= 2)"), std::string::npos) << again.err;
  EXPECT_EQ(read_file(installed()), definition);
}

}  // namespace
}  // namespace tolvaren::cli::testing
