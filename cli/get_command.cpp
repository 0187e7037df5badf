// tolvaren-cli get: the links go to a BatchDownload (batch/): resolved
// kResolutionsAtOnce at a time and downloaded by up to --jobs threads, each running a
// DownloadJob as the download dialog does (probe, then the transfer into NAME.part, resumed when
// one is there). Ctrl+C cancels every request and job; the .part files stay for the next run.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>

#include "batch/batch_download.h"
#include "cli/commands.h"
#include "cli/folder_words.h"
#include "cli/keyword.h"
#include "cli/link_list.h"
#include "cli/messages.h"
#include "cli/number_lookup.h"
#include "cli/outdated_report.h"
#include "cli/output.h"
#include "cli/progress_board.h"
#include "cli/search_failure.h"
#include "cli/site_link.h"
#include "cli/system_error_words.h"
#include "cli/window_words.h"
#include "collection/edition_update.h"
#include "files/atomic_replace.h"
#include "files/file_system.h"
#include "site/number_list.h"
#include "site/standard_number.h"

namespace tolvaren::cli {

namespace {

// Reads the list at `path` ("-": standard input); nullopt, or the exit code when it could not be
// read (said on standard error) or the run was interrupted.
std::optional<int> read_list(const Session& session, const std::string& path, Io& io,
                             LinkList& list) {
  list = read_link_list(path, io.in_fd, io.in, *session.cancel);
  if (list.failure == ListFailure::interrupted) return kExitInterrupted;
  if (!list.ok()) {
    const std::string name = path == "-" ? _("standard input") : one_line(path);
    io.err << "tolvaren-cli: "
           << fill(_("cannot read the list %1: %2"), {name, describe_list_failure(list)}) << "\n";
    return kExitFailed;
  }
  return std::nullopt;
}

// The standard numbers to get: the arguments, then the list of --numbers (site/number_list.h:
// any encoding, each line's first number; a line without one is named on standard error and
// skipped). nullopt, or the exit code of a list that could not be read or an argument that is no
// standard number (usage).
std::optional<int> gather_numbers(const Session& session, const GetOptions& options, Io& io,
                                  std::vector<StandardNumber>& numbers) {
  for (const std::string& text : options.numbers) {
    const std::optional<StandardNumber> number = parse_standard_number(text);
    if (!number) {
      io.err << "tolvaren-cli: "
             << fill(_("%1: not a standard number (CODE NUMBER[-YEAR], e.g. GB 50016-2014)"),
                     {one_line(text)})
             << "\n";
      return kExitUsage;
    }
    numbers.push_back(*number);
  }
  if (!options.numbers_file) return std::nullopt;
  const std::string& path = *options.numbers_file;
  const ListBytes file = read_list_file(path, io.in_fd, io.in, *session.cancel);
  if (file.failure == ListFailure::interrupted) return kExitInterrupted;
  const NumberList list = parse_number_list(file.bytes);
  if (!file.ok() || !list.ok()) {
    const std::string name = path == "-" ? _("standard input") : one_line(path);
    io.err << "tolvaren-cli: "
           << fill(_("cannot read the list %1: %2"),
                   {name, file.ok() ? fill(_("it holds more than %1 numbers"),
                                           {std::to_string(kMaxListedNumbers)})
                                    : describe_list_failure(file)})
           << "\n";
    return kExitFailed;
  }
  for (const std::string& skipped : skipped_list_words(list)) io.err << skipped << "\n";
  numbers.insert(numbers.end(), list.numbers.begin(), list.numbers.end());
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
    SearchResult result = search_site(session, *options.search, site_wait_teller(io));
    if (result.hits.empty() && !session.cancel->load()) {
      io.err << "tolvaren-cli: " << one_line(*options.search) << ": " << search_failure_text(result)
             << "\n";
      failed = true;
    }
    for (BatchItem& hit : result.hits) items.push_back(std::move(hit));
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

  // Told of each item that ends saved or already there, with the batch's lock held: it must
  // return soon. Set before run().
  using SavedListener = std::function<void(size_t index, const ItemState& state)>;
  void on_saved(SavedListener listener) { on_saved_ = std::move(listener); }

  // Resolves and downloads `items`, then the chosen edition of each of `numbers` (shown among
  // the items by its number); true when every file was saved. `tick` (may be empty) runs on
  // this thread every 50 ms while the batch runs, and once at its end.
  bool run(const std::vector<BatchItem>& items, const std::vector<StandardNumber>& numbers,
           const std::function<void()>& tick = {}) {
    std::vector<BatchItem> batch_items;
    links_ = items;
    for (const BatchItem& item : items) {
      batch_items.push_back({item.title, item.link, normalised_title_number(item.title)});
    }
    // A number's item has no link until its search has chosen a hit.
    for (const StandardNumber& number : numbers) {
      links_.push_back({"", number.normalised(), ""});
      batch_items.push_back({"", "", number.normalised()});
    }
    BatchSettings settings;
    settings.skip_saved = !options_.again;
    settings.folder = options_.folder;
    settings.concurrency = options_.jobs;
    settings.download = session_.download;
    BatchDownload batch(
        std::move(batch_items), settings,
        // Only downloads show on the board: a resolving item's waits are not told.
        [this](const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener&) {
          return resolve(item, cancel);
        },
        [this](size_t index, const ItemState& state) { changed(index, state); });
    batch.start();
    bool cancelled = false;
    while (!batch.wait_until_done(std::chrono::milliseconds(50))) {
      if (!cancelled && (session_.cancel->load() || output_error_.load() != 0)) {
        cancelled = true;
        batch.cancel_all();
      }
      if (tick) tick();
    }
    if (tick) tick();
    for (size_t i = 0; i < batch.size(); ++i) {
      const ItemPhase phase = batch.state(i).phase;
      saved_.push_back(phase == ItemPhase::saved || phase == ItemPhase::already_saved);
    }
    return !failed_;
  }

  // Whether item `index` (the items, then the numbers) is in the folder after the run.
  bool saved(size_t index) const { return index < saved_.size() && saved_[index]; }

  // The errno of a failed write of a saved path to standard output; 0 while none failed.
  int output_error() const { return output_error_.load(); }

 private:
  ItemResolution resolve(const BatchItem& item, const std::atomic<bool>& cancel) {
    Session own = session_;
    own.cancel = &cancel;
    std::string link = item.link;
    std::string title;
    if (link.empty() && !item.number.empty()) {
      // The wanted edition: the first of the matches, newest first.
      const std::optional<StandardNumber> wanted = parse_standard_number(item.number);
      if (!wanted) return {"", fill(_("not a standard number: %1"), {one_line(item.number)})};
      const NumberLookup lookup = look_up_number(own, *wanted);
      if (std::string failure = number_lookup_failure_words(*wanted, lookup); !failure.empty()) {
        return {"", std::move(failure)};
      }
      const BatchItem chosen = hit_item(lookup.matches.front());
      link = chosen.link;
      title = chosen.title;
      if (lookup.tied) {
        const std::lock_guard<std::mutex> guard(notes_mutex_);
        notes_.push_back(
            fill(_("two hits of the same edition; the first on the page is taken: %1"),
                 {one_line(title)}));
      }
    }
    const LinkResolution resolution = resolve_link(own, link);
    if (!resolution.ok()) {
      return {"", resolution.failure_words()};
    }
    return {resolution.address, "", title, link, normalised_title_number(title)};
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
    const std::string& link = links_[index].link;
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
    if (on_saved_ && (state.phase == ItemPhase::saved || state.phase == ItemPhase::already_saved)) {
      on_saved_(index, state);
    }
    if (state.phase == ItemPhase::saved) {
      const std::string saved = utf8_of(state.saved_as);
      if (output_error_.load() == 0) {
        io_.out << saved << "\n" << std::flush;
        // Nothing else runs on this thread between the write and this look at errno. A path
        // that cannot be told ends the run: the batch stops as on Ctrl+C.
        if (!io_.out) output_error_.store(errno != 0 ? errno : EIO);
      }
      if (!io_.err_is_terminal) board_.event(fill(_("saved: %1"), {saved}));
      if (state.index_failure != IndexWriteFailure::none) {
        // The file is there, but the folder's record of it is not: the run did not do all it
        // says it does.
        failed_ = true;
        board_.event(fill(_("not recorded in %1: %2: %3"),
                          {kFolderIndexName, saved,
                           index_failure_text(state.index_failure, state.index_error)}));
      }
    } else if (state.phase == ItemPhase::already_saved) {
      board_.event(fill(_("already there: %1"), {utf8_of(state.saved_as)}));
    } else if (state.cancelled) {
      if (!state.name.empty()) {
        board_.event(state.part_kept ? fill(_("stopped: %1 (the .part file is kept)"), {state.name})
                                     : fill(_("stopped: %1"), {state.name}));
      }
    } else {
      failed_ = true;
      // A download's failure in the run's words; a resolution's reason is already in them.
      const std::string reason = state.download_error.ok()
                                     ? state.reason
                                     : download_failure_words(state.download_error);
      board_.event(state.name.empty() ? fill(_("failed: %1: %2"), {one_line(link), reason})
                                      : fill(_("failed: %1: %2: %3"),
                                             {one_line(link), state.name, reason}));
    }
  }

  const Session& session_;
  const GetOptions& options_;
  Io& io_;
  ProgressBoard board_;
  std::vector<BatchItem> links_;  // the items, then each number's as its number alone
  std::mutex notes_mutex_;
  std::vector<std::string> notes_;
  std::map<size_t, int> board_ids_;
  bool failed_ = false;
  std::vector<bool> saved_;  // by item, once the run has ended
  std::atomic<int> output_error_{0};
  SavedListener on_saved_;
};

// Whether `path` lies in the -o folder, which the run creates when it is not there yet.
bool lies_in_output_folder(const std::filesystem::path& path, const GetOptions& options) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(options.folder, error);
  if (error) return false;
  const std::filesystem::path parent = std::filesystem::weakly_canonical(path, error).parent_path();
  return !error && parent == folder;
}

// Why the --failed list cannot be written at `path` (atomically: a new file beside it, renamed
// over it), or nullopt when it can. A list in the -o folder the run is to create can.
std::optional<std::string> failed_list_refusal(const std::filesystem::path& path, const GetOptions& options) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return _("a folder");
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (!std::filesystem::exists(folder, error) && lies_in_output_folder(path, options)) return std::nullopt;
  if (!std::filesystem::is_directory(folder, error)) return fill(_("no folder %1"), {utf8_of(folder)});
  if (const int refusal = folder_write_error(folder); refusal != 0) return system_error_words(refusal);
  return std::nullopt;
}

// Makes `path` the list of every item not saved, in the order given: a link as --from-file reads
// it, a number alone as --numbers reads it. `saved` tells by item (the links, then the numbers)
// which are in the folder. False, with the reason on standard error, when it cannot.
bool write_unsaved_list(const std::filesystem::path& path, const std::vector<BatchItem>& links,
                        const std::vector<StandardNumber>& numbers,
                        const std::function<bool(size_t)>& saved, Io& io) {
  std::string lines;
  for (size_t i = 0; i < links.size(); ++i) {
    if (!saved(i)) lines += link_line(links[i]) + "\n";
  }
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (!saved(links.size() + i)) lines += numbers[i].normalised() + "\n";
  }
  const int error = replace_file_atomically(path, lines);
  if (error == 0) return true;
  io.err << "tolvaren-cli: "
         << fill(_("cannot write the list %1: %2"), {one_line(utf8_of(path)), system_error_words(error)})
         << "\n";
  return false;
}

// Says what became of the older files of a standard once `edition` was saved as `saved_name`;
// false when any stayed in force.
bool tell_in_force(const EditionInForce& result, const std::string& edition, const std::string& saved_name,
                   const std::vector<SavedFile>& older, Io& io) {
  if (result.failure != InForceFailure::none) {
    for (const SavedFile& row : older) {
      io.err << fill(_("not moved: %1: %2 is not recorded as %3"),
                     {one_line(row.file_name), one_line(saved_name), one_line(edition)})
             << "\n";
    }
    return false;
  }
  for (const ReplacedFile& file : result.replaced) {
    if (file.ok()) {
      io.err << fill(_("replaced: %1 -> %2"), {one_line(file.old_name), one_line(file.new_name)}) << "\n";
    } else {
      io.err << fill(_("not moved: %1: %2"), {one_line(file.old_name), move_failure_words(file.outcome)}) << "\n";
    }
  }
  return result.ok();
}

// get --update: the newer edition of each standard of the folder downloaded as `get` downloads,
// and as soon as each is saved, the files it replaces moved into 已被代替/ with their rows
// changed, one recorded step each (put_edition_in_force). A standard left with two editions in
// force by an earlier run is put in order first.
int run_update(const Session& session, const GetOptions& options, Io& io) {
  if (const auto refusal = refuse_unusable_folder(options.folder, io)) return *refusal;
  bool failed = false;
  for (const HeldStandard& held : held_standards(read_folder_index(options.folder), options.folder)) {
    const std::vector<SavedFile> older = superseded_rows(held);
    if (older.empty()) continue;
    const std::string edition = held.number.normalised();
    const std::string& saved_name = held.newest().file_name;
    if (!tell_in_force(put_edition_in_force(options.folder, saved_name, edition, older), edition, saved_name,
                       older, io)) {
      failed = true;
    }
  }
  const FolderCheck check = check_folder(session, options.folder, kLookupsAtOnce, io);
  if (session.cancel->load()) return kExitInterrupted;
  std::vector<BatchItem> items;
  std::vector<size_t> standard_of;  // the held standard of each item
  size_t answered = 0;
  for (size_t i = 0; i < check.held.size(); ++i) {
    const EditionCheck& edition = check.checks[i];
    if (edition.state != EditionState::failed) ++answered;
    if (edition.state == EditionState::failed) {
      io.err << fill(_("failed: %1: %2"), {one_line(check.held[i].number.normalised()),
                                            one_line(lookup_failure_words(check.held[i].number, edition))})
             << "\n";
      failed = true;
    } else if (edition.state == EditionState::gone) {
      io.err << fill(_("gone: %1 is not on the site any more"), {one_line(check.held[i].number.normalised())})
             << "\n";
    } else if (edition.state == EditionState::newer) {
      items.push_back(newer_edition_item(edition));
      standard_of.push_back(i);
    }
  }
  if (items.empty()) {
    if (answered == 0 && !check.held.empty()) {
      tell_no_lookup_answered(check.held.size(), options.folder, io);
      return kExitFailed;
    }
    io.err << "tolvaren-cli: "
           << fill(_n("no newer editions for %1 standard of %2", "no newer editions for %1 standards of %2",
                      check.held.size()),
                   {std::to_string(check.held.size()), one_line(utf8_of(options.folder))})
           << "\n";
    return failed ? kExitFailed : kExitOk;
  }
  // The batch tells of each saved item under its lock; the moves run here, between its ticks.
  std::mutex saved_mutex;
  std::vector<std::pair<size_t, std::string>> saved;  // item, the file's bare name
  const auto put_in_force = [&] {
    std::vector<std::pair<size_t, std::string>> ready;
    {
      const std::lock_guard<std::mutex> guard(saved_mutex);
      ready.swap(saved);
    }
    for (const auto& [item, saved_name] : ready) {
      const std::vector<SavedFile>& older = check.held[standard_of[item]].rows;
      const std::string& edition = items[item].number;
      if (!tell_in_force(put_edition_in_force(options.folder, saved_name, edition, older), edition, saved_name,
                         older, io)) {
        failed = true;
      }
    }
  };
  GetRun run(session, options, io);
  run.on_saved([&](size_t index, const ItemState& state) {
    const std::lock_guard<std::mutex> guard(saved_mutex);
    saved.emplace_back(index, utf8_of(state.saved_as.filename()));
  });
  const std::vector<StandardNumber> no_numbers;
  if (!run.run(items, no_numbers, put_in_force)) failed = true;
  if (session.cancel->load()) return kExitInterrupted;
  if (run.output_error() != 0) return output_failure_code(run.output_error(), io);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace

int run_get(const Session& session, const GetOptions& options, Io& io) {
  if (options.update) {
    if (options.search || options.from_file || !options.numbers.empty() || options.numbers_file ||
        options.links.size() > 1) {
      io.err << "tolvaren-cli get: "
             << _("--update takes one folder and no LINKs, --search, --from-file, --number or --numbers")
             << "\n";
      return kExitUsage;
    }
    GetOptions update = options;
    if (!options.links.empty()) update.folder = path_from_utf8(options.links.front());
    return run_update(session, update, io);
  }
  if (options.search && !keyword_usable(*options.search, io)) return kExitUsage;
  // Refused before any request, so that a run never ends with its failures nowhere to go.
  // The list's name is UTF-8 as the command line gave it; a path from it goes through the one
  // conversion (on Windows, std::string would be read in the ANSI code page).
  const std::optional<std::filesystem::path> failed_list =
      options.failed ? std::optional(path_from_utf8(*options.failed)) : std::nullopt;
  if (failed_list) {
    if (const auto refusal = failed_list_refusal(*failed_list, options)) {
      io.err << "tolvaren-cli: --failed "
             << fill(_("%1: cannot write the list there (%2)"), {one_line(*options.failed), *refusal})
             << "\n";
      return kExitUsage;
    }
  }
  std::vector<BatchItem> items;
  std::vector<StandardNumber> numbers;
  bool failed = false;
  if (const auto code = gather_numbers(session, options, io, numbers)) return *code;
  if (const auto code = gather_items(session, options, io, items, failed)) return *code;
  if (items.empty() && numbers.empty() && !failed && !session.cancel->load()) {
    io.err << "tolvaren-cli get: "
           << _("nothing to get (give LINKs, --search, --from-file, --number or --numbers)")
           << "\n";
    return kExitUsage;
  }
  // From here every ending leaves in the --failed list each item not saved (failed, stopped or
  // never started), so that a run with that list gets exactly what is missing. The list may be
  // one of the input lists: it was read whole above, and now holds what remains of it.
  std::optional<GetRun> run;
  const auto list_unsaved = [&] {
    if (!failed_list) return true;
    const auto saved = [&run](size_t index) { return run && run->saved(index); };
    std::error_code ignored;
    if (lies_in_output_folder(*failed_list, options)) std::filesystem::create_directories(options.folder, ignored);
    return write_unsaved_list(*failed_list, items, numbers, saved, io);
  };
  if (session.cancel->load()) {
    list_unsaved();
    return kExitInterrupted;
  }
  if (items.empty() && numbers.empty()) {
    list_unsaved();
    return kExitFailed;
  }
  std::error_code error;
  std::filesystem::create_directories(options.folder, error);
  if (!std::filesystem::is_directory(options.folder, error)) {
    io.err << "tolvaren-cli: " << fill(_("cannot use the folder %1"), {utf8_of(options.folder)})
           << "\n";
    list_unsaved();
    return kExitFailed;
  }
  run.emplace(session, options, io);
  const bool all_saved = run->run(items, numbers);
  for (const std::string& note : run->notes()) io.err << note << "\n";
  const bool listed = list_unsaved();
  if (session.cancel->load()) return kExitInterrupted;
  if (run->output_error() != 0) return output_failure_code(run->output_error(), io);
  return all_saved && !failed && listed ? kExitOk : kExitFailed;
}

}  // namespace tolvaren::cli
