// The index as a file in the folder: read under the folder's lock taken shared, appended to and
// rewritten under it taken exclusive, and the folder checked against it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <unordered_map>

#include "download/folder_index.h"
#include "download/folder_lock.h"
#include "download/sha256.h"
#include "files/atomic_replace.h"
#include "files/file_system.h"
#include "files/plain_file.h"
#include "files/write_all.h"

namespace tolvaren {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

struct IndexTail {
  uint64_t line_ends = 0;
  std::optional<char> last_byte;  // nullopt for an empty file
};

// The line ends in the first `size` bytes of the file, and its last byte; nullopt with errno
// when reading failed.
std::optional<IndexTail> scan_index(int fd, uint64_t size) {
  IndexTail tail;
  std::string buffer(kChunkBytes, '\0');
  for (uint64_t offset = 0; offset < size;) {
    const int64_t got =
        read_at(fd, buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - offset)),
                static_cast<int64_t>(offset));
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const std::string_view chunk(buffer.data(), static_cast<size_t>(got));
    for (const char c : chunk) tail.line_ends += c == '\n';
    tail.last_byte = chunk.back();
    offset += static_cast<uint64_t>(got);
  }
  return tail;
}

IndexWriteResult system_failure(int error) { return {IndexWriteFailure::system, error, 0}; }

std::string system_words(int error) { return system_error_text(error); }

std::string problem_detail(const IndexProblem& problem) {
  std::string detail;
  if (problem.line != 0) detail = "line " + std::to_string(problem.line) + ": ";
  detail += index_problem_name(problem.kind);
  if (problem.system_error != 0) detail += " (" + system_words(problem.system_error) + ")";
  return detail;
}

// Which row is the latest for each file name: rows an index position, keyed by name.
std::unordered_map<std::string_view, size_t> latest_rows(const FolderIndex& index) {
  std::unordered_map<std::string_view, size_t> latest;
  for (size_t i = 0; i < index.files.size(); ++i) latest[index.files[i].file_name] = i;
  return latest;
}

// A replaced file's subfolder is no link: its files are never read or written through one.
bool subfolder_is_plain(const std::filesystem::path& folder, std::string_view recorded) {
  if (bare_file_name(recorded).size() == recorded.size()) return true;
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(folder / std::string(kReplacedFolderName), error);
  return error || status.type() == std::filesystem::file_type::directory;
}

// The difference of the file `row` records, if any.
std::optional<FolderDifference> check_file(const std::filesystem::path& folder, const SavedFile& row) {
  if (!subfolder_is_plain(folder, row.file_name)) {
    return FolderDifference{FolderDifferenceKind::not_plain_file, row.file_name, ""};
  }
  const PlainFile file = open_plain_file(folder / path_from_utf8(row.file_name), O_RDONLY);
  if (!file.fd) {
    if (file.not_plain) return FolderDifference{FolderDifferenceKind::not_plain_file, row.file_name, ""};
    if (file.error == ENOENT) return FolderDifference{FolderDifferenceKind::missing, row.file_name, ""};
    return FolderDifference{FolderDifferenceKind::unreadable, row.file_name, system_words(file.error)};
  }
  const auto size_changed = [&](uint64_t found) {
    return FolderDifference{FolderDifferenceKind::size_changed, row.file_name,
                            "recorded " + std::to_string(row.bytes) + " bytes, found " + std::to_string(found)};
  };
  const std::optional<int64_t> size = file_size_of(file.fd.get());
  if (!size) return FolderDifference{FolderDifferenceKind::unreadable, row.file_name, system_words(errno)};
  if (static_cast<uint64_t>(*size) != row.bytes) return size_changed(static_cast<uint64_t>(*size));
  const FileDigest digest = sha256_of_fd(file.fd.get());
  if (!digest.ok()) {
    return FolderDifference{FolderDifferenceKind::unreadable, row.file_name, system_words(digest.error)};
  }
  // The file may change while it is read.
  if (digest.bytes != row.bytes) return size_changed(digest.bytes);
  if (digest.hex != row.sha256) {
    return FolderDifference{FolderDifferenceKind::content_changed, row.file_name,
                            "recorded " + row.sha256 + ", found " + digest.hex};
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The index of `folder` read whole, its lock taken or not by the caller.
FolderIndex read_index_file(const std::filesystem::path& folder) {
  FolderIndex index;
  const auto refuse = [&](IndexProblemKind kind, int error) {
    index.problems.push_back({0, kind, error});
    return index;
  };
  const PlainFile file = open_plain_file(folder / kFolderIndexName, O_RDONLY);
  if (!file.fd) {
    if (file.not_plain) return refuse(IndexProblemKind::not_plain_file, 0);
    if (file.error == ENOENT) return index;
    return refuse(IndexProblemKind::unreadable, file.error);
  }
  const std::optional<int64_t> size = file_size_of(file.fd.get());
  if (!size) return refuse(IndexProblemKind::unreadable, errno);
  if (static_cast<uint64_t>(*size) > kMaxFolderIndexBytes) return refuse(IndexProblemKind::too_large, 0);

  // Read to the end, but never past the cap: a program that does not take the lock may still
  // make it grow.
  std::string content;
  content.reserve(static_cast<size_t>(*size));
  std::string buffer(kChunkBytes, '\0');
  for (;;) {
    const auto got = ::read(file.fd.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refuse(IndexProblemKind::unreadable, errno);
    if (got == 0) break;
    if (content.size() + static_cast<size_t>(got) > kMaxFolderIndexBytes) {
      return refuse(IndexProblemKind::too_large, 0);
    }
    content.append(buffer.data(), static_cast<size_t>(got));
  }
  return parse_folder_index(content);
}

}  // namespace

FolderIndex read_folder_index(const FolderLock& lock) { return read_index_file(lock.folder()); }

FolderIndex read_folder_index(const std::filesystem::path& folder) {
  const FolderLock lock = FolderLock::take(folder, LockKind::shared);
  if (!lock.ok()) {
    // A folder that cannot be locked (read-only, where the lock is a file) is still read; a
    // folder that is not there has no index.
    if (lock.error() == ENOENT || lock.error() == ENOTDIR) return {};
    return read_index_file(folder);
  }
  return read_folder_index(lock);
}

namespace {

// Reads the whole index open at `fd` (of `size` bytes) into `content`; false with errno.
bool read_whole(int fd, uint64_t size, std::string& content) {
  content.assign(static_cast<size_t>(size), '\0');
  for (uint64_t offset = 0; offset < size;) {
    const int64_t got = read_at(fd, content.data() + offset, static_cast<size_t>(size - offset),
                                static_cast<int64_t>(offset));
    if (got < 0) return false;
    if (got == 0) {
      content.resize(static_cast<size_t>(offset));
      break;
    }
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// The index's rows changed by `change` and written in place of the index open at `fd`, of
// `size` bytes and mode `mode`: a new file renamed over it, so that a reader sees the old index
// or the new one. `fd` is closed before the rename, which Windows refuses over an open file.
IndexWriteResult rewrite_locked(const std::filesystem::path& folder, UniqueFd& fd, uint64_t size, uint32_t mode,
                                const std::function<bool(std::vector<SavedFile>&)>& change) {
  std::string content;
  if (!read_whole(fd.get(), size, content)) return system_failure(errno);
  fd = UniqueFd();
  FolderIndex index = parse_folder_index(content);
  for (const IndexProblem& problem : index.problems) {
    if (problem.kind == IndexProblemKind::too_many_rows || problem.kind == IndexProblemKind::too_many_problems) {
      return {IndexWriteFailure::too_large, 0, 0};
    }
  }
  if (!change(index.files)) return {IndexWriteFailure::none, 0, index.files.size()};
  if (index.files.size() > kMaxFolderIndexRows) return {IndexWriteFailure::too_large, 0, 0};
  const std::optional<std::string> rewritten = format_folder_index(index.files, unread_index_lines(content));
  if (!rewritten) return {IndexWriteFailure::invalid_row, 0, 0};
  if (rewritten->size() > kMaxFolderIndexBytes) return {IndexWriteFailure::too_large, 0, 0};
  const std::filesystem::path path = folder / kFolderIndexName;
  if (const int error = replace_file_atomically(path, *rewritten); error != 0) return system_failure(error);
  // The new file keeps the old one's permissions.
  const PlainFile replaced = open_plain_file(path, O_RDONLY);
  if (replaced.fd) set_permissions(replaced.fd.get(), mode);
  sync_folder(folder);
  return {IndexWriteFailure::none, 0, index.files.size()};
}

// Whether the index open at `fd` starts with the earlier form's header.
bool in_earlier_form(int fd, uint64_t size) {
  std::string start;
  if (!read_whole(fd, std::min<uint64_t>(size, 256), start)) return false;
  const std::string_view first_line = std::string_view(start).substr(0, start.find('\n'));
  return parse_folder_index(std::string(first_line) + "\n").earlier_form;
}

// Opens the index of the folder `lock` holds (creating it when `create`) and runs
// `write(fd, status, created)`.
template <typename Write>
IndexWriteResult with_locked_index(const FolderLock& lock, bool create, Write write) {
  if (!lock.ok()) return system_failure(lock.error());
  PlainFile index = open_plain_file(lock.folder() / kFolderIndexName, O_RDWR | O_APPEND | (create ? O_CREAT : 0), 0666);
  if (!index.fd) {
    if (index.not_plain) return {IndexWriteFailure::not_plain_file, 0, 0};
    return system_failure(index.error);
  }
  const std::optional<OpenFileFacts> status = open_file_facts(index.fd.get());
  if (!status) return system_failure(errno);
  if (status->links != 1) return {IndexWriteFailure::not_plain_file, 0, 0};
  if (static_cast<uint64_t>(status->size) >= kMaxFolderIndexBytes) return {IndexWriteFailure::too_large, 0, 0};
  return write(index.fd, *status, index.created);
}

}  // namespace

IndexWriteResult record_saved_file(const FolderLock& lock, const SavedFile& file) {
  const SavedFile& row = file;
  if (!format_index_row(row)) return {IndexWriteFailure::invalid_row, 0, 0};
  const std::filesystem::path& folder = lock.folder();
  return with_locked_index(lock, true, [&](UniqueFd& index, const OpenFileFacts& status, bool created) -> IndexWriteResult {
    const int fd = index.get();
    const auto size = static_cast<uint64_t>(status.size);
    if (in_earlier_form(fd, size)) {
      return rewrite_locked(folder, index, size, status.permissions, [&](std::vector<SavedFile>& rows) {
        rows.push_back(row);
        return true;
      });
    }
    const std::optional<IndexTail> tail = scan_index(fd, size);
    if (!tail) return system_failure(errno);
    // The row's place is its line's number less the header's line; a cut last line still
    // counts, since the addition ends it.
    const uint64_t place = !tail->last_byte ? 1 : tail->line_ends + (*tail->last_byte == '\n' ? 0 : 1);
    if (place > kMaxFolderIndexRows) return {IndexWriteFailure::too_large, 0, 0};
    const std::optional<std::string> addition = index_addition(tail->last_byte, row);
    if (!addition) return {IndexWriteFailure::invalid_row, 0, 0};
    if (size + addition->size() > kMaxFolderIndexBytes) return {IndexWriteFailure::too_large, 0, 0};

    if (!write_all(fd, *addition)) {
      const int error = errno;
      // Under the lock nobody else has written since: cut the partial row off again. Should that
      // fail too, the next append starts after a line end, and the partial row is one bad line.
      truncate_file(fd, static_cast<int64_t>(size));
      return system_failure(error);
    }
    if (const int error = sync_file(fd); error != 0) return system_failure(error);
    // The new file's name must reach the disk too.
    if (created) sync_folder(folder);
    return {IndexWriteFailure::none, 0, place};
  });
}

IndexWriteResult record_saved_file(const std::filesystem::path& folder, const SavedFile& file) {
  return record_saved_file(FolderLock::take(folder), file);
}

IndexWriteResult change_folder_index(const FolderLock& lock,
                                     const std::function<bool(std::vector<SavedFile>& rows)>& change) {
  return with_locked_index(lock, false, [&](UniqueFd& index, const OpenFileFacts& status, bool) {
    return rewrite_locked(lock.folder(), index, static_cast<uint64_t>(status.size), status.permissions, change);
  });
}

IndexWriteResult change_folder_index(const std::filesystem::path& folder,
                                     const std::function<bool(std::vector<SavedFile>& rows)>& change) {
  return change_folder_index(FolderLock::take(folder), change);
}

std::vector<bool> latest_row_flags(const FolderIndex& index) {
  std::vector<bool> latest(index.files.size(), false);
  for (const auto& [name, place] : latest_rows(index)) latest[place] = true;
  return latest;
}

std::optional<SavedFile> find_saved(const FolderIndex& index, const std::filesystem::path& folder,
                                    std::string_view link) {
  if (link.empty()) return std::nullopt;
  const auto latest = latest_rows(index);
  for (size_t i = index.files.size(); i-- > 0;) {
    const SavedFile& row = index.files[i];
    if (link_key(row.link) != link_key(link) || latest.at(row.file_name) != i ||
        !subfolder_is_plain(folder, row.file_name)) {
      continue;
    }
    const std::filesystem::path saved = folder / path_from_utf8(row.file_name);
    std::error_code error;
    if (is_plain_file_entry(saved) && std::filesystem::file_size(saved, error) == row.bytes && !error) {
      return row;
    }
  }
  return std::nullopt;
}

namespace {

std::vector<FolderDifference> verify_index(const std::filesystem::path& folder, const FolderIndex& index) {
  std::vector<FolderDifference> differences;
  for (const IndexProblem& problem : index.problems) {
    differences.push_back({FolderDifferenceKind::index_problem, "", problem_detail(problem)});
  }
  const auto latest = latest_rows(index);
  for (size_t i = 0; i < index.files.size(); ++i) {
    if (latest.at(index.files[i].file_name) != i) continue;
    if (std::optional<FolderDifference> difference = check_file(folder, index.files[i])) {
      differences.push_back(std::move(*difference));
    }
  }
  return differences;
}

}  // namespace

std::vector<FolderDifference> verify_folder(const FolderLock& lock) {
  return verify_index(lock.folder(), read_folder_index(lock));
}

std::vector<FolderDifference> verify_folder(const std::filesystem::path& folder) {
  const FolderLock lock = FolderLock::take(folder, LockKind::shared);
  if (lock.ok()) return verify_folder(lock);
  // As read_folder_index: a folder that cannot be locked is checked all the same.
  return verify_index(folder, read_folder_index(folder));
}

IndexWriteResult record_download(const std::filesystem::path& folder,
                                 const std::filesystem::path& saved_as, SavedFile origin,
                                 const std::string& known_sha256, int64_t known_bytes) {
  FileDigest digest;
  if (!known_sha256.empty() && known_bytes >= 0) {
    const PlainFile saved = open_plain_file(saved_as, O_RDONLY, 0);
    if (saved.fd && file_size_of(saved.fd.get()) == known_bytes) {
      digest.hex = known_sha256;
      digest.bytes = static_cast<uint64_t>(known_bytes);
    }
  }
  if (!digest.ok()) digest = sha256_of_file(saved_as);
  if (!digest.ok()) {
    return {digest.not_plain ? IndexWriteFailure::not_plain_file : IndexWriteFailure::system,
            digest.error, 0};
  }
  // A file saved into the replaced editions' subfolder keeps that place in its name.
  const bool in_replaced = saved_as.parent_path().filename() == std::string(kReplacedFolderName) &&
                           saved_as.parent_path().parent_path() == folder;
  origin.file_name = (in_replaced ? std::string(kReplacedFolderName) + "/" : "") + utf8_of(saved_as.filename());
  origin.bytes = digest.bytes;
  origin.sha256 = digest.hex;
  origin.saved_at = to_local_time(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  return record_saved_file(folder, origin);
}

}  // namespace tolvaren
