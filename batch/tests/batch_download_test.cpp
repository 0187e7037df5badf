// The batch engine against the in-process demo site, and against fakes that fail.
#include "batch/batch_download.h"
#include "batch/name_claims.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "download/download_error.h"
#include "download/folder_index.h"
#include "download/sha256.h"
#include "download/part_record.h"
#include "app/texts.h"
#include "site/resolution.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"
#include "text/charset.h"
#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/demo_site.h"
#include "tools/demo_site/pages.h"

namespace tolvaren {
namespace {

using testing::read_file;

std::string title_file_name(const demo::Standard& s) {
  std::string name = s.title() + ".pdf";
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// Every state an item went through, in order.
class Recorder {
 public:
  ItemCallback callback() {
    return [this](size_t index, const ItemState& state) {
      std::lock_guard<std::mutex> guard(mutex_);
      phases_[index].push_back(state.phase);
    };
  }
  std::vector<ItemPhase> phases(size_t index) {
    std::lock_guard<std::mutex> guard(mutex_);
    return phases_[index];
  }

 private:
  std::mutex mutex_;
  std::map<size_t, std::vector<ItemPhase>> phases_;
};

class BatchDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = demo::start_demo_site();
    ASSERT_NE(site_, nullptr);
  }

  // The window's resolution of a column-1 link on the site.
  ResolveFunction site_resolver() {
    const std::string host = site_->host();
    return [host](const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener&) {
      const Resolution r = resolve_hit(Text(item.link), Text(host), PageFetchLimits{}, &cancel);
      if (!r.ok()) return ItemResolution{"", gbk_to_utf8(texts::resolve_failure_reason(r.failure))};
      return ItemResolution{gbk_to_utf8(r.address.view()), ""};
    };
  }
  BatchItem hit(const demo::Standard& s) { return {s.title(), site_->host() + demo::detail_path(s)}; }
  BatchSettings settings() {
    BatchSettings s;
    s.folder = folder_.path();
    s.download.first_retry_pause = std::chrono::milliseconds(10);
    return s;
  }

  std::unique_ptr<demo::DemoSite> site_;
  testing::TempFolder folder_;
  Recorder recorder_;
};

TEST_F(BatchDownloadTest, SavesEveryHitUnderItsTitleWithLimitedResolutionsAtOnce) {
  const std::vector<demo::Standard>& all = demo::catalogue();
  ASSERT_GE(all.size(), 6u);
  std::vector<BatchItem> items;
  for (size_t i = 0; i < 6; ++i) items.push_back(hit(all[i]));
  std::atomic<int> running{0}, most{0};
  BatchSettings s = settings();
  s.resolve_round = 4;
  const ResolveFunction resolve = site_resolver();
  BatchDownload batch(
      items, s,
      [&](const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener&) {
        const int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        ItemResolution r = resolve(item, cancel, {});
        --running;
        return r;
      },
      recorder_.callback());
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(std::chrono::seconds(60)));
  for (size_t i = 0; i < 6; ++i) {
    const ItemState state = batch.state(i);
    ASSERT_EQ(state.phase, ItemPhase::saved) << i << " " << state.reason;
    EXPECT_EQ(state.saved_as, folder_.path() / title_file_name(all[i]));
    EXPECT_EQ(read_file(state.saved_as), demo::standard_file(all[i]));
    const std::vector<ItemPhase> phases = recorder_.phases(i);
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases[0], ItemPhase::resolving);
    EXPECT_EQ(phases.back(), ItemPhase::saved);
  }
  EXPECT_LE(most.load(), 4);
}

TEST_F(BatchDownloadTest, SameTitlesGetTheirOwnFilesAndAnExistingFileIsKept) {
  const demo::Standard& a = demo::catalogue()[0];
  const demo::Standard& b = demo::catalogue()[1];
  const demo::Standard& c = demo::catalogue()[2];
  std::ofstream(folder_.path() / "Same.pdf") << "mine";
  BatchDownload batch({{"Same", site_->host() + demo::detail_path(a)},
                       {"Same", site_->host() + demo::detail_path(b)},
                       {"", site_->host() + demo::detail_path(c)}},
                      settings(), site_resolver(), nullptr);
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(std::chrono::seconds(60)));
  EXPECT_EQ(read_file(folder_.path() / "Same.pdf"), "mine");
  EXPECT_EQ(read_file(batch.state(0).saved_as), demo::standard_file(a));
  EXPECT_EQ(read_file(batch.state(1).saved_as), demo::standard_file(b));
  const std::set<std::filesystem::path> names = {batch.state(0).saved_as.filename(),
                                                 batch.state(1).saved_as.filename()};
  EXPECT_EQ(names, (std::set<std::filesystem::path>{"Same (1).pdf", "Same (2).pdf"}));
  // No title: the server's name.
  EXPECT_EQ(batch.state(2).saved_as, folder_.path() / demo::standard_file_name(c));
}

// Two hits whose titles differ only in letter case are one file on Windows: the batch gives
// them names that differ in more than case, while neither file exists yet.
TEST(NameClaims, GivesTitlesThatDifferOnlyInLetterCaseTwoNames) {
  const testing::TempFolder folder;
  NameClaims claims(folder.path());
  EXPECT_EQ(claims.claim("GB 1 Abc.pdf"), "GB 1 Abc.pdf");
  EXPECT_EQ(claims.claim("GB 1 ABC.pdf"), "GB 1 ABC (1).pdf");
  EXPECT_TRUE(claims.holds("GB 1 ABC (1).pdf"));
  EXPECT_FALSE(claims.holds("GB 1 ABC.pdf"));
  claims.release("GB 1 Abc.pdf");
  EXPECT_EQ(claims.claim("gb 1 abc.pdf"), "gb 1 abc.pdf");
}

TEST_F(BatchDownloadTest, ResumesAPartFileLeftByAnEarlierBatch) {
  const demo::Standard& s = demo::catalogue()[4];
  const std::string whole = demo::standard_file(s);
  const std::filesystem::path target = folder_.path() / title_file_name(s);
  const std::filesystem::path part = target.string() + ".part";
  std::ofstream(part, std::ios::binary) << whole.substr(0, whole.size() / 2);
  const PartRecord record{"http://" + site_->host() + "/files/" + std::to_string(s.id) + ".pdf",
                          demo::file_etag(s)};
  ASSERT_EQ(write_part_record(part, record), 0);
  BatchDownload batch({hit(s)}, settings(), site_resolver(), nullptr);
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(std::chrono::seconds(60)));
  EXPECT_EQ(batch.state(0).saved_as, target);
  EXPECT_EQ(read_file(target), whole);
  EXPECT_FALSE(std::filesystem::exists(part));
}

// A fake whose first answer for a link is a failure: the item fails with that reason, the others
// go on, and a retry resolves and saves it.
TEST_F(BatchDownloadTest, AFailedItemKeepsItsReasonAndARetrySavesIt) {
  const demo::Standard& good = demo::catalogue()[2];
  const demo::Standard& flaky = demo::catalogue()[3];
  std::atomic<int> flaky_calls{0};
  const ResolveFunction resolve = site_resolver();
  const std::string flaky_link = site_->host() + demo::detail_path(flaky);
  BatchDownload batch({hit(good), hit(flaky)}, settings(),
                      [&](const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener&) {
                        if (item.link == flaky_link && flaky_calls++ == 0) {
                          return ItemResolution{"", "the page is missing"};
                        }
                        return resolve(item, cancel, {});
                      },
                      nullptr);
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(std::chrono::seconds(60)));
  EXPECT_EQ(batch.state(0).phase, ItemPhase::saved);
  EXPECT_EQ(batch.state(1).phase, ItemPhase::failed);
  EXPECT_EQ(batch.state(1).reason, "the page is missing");
  EXPECT_FALSE(batch.state(1).cancelled);

  batch.retry(0);  // a saved item is not retried
  batch.retry(1);
  ASSERT_TRUE(batch.wait_until_done(std::chrono::seconds(60)));
  EXPECT_EQ(batch.state(1).phase, ItemPhase::saved) << batch.state(1).reason;
  EXPECT_EQ(read_file(batch.state(1).saved_as), demo::standard_file(flaky));
  EXPECT_EQ(read_file(batch.state(0).saved_as), demo::standard_file(good));
}

// A file server that answers 404: the item fails with the download dialog's words.
TEST_F(BatchDownloadTest, AFileThatIsNotThereFailsWithTheDialogsWording) {
  testing::TestSite faulty;
  BatchDownload batch({{"T", "x"}}, settings(),
                      [&](const BatchItem&, const std::atomic<bool>&, const SiteWaitListener&) {
                        return ItemResolution{"http://" + faulty.host() + "/gone.pdf", ""};
                      },
                      nullptr);
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(std::chrono::seconds(60)));
  DownloadError not_found;
  not_found.failure = DownloadFailure::http_status;
  not_found.http_status = 404;
  EXPECT_EQ(batch.state(0).phase, ItemPhase::failed);
  EXPECT_EQ(batch.state(0).reason, describe_download_error(not_found));
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

// Cancelling: a resolving item stops as soon as its request notices, a waiting one at once, and
// the batch's end cancels whatever is left without waiting for it.
TEST_F(BatchDownloadTest, CancelStopsResolvingAndWaitingItemsAndRetryTakesThemAgain) {
  std::atomic<bool> hold{true};
  BatchSettings s = settings();
  s.resolve_round = 1;
  auto batch = std::make_unique<BatchDownload>(
      std::vector<BatchItem>{{"A", "a"}, {"B", "b"}}, s,
      [&](const BatchItem&, const std::atomic<bool>& cancel, const SiteWaitListener&) {
        while (hold && !cancel) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ItemResolution{"", "no site here"};
      },
      recorder_.callback());
  batch->start();
  for (int i = 0; i < 5000 && batch->state(0).phase != ItemPhase::resolving; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(batch->state(0).phase, ItemPhase::resolving);
  EXPECT_EQ(batch->state(1).phase, ItemPhase::waiting);
  batch->cancel(1);
  EXPECT_EQ(batch->state(1).phase, ItemPhase::failed);
  EXPECT_TRUE(batch->state(1).cancelled);
  batch->cancel(0);
  ASSERT_TRUE(batch->wait_until_done(std::chrono::seconds(10)));
  EXPECT_TRUE(batch->state(0).cancelled);

  hold = false;
  batch->retry(1);
  ASSERT_TRUE(batch->wait_until_done(std::chrono::seconds(10)));
  EXPECT_EQ(batch->state(1).reason, "no site here");
  EXPECT_FALSE(batch->state(1).cancelled);

  hold = true;
  batch->retry(0);
  batch.reset();  // returns although item 0 is being resolved
}

// A long list whose links all fail at once: each item waits in a queue and is counted when it
// ends, so the work grows with the list, not with its square.
TEST_F(BatchDownloadTest, AHundredThousandFailingItemsAllEnd) {
  constexpr size_t kItems = 100000;
  std::atomic<size_t> failed{0};
  BatchDownload batch(std::vector<BatchItem>(kItems, BatchItem{"t", "x"}), settings(),
                      [](const BatchItem&, const std::atomic<bool>&, const SiteWaitListener&) { return ItemResolution{"", "no page"}; },
                      [&](size_t, const ItemState& state) {
                        if (state.phase == ItemPhase::failed) ++failed;
                      });
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(std::chrono::minutes(10)));
  EXPECT_EQ(failed.load(), kItems);
  EXPECT_EQ(batch.state(kItems - 1).reason, "no page");
}

// Runs `items` to the end with the site's resolver; how many resolutions it asked for.
int run_batch(const std::vector<BatchItem>& items, const BatchSettings& settings, ResolveFunction resolve,
              std::vector<ItemState>& states) {
  std::atomic<int> resolutions{0};
  BatchDownload batch(
      items, settings,
      [&](const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener&) {
        ++resolutions;
        return resolve(item, cancel, {});
      },
      nullptr);
  batch.start();
  EXPECT_TRUE(batch.wait_until_done(std::chrono::seconds(60)));
  states.clear();
  for (size_t i = 0; i < batch.size(); ++i) states.push_back(batch.state(i));
  return resolutions.load();
}

TEST_F(BatchDownloadTest, EverySavedFileIsIndexedAndASecondRunFetchesNothing) {
  const std::vector<demo::Standard>& all = demo::catalogue();
  std::vector<BatchItem> items;
  for (size_t i = 0; i < 3; ++i) {
    items.push_back(hit(all[i]));
    items.back().number = "NUMBER-" + std::to_string(i);
  }
  std::vector<ItemState> states;
  EXPECT_EQ(run_batch(items, settings(), site_resolver(), states), 3);

  const FolderIndex index = read_folder_index(folder_.path());
  EXPECT_TRUE(index.problems.empty());
  ASSERT_EQ(index.files.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(states[i].phase, ItemPhase::saved) << states[i].reason;
    EXPECT_EQ(states[i].index_failure, IndexWriteFailure::none);
    const auto row = std::find_if(index.files.begin(), index.files.end(),
                                  [&](const SavedFile& f) { return f.link == items[i].link; });
    ASSERT_NE(row, index.files.end());
    EXPECT_EQ(row->standard_number, items[i].number);
    EXPECT_EQ(row->title, items[i].title);
    EXPECT_EQ(row->file_name, states[i].saved_as.filename().string());
    EXPECT_EQ(row->sha256, sha256_of(demo::standard_file(all[i])));
    EXPECT_EQ(row->bytes, demo::standard_file(all[i]).size());
    EXPECT_FALSE(row->address.empty());
  }

  // Again, with the index's last line cut as a killed writer leaves it: the cut row is not
  // trusted (its item is fetched again), the others are skipped without a request.
  const std::filesystem::path index_file = folder_.path() / kFolderIndexName;
  const std::string whole = read_file(index_file);
  std::filesystem::resize_file(index_file, whole.size() - 10);
  const std::string cut_link = index.files.back().link;
  std::vector<ItemState> again;
  EXPECT_EQ(run_batch(items, settings(), site_resolver(), again), 1);
  for (size_t i = 0; i < 3; ++i) {
    if (items[i].link == cut_link) {
      ASSERT_EQ(again[i].phase, ItemPhase::saved) << again[i].reason;
      EXPECT_NE(again[i].saved_as, states[i].saved_as);  // a numbered copy beside the first
    } else {
      EXPECT_EQ(again[i].phase, ItemPhase::already_saved);
      EXPECT_EQ(again[i].saved_as, states[i].saved_as);
    }
  }
  // The cut line stays one bad row; the re-fetched item's row is read after it.
  const FolderIndex after = read_folder_index(folder_.path());
  EXPECT_EQ(after.files.size(), 3u);
  EXPECT_EQ(after.problems.size(), 1u);

  // skip_saved off downloads every item anew.
  BatchSettings anyway = settings();
  anyway.skip_saved = false;
  EXPECT_EQ(run_batch(items, anyway, site_resolver(), again), 3);
  for (const ItemState& state : again) EXPECT_EQ(state.phase, ItemPhase::saved) << state.reason;
}

// A site that gives a new edition its predecessor's link (the page updated in place): the file
// saved from that link is the old edition, so an item of the new one is downloaded, not skipped.
TEST_F(BatchDownloadTest, ALinkSavedAsAnotherEditionIsDownloadedForTheNewOne) {
  const demo::Standard& standard = demo::catalogue()[0];
  BatchItem old_edition = hit(standard);
  old_edition.number = "GB 50016-2006";
  std::vector<ItemState> states;
  ASSERT_EQ(run_batch({old_edition}, settings(), site_resolver(), states), 1);
  ASSERT_EQ(states[0].phase, ItemPhase::saved) << states[0].reason;

  BatchItem same_edition = old_edition;
  same_edition.title = "GB 50016-2006 again";
  EXPECT_EQ(run_batch({same_edition}, settings(), site_resolver(), states), 0);
  EXPECT_EQ(states[0].phase, ItemPhase::already_saved);

  BatchItem new_edition = old_edition;
  new_edition.title = "GB 50016-2014 新版";
  new_edition.number = "GB 50016-2014";
  ASSERT_EQ(run_batch({new_edition}, settings(), site_resolver(), states), 1);
  ASSERT_EQ(states[0].phase, ItemPhase::saved) << states[0].reason;
  const FolderIndex index = read_folder_index(folder_.path());
  ASSERT_EQ(index.files.size(), 2u);
  EXPECT_EQ(index.files[1].standard_number, "GB 50016-2014");
  EXPECT_EQ(index.files[1].file_name, "GB 50016-2014 新版.pdf");
}

// A row saved without a number cannot tell which edition its file is: it lets an item without a
// number skip its link, but no item that names an edition.
TEST_F(BatchDownloadTest, ARowWithoutANumberIsNoEditionsSavedFile) {
  const demo::Standard& standard = demo::catalogue()[0];
  std::vector<ItemState> states;
  ASSERT_EQ(run_batch({hit(standard)}, settings(), site_resolver(), states), 1);
  ASSERT_EQ(states[0].phase, ItemPhase::saved) << states[0].reason;
  ASSERT_EQ(read_folder_index(folder_.path()).files.at(0).standard_number, "");

  BatchItem plain = hit(standard);
  EXPECT_EQ(run_batch({plain}, settings(), site_resolver(), states), 0);
  EXPECT_EQ(states[0].phase, ItemPhase::already_saved);

  BatchItem edition = hit(standard);
  edition.number = "GB 50016-2014";
  ASSERT_EQ(run_batch({edition}, settings(), site_resolver(), states), 1);
  EXPECT_EQ(states[0].phase, ItemPhase::saved) << states[0].reason;
  EXPECT_EQ(read_folder_index(folder_.path()).files.back().standard_number, "GB 50016-2014");
}

// A run killed between saving a file and writing its row leaves the file with its .part's
// record beside it: the next run of that address records that file instead of saving a " (1)"
// copy and leaving the record stale. A file that no record of this address vouches for (the
// user's, another address's, or not the size the site sends) stays as it is, and the download
// goes beside it.
TEST_F(BatchDownloadTest, AFileSavedByAKilledRunIsRecordedNotFetchedAgain) {
  const demo::Standard& s = demo::catalogue()[0];
  const std::string address = "http://" + site_->host() + "/files/" + std::to_string(s.id) + ".pdf";
  const std::string whole = demo::standard_file(s);
  struct Case {
    const char* what;
    std::string content;
    std::optional<std::string> recorded_address;  // of the record beside the file; none: no record
    bool recorded_again;                           // the file is taken as the download
  };
  const Case cases[] = {
      {"killed before its row", whole, address, true},
      {"the user's own file", whole, std::nullopt, false},
      {"another address's", whole, "http://" + site_->host() + "/files/other.pdf", false},
      {"not the size the site sends", whole.substr(0, whole.size() / 2), address, false},
  };
  const std::string name = title_file_name(s);
  const std::string copy_name = name.substr(0, name.size() - 4) + " (1).pdf";
  for (const Case& c : cases) {
    testing::TempFolder folder;
    const std::filesystem::path file = folder.path() / name;
    std::ofstream(file, std::ios::binary) << c.content;
    std::filesystem::path part = file;
    part += ".part";
    if (c.recorded_address) ASSERT_EQ(write_part_record(part, {*c.recorded_address, demo::file_etag(s)}), 0);
    // Saved long ago: no other run is about to record it.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    BatchSettings at = settings();
    at.folder = folder.path();
    std::vector<ItemState> states;
    run_batch({hit(s)}, at, site_resolver(), states);
    ASSERT_EQ(states[0].phase, ItemPhase::saved) << c.what << ": " << states[0].reason;
    const FolderIndex index = read_folder_index(folder.path());
    ASSERT_EQ(index.files.size(), 1u) << c.what;
    EXPECT_EQ(read_file(file), c.content) << c.what;
    if (c.recorded_again) {
      EXPECT_EQ(states[0].saved_as, file) << c.what;
      EXPECT_EQ(index.files[0].sha256, sha256_of(whole)) << c.what;
      EXPECT_FALSE(std::filesystem::exists(part_record_path(part))) << c.what;
      EXPECT_FALSE(std::filesystem::exists(folder.path() / copy_name)) << c.what;
    } else {
      EXPECT_EQ(states[0].saved_as, folder.path() / copy_name) << c.what;
      EXPECT_EQ(read_file(states[0].saved_as), whole) << c.what;
      EXPECT_EQ(read_part_record(part).has_value(), c.recorded_address.has_value()) << c.what;
    }
    EXPECT_EQ(folder.path() / index.files[0].file_name, states[0].saved_as) << c.what;
    // The fresh file's own record went with its row.
    std::filesystem::path fresh_part = states[0].saved_as;
    fresh_part += ".part";
    if (!c.recorded_again) EXPECT_FALSE(std::filesystem::exists(part_record_path(fresh_part))) << c.what;
  }
}

TEST_F(BatchDownloadTest, AFileWhoseIndexCannotBeWrittenStaysSavedWithANote) {
  const std::vector<demo::Standard>& all = demo::catalogue();
  std::filesystem::create_directory(folder_.path() / kFolderIndexName);  // not a file: never written
  std::vector<ItemState> states;
  run_batch({hit(all[0])}, settings(), site_resolver(), states);
  ASSERT_EQ(states[0].phase, ItemPhase::saved) << states[0].reason;
  EXPECT_EQ(states[0].index_failure, IndexWriteFailure::not_plain_file);
  EXPECT_EQ(read_file(states[0].saved_as), demo::standard_file(all[0]));
}

TEST_F(BatchDownloadTest, AnItemWithoutATitleIsNamedAfterTheResolversTitle) {
  const std::vector<demo::Standard>& all = demo::catalogue();
  BatchItem item = hit(all[0]);
  item.title.clear();
  const ResolveFunction resolve = site_resolver();
  std::vector<ItemState> states;
  run_batch({item}, settings(),
            [&](const BatchItem& i, const std::atomic<bool>& cancel, const SiteWaitListener&) {
              ItemResolution r = resolve(i, cancel, {});
              r.title = all[0].title();
              return r;
            },
            states);
  ASSERT_EQ(states[0].phase, ItemPhase::saved) << states[0].reason;
  EXPECT_EQ(states[0].saved_as, folder_.path() / title_file_name(all[0]));
  EXPECT_EQ(read_folder_index(folder_.path()).files.at(0).title, all[0].title());
}

// The documents in `folder`: every file but the index.
std::vector<std::string> documents_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != kFolderIndexName) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One link given several times (with and without its scheme, and chosen by a resolver for an
// item without a link, as a number's item is) is downloaded once; the others end as saved with
// it, also when a later item's resolution comes after the download finished.
TEST_F(BatchDownloadTest, ALinkIsDownloadedOncePerBatchHoweverItIsWritten) {
  const demo::Standard& a = demo::catalogue()[0];
  const std::string link = site_->host() + demo::detail_path(a);
  const ResolveFunction resolve = site_resolver();
  BatchSettings s = settings();
  s.resolve_round = 1;  // one after another: the last ones resolve after the first is saved
  std::vector<ItemState> states;
  const std::vector<BatchItem> items = {
      hit(a), {a.title(), "http://" + link}, hit(a), {"", "", "GB/T 90001"}, {a.title(), "HTTP://" + link}};
  run_batch(items, s,
            [&](const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener&) {
              if (!item.link.empty()) return resolve(item, cancel, {});
              ItemResolution r = resolve(hit(a), cancel, {});
              r.title = a.title();
              r.link = link;
              r.number = "GB/T 90001-2020";
              return r;
            },
            states);
  size_t saved = 0;
  for (const ItemState& state : states) {
    ASSERT_TRUE(state.phase == ItemPhase::saved || state.phase == ItemPhase::already_saved) << state.reason;
    saved += state.phase == ItemPhase::saved;
    EXPECT_EQ(state.saved_as, folder_.path() / title_file_name(a));
  }
  EXPECT_EQ(saved, 1u);
  EXPECT_EQ(documents_in(folder_.path()), std::vector<std::string>{title_file_name(a)});
  EXPECT_EQ(read_folder_index(folder_.path()).files.size(), 1u);
}

// Twins wait for the item that downloads their link: cancelled, it hands the download to the
// first twin, which saves it.
TEST_F(BatchDownloadTest, ATwinTakesOverTheDownloadOfACancelledItem) {
  const demo::Standard& a = demo::catalogue()[0];
  const ResolveFunction resolve = site_resolver();
  std::atomic<int> resolved{0};
  BatchSettings s = settings();
  s.concurrency = 1;
  BatchDownload batch(
      {hit(a), hit(a), hit(a)}, s,
      [&](const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener&) {
        ItemResolution r = resolve(item, cancel, {});
        ++resolved;
        return r;
      },
      nullptr);
  batch.start();
  // Until all three have resolved, at most one may have started its download.
  while (resolved.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  batch.cancel(0);
  ASSERT_TRUE(batch.wait_until_done(std::chrono::seconds(60)));
  size_t saved = 0;
  for (size_t i = 0; i < 3; ++i) saved += batch.state(i).phase == ItemPhase::saved;
  const ItemState first = batch.state(0);
  if (first.phase == ItemPhase::failed) {
    EXPECT_TRUE(first.cancelled);
    EXPECT_EQ(saved, 1u);
  } else {
    EXPECT_EQ(first.phase, ItemPhase::saved);  // it finished before the cancel came
    EXPECT_EQ(saved, 1u);
  }
  for (size_t i = 1; i < 3; ++i) {
    const ItemState twin = batch.state(i);
    EXPECT_TRUE(twin.phase == ItemPhase::saved || twin.phase == ItemPhase::already_saved) << twin.reason;
    EXPECT_EQ(twin.saved_as, folder_.path() / title_file_name(a));
  }
  EXPECT_EQ(documents_in(folder_.path()), std::vector<std::string>{title_file_name(a)});
}

// Two batches filling one folder at once: the index is consulted right before each download, and
// a .part the other batch is writing is waited for, so each document is saved once.
TEST_F(BatchDownloadTest, TwoBatchesIntoOneFolderAtOnceSaveEachDocumentOnce) {
  const std::vector<demo::Standard>& all = demo::catalogue();
  std::vector<BatchItem> items;
  std::vector<std::string> expected;
  for (size_t i = 0; i < 6; ++i) {
    items.push_back(hit(all[i]));
    expected.push_back(title_file_name(all[i]));
  }
  std::sort(expected.begin(), expected.end());
  std::vector<ItemState> first_states, second_states;
  std::thread second([&] { run_batch(items, settings(), site_resolver(), second_states); });
  run_batch(items, settings(), site_resolver(), first_states);
  second.join();
  size_t saved = 0;
  for (const std::vector<ItemState>* states : {&first_states, &second_states}) {
    for (const ItemState& state : *states) {
      ASSERT_TRUE(state.phase == ItemPhase::saved || state.phase == ItemPhase::already_saved) << state.reason;
      saved += state.phase == ItemPhase::saved;
    }
  }
  EXPECT_EQ(saved, 6u);
  EXPECT_EQ(documents_in(folder_.path()), expected);
  EXPECT_EQ(read_folder_index(folder_.path()).files.size(), 6u);
}

// An item found by its number is recorded with the number of the edition saved, as its title
// writes it, not with the number as asked.
TEST_F(BatchDownloadTest, ANumbersItemIsIndexedUnderTheSavedEditionsNumber) {
  const demo::Standard& a = demo::catalogue()[0];
  const ResolveFunction resolve = site_resolver();
  std::vector<ItemState> states;
  run_batch({{"", "", "GB/T 90001"}}, settings(),
            [&](const BatchItem&, const std::atomic<bool>& cancel, const SiteWaitListener&) {
              ItemResolution r = resolve(hit(a), cancel, {});
              r.title = a.title();
              r.link = hit(a).link;
              r.number = "GB/T 90001-2020";
              return r;
            },
            states);
  ASSERT_EQ(states[0].phase, ItemPhase::saved) << states[0].reason;
  EXPECT_EQ(read_folder_index(folder_.path()).files.at(0).standard_number, "GB/T 90001-2020");
}

}  // namespace
}  // namespace tolvaren
