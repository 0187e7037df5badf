// tolvaren-cli search --number and verify.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "cli/tests/cli_fixture.h"
#include "download/folder_index.h"
#include "download/sha256.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_site.h"

namespace tolvaren::cli::testing {
namespace {

using tolvaren::testing::TestSite;

std::string hit_line(const std::string& link, const std::string& title) {
  return "<li><a href=\"" + link + "\" target=\"_blank\" title=\"标题：" + title +
         "&#xD;发布日期：2020-01-01&#xD;\">" + title + "</a></li>\n";
}

// One results page for "GB 50016": three editions in three spellings, and two other standards
// whose numbers only look alike.
class NumberSearch : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    site_.page("/search.aspx?searchtype=0&Keyword=GB%2050016",
               hit_line("/std/1.html", "GB 50016-2006 建筑设计防火规范") +
                   hit_line("/std/2.html", "GB/T 50016-2020 别的标准") +
                   hit_line("/std/3.html", "建筑设计防火规范 ＧＢ　５００１６－２０１４") +
                   hit_line("/std/4.html", "GB 500161-2019 更长的编号") +
                   hit_line("/std/5.html", "GB 50016.1-2021 一个部分"));
  }
  CliResult search(std::vector<std::string> args) {
    args.insert(args.begin(), {"--site", site_.host(), "search"});
    return run(args);
  }
  std::string row(int id, const std::string& title) {
    return title + "\t" + site_.host() + "/std/" + std::to_string(id) + ".html";
  }
  TestSite site_;
};

TEST_F(NumberSearch, ListsTheEditionsOfThatNumberNewestFirstInAnySpelling) {
  const CliResult r = search({"--number", "gb50016"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 row(3, "建筑设计防火规范 ＧＢ　５００１６－２０１４"),
                                 row(1, "GB 50016-2006 建筑设计防火规范")}));
  // The site is asked for the code and number only, so that every edition is listed.
  EXPECT_EQ(site_.requests(),
            std::vector<std::string>{"/search.aspx?searchtype=0&Keyword=GB%2050016"});
}

TEST_F(NumberSearch, AYearChoosesThatEditionAndAMissingOneSaysHowManyHitsCame) {
  CliResult r = search({"--number", "GB 50016-2006"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(lines_of(r.out), std::vector<std::string>{row(1, "GB 50016-2006 建筑设计防火规范")});

  r = search({"--number", "GB 50016-1999"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "not found: GB 50016-1999 (5 hits searched)\n");

  r = search({"--number", "防火规范"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("not a standard number"), std::string::npos) << r.err;
}

TEST_F(NumberSearch, JsonGivesEachHitsNumberAndYear) {
  const CliResult r = search({"--json", "--number", "GB 50016"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const auto hits = nlohmann::json::parse(r.out);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["number"], "GB 50016-2014");
  EXPECT_EQ(hits[0]["year"], 2014);
  EXPECT_EQ(hits[1]["number"], "GB 50016-2006");
}

// The site's pages for editions 1 and 3 of NumberSearch's results page.
void serve_editions(TestSite& site) {
  for (const char* id : {"1", "3"}) {
    site.page(std::string("/std/") + id + ".html",
              std::string("<a onclick=\"window.open('down.aspx?id=") + id + "')\">x</a>");
    site.page(std::string("/down.aspx?id=") + id,
              "<a href=\"http://" + site.host() + "/files/" + id + ".pdf\" style=\"color:red\">x</a>");
    site.page(std::string("/files/") + id + ".pdf", std::string("%PDF-1.4 edition ") + id);
  }
}

// get --number: the chosen edition is resolved and saved under its hit's title; a second run
// finds it in the folder's index; a number without a match fails with its reason and goes to
// --failed as a line that --numbers reads.
TEST_F(NumberSearch, GetSavesTheChosenEditionOnceAndListsTheNumberWithoutAMatch) {
  serve_editions(site_);
  const std::filesystem::path out = folder_ / "out";
  const std::string failed = (folder_ / "failed.txt").string();
  const auto get = [&](std::vector<std::string> numbers) {
    std::vector<std::string> args = {"--site", site_.host(), "get", "-o", out.string(),
                                     "--failed", failed};
    for (const std::string& n : numbers) args.insert(args.end(), {"--number", n});
    return run(args);
  };
  CliResult r = get({"GB 50016", "GB 50016-1999"});
  EXPECT_EQ(r.code, kExitFailed);
  const std::filesystem::path saved = out / "建筑设计防火规范 ＧＢ　５００１６－２０１４.pdf";
  EXPECT_EQ(r.out, saved.string() + "\n");
  EXPECT_EQ(read_file(saved), "%PDF-1.4 edition 3");
  EXPECT_NE(r.err.find("not found: GB 50016-1999 (5 hits searched)"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(failed), "GB 50016-1999\n");

  const size_t requests = site_.requests().size();
  r = get({"GB 50016"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("already there: " + saved.string()), std::string::npos) << r.err;
  // The search and the resolution run again to learn the link; the file is not asked for.
  const std::vector<std::string> after = site_.requests();
  EXPECT_EQ(std::count(after.begin() + static_cast<std::ptrdiff_t>(requests), after.end(),
                       "/files/3.pdf"),
            0);

  r = run({"--site", site_.host(), "get", "-o", out.string(), "--number", "防火"});
  EXPECT_EQ(r.code, kExitUsage);
}

// The list of failures may go into the -o folder that the run itself creates.
TEST_F(NumberSearch, TheFailedListGoesIntoTheOutputFolderTheRunCreates) {
  serve_editions(site_);
  const std::filesystem::path out = folder_ / "新文件夹";
  const std::filesystem::path failed = out / "失败清单.txt";
  const CliResult r = run({"--site", site_.host(), "get", "-o", out.string(), "--failed", failed.string(),
                           "--number", "GB 50016-2014", "--number", "GB 50016-1999"});
  EXPECT_EQ(r.code, kExitFailed) << r.err;
  EXPECT_EQ(read_file(failed), "GB 50016-1999\n");
  EXPECT_TRUE(std::filesystem::exists(out / "建筑设计防火规范 ＧＢ　５００１６－２０１４.pdf")) << r.err;
  // A folder that no -o names is still refused before any request.
  const CliResult elsewhere = run({"--site", site_.host(), "get", "-o", out.string(), "--failed",
                                   (folder_ / "nowhere" / "x.txt").string(), "--number", "GB 50016"});
  EXPECT_EQ(elsewhere.code, kExitUsage) << elsewhere.err;
}

// One number in several spellings, with and without a year, and one link with and without its
// scheme: each document is downloaded once, and the index records the saved edition's number.
TEST_F(NumberSearch, GetDownloadsEachChosenLinkOnceAndIndexesTheEditionSaved) {
  serve_editions(site_);
  const std::filesystem::path out = folder_ / "out";
  const CliResult r = run({"--site", site_.host(), "get", "-o", out.string(), site_.host() + "/std/1.html",
                           "http://" + site_.host() + "/std/1.html", "--number", "GB 50016", "--number",
                           "GB 50016", "--number", "gb50016-2014", "--number", "ＧＢ５００１６"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(lines_of(r.out).size(), 2u) << r.out;
  // One download asks for its file twice: the probe for the server's name, then the transfer.
  // A second download of the same document would double that.
  constexpr std::ptrdiff_t kRequestsOfOneDownload = 2;
  const std::vector<std::string> requests = site_.requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/files/3.pdf"), kRequestsOfOneDownload) << r.err;
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/files/1.pdf"), kRequestsOfOneDownload) << r.err;
  size_t documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    documents += entry.path().filename() != kFolderIndexName;
  }
  EXPECT_EQ(documents, 2u);
  const FolderIndex index = read_folder_index(out);
  ASSERT_EQ(index.files.size(), 2u);
  for (const SavedFile& row : index.files) {
    // A bare link has no title, so no number; the number's item has its edition's.
    EXPECT_EQ(row.standard_number, row.link.ends_with("/std/3.html") ? "GB 50016-2014" : "") << row.link;
  }
}

// --numbers reads a list as people keep it: any encoding, each line's first number, the rest of
// the line ignored, a line without a number named on standard error and skipped.
TEST_F(NumberSearch, GetNumbersReadsAListInEachEncodingItsEditorsWrite) {
  serve_editions(site_);
  const std::string gbk_heading = "\xB1\xE0\xBA\xC5,\xC3\xFB\xB3\xC6";  // 编号,名称
  std::string utf16_list = "\xFF\xFE\x16\x7F\xF7\x53";  // the mark, then 编号
  for (const char c : std::string("\r\nGB 50016-2006\tx\r\n")) utf16_list += std::string{c, '\0'};
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8 with a byte-order mark, CR LF", "\xEF\xBB\xBF编号,名称\r\nGB 50016-2006,建筑设计防火规范（2018年版）\r\n"},
      {"GBK", gbk_heading + "\r\nGB 50016-2006,x\r\nGB 50016-2006\r\n"},
      {"UTF-16 LE", utf16_list},
      {"UTF-16 LE without a mark", utf16_list.substr(2)},
      {"lone CRs", "编号\rGB 50016-2006\r"},
      // A title cell over two lines holds another edition's number: the number column counts.
      {"CSV, a quoted title over two lines", "编号,名称\r\nGB 50016-2006,\"建筑设计防火规范\r\n被 GB 50016-2014 代替\"\r\n"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path out = folder_ / "out";
    std::filesystem::remove_all(out);
    const std::filesystem::path list = folder_ / "list.txt";
    std::ofstream(list, std::ios::binary) << c.bytes;
    const CliResult r =
        run({"--site", site_.host(), "get", "-o", out.string(), "--numbers", list.string()});
    ASSERT_EQ(r.code, kExitOk) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, (out / "GB 50016-2006 建筑设计防火规范.pdf").string() + "\n") << c.what;
    EXPECT_NE(r.err.find("line 1 holds no standard number; skipped\n"), std::string::npos) << c.what << ": " << r.err;
  }
}

// A results page cut off on the way (the connection closes before Content-Length is reached)
// lists the old edition and not the new one after it: no edition is chosen from it.
TEST_F(CliTest, GetNumberFailsOnACutResultsPage) {
  using tolvaren::testing::RawHttpServer;
  using tolvaren::testing::RawRequest;
  std::vector<std::string> targets;
  std::mutex targets_mutex;
  RawHttpServer site([&](const RawRequest& request, int fd) {
    {
      const std::lock_guard<std::mutex> guard(targets_mutex);
      targets.push_back(request.target);
    }
    const std::string body = hit_line("/std/1.html", "GB 7-2010 旧版本");
    RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                "Content-Length: " + std::to_string(body.size() + 500) +
                                    "\r\nConnection: close\r\n\r\n" + body);
  });
  const std::filesystem::path out = folder_ / "out";
  const CliResult r = run({"--site", site.host(), "get", "-o", out.string(), "--number", "GB 7"});
  EXPECT_EQ(r.code, kExitFailed) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("The results page is incomplete"), std::string::npos) << r.err;
  const std::lock_guard<std::mutex> guard(targets_mutex);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/std/1.html"), 0);
}

TEST_F(CliTest, JsonSearchLeavesOutTheNumberOfATitleWithoutOne) {
  TestSite site;
  site.page("/search.aspx?searchtype=0&Keyword=x", hit_line("/a.html", "没有编号的标题") +
                                                        hit_line("/b.html", "JGJ 3-2010 规程"));
  const CliResult r = run({"--site", site.host(), "search", "--json", "x"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const auto hits = nlohmann::json::parse(r.out);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_FALSE(hits[0].contains("number"));
  EXPECT_FALSE(hits[0].contains("year"));
  EXPECT_EQ(hits[1]["number"], "JGJ 3-2010");
}

// verify: nothing on standard output and exit 0 while the folder holds what its index records;
// each changed, missing or replaced file is a line, and the exit code 1.
TEST_F(CliTest, VerifyNamesEachFileThatDiffersFromTheIndex) {
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  };
  const auto record = [&](const std::string& name, const std::string& bytes) {
    SavedFile file;
    file.title = name;
    file.link = "site.example/" + name;
    file.address = "http://site.example/files/" + name;
    file.file_name = name;
    file.bytes = bytes.size();
    file.sha256 = sha256_of(bytes);
    file.saved_at = to_local_time(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    ASSERT_TRUE(record_saved_file(folder_, file).ok());
  };
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) {
    write(name, std::string("content of ") + name);
    record(name, std::string("content of ") + name);
  }
  CliResult r = run({"verify", folder_.string()});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(r.out, "");

  write("a.pdf", "content of A.pdf");  // same size, other bytes
  write("b.pdf", "short");
  std::filesystem::remove(folder_ / "c.pdf");
  r = run({"verify", folder_.string()});
  EXPECT_EQ(r.code, kExitFailed);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("content changed: a.pdf")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("size changed: b.pdf")) << lines[1];
  EXPECT_EQ(lines[2], "missing: c.pdf");

  EXPECT_EQ(run({"verify", (folder_ / "d.pdf").string()}).code, kExitUsage);
}

// A folder without an index has nothing recorded to match: said, and exit 1.
TEST_F(CliTest, VerifyOfAFolderWithoutAnIndexSaysSoAndFails) {
  std::ofstream(folder_ / "a.pdf", std::ios::binary) << "%PDF-1.4";
  const CliResult r = run({"verify", folder_.string()});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tolvaren-cli: " + folder_.string() + " has no index (tolvaren-index.csv)\n");
}

// A file name from the index reaches the terminal inert: no C1 control (U+009B opens an escape
// sequence), no direction override.
TEST_F(CliTest, VerifyPrintsAnIndexedNameWithoutItsControls) {
  SavedFile file;
  file.title = "t";
  file.link = "site.example/x";
  file.address = "http://site.example/files/x";
  file.file_name = "a\u009b31m\u202egpj.pdf";
  file.bytes = 1;
  file.sha256 = sha256_of("x");
  file.saved_at = to_local_time(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  ASSERT_TRUE(record_saved_file(folder_, file).ok());
  const CliResult r = run({"verify", folder_.string()});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(r.out, "missing: a 31m gpj.pdf\n");
}

}  // namespace
}  // namespace tolvaren::cli::testing
