// tolvaren-cli get: the links go to a BatchDownload (batch/): resolved
// kResolutionsAtOnce at a time and downloaded by up to --jobs threads, each running a
// DownloadJob as the download dialog does (probe, then the transfer into NAME.part, resumed when
// one is there). Ctrl+C cancels every request and job; the .part files stay for the next run.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>

#include "batch/batch_download.h"
#include "app/texts.h"
#include "text/charset.h"
#include "cli/commands.h"
#include "files/file_system.h"
#include "cli/keyword.h"
#include "cli/link_list.h"
#include "cli/number_lookup.h"
#include "cli/output.h"
#include "cli/progress_board.h"
#include "cli/site_link.h"
#include "site/standard_number.h"

namespace tolvaren::cli {

namespace {

std::string index_failure_text(IndexWriteFailure failure, int error) {
  switch (failure) {
    case IndexWriteFailure::none: return "";
    case IndexWriteFailure::invalid_row: return "the row cannot be written";
    case IndexWriteFailure::not_plain_file: return "the index is not a plain file";
    case IndexWriteFailure::too_large: return "the index is full";
    case IndexWriteFailure::system: return std::strerror(error);
  }
  return "";
}

// Reads the list at `path` ("-": standard input); nullopt, or the exit code when it could not be
// read (said on standard error) or the run was interrupted.
std::optional<int> read_list(const Session& session, const std::string& path, Io& io,
                             LinkList& list) {
  list = read_link_list(path, io.in_fd, io.in, *session.cancel);
  if (list.failure == ListFailure::interrupted) return kExitInterrupted;
  if (!list.ok()) {
    const std::string name = path == "-" ? "standard input" : one_line(path);
    io.err << "tolvaren-cli: cannot read the list " << name << ": " << describe_list_failure(list)
           << "\n";
    return kExitFailed;
  }
  return std::nullopt;
}

// The standard numbers to get: the arguments, then the lines of --numbers. nullopt, or the exit
// code of a list that could not be read or a text that is no standard number (usage).
std::optional<int> gather_numbers(const Session& session, const GetOptions& options, Io& io,
                                  std::vector<StandardNumber>& numbers) {
  std::vector<std::string> texts = options.numbers;
  if (options.numbers_file) {
    LinkList list;
    if (const auto code = read_list(session, *options.numbers_file, io, list)) return code;
    for (const BatchItem& line : list.items) texts.push_back(line.link);
  }
  for (const std::string& text : texts) {
    const std::optional<StandardNumber> number = parse_standard_number(text);
    if (!number) {
      io.err << "tolvaren-cli: " << one_line(text)
             << ": not a standard number (CODE NUMBER[-YEAR], e.g. GB 50016-2014)\n";
      return kExitUsage;
    }
    numbers.push_back(*number);
  }
  return std::nullopt;
}

// The links to get, in order: the arguments, the hits of the search, the lines of the file. The
// list is read first, so that a list that cannot be read fails before any request. The exit
// code when the list failed (with the reason on standard error) or the run was interrupted.
std::optional<int> gather_items(const Session& session, const GetOptions& options, Io& io,
                                std::vector<BatchItem>& items, bool& failed) {
  LinkList list;
  if (options.from_file) {
    if (const auto code = read_list(session, *options.from_file, io, list)) return code;
  }
  for (const std::string& link : options.links) items.push_back({"", link, ""});
  if (options.search) {
    std::vector<BatchItem> hits = search_site(session, *options.search).hits;
    if (hits.empty() && !session.cancel->load()) {
      io.err << "tolvaren-cli: " << *options.search << ": " << gbk_to_utf8(texts::kSearchFailed)
             << "\n";
      failed = true;
    }
    for (BatchItem& hit : hits) items.push_back(std::move(hit));
  }
  for (BatchItem& item : list.items) items.push_back(std::move(item));
  return std::nullopt;
}

// One run of the batch, reported as tolvaren-cli reports it: the live board and the events on
// standard error, each saved file's path on standard output.
class GetRun {
 public:
  GetRun(const Session& session, const GetOptions& options, Io& io)
      : session_(session), options_(options), io_(io), board_(io.err, io.err_is_terminal) {}

  // Resolves and downloads `items`, then the chosen edition of each of `numbers` (shown among
  // the items by its number); true when every file was saved.
  bool run(std::vector<BatchItem>& items, const std::vector<StandardNumber>& numbers) {
    std::vector<BatchItem> batch_items;
    for (const BatchItem& item : items) {
      const std::optional<StandardNumber> number = title_number(item.title);
      batch_items.push_back({item.title, item.link, number ? number->normalised() : ""});
    }
    // A number's item has no link until its search has chosen a hit.
    numbers_from_ = items.size();
    numbers_ = &numbers;
    for (const StandardNumber& number : numbers) {
      items.push_back({"", number.normalised(), ""});
      batch_items.push_back({"", "", number.normalised()});
    }
    BatchSettings settings;
    settings.skip_saved = !options_.again;
    settings.folder = options_.folder;
    settings.concurrency = options_.jobs;
    settings.download = session_.download;
    BatchDownload batch(
        std::move(batch_items), settings,
        [this](const BatchItem& item, const std::atomic<bool>& cancel) {
          return resolve(item, cancel);
        },
        [this](size_t index, const ItemState& state) { changed(index, state); });
    links_ = &items;
    batch.start();
    bool cancelled = false;
    while (!batch.wait_until_done(std::chrono::milliseconds(50))) {
      if (!cancelled && (session_.cancel->load() || output_error_.load() != 0)) {
        cancelled = true;
        batch.cancel_all();
      }
    }
    for (size_t i = 0; i < batch.size(); ++i) {
      const ItemState state = batch.state(i);
      if (state.phase == ItemPhase::failed && !state.cancelled) failed_items_.push_back(i);
    }
    return !failed_;
  }

  // The items that failed (not those cancelled), by their place in the list.
  const std::vector<size_t>& failed_items() const { return failed_items_; }

  // The errno of a failed write of a saved path to standard output; 0 while none failed.
  int output_error() const { return output_error_.load(); }

  // Whether item `index` is a standard number's.
  bool is_number_item(size_t index) const { return index >= numbers_from_; }

 private:
  ItemResolution resolve(const BatchItem& item, const std::atomic<bool>& cancel) {
    Session own = session_;
    own.cancel = &cancel;
    std::string link = item.link;
    std::string title;
    if (link.empty() && !item.number.empty()) {
      // The wanted edition: the first of the matches, newest first.
      const std::optional<StandardNumber> wanted = parse_standard_number(item.number);
      if (!wanted) return {"", "not a standard number: " + one_line(item.number)};
      const NumberLookup lookup = look_up_number(own, *wanted);
      if (lookup.matches.empty()) {
        return {"", texts::number_lookup_reason(*wanted, lookup.hits_searched, lookup.ending)};
      }
      const BatchItem chosen = hit_item(lookup.matches.front());
      link = chosen.link;
      title = chosen.title;
      if (lookup.tied) {
        const std::lock_guard<std::mutex> guard(notes_mutex_);
        notes_.push_back("两个结果版本相同，取页面中的第一个：" + one_line(title));
      }
    }
    const LinkResolution resolution = resolve_link(own, link);
    if (!resolution.ok()) return {"", resolution.reason + " (" + resolution.error + ")"};
    return {resolution.address, "", title, link};
  }

 public:
  // What the number searches had to say (two hits of one edition), in the order they came.
  std::vector<std::string> notes() {
    const std::lock_guard<std::mutex> guard(notes_mutex_);
    return notes_;
  }

 private:

  // Runs with the batch's lock held, so one item's changes arrive in order.
  void changed(size_t index, const ItemState& state) {
    const std::string& link = (*links_)[index].link;
    const auto board_id = board_ids_.find(index);
    switch (state.phase) {
      case ItemPhase::waiting:
      case ItemPhase::resolving: return;
      case ItemPhase::downloading:
        if (state.name.empty()) return;  // still probing
        if (board_id == board_ids_.end()) {
          board_ids_[index] = board_.start(state.name);
        } else {
          board_.update(board_id->second, state.progress);
        }
        return;
      case ItemPhase::saved:
      case ItemPhase::failed:
      case ItemPhase::already_saved: break;
    }
    if (board_id != board_ids_.end()) {
      board_.finish(board_id->second);
      board_ids_.erase(board_id);
    }
    if (state.phase == ItemPhase::saved) {
      const std::string saved = utf8_of(state.saved_as);
      if (output_error_.load() == 0) {
        io_.out << saved << "\n" << std::flush;
        // Nothing else runs on this thread between the write and this look at errno. A path
        // that cannot be told ends the run: the batch stops as on Ctrl+C.
        if (!io_.out) output_error_.store(errno != 0 ? errno : EIO);
      }
      if (!io_.err_is_terminal) board_.event("saved: " + saved);
      if (state.index_failure != IndexWriteFailure::none) {
        board_.event("not recorded in " + std::string(kFolderIndexName) + ": " + saved + ": " +
                     index_failure_text(state.index_failure, state.index_error));
      }
    } else if (state.phase == ItemPhase::already_saved) {
      board_.event("已存在：" + utf8_of(state.saved_as));
    } else if (state.cancelled) {
      if (!state.name.empty()) {
        board_.event("stopped: " + state.name + (state.part_kept ? " (the .part file is kept)" : ""));
      }
    } else {
      failed_ = true;
      board_.event("failed: " + one_line(link) + ": " +
                   (state.name.empty() ? state.reason : state.name + ": " + state.reason));
    }
  }

  const Session& session_;
  const GetOptions& options_;
  Io& io_;
  ProgressBoard board_;
  const std::vector<BatchItem>* links_ = nullptr;
  const std::vector<StandardNumber>* numbers_ = nullptr;
  size_t numbers_from_ = 0;  // the items from here on are the numbers'
  std::mutex notes_mutex_;
  std::vector<std::string> notes_;
  std::map<size_t, int> board_ids_;
  bool failed_ = false;
  std::vector<size_t> failed_items_;
  std::atomic<int> output_error_{0};
};

// Writes the failed items of `items` to `path` as lines read_link_list reads; false (with the
// reason on standard error) when it cannot.
// A number's item is written as the number alone, which --numbers reads.
bool write_failed_list(const std::string& path, const std::vector<BatchItem>& items,
                       const std::vector<size_t>& failed, const GetRun& run, Io& io) {
  std::ofstream out(path_from_utf8(path), std::ios::binary | std::ios::trunc);
  for (const size_t index : failed) {
    out << (run.is_number_item(index) ? items[index].link : link_line(items[index])) << "\n";
  }
  out.flush();
  if (out) return true;
  io.err << "tolvaren-cli: cannot write the list " << one_line(path) << "\n";
  return false;
}

}  // namespace

int run_get(const Session& session, const GetOptions& options, Io& io) {
  if (options.search && !keyword_usable(*options.search, io)) return kExitUsage;
  std::vector<BatchItem> items;
  std::vector<StandardNumber> numbers;
  bool failed = false;
  if (const auto code = gather_numbers(session, options, io, numbers)) return *code;
  if (const auto code = gather_items(session, options, io, items, failed)) return *code;
  if (session.cancel->load()) return kExitInterrupted;
  if (items.empty() && numbers.empty()) {
    if (failed) return kExitFailed;
    io.err << "tolvaren-cli get: nothing to get (give LINKs, --search, --from-file, --number or "
              "--numbers)\n";
    return kExitUsage;
  }
  std::error_code error;
  std::filesystem::create_directories(options.folder, error);
  if (!std::filesystem::is_directory(options.folder, error)) {
    io.err << "tolvaren-cli: cannot use the folder " << utf8_of(options.folder) << "\n";
    return kExitFailed;
  }
  GetRun run(session, options, io);
  const bool all_saved = run.run(items, numbers);
  for (const std::string& note : run.notes()) io.err << note << "\n";
  const bool listed =
      !options.failed || write_failed_list(*options.failed, items, run.failed_items(), run, io);
  if (session.cancel->load()) return kExitInterrupted;
  if (run.output_error() != 0) return output_failure_code(run.output_error(), io);
  return all_saved && !failed && listed ? kExitOk : kExitFailed;
}

}  // namespace tolvaren::cli
