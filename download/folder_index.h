// The index of a download folder: every file saved there gets one row in the folder's
// "tolvaren-index.csv", so that a later download of the same link can be skipped and the folder
// can be checked against what was saved.
//
// The index is CSV a spreadsheet opens: UTF-8 with a byte-order mark, a header line, then one row
// per saved file (standard number, title, link, address, file name, bytes, SHA-256, local time
// saved as "YYYY-MM-DD HH:MM:SS", the edition that replaced it), fields quoted as RFC 4180 says,
// rows ended by CR LF. An index of the earlier form (eight columns, the time in UTC as
// "YYYY-MM-DDTHH:MM:SSZ") is read as well and rewritten in the current form, whole, the first
// time a row is added or changed. Texts come from the site, so on writing control
// bytes other than TAB are dropped (CR and LF too: a row is always one line, which keeps a row cut
// by a killed writer from swallowing the next), invalid UTF-8 becomes U+FFFD, and a text that
// starts with = + - @ TAB or an apostrophe gets one more apostrophe in front, which a spreadsheet
// shows as text and the reader strips again. The reader takes the file as hostile: a row is
// either good in every field or reported, never returned half-read.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/folder_lock.h"

namespace tolvaren {

inline constexpr std::string_view kFolderIndexName = "tolvaren-index.csv";
// The subfolder that replaced editions are moved into; a row of such a file names it
// "已被代替/NAME".
inline constexpr std::string_view kReplacedFolderName = "已被代替";
// An index larger than this is not read, and nothing more is added to it.
inline constexpr uint64_t kMaxFolderIndexBytes = 64ull * 1024 * 1024;
// Rows past this many are not read, and nothing more is added.
inline constexpr size_t kMaxFolderIndexRows = 100'000;
// Problems past this many are summed up as one too_many_problems.
inline constexpr size_t kMaxFolderIndexProblems = 1'000;

// One saved file, as its row in the index.
struct SavedFile {
  std::string standard_number;  // the hit's standard number with its year ("GB/T 1234-2020"); may be blank
  std::string title;       // the hit's title (UTF-8)
  std::string link;        // the hit's link (its detail page)
  std::string address;     // the download address the bytes came from
  std::string file_name;   // the bare name in the folder, or "已被代替/NAME" for a replaced file
  uint64_t bytes = 0;      // the file's size
  std::string sha256;      // 64 lowercase hex digits
  std::chrono::local_seconds saved_at{};  // the local time it was saved
  std::string replaced_by;  // the number of the edition that replaced it; blank while in force

  bool replaced() const { return !replaced_by.empty(); }

  bool operator==(const SavedFile&) const = default;
};

enum class IndexProblemKind {
  not_plain_file,     // the index is a link, a hard-linked file, a folder, a FIFO...: not read
  unreadable,         // opening or reading failed (system_error)
  too_large,          // over kMaxFolderIndexBytes: not read
  too_many_rows,      // rows from this line on were not read
  too_many_problems,  // later problems were not listed
  bad_header,         // the first line is not the index's header
  cut_line,           // the last line has no line end (a writer was stopped mid-row)
  bad_utf8,
  bad_character,      // a control byte other than TAB
  bad_quoting,        // an unclosed quote, a quote inside a bare field, text after a closing quote
  wrong_field_count,
  bad_size,
  bad_digest,
  bad_time,
  bad_file_name,      // empty, with '/', ".", "..", the index's own name, or over 255 bytes
};

struct IndexProblem {
  size_t line = 0;  // 1 for the header line; 0 for the file as a whole
  IndexProblemKind kind = IndexProblemKind::unreadable;
  int system_error = 0;  // errno, for unreadable

  bool operator==(const IndexProblem&) const = default;
};

struct FolderIndex {
  std::vector<SavedFile> files;  // the good rows, in file order (the latest last)
  std::vector<IndexProblem> problems;
  bool earlier_form = false;     // the header is the earlier eight-column one
};

// A short English name of `kind` ("bad_digest"), for logs and details.
std::string_view index_problem_name(IndexProblemKind kind);

// "2026-12-13 10:00:00", the form a spreadsheet reads as a date and time; empty for a time
// outside the years 0000-9999.
std::string format_local_time(std::chrono::local_seconds time);
// The time of exactly that form (a real date, hours below 24); nullopt for anything else.
std::optional<std::chrono::local_seconds> parse_local_time(std::string_view text);
// The earlier form, "2026-12-13T10:00:00Z" (UTC), as the same kind of check.
std::optional<std::chrono::sys_seconds> parse_utc_time(std::string_view text);
// `time` on this machine's clock (its time zone now).
std::chrono::local_seconds to_local_time(std::chrono::sys_seconds time);

// True for a name the index may record: a bare name (not empty, no '/' or NUL, not "." or "..",
// not kFolderIndexName, at most 255 bytes), or such a name in kReplacedFolderName
// ("已被代替/NAME").
bool is_indexable_file_name(std::string_view name);
// The bare name of a recorded file ("NAME" of "已被代替/NAME").
std::string_view bare_file_name(std::string_view recorded);

// The row of `file` with its line end, texts cleaned as the top of this file says; nullopt when
// the file name is not indexable or holds a control byte or invalid UTF-8, the
// digest is not 64 lowercase hex digits, the size is over INT64_MAX, or the time cannot be
// formatted.
std::optional<std::string> format_index_row(const SavedFile& file);

// What an append adds to an index whose last byte is `last_byte` (nullopt: an empty index): the
// byte-order mark and header first when it is empty, a line end first when its last line was cut,
// then the row. nullopt when format_index_row refuses `file`.
std::optional<std::string> index_addition(std::optional<char> last_byte, const SavedFile& file);

// The index in `content` (the whole file). Never fails: what is not a good row is a problem.
FolderIndex parse_folder_index(std::string_view content);

// The whole index of `rows` in the current form, byte-order mark and header first, then
// `kept_lines` (lines of an earlier index that were not good rows, kept as they were) at the end.
// nullopt when format_index_row refuses a row.
std::optional<std::string> format_folder_index(const std::vector<SavedFile>& rows,
                                               const std::vector<std::string>& kept_lines = {});

// The lines of `content` that parse_folder_index does not take as rows (header aside), without
// their line ends: what a rewrite keeps as it found it.
std::vector<std::string> unread_index_lines(std::string_view content);

// The index of `folder`; no rows and no problems when it has none. Opened as open_plain_file
// opens (never through a link), refused unread when over kMaxFolderIndexBytes, read under the
// folder's lock taken shared so that a change in progress is not seen half-done (a folder that
// cannot be locked, such as a read-only one, is read all the same).
FolderIndex read_folder_index(const std::filesystem::path& folder);
// The same under a lock the caller holds (shared or exclusive).
FolderIndex read_folder_index(const FolderLock& lock);

enum class IndexWriteFailure {
  none,
  invalid_row,     // format_index_row refused the file
  not_plain_file,  // the index is a link, a hard-linked file, a folder, a FIFO...: left untouched
  too_large,       // the index has reached kMaxFolderIndexBytes or kMaxFolderIndexRows
  system,          // opening, locking, writing or syncing failed (system_error)
  no_row,          // the change found no row of the file it was to change
};

struct IndexWriteResult {
  IndexWriteFailure failure = IndexWriteFailure::none;
  int system_error = 0;  // errno, for system
  uint64_t row = 0;      // the new row's place in the index (1 for the first) when it was added

  bool ok() const { return failure == IndexWriteFailure::none; }
};

// Adds the row of `file` to the index of `folder`,
// creating the index when there is none; an index of the earlier form is first rewritten in the
// current one (as change_folder_index does). Safe against a writer killed mid-row and against other
// programs adding at the same time: the row is written under the folder's exclusive lock in one go, after a
// line end when the last line was cut, and synced to disk; a failed write is cut off again.
IndexWriteResult record_saved_file(const std::filesystem::path& folder, const SavedFile& file);
// The same under the exclusive lock the caller holds.
IndexWriteResult record_saved_file(const FolderLock& lock, const SavedFile& file);

// Changes the rows of the index of `folder` at once: `change` gets the good rows (in order) and
// may edit, drop or add rows; the index is then written again whole in the current form (lines
// that were no good rows kept at its end) and put in place of the old one atomically, all under
// the folder's exclusive lock, as record_saved_file. Refused (too_large) when the index is over its
// caps, since rows it could not read would be lost. `change` returning false leaves the index
// as it is.
IndexWriteResult change_folder_index(const std::filesystem::path& folder,
                                     const std::function<bool(std::vector<SavedFile>& rows)>& change);
// The same under the exclusive lock the caller holds.
IndexWriteResult change_folder_index(const FolderLock& lock,
                                     const std::function<bool(std::vector<SavedFile>& rows)>& change);

// Records the file just saved at `saved_as` in the index of `folder` (where it lies, or in its
// 已被代替/ subfolder): `origin`'s number, title, link, address and replacing edition, with the file's name, size and SHA-256 and the time now. The
// digest is `known_sha256` (the engine's, taken as the bytes arrived) while the file, opened as
// open_plain_file opens it, still has `known_bytes`; else the file is read again. Every program
// that saves a download records it through this.
IndexWriteResult record_download(const std::filesystem::path& folder,
                                 const std::filesystem::path& saved_as, SavedFile origin,
                                 const std::string& known_sha256 = {}, int64_t known_bytes = -1);

// For each recorded file name, the place of the latest good row that names it.
std::vector<bool> latest_row_flags(const FolderIndex& index);

// `link` without a leading "http://" or "https://" (in any case): the site's links are written
// either way, so two spellings of one link compare equal by it.
std::string_view link_key(std::string_view link);

// The latest good row for `link` (compared by link_key) whose file is still in `folder` as a
// regular file (not a link) of the recorded size, among rows that no later row has taken the file
// name from; nullopt when there is none or `link` is empty.
std::optional<SavedFile> find_saved(const FolderIndex& index, const std::filesystem::path& folder,
                                    std::string_view link);

enum class FolderDifferenceKind {
  index_problem,    // the index itself: detail says "line N: kind"
  missing,          // no file of that name
  not_plain_file,   // a link, a hard-linked file, a folder...: not read
  size_changed,     // detail: "recorded R bytes, found F"
  content_changed,  // same size, another SHA-256; detail: "recorded R, found F"
  unreadable,       // detail: the error's words
};

struct FolderDifference {
  FolderDifferenceKind kind = FolderDifferenceKind::index_problem;
  std::string file_name;  // empty for index_problem
  std::string detail;

  bool operator==(const FolderDifference&) const = default;
};

// Each file the index of `folder` records, by the latest row that names it, checked against the
// folder, after the index's own problems; empty when everything matches (or there is no index).
// The index and its files are looked at under one hold of the folder's lock, taken shared (a
// folder that cannot be locked, such as a read-only one, is checked all the same), so that a
// recorded file moved meanwhile is seen with its rows.
std::vector<FolderDifference> verify_folder(const std::filesystem::path& folder);
// The same under a lock the caller holds (shared or exclusive).
std::vector<FolderDifference> verify_folder(const FolderLock& lock);

}  // namespace tolvaren
