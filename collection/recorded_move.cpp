// The record is five lines: a first line naming the form, the two recorded names, the replacing
// edition and "digest" or nothing. It is written whole and flushed (replace_file_atomically)
// before the rename, and removed once the rows are changed.
#include "collection/recorded_move.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "download/sha256.h"
#include "files/atomic_replace.h"
#include "files/file_system.h"
#include "files/open_folder.h"
#include "files/plain_file.h"
#include "text/utf8.h"

namespace tolvaren {

namespace {

// The first line of every record; a record whose first line differs is refused when found.
constexpr std::string_view kRecordForm = "tolvaren move 1";
// A record longer than this is read as empty and so is refused.
constexpr size_t kMaxRecordBytes = 4096;

// Set only by set_kill_point_hook; it is called at each step of a move so that a run can be
// stopped there.
KillPointHook g_kill_point_hook = nullptr;

void reach_kill_point(std::string_view point) {
  if (g_kill_point_hook != nullptr) g_kill_point_hook(point);
}

// Refusing control bytes means a recorded name cannot hold a newline and shift the five lines of
// the record.
bool is_plain_text(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return is_valid_utf8(text);
}

// Gives exactly five newline-ended lines, the shape parse_record requires.
std::string record_text(const RecordedMove& move) {
  return std::string(kRecordForm) + "\n" + move.from + "\n" + move.to + "\n" + move.replaced_by + "\n" +
         (move.take_digest ? "digest" : "") + "\n";
}

// The step of a record's text; nullopt for anything that is not one.
std::optional<RecordedMove> parse_record(std::string_view text) {
  std::vector<std::string_view> lines;
  // Every line must end in a newline: a last line without one means the write was cut.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // Empty text gives no lines and so fails here too.
  if (lines.size() != 5 || lines[0] != kRecordForm) return std::nullopt;
  RecordedMove move{std::string(lines[1]), std::string(lines[2]), std::string(lines[3]), lines[4] == "digest"};
  // These are the same name checks move_recorded_file applies, so a replay moves only what such a
  // call could have moved.
  if (!is_indexable_file_name(move.from) || !is_indexable_file_name(move.to) || move.from == move.to ||
      !is_plain_text(move.from) || !is_plain_text(move.to) || !is_plain_text(move.replaced_by) ||
      (!lines[4].empty() && lines[4] != "digest")) {
    return std::nullopt;
  }
  return move;
}

// A recorded name's folder (the folder, or its 已被代替/) and bare name.
struct Place {
  OpenFolder folder;
  std::string name;
};

Place place_of(const std::filesystem::path& folder, const std::string& recorded, bool create) {
  const std::string bare(bare_file_name(recorded));
  OpenFolder top = OpenFolder::open(folder);
  // A bare name lies in the folder itself; any name with a folder part is looked up in
  // kReplacedFolderName, which is created only when create is set.
  if (bare.size() == recorded.size() || !top.ok()) return {std::move(top), bare};
  return {top.subfolder(std::string(kReplacedFolderName), create), bare};
}

// 0 when the entry is there as a regular file, else errno (ELOOP for anything else).
int plain_entry(const Place& place) {
  if (!place.folder.ok()) return place.folder.error();
  bool regular = false;
  if (const int error = place.folder.entry(place.name, regular); error != 0) return error;
  // A directory, a link or any other entry becomes ELOOP, which failure_of reads as not a plain
  // file.
  return regular ? 0 : ELOOP;
}

bool entry_absent(const Place& place) {
  if (!place.folder.ok()) return place.folder.error() == ENOENT;
  bool regular = false;
  // Only ENOENT counts as absent; any other error counts as present, so a move does not go ahead.
  return place.folder.entry(place.name, regular) == ENOENT;
}

}  // namespace

IndexWriteResult move_rows(const FolderLock& lock, const RecordedMove& move) {
  FileDigest digest;
  if (move.take_digest) {
    // The digest is read from the file at its new name, since the rename has already happened when
    // rows are moved.
    digest = sha256_of_file(lock.folder() / path_from_utf8(move.to));
    if (!digest.ok()) return {IndexWriteFailure::system, digest.error, 0};
  }
  bool found = false;
  IndexWriteResult result = change_folder_index(lock, [&](std::vector<SavedFile>& rows) {
    std::optional<size_t> latest;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Every row of the old name is renamed, the earlier ones too, so the file's history stays
      // with it.
      if (rows[i].file_name != move.from) continue;
      rows[i].file_name = move.to;
      if (!move.replaced_by.empty()) rows[i].replaced_by = move.replaced_by;
      latest = i;
    }
    // With no row of that name, found stays false, which becomes no_row below.
    if (!latest) return false;
    found = true;
    SavedFile moved = std::move(rows[*latest]);
    if (move.take_digest) {
      moved.bytes = digest.bytes;
      moved.sha256 = digest.hex;
    }
    // The latest row is moved to the end, so it stays the latest in the index's order whatever
    // rows followed it.
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*latest));
    rows.push_back(std::move(moved));
    return true;
  });
  if (result.ok() && !found) result.failure = IndexWriteFailure::no_row;
  return result;
}

namespace {

void remove_record(const std::filesystem::path& folder) {
  // The folder is synced so that the removal reaches the disk.
  remove_file(folder / kMoveRecordName);
  sync_folder(folder);
}

MoveOutcome failure_of(int error) {
  if (error == ENOENT) return {MoveFailure::missing, 0, {}};
  // ENOTDIR comes from a path part that is not a folder; both mean the entry is not a plain file.
  if (error == ELOOP || error == ENOTDIR) return {MoveFailure::not_plain_file, 0, {}};
  if (error == EEXIST) return {MoveFailure::taken, 0, {}};
  return {MoveFailure::system, error, {}};
}

// Whether a row records `name` in force: the latest row of that name, not replaced.
bool recorded_in_force(const FolderIndex& index, const std::string& name) {
  for (size_t i = index.files.size(); i-- > 0;) {
    // The last row of the name decides; earlier rows of it do not count.
    if (index.files[i].file_name == name) return !index.files[i].replaced();
  }
  return false;
}

}  // namespace

void set_kill_point_hook(KillPointHook hook) { g_kill_point_hook = hook; }

MoveOutcome move_recorded_file(const FolderLock& lock, const RecordedMove& move) {
  if (!lock.ok()) return {MoveFailure::system, lock.error(), {}};
  if (!is_indexable_file_name(move.from) || !is_indexable_file_name(move.to) || move.from == move.to) {
    return {MoveFailure::not_plain_file, 0, {}};
  }
  // This is checked against the index before any file is touched, so a name with no row in force
  // changes nothing.
  if (!recorded_in_force(read_folder_index(lock), move.from)) return {MoveFailure::no_row, 0, {}};
  const Place from = place_of(lock.folder(), move.from, false);
  if (const int error = plain_entry(from); error != 0) return failure_of(error);
  // The destination folder is created if needed, but only after the source has been checked.
  const Place to = place_of(lock.folder(), move.to, true);
  if (!to.folder.ok()) return failure_of(to.folder.error());
  if (!entry_absent(to)) return failure_of(EEXIST);

  // The record is written whole before the rename, so a run killed after this point leaves enough
  // to finish the move.
  if (const int error = replace_file_atomically(lock.folder() / kMoveRecordName, record_text(move)); error != 0) {
    return {MoveFailure::system, error, {}};
  }
  reach_kill_point("recorded");
  // move_no_replace does not overwrite. On failure nothing was moved, so the record is removed.
  if (const int error = from.folder.move_no_replace(from.name, to.folder, to.name); error != 0) {
    remove_record(lock.folder());
    return failure_of(error);
  }
  // Both folders are synced so the rename reaches the disk before the rows change.
  to.folder.sync();
  from.folder.sync();
  reach_kill_point("moved");
  const IndexWriteResult changed = move_rows(lock, move);
  // The file has moved but the rows have not; the record stays, so a later finish_interrupted_move
  // can complete the step.
  if (!changed.ok()) return {MoveFailure::index, 0, changed};
  reach_kill_point("rows changed");
  remove_record(lock.folder());
  return {};
}

InterruptedStep finish_interrupted_move(const FolderLock& lock) {
  if (!lock.ok()) return InterruptedStep::failed;
  const PlainFile file = open_plain_file(lock.folder() / kMoveRecordName, O_RDONLY);
  // No record file means no step was left. A record that is not a regular file falls through with
  // empty text and is removed.
  if (!file.fd && !file.not_plain && file.error == ENOENT) return InterruptedStep::none;
  std::string text;
  if (file.fd) {
    std::string buffer(kMaxRecordBytes + 1, '\0');
    const int64_t got = read_at(file.fd.get(), buffer.data(), buffer.size(), 0);
    // got above kMaxRecordBytes marks a record that is too long; text stays empty and parse_record
    // refuses it.
    if (got > 0 && static_cast<size_t>(got) <= kMaxRecordBytes) text.assign(buffer.data(), static_cast<size_t>(got));
  }
  const std::optional<RecordedMove> move = parse_record(text);
  if (!move) {
    // Nothing a step of ours could have left: it cannot be finished, and is not kept.
    remove_record(lock.folder());
    return InterruptedStep::failed;
  }
  const Place from = place_of(lock.folder(), move->from, false);
  const Place to = place_of(lock.folder(), move->to, false);
  // The rename did not happen: the old name is still there, or the new one is not a plain file.
  // The record is dropped and the index left alone.
  if (!entry_absent(from) || plain_entry(to) != 0) {
    remove_record(lock.folder());
    return InterruptedStep::undone;
  }
  const IndexWriteResult changed = move_rows(lock, *move);
  // no_row means the rows were already changed, as after a kill at "rows changed", so the step
  // counts as finished.
  if (!changed.ok() && changed.failure != IndexWriteFailure::no_row) return InterruptedStep::failed;
  remove_record(lock.folder());
  return InterruptedStep::finished;
}

InterruptedStep finish_interrupted_move(const std::filesystem::path& folder) {
  // A look without the lock first: most folders have no step left, and a read-only one could
  // not be locked.
  std::error_code error;
  // symlink_status does not follow a link, so a link named like the record still counts as present
  // and goes on to the locked check.
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder / kMoveRecordName, error))) {
    return InterruptedStep::none;
  }
  return finish_interrupted_move(FolderLock::take(folder));
}

}  // namespace tolvaren
