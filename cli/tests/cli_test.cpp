/*
 * Runs tolvaren-cli's search, resolve and get subcommands in-process, either against the demo site
 * or against a TestSite with hand-written pages, and holds table tests of link-list parsing and
 * download naming. Every TEST_F gets a fresh fixture with its own temporary HOME, so no
 * configuration file or folder index exists until a test writes one. Expected outputs are built
 * from the demo catalogue and its path functions rather than written out, so they follow changes
 * in the demo's data. After speak_chinese, expected messages are the window's GBK texts converted
 * with utf8.
 */
#include <nlohmann/json.hpp>

#include <thread>

#include "download/download_error.h"
#include "download/part_record.h"
#include "tests/support/test_site.h"
#include "app/texts.h"
#include "text/charset.h"
#include "download/download_name.h"
#include "download/folder_index.h"
#include "cli/site_link.h"
#include "cli/tests/cli_fixture.h"
#include "site/standard_number.h"
#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/pages.h"

namespace tolvaren::cli::testing {
namespace {

// The window's texts are GBK; they are converted so they can be compared with the CLI's UTF-8
// output.
std::string utf8(const char* gbk) { return gbk_to_utf8(gbk); }

TEST(LinkLine, LinksTitlesCommentsAndBlankLines) {
  struct Case {
    const char* line;
    std::optional<std::string> link;
    const char* title;  // "" for none
  };
  // Lines that are empty, blank or start with '#' (after blanks) yield nothing. "a\tb\th:1/x"
  // splits at its last tab. "title\t" loses its tab to trimming and becomes a link with no title.
  const Case cases[] = {
      {"", std::nullopt, ""},
      {"   \r", std::nullopt, ""},
      {"# a comment", std::nullopt, ""},
      {"  # indented comment", std::nullopt, ""},
      {"h:1/std/1.html", "h:1/std/1.html", ""},
      {"  h:1/std/1.html \r", "h:1/std/1.html", ""},
      {"GB 1 标题\th:1/std/1.html\r", "h:1/std/1.html", "GB 1 标题"},
      {"a\tb\th:1/x", "h:1/x", "a\tb"},
      {"\th:1/x", "h:1/x", ""},
      // A spreadsheet's copy ends in a tab; the line is trimmed before it is split.
      {"GB 1\th:1/std/1.html\t", "h:1/std/1.html", "GB 1"},
      {"GB 1\th:1/std/1.html\t\r", "h:1/std/1.html", "GB 1"},
      {"title\t", "title", ""},  // a link, refused later as none of the site's
  };
  for (const Case& c : cases) {
    const auto item = parse_link_line(c.line);
    ASSERT_EQ(item.has_value(), c.link.has_value()) << c.line;
    if (!item) continue;
    EXPECT_EQ(item->link, *c.link) << c.line;
    EXPECT_EQ(item->title, c.title) << c.line;
  }
}

TEST(DownloadName, TitleWithTheServersExtensionElseTheServersName) {
  struct Case {
    std::optional<std::string> title;
    const char* server;
    const char* name;
  };
  // The title supplies the name and the server's name supplies the extension, with its case kept
  // ("x.PDF" gives ".PDF"). ':', '?', '<', '>' and '/' become '_', and leading dots go. An absent
  // or blank title falls back to the server's name.
  const Case cases[] = {
      {std::nullopt, "GB_T_1-2020.pdf", "GB_T_1-2020.pdf"},
      {"", "a.pdf", "a.pdf"},
      {"  ", "a.pdf", "a.pdf"},
      {"GB/T 1-2020 示例规范", "x.pdf", "GB_T 1-2020 示例规范.pdf"},
      {"A: B? <C>", "x.PDF", "A_ B_ _C_.PDF"},
      {"Already.pdf", "x.pdf", "Already.pdf"},
      {"No extension", "download", "No extension"},
      {"..hidden", "x.zip", "hidden.zip"},
      // Nothing of these titles could stay in a name, the extension's dot would go with them.
      {"..", "x.pdf", "x.pdf"},
      {" ~ . ", "x.pdf", "x.pdf"},
      {"\xe2\x80\xae", "x.pdf", "x.pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_file_name(c.title, c.server), c.name) << c.server;
  }
  // A long title is cut at a character boundary and keeps the extension.
  std::string title;
  // 200 three-byte UTF-8 characters make 600 bytes, beyond the 255 checked. The cut name must end
  // in a whole "标" followed by ".pdf".
  for (int i = 0; i < 200; ++i) title += "标";
  const std::string name = download_file_name(title, "x.pdf");
  EXPECT_LT(name.size(), 255u);
  EXPECT_TRUE(name.ends_with("标.pdf")) << name;
}

TEST_F(CliTest, SearchPrintsTitleTabLinkPerHit) {
  const CliResult r = run_on_site({"search", "国家"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  // The demo's own catalogue search gives the hits in page order. Each line must be
  // "TITLE<TAB>HOST/PATH".
  const auto expected = demo::search_catalogue("国家");
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], expected[i]->title() + "\t" + site_->host() +
                            demo::detail_path(*expected[i]));
  }
}

TEST_F(CliTest, SearchJsonHasTitleLinkAndUrl) {
  const CliResult r = run_on_site({"search", "--json", "concrete"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const auto hits = nlohmann::json::parse(r.out);
  const auto expected = demo::search_catalogue("concrete");
  ASSERT_TRUE(hits.is_array());
  ASSERT_EQ(hits.size(), expected.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    const std::string link = site_->host() + demo::detail_path(*expected[i]);
    EXPECT_EQ(hits[i]["title"], expected[i]->title());
    EXPECT_EQ(hits[i]["link"], link);
    EXPECT_EQ(hits[i]["url"], "http://" + link);
  }
}

TEST_F(CliTest, SearchWithoutHitsFailsWithTheWindowsText) {
  // In the Chinese locale, a search without hits prints nothing on standard output, and standard
  // error holds exactly the window's kSearchFailed text, in both text and JSON modes.
  speak_chinese();
  for (const bool json : {false, true}) {
    const CliResult r =
        json ? run_on_site({"search", "--json", "无此规范"}) : run_on_site({"search", "无此规范"});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, utf8(texts::kSearchFailed) + "\n");
  }
}

TEST_F(CliTest, ResolvePrintsTheDownloadAddressOfEachLink) {
  const demo::Standard& first = demo::catalogue()[0];
  const demo::Standard& second = demo::catalogue()[1];
  const std::string link1 = site_->host() + demo::detail_path(first);
  const std::string link2 = "http://" + site_->host() + demo::detail_path(second);
  const CliResult r = run_on_site({"resolve", link1, link2});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, link1 + "\thttp://" + site_->host() + "/files/" + std::to_string(first.id) +
                       ".pdf\n" + link2 + "\thttp://" + site_->host() + "/files/" +
                       std::to_string(second.id) + ".pdf\n");
}

TEST_F(CliTest, ResolveJsonNamesEachFailureWithTheWindowsTexts) {
  const std::string good = site_->host() + demo::detail_path(demo::catalogue()[0]);
  // Id 999999 is not in the catalogue, so its detail page fails. A link on another host is refused
  // as none of the site's.
  const std::string missing = site_->host() + "/std/999999.html";
  const std::string foreign = "elsewhere.example/std/1001.html";
  const CliResult r = run_on_site({"resolve", "--json", good, missing, foreign});
  EXPECT_EQ(r.code, kExitFailed);
  const auto list = nlohmann::json::parse(r.out);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["link"], good);
  EXPECT_TRUE(list[0]["address"].is_string());
  EXPECT_FALSE(list[0].contains("error"));
  // The detail page's title names the hit: its standard number and year.
  const demo::Standard& first = demo::catalogue()[0];
  EXPECT_EQ(list[0]["title"], first.title());
  const std::optional<StandardNumber> number = parse_standard_number(first.number);
  ASSERT_TRUE(number);
  EXPECT_EQ(list[0]["number"], number->normalised());
  EXPECT_EQ(list[0]["year"], *number->year);
  // Only a resolved link carries a standard number. A failed one has error and reason but no
  // address.
  EXPECT_FALSE(list[1].contains("number"));
  EXPECT_EQ(list[1]["error"], utf8(texts::kResolveFailed));
  EXPECT_EQ(list[1]["reason"], utf8(texts::kDetailPageFailed));
  EXPECT_FALSE(list[1].contains("address"));
  EXPECT_EQ(list[2]["error"], utf8(texts::kNoLink));
  EXPECT_NE(list[2]["reason"].get<std::string>().find("not a page of the site"), std::string::npos);
}

TEST_F(CliTest, GetSavesEveryHitUnderItsTitleByteIdenticalAndNeverOverwrites) {
  const auto expected = demo::search_catalogue("国家");
  const std::filesystem::path out = folder_ / "out";
  // Round 0 saves every hit under its title. Round 1 adds --again, so each name gets " (1)" before
  // ".pdf"; substr drops the four characters of ".pdf" to insert it.
  for (int round = 0; round < 2; ++round) {
    // --again: the second round downloads what the folder's index shows saved.
    std::vector<std::string> args = {"get", "-o", out.string(), "--search", "国家", "--jobs", "3"};
    if (round == 1) args.push_back("--again");
    const CliResult r = run_on_site(args);
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(lines_of(r.out).size(), expected.size()) << r.out;
    for (const demo::Standard* s : expected) {
      std::string name = s->title() + ".pdf";
      std::replace(name.begin(), name.end(), '/', '_');
      if (round == 1) name = name.substr(0, name.size() - 4) + " (1).pdf";
      EXPECT_EQ(read_file(out / name), demo::standard_file(*s)) << name;
      EXPECT_NE(r.out.find((out / name).string() + "\n"), std::string::npos) << r.out;
    }
  }
  // Both rounds' files and the index, and nothing else (no .part left).
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out)) ++files;
  // Two files per hit plus the folder's index; a leftover .part file would raise the count.
  EXPECT_EQ(files, 2 * expected.size() + 1);
}

TEST_F(CliTest, GetWithoutTitleUsesTheServersNameAndReadsListsFromStandardInput) {
  const demo::Standard& a = demo::catalogue()[2];
  const demo::Standard& b = demo::catalogue()[3];
  // The list holds a comment, a blank line, an LF ending and a CRLF ending. "-" makes --from-file
  // read standard input.
  const std::string list = "# my list\n\n" + site_->host() + demo::detail_path(a) + "\n" +
                           "My title\t" + site_->host() + demo::detail_path(b) + "\r\n";
  const CliResult r = run_on_site({"get", "-o", folder_.string(), "--from-file", "-"}, list);
  ASSERT_EQ(r.code, kExitOk) << r.err;
  // The untitled link is saved under the server's file name; the titled one as "My title.pdf".
  EXPECT_EQ(read_file(folder_ / demo::standard_file_name(a)), demo::standard_file(a));
  EXPECT_EQ(read_file(folder_ / "My title.pdf"), demo::standard_file(b));
  // Plain events on a non-terminal.
  EXPECT_NE(r.err.find("saved: "), std::string::npos) << r.err;
}

TEST_F(CliTest, GetCompletesAPartFileLeftByAnEarlierRun) {
  const demo::Standard& s = demo::catalogue()[4];
  const std::string whole = demo::standard_file(s);
  const std::filesystem::path target = folder_ / demo::standard_file_name(s);
  const std::filesystem::path part = target.string() + ".part";
  // Half the file sits in .part beside a record whose address and ETag match the demo's file, so
  // the run can continue it. Once it is done, both the .part and the record are gone.
  std::ofstream(part, std::ios::binary) << whole.substr(0, whole.size() / 2);
  // The record an earlier run keeps beside its .part: the file's address and the reply's ETag.
  const PartRecord record{"http://" + site_->host() + "/files/" + std::to_string(s.id) + ".pdf",
                          demo::file_etag(s)};
  ASSERT_EQ(write_part_record(part, record), 0);
  const CliResult r =
      run_on_site({"get", "-o", folder_.string(), site_->host() + demo::detail_path(s)});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, target.string() + "\n");
  EXPECT_EQ(read_file(target), whole);
  EXPECT_FALSE(std::filesystem::exists(part));
  EXPECT_FALSE(std::filesystem::exists(part_record_path(part)));
}

// A file saved but not recorded in the folder's index (here a folder stands at the index's
// name): the path is printed, the reason said, and the run fails.
TEST_F(CliTest, GetFailsWhenASavedFileCannotBeRecordedInTheIndex) {
  const demo::Standard& s = demo::catalogue()[2];
  // A directory at the index's name makes recording fail after the file is saved. The path is
  // still printed on standard output, and the failure is named on standard error.
  std::filesystem::create_directory(folder_ / std::string(kFolderIndexName));
  const CliResult r =
      run_on_site({"get", "-o", folder_.string(), site_->host() + demo::detail_path(s)});
  EXPECT_EQ(r.code, kExitFailed) << r.err;
  const std::filesystem::path target = folder_ / demo::standard_file_name(s);
  EXPECT_EQ(r.out, target.string() + "\n");
  EXPECT_NE(r.err.find("not recorded in tolvaren-index.csv: " + target.string()),
            std::string::npos)
      << r.err;
}

TEST_F(CliTest, GetSkipsWhatTheIndexShowsSavedUnlessAgain) {
  const demo::Standard& s = demo::catalogue()[1];
  const std::string link = site_->host() + demo::detail_path(s);
  const std::filesystem::path target = folder_ / demo::standard_file_name(s);
  CliResult r = run_on_site({"get", "-o", folder_.string(), link});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  // Snapshot of the index. The second run must leave it byte-identical, showing that nothing was
  // downloaded.
  const std::string index = read_file(folder_ / std::string(kFolderIndexName));

  r = run_on_site({"get", "-o", folder_.string(), link});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("already there: " + target.string()), std::string::npos) << r.err;
  EXPECT_EQ(read_file(folder_ / std::string(kFolderIndexName)), index);  // nothing downloaded

  // --again downloads anyway, to a numbered copy, and the index then lists both files.
  r = run_on_site({"get", "-o", folder_.string(), "--again", link});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.out, target.string() + "\n");  // a numbered copy
  EXPECT_EQ(read_folder_index(folder_).files.size(), 2u);
}

TEST_F(CliTest, GetFailedWritesTheFailuresAsAListThatFromFileRetries) {
  const demo::Standard& s = demo::catalogue()[5];
  const std::string missing = site_->host() + "/std/999999.html";
  // The title's tabs become spaces in the --failed list, as link_line writes it. The saved
  // standard is left out of the list, and the foreign link is kept without a title.
  const std::string list = "Title\twith\ttabs\t" + missing + "\n" + "elsewhere.example/x\n" +
                           site_->host() + demo::detail_path(s) + "\n";
  const std::string failed = (folder_ / "retry.txt").string();
  CliResult r = run_on_site({"get", "-o", folder_.string(), "--from-file", "-", "--failed", failed}, list);
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(read_file(failed), "Title with tabs\t" + missing + "\nelsewhere.example/x\n");

  // The second run reads its list from the failed file and writes back to the same file. The same
  // two links fail again, so the file is unchanged.
  r = run_on_site({"get", "-o", folder_.string(), "--from-file", failed, "--failed", failed});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(read_file(failed), "Title with tabs\t" + missing + "\nelsewhere.example/x\n");
  EXPECT_NE(r.err.find("failed: " + missing), std::string::npos) << r.err;
}

// Everything saved: a separate --failed list ends empty, as does an input list named as its own
// --failed list; the next run with it gets nothing more.
TEST_F(CliTest, GetFailedEndsEmptyWhenEverythingIsSaved) {
  const std::string link = site_->host() + demo::detail_path(demo::catalogue()[3]);
  const std::filesystem::path failed = folder_ / "retry.txt";
  // Stale content must be replaced, not appended to, even though nothing failed.
  std::ofstream(failed) << "stale line\n";
  CliResult r = run_on_site({"get", "-o", folder_.string(), link, "--failed", failed.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(read_file(failed), "");

  const std::filesystem::path todo = folder_ / "todo.txt";
  std::ofstream(todo) << link << "\n";
  // The input list is also the --failed list. It ends empty because its one link, already saved by
  // the run before, counts as saved.
  r = run_on_site({"get", "-o", folder_.string(), "--from-file", todo.string(), "--failed",
                   todo.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;  // already saved counts as saved
  EXPECT_EQ(read_file(todo), "");
}

// A --failed list that cannot be written is refused before any request.
TEST_F(CliTest, GetRefusesAFailedListItCannotWrite) {
  const std::string link = site_->host() + demo::detail_path(demo::catalogue()[3]);
  // Both a path whose parent folder is missing and a path that is a directory are refused as usage
  // errors. The output folder is never created, which shows the refusal came before any request.
  for (const std::filesystem::path& failed :
       {folder_ / "no such folder" / "retry.txt", folder_ / "a folder"}) {
    std::filesystem::create_directory(folder_ / "a folder");
    const CliResult r =
        run_on_site({"get", "-o", (folder_ / "out").string(), link, "--failed", failed.string()});
    EXPECT_EQ(r.code, kExitUsage) << failed;
    EXPECT_TRUE(r.err.starts_with("tolvaren-cli: --failed " + failed.string() +
                                  ": cannot write the list there"))
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out")) << failed;
  }
}

TEST_F(CliTest, GetNamesEachFailureAndStillSavesTheRest) {
  const demo::Standard& s = demo::catalogue()[5];
  const CliResult r = run_on_site({"get", "-o", folder_.string(),
                                   site_->host() + "/std/999999.html", "elsewhere.example/x",
                                   site_->host() + demo::detail_path(s)});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(read_file(folder_ / demo::standard_file_name(s)), demo::standard_file(s));
  // In the default English environment, the resolve failure reads in English and carries the
  // attempt count.
  EXPECT_NE(r.err.find("failed: " + site_->host() + "/std/999999.html: " +
                       "Resolving the address failed the 1st time, please try again!"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("failed: elsewhere.example/x: not a page of the site"), std::string::npos)
      << r.err;
}

// A port on which nothing listens: bound by a site that has stopped again.
TEST_F(CliTest, ADeadSiteFailsClearlyWithoutHanging) {
  speak_chinese();
  // The demo site stops when `gone` leaves the block, so its port is free but nothing listens on
  // it.
  std::string dead;
  {
    auto gone = demo::start_demo_site();
    ASSERT_NE(gone, nullptr);
    dead = gone->host();
  }
  // Named as what it is, not as a search without hits.
  const std::string refused = "网站拒绝连接（tolvaren-cli check 可以查出通往网站的路断在哪里）";
  const CliResult search = run({"--site", dead, "search", "GB"});
  EXPECT_EQ(search.code, kExitFailed);
  EXPECT_EQ(search.err, refused + "\n");

  const CliResult resolve = run({"--site", dead, "resolve", dead + "/std/1001.html"});
  EXPECT_EQ(resolve.code, kExitFailed);
  // resolve reports the detail-page failure of the window's texts rather than the connection
  // cause.
  EXPECT_NE(resolve.err.find(utf8(texts::kDetailPageFailed)), std::string::npos) << resolve.err;

  const CliResult get = run({"--site", dead, "get", "-o", folder_.string(), "--search", "GB"});
  EXPECT_EQ(get.code, kExitFailed);
  // get prefixes the program's name and the keyword to the same connection wording that search
  // printed.
  EXPECT_EQ(get.err, "tolvaren-cli: GB: " + refused + "\n");
}

TEST_F(CliTest, UsageErrorsHelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  };
  // Each case checks the exit code and one part of each stream. An empty expected part always
  // matches, since find("") returns 0.
  const Case cases[] = {
      {{}, kExitUsage, "", "subcommand"},
      {{"--version"}, kExitOk, "tolvaren-cli 1.", ""},
      {{"--help"}, kExitOk, "get", ""},
      {{"search", "--help"}, kExitOk, "--json", ""},
      {{"resolve", "--help"}, kExitOk, "LINK", ""},
      {{"get", "--help"}, kExitOk, "--from-file", ""},
      {{"outdated", "--help"}, kExitOk, "--jobs", ""},
      {{"list", "--help"}, kExitOk, "--csv", ""},
      {{"verify", "--help"}, kExitOk, "--repair", ""},
      {{"list", "--json", "--csv"}, kExitUsage, "", "excludes"},
      {{"outdated", "--jobs", "0"}, kExitUsage, "", "jobs"},
      {{"get", "--update", "a", "b"}, kExitUsage, "", "--update"},
      {{"search"}, kExitUsage, "", "KEYWORD"},
      {{"resolve"}, kExitUsage, "", "LINK"},
      {{"get", "--jobs", "9", "x"}, kExitUsage, "", "jobs"},
      {{"get", "--jobs", "0", "x"}, kExitUsage, "", "jobs"},
      {{"get", "--jobs", "abc", "x"}, kExitUsage, "", "not a number"},
      {{"get", "--jobs", "99999999999", "x"}, kExitUsage, "", "not in the range 1 to 8"},
      {{"get"}, kExitUsage, "", "nothing to get"},
      {{"frobnicate"}, kExitUsage, "", "unknown command: frobnicate"},
      {{"--site", "http://x.example", "search", "GB"}, kExitUsage, "", "from --site"},
      {{"--site", "", "search", "GB"}, kExitUsage, "", "empty"},
      {{"--site", "[::1]:8765", "search", "GB"}, kExitUsage, "", "IPv6 addresses are not supported"},
  };
  for (const Case& c : cases) {
    const CliResult r = run(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.code, c.code) << label << ": " << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << label << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << label << ": " << r.err;
  }
  // The help offers no IPv6 address.
  EXPECT_EQ(run({"--help"}).out.find("::1"), std::string::npos);
}

TEST_F(CliTest, TheSiteComesFromTheEnvironmentOrTheConfigurationFile) {
  env_["TOLVAREN_SITE"] = site_->host();
  EXPECT_EQ(run({"search", "国家"}).code, kExitOk);
  // A value with a path is refused as a usage error, and the message names TOLVAREN_SITE as its
  // source.
  env_["TOLVAREN_SITE"] = "bad/value";
  const CliResult refused = run({"search", "国家"});
  EXPECT_EQ(refused.code, kExitUsage);
  EXPECT_NE(refused.err.find("TOLVAREN_SITE"), std::string::npos) << refused.err;
  env_.erase("TOLVAREN_SITE");
  // HOME points at the fixture's folder, so the configuration file is looked for under it.
  const std::filesystem::path file = folder_ / ".config" / "tolvaren" / "tolvaren.conf";
  std::filesystem::create_directories(file.parent_path());
  // An editor's byte-order mark before the line is nothing.
  std::ofstream(file) << "\xEF\xBB\xBFsite=" << site_->host() << "\n";
  EXPECT_EQ(run({"search", "国家"}).code, kExitOk);
  // A file that cannot be read is refused, not passed over for the built-in site.
  std::filesystem::remove(file);
  // A directory at the file's name cannot be read. The run fails as a usage error instead of
  // falling back to the built-in site.
  std::filesystem::create_directory(file);
  const CliResult unreadable = run({"search", "国家"});
  EXPECT_EQ(unreadable.code, kExitUsage);
  // The path must follow the prefix "tolvaren-cli: the settings file " directly, and the whole
  // message must be a single line.
  EXPECT_EQ(unreadable.err.find(file.string()), std::string("tolvaren-cli: the settings file ").size())
      << unreadable.err;
  EXPECT_EQ(std::count(unreadable.err.begin(), unreadable.err.end(), '\n'), 1) << unreadable.err;
}

}  // namespace
}  // namespace tolvaren::testing

namespace tolvaren::cli::testing {
namespace {

// A results page whose hits lack a title or a link: every other field stays with its own hit,
// in the lines and in the JSON alike.
TEST_F(CliTest, SearchKeepsEachHitsTitleAndLinkTogetherWhenSomeAreEmpty) {
  tolvaren::testing::TestSite site;
  // Row a has a full title. Row b's title lacks the "标题：" start, so its title is empty. Row c has
  // an empty href, so its link is empty. Row d has a non-ASCII path. Each row must keep its own
  // pair.
  site.page("/search.aspx?searchtype=0&Keyword=GB",
            "<a href=\"/a.html\" target=\"_blank\" title=\"标题：甲&#xD;\">\n"
            "<a href=\"/b.html\" target=\"_blank\" title=\"no title&#xD;\">\n"
            "<a href=\"\" target=\"_blank\" title=\"标题：丙&#xD;\">\n"
            "<a href=\"/丁.html\" target=\"_blank\" title=\"标题：丁&#xD;\">\n");
  const std::string host = site.host();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"甲", host + "/a.html"}, {"", host + "/b.html"}, {"丙", ""}, {"丁", host + "/丁.html"}};

  const CliResult lines = run({"--site", host, "search", "GB"});
  ASSERT_EQ(lines.code, kExitOk) << lines.err;
  std::string expected_lines;
  for (const auto& [title, link] : expected) expected_lines += title + "\t" + link + "\n";
  EXPECT_EQ(lines.out, expected_lines);

  const CliResult json = run({"--site", host, "search", "--json", "GB"});
  ASSERT_EQ(json.code, kExitOk) << json.err;
  const auto hits = nlohmann::json::parse(json.out);
  ASSERT_EQ(hits.size(), expected.size());
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i]["title"], expected[i].first) << i;
    EXPECT_EQ(hits[i]["link"], expected[i].second) << i;
    EXPECT_EQ(hits[i]["url"], expected[i].second.empty() ? "" : "http://" + expected[i].second) << i;
  }
}

// A site whose download address answers 404 and whose second detail page is missing: each
// failure is named with the download dialog's or the window's wording, and nothing is saved.
TEST_F(CliTest, FailuresOfTheFileServerAreNamedWithTheDialogsWording) {
  speak_chinese();
  tolvaren::testing::TestSite faulty;
  // The detail page names down.aspx in an onclick. That page links to a file the TestSite does not
  // serve, so the download gets a 404.
  faulty.page("/std/1.html", "<a onclick=\"window.open('down.aspx?id=1')\">x</a>");
  faulty.page("/down.aspx?id=1", "<a href=\"http://" + faulty.host() +
                                     "/files/gone.pdf\" style=\"color:red\">x</a>");
  // The second detail page has no marker, so it fails with the window's kNoDownloadPageLink text
  // before any download.
  faulty.page("/std/2.html", "<p>no markers</p>");  // names no download page
  const CliResult r = run({"--site", faulty.host(), "get", "-o", folder_.string(),
                           faulty.host() + "/std/1.html", faulty.host() + "/std/2.html"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(r.out, "");
  DownloadError not_found;
  not_found.failure = DownloadFailure::http_status;
  not_found.http_status = 404;
  EXPECT_NE(r.err.find(describe_download_error(not_found)), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(utf8(texts::kNoDownloadPageLink)), std::string::npos) << r.err;
  const std::vector<std::string> requests = faulty.requests();
  // Neither failure may make the run request the site's root page.
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/"), 0);  // never the site root
  // The folder stays empty: no file, no .part and no index is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
}  // namespace tolvaren::testing
