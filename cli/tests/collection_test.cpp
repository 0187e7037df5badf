// A folder as a collection: outdated, get --update, list and verify --repair/--prune against the
// demo site, whose catalogue has newer editions of the ones a folder of old editions holds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <thread>

#include "cli/tests/cli_fixture.h"
#include "collection/recorded_move.h"
#include "download/folder_index.h"
#include "download/sha256.h"
#include "files/file_system.h"
#include "tests/support/raw_http_server.h"

namespace tolvaren::cli::testing {
namespace {

namespace fs = std::filesystem;
using tolvaren::testing::write_file;

class Collection : public CliTest {
 protected:
  // Saves an old edition the site no longer lists as newest: its file and its row.
  void hold_old_edition(const std::string& number, const std::string& name, const std::string& file_name,
                        const std::string& link_path = "/std/old.html") {
    const std::string content = "old edition of " + number;
    write_file(folder_ / file_name, content);
    SavedFile row;
    row.standard_number = number;
    row.title = number + " " + name;
    row.link = site_->host() + link_path;
    row.address = "http://" + site_->host() + "/old.pdf";
    row.file_name = file_name;
    row.bytes = content.size();
    row.sha256 = sha256_of(content);
    row.saved_at = to_local_time(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    ASSERT_TRUE(record_saved_file(folder_, row).ok());
  }
  CliResult outdated(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"outdated", folder_.string()};
    args.insert(args.end(), more.begin(), more.end());
    return run_on_site(args);
  }
};

TEST_F(Collection, AFolderOfOldEditionsIsMadeCurrentByGetUpdate) {
  hold_old_edition("GB 90012-2010", "虚构建筑防火通用规范", "防火 2010.pdf");
  hold_old_edition("JGJ/T 9104-2011", "演示钢结构焊接技术规程", "焊接.pdf");
  // A name already taken in 已被代替/: the moved file gets " (1)".
  fs::create_directory(folder_ / "已被代替");
  write_file(folder_ / "已被代替" / "焊接.pdf", "kept from before");
  ASSERT_EQ(run_on_site({"get", "-o", folder_.string(), "--number", "GB/T 90001"}).code, kExitOk);

  CliResult r = outdated();
  EXPECT_EQ(r.code, kExitFailed) << r.out << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "newer: GB 90012-2010 -> GB 90012-2018 虚构建筑防火通用规范 (防火 2010.pdf)",
                                 "current: GB/T 90001-2020 (GB_T 90001-2020 示例混凝土强度检验方法.pdf)",
                                 "newer: JGJ/T 9104-2011 -> JGJ/T 9104-2017 演示钢结构焊接技术规程 (焊接.pdf)",
                                 "3 standards: 1 current, 2 newer, 0 gone, 0 failed"}))
      << r.out;

  r = run_on_site({"get", "--update", folder_.string()});
  ASSERT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_NE(r.err.find("replaced: 防火 2010.pdf -> 已被代替/防火 2010.pdf\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("replaced: 焊接.pdf -> 已被代替/焊接 (1).pdf\n"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(folder_ / "已被代替" / "焊接.pdf"), "kept from before");
  EXPECT_EQ(read_file(folder_ / "已被代替" / "焊接 (1).pdf"), "old edition of JGJ/T 9104-2011");
  EXPECT_FALSE(fs::exists(folder_ / "焊接.pdf"));
  EXPECT_TRUE(fs::exists(folder_ / "GB 90012-2018 虚构建筑防火通用规范.pdf"));

  const FolderIndex index = read_folder_index(folder_);
  EXPECT_TRUE(index.problems.empty());
  size_t replaced = 0;
  for (const SavedFile& row : index.files) {
    if (row.file_name == "已被代替/焊接 (1).pdf") EXPECT_EQ(row.replaced_by, "JGJ/T 9104-2017");
    replaced += row.replaced();
  }
  EXPECT_EQ(replaced, 2u);

  r = outdated({"--json"});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  const auto report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["current"], 3);
  EXPECT_EQ(report["newer"], 0);
  EXPECT_EQ(report["standards"][0]["number"], "GB 90012-2018");
  EXPECT_EQ(report["standards"][0]["state"], "current");
  // The folder, moved files included, matches its index.
  r = run({"verify", folder_.string()});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;

  // The catalogue: by code, number and year, the replaced editions beside the new ones.
  r = run({"list", folder_.string()});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("GB 90012-2010\t")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("\t已被代替/防火 2010.pdf\treplaced by GB 90012-2018")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("GB 90012-2018\t")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("\tsaved")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("GB/T 90001-2020\t")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("JGJ/T 9104-2011\t")) << lines[3];
  EXPECT_TRUE(lines[4].starts_with("JGJ/T 9104-2017\t")) << lines[4];
}

// The site gives the new edition the old one's link (its page updated in place): the file of
// that link is the old edition, so the new one is downloaded before the old one moves.
TEST_F(Collection, GetUpdateDownloadsANewEditionServedAtTheOldLink) {
  hold_old_edition("GB 90012-2010", "虚构建筑防火通用规范", "防火 2010.pdf", "/std/1002.html");
  CliResult r = run_on_site({"get", "--update", folder_.string()});
  ASSERT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(r.err.find("already there"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(folder_ / "GB 90012-2018 虚构建筑防火通用规范.pdf")) << r.err;
  EXPECT_TRUE(fs::exists(folder_ / "已被代替" / "防火 2010.pdf"));
  r = outdated();
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(run({"verify", folder_.string()}).code, kExitOk);
}

// A run stopped between saving a new edition and moving the old one left both in force:
// outdated names the file to move, and get --update moves it without a download.
TEST_F(Collection, TwoEditionsInForceAreShownAndPutInOrderByGetUpdate) {
  hold_old_edition("GB 90012-2010", "虚构建筑防火通用规范", "防火 2010.pdf");
  hold_old_edition("GB 90012-2018", "虚构建筑防火通用规范", "防火 2018.pdf", "/std/1002.html");
  CliResult r = outdated();
  EXPECT_EQ(r.code, kExitFailed) << r.out << r.err;
  EXPECT_NE(r.out.find("to move: 防火 2010.pdf (GB 90012-2018 is in force; get --update moves it into 已被代替)\n"),
            std::string::npos)
      << r.out;
  r = run_on_site({"get", "--update", folder_.string()});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_NE(r.err.find("replaced: 防火 2010.pdf -> 已被代替/防火 2010.pdf\n"), std::string::npos) << r.err;
  r = outdated();
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(run({"verify", folder_.string()}).code, kExitOk);
}

// outdated and get --update never say "0 standards" or "no newer editions" of a folder whose
// standards they could not tell.
TEST_F(Collection, AFolderWhoseStandardsCannotBeToldIsAFailureWithItsReason) {
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& folder);
    const char* says;
  };
  const Case cases[] = {
      {"no index", [](const fs::path&) {}, "has no index"},
      {"the index is a link",
       [](const fs::path& folder) {
         write_file(folder / "elsewhere.csv", "");
         fs::create_symlink(folder / "elsewhere.csv", folder / kFolderIndexName);
       },
       "the index is not a plain file"},
      {"the index has a second name",
       [](const fs::path& folder) {
         write_file(folder / kFolderIndexName, "");
         fs::create_hard_link(folder / kFolderIndexName, folder / "second.csv");
       },
       "the index is not a plain file"},
      {"the index is too large",
       [](const fs::path& folder) {
         write_file(folder / kFolderIndexName, "");
         fs::resize_file(folder / kFolderIndexName, kMaxFolderIndexBytes + 1);
       },
       "the index is too large to read"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    c.prepare(folder_);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"outdated", folder_.string()}, {"get", "--update", folder_.string()}}) {
      const CliResult r = run_on_site(args);
      EXPECT_EQ(r.code, kExitFailed) << c.what << ": " << args[0] << r.out << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << args[0] << r.err;
      EXPECT_EQ(r.out.find("0 standards"), std::string::npos) << c.what << r.out;
    }
  }

  // No look-up answered (the site is down): failures, not "no newer editions".
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  hold_old_edition("GB 90012-2010", "虚构建筑防火通用规范", "防火 2010.pdf");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"outdated", folder_.string()}, {"get", "--update", folder_.string()}}) {
    std::vector<std::string> down = {"--site", "127.0.0.1:1"};
    down.insert(down.end(), args.begin(), args.end());
    const CliResult r = run(down);
    EXPECT_EQ(r.code, kExitFailed) << args[0] << r.out << r.err;
    EXPECT_NE(r.err.find("no look-up of the 1 standard"), std::string::npos) << args[0] << r.err;
    EXPECT_EQ(r.err.find("no newer editions"), std::string::npos) << args[0] << r.err;
  }

  // list of a folder that is not there is an error; a number is found however it is spaced.
  EXPECT_EQ(run({"list", (folder_ / "not there").string(), "GB50016"}).code, kExitUsage);
  const CliResult r = run({"list", folder_.string(), "GB90012"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_NE(r.out.find("GB 90012-2010\t"), std::string::npos) << r.out;
}

TEST_F(Collection, ListFiltersByFoldedWordsAndWritesCsvForASpreadsheet) {
  hold_old_edition("GB 90012-2010", "虚构建筑防火通用规范", "防火.pdf");
  hold_old_edition("GB/T 90047-2016", "Sample Concrete Mix Design Guide", "=mix.pdf");
  CliResult r = run({"list", folder_.string(), "ｃｏｎｃｒｅｔｅ", "gb/t"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(lines_of(r.out), std::vector<std::string>{"GB/T 90047-2016\tGB/T 90047-2016 Sample Concrete Mix "
                                                      "Design Guide\t=mix.pdf\tsaved"});
  r = run({"list", folder_.string(), "--csv"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, "\xEF\xBB\xBF编号,标题,文件,状态\r\n"
                   "GB 90012-2010,GB 90012-2010 虚构建筑防火通用规范,防火.pdf,已保存\r\n"
                   "GB/T 90047-2016,GB/T 90047-2016 Sample Concrete Mix Design Guide,'=mix.pdf,已保存\r\n");
  r = run({"list", folder_.string(), "--json", "防火"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  const auto list = nlohmann::json::parse(r.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["file"], "防火.pdf");
  EXPECT_EQ(list[0]["state"], "saved");
}

TEST_F(Collection, RepairDownloadsAMissingFileAndKeepsAChangedCopy) {
  ASSERT_EQ(run_on_site({"get", "-o", folder_.string(), "--number", "GB/T 90001", "--number", "GB 90012"}).code,
            kExitOk);
  const fs::path missing = folder_ / "GB_T 90001-2020 示例混凝土强度检验方法.pdf";
  const fs::path changed = folder_ / "GB 90012-2018 虚构建筑防火通用规范.pdf";
  const std::string original = read_file(changed);
  fs::remove(missing);
  write_file(changed, original + " with the engineer's notes");
  ASSERT_EQ(run({"verify", folder_.string()}).code, kExitFailed);

  CliResult r = run_on_site({"verify", "--repair", folder_.string()});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_TRUE(fs::exists(missing));
  EXPECT_EQ(read_file(changed), original);
  EXPECT_EQ(read_file(folder_ / "GB 90012-2018 虚构建筑防火通用规范 (已修改).pdf"),
            original + " with the engineer's notes");
  EXPECT_NE(r.err.find("kept the changed copy: GB 90012-2018 虚构建筑防火通用规范 (已修改).pdf"), std::string::npos)
      << r.err;
  r = run({"verify", folder_.string()});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
}

// The fresh copy comes first: a repair that cannot fetch it leaves the changed file under its
// name; one that can keeps the changed copy with a row of its own, and the name one row.
TEST_F(Collection, RepairSetsTheChangedCopyAsideOnlyOnceTheFreshOneIsComplete) {
  ASSERT_EQ(run_on_site({"get", "-o", folder_.string(), "--number", "GB/T 90001", "--number", "GB 90012"}).code,
            kExitOk);
  const fs::path missing = folder_ / "GB_T 90001-2020 示例混凝土强度检验方法.pdf";
  const fs::path changed = folder_ / "GB 90012-2018 虚构建筑防火通用规范.pdf";
  const fs::path kept = folder_ / "GB 90012-2018 虚构建筑防火通用规范 (已修改).pdf";
  const std::string original = read_file(changed);
  fs::remove(missing);
  write_file(changed, original + " with the engineer's notes");

  CliResult r = run({"--site", "127.0.0.1:1", "verify", "--repair", folder_.string()});
  EXPECT_EQ(r.code, kExitFailed) << r.out << r.err;
  EXPECT_EQ(read_file(changed), original + " with the engineer's notes");
  EXPECT_FALSE(fs::exists(kept));

  r = run_on_site({"verify", "--repair", folder_.string()});
  ASSERT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(read_file(changed), original);
  EXPECT_EQ(read_file(kept), original + " with the engineer's notes");
  const FolderIndex index = read_folder_index(folder_);
  std::map<std::string, int> rows;
  for (const SavedFile& row : index.files) ++rows[row.file_name];
  EXPECT_EQ(rows, (std::map<std::string, int>{{utf8_of(missing.filename()), 1},
                                              {utf8_of(changed.filename()), 1},
                                              {utf8_of(kept.filename()), 1}}));
  r = run({"verify", folder_.string()});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_NE(r.err.find("3 recorded files match"), std::string::npos) << r.err;
  // A second repair has nothing to do.
  r = run_on_site({"verify", "--repair", folder_.string()});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(Collection, PruneDropsTheRowsOfFilesThatAreGoneAndDeletesNothing) {
  hold_old_edition("GB 90012-2010", "虚构建筑防火通用规范", "a.pdf");
  hold_old_edition("GB 90035-2010", "国家虚构电气安全要求", "b.pdf");
  fs::remove(folder_ / "a.pdf");
  CliResult r = run({"verify", "--prune", folder_.string()});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.out, "dropped: a.pdf\n");
  EXPECT_NE(r.err.find("1 row of files no longer in the folder dropped from its index (no file was removed)"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(folder_ / "b.pdf"));
  const FolderIndex index = read_folder_index(folder_);
  ASSERT_EQ(index.files.size(), 1u);
  EXPECT_EQ(index.files[0].file_name, "b.pdf");
  EXPECT_EQ(run({"verify", folder_.string()}).code, kExitOk);
  EXPECT_EQ(run({"verify", "--prune", "--repair", folder_.string()}).code, kExitUsage);
}

// verify looks at the index and the files under the folder's lock: a recorded file that another
// run moves meanwhile (the rename, then its rows, one step under the lock held exclusively) is
// never seen moved without its rows. The moving run pauses between the two to make the moment
// one a check would otherwise fall into.
TEST_F(Collection, VerifyNeverSeesAMoveHalfDone) {
  hold_old_edition("GB 90012-2010", "虚构建筑防火通用规范", "a.pdf");
  set_kill_point_hook([](std::string_view point) {
    if (point == "moved") std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  std::atomic<bool> done{false};
  std::thread mover([&] {
    std::string from = "a.pdf", to = "b.pdf";
    while (!done) {
      const FolderLock lock = FolderLock::take(folder_);
      EXPECT_TRUE(move_recorded_file(lock, {from, to, "", false}).ok());
      std::swap(from, to);
    }
  });
  for (int check = 0; check < 20; ++check) {
    const CliResult r = run({"verify", folder_.string()});
    EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  }
  done = true;
  mover.join();
  set_kill_point_hook(nullptr);
}

// A results page cut off on the way is a failure, never "current", though what came of it lists
// the saved edition; a standard the whole page lacks is gone.
TEST_F(Collection, ACutResultsPageIsAFailureAndAMissingStandardIsGone) {
  using tolvaren::testing::RawHttpServer;
  using tolvaren::testing::RawRequest;
  hold_old_edition("GB 90012-2018", "虚构建筑防火通用规范", "a.pdf");
  hold_old_edition("GB 77777-2018", "不再有的规范", "b.pdf");
  const std::string hit =
      "<li><a href=\"/std/1.html\" target=\"_blank\" title=\"标题：GB 90012-2018 虚构建筑防火通用规范&#xD;\">x</a></li>\n";
  RawHttpServer site([&](const RawRequest& request, int fd) {
    const bool cut = request.target.find("90012") != std::string::npos;
    const std::string body = cut ? hit : "<p>no hits</p>";
    RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                    std::to_string(body.size() + (cut ? 1000 : 0)) + "\r\nConnection: close\r\n\r\n" +
                                    body);
  });
  const CliResult r = run({"--site", site.host(), "outdated", folder_.string()});
  EXPECT_EQ(r.code, kExitFailed);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("gone: GB 77777-2018 is not on the site any more")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("failed: GB 90012-2018: the results page was cut off")) << lines[1];
  // In Chinese the state's word opens the line and is not said again.
  speak_chinese();
  const std::vector<std::string> chinese = lines_of(run({"--site", site.host(), "outdated", folder_.string()}).out);
  ASSERT_EQ(chinese.size(), 3u);
  EXPECT_TRUE(chinese[0].starts_with("网站上已没有：GB 77777-2018")) << chinese[0];
  EXPECT_EQ(chinese[0].find("网站上已没有", 1), std::string::npos) << chinese[0];
}

}  // namespace
}  // namespace tolvaren::cli::testing
