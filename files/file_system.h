// The operating system's file calls that the logic needs beyond open_plain_file, one function
// each, with the same meaning on every platform: file_system_posix.cpp and file_system_win32.cpp
// implement them. Failures come back as errno values (0: done), so that the callers compare
// ENOENT, EEXIST or EWOULDBLOCK whatever the platform reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/plain_file.h"

namespace tolvaren {

// A path from UTF-8 text, and a path's UTF-8 text: on Windows a path is UTF-16, and building one
// from a narrow string would read the bytes in the ANSI code page.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string utf8_of(const std::filesystem::path& path);

enum class LockKind { shared, exclusive };

// Locks the whole file open at `fd` for this descriptor. `wait`: block until it is free; else
// EWOULDBLOCK when another holder has it. 0 also where the file system cannot lock at all.
int lock_file(int fd, LockKind kind, bool wait);

// Reads up to `size` bytes at `offset` without moving the file position; -1 with errno set.
int64_t read_at(int fd, char* buffer, size_t size, int64_t offset);

// Flushes the file's data to the disk.
int sync_file(int fd);

// Cuts the file to `size` bytes.
int truncate_file(int fd, int64_t size);

// Flushes a folder's entries (a new name in it) to the disk, where the platform can.
void sync_folder(const std::filesystem::path& folder);

// The file's size; nullopt (errno set) on failure.
std::optional<int64_t> file_size_of(int fd);

// What the index writer checks of a file it holds open: its size, how many names it has and its
// permission bits (0 on Windows).
struct OpenFileFacts {
  int64_t size = 0;
  uint64_t links = 1;
  uint32_t permissions = 0;
};
// The facts of the file open at `fd`; nullopt (errno set) on failure.
std::optional<OpenFileFacts> open_file_facts(int fd);

// Gives the file open at `fd` the permission bits `permissions`; nothing on Windows.
void set_permissions(int fd, uint32_t permissions);

// 0 when files can be made in the folder `folder`, else errno.
int folder_write_error(const std::filesystem::path& folder);

// Whether `fd` is the file that `path` names now (the name was not moved or replaced), without
// following a link at `path`.
bool is_same_file(int fd, const std::filesystem::path& path);

// Whether `path` names a regular file itself (not through a link).
bool is_plain_file_entry(const std::filesystem::path& path);

// Renames `from` to `to` unless `to` exists (EEXIST then; never replaces).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to`, replacing a file `to` at once.
int rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file `path` (a link itself, never its target).
void remove_file(const std::filesystem::path& path);

// Creates a new, empty file in `folder` named `prefix` and a few random characters, open for
// writing; its path goes to `created`.
UniqueFd create_temporary_file(const std::filesystem::path& folder, std::string_view prefix,
                               std::filesystem::path& created);

// A file opened for reading wherever its name leads (a link is followed), without blocking on
// a FIFO; only a regular file is kept open.
struct ReadOpening {
  UniqueFd fd;
  bool not_plain = false;  // a folder, a FIFO, a device...
  int error = 0;           // errno of another failure (ENOENT, ENOTDIR when there is none)
};
ReadOpening open_for_reading(const std::filesystem::path& path);

// `path` opened for reading as the user named it: a link is followed, and the open of a FIFO
// waits for its writer (a signal ends the wait: EINTR). -1 with errno on failure.
UniqueFd open_to_read(const std::filesystem::path& path);

// Waits up to `milliseconds` for input on `fd` (a pipe, a terminal or a file): 1 when there is
// something to read (or its end), 0 when the time passed, -1 with errno on failure.
int wait_readable(int fd, int milliseconds);

// A lock over `folder` (exclusive unless `kind` says shared), waited for and held while the
// returned descriptor lives; none (an empty descriptor, errno set) when it cannot be taken. On
// POSIX the folder itself is locked; on Windows a file ".tolvaren-lock" in it, made when absent.
UniqueFd lock_folder(const std::filesystem::path& folder, LockKind kind = LockKind::exclusive);

// The system's text for an errno value, as strerror gives it on Linux.
std::string system_error_text(int error);

}  // namespace tolvaren
