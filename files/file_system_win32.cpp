// The file calls on Windows, over the handle behind each C runtime descriptor: LockFileEx,
// ReadFile at an offset, FlushFileBuffers, SetEndOfFile, MoveFileExW. Windows' error codes are
// turned into the errno values the callers compare.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "files/file_system.h"
#include "files/windows_error.h"

namespace tolvaren {

namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int last_errno() { return errno_of_windows_error(::GetLastError()); }

}  // namespace

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

int lock_file(int fd, LockKind kind, bool wait) {
  OVERLAPPED whole{};
  const DWORD flags = (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                      (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (::LockFileEx(handle_of(fd), flags, 0, MAXDWORD, MAXDWORD, &whole)) return 0;
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return EWOULDBLOCK;
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return 0;
  return errno_of_windows_error(error);
}

int64_t read_at(int fd, char* buffer, size_t size, int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (::ReadFile(handle_of(fd), buffer, want, &got, &at)) return got;
  if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
  errno = last_errno();
  return -1;
}

int sync_file(int fd) { return ::FlushFileBuffers(handle_of(fd)) ? 0 : last_errno(); }

int truncate_file(int fd, int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  return ::SetFileInformationByHandle(handle_of(fd), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : last_errno();
}

// NTFS writes a folder's entries with the file they name: nothing to flush.
void sync_folder(const std::filesystem::path& /*folder*/) {}

std::optional<int64_t> file_size_of(int fd) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_of(fd), &size)) {
    errno = last_errno();
    return std::nullopt;
  }
  return size.QuadPart;
}

std::optional<OpenFileFacts> open_file_facts(int fd) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle_of(fd), &information)) {
    errno = last_errno();
    return std::nullopt;
  }
  const auto size = static_cast<int64_t>((static_cast<uint64_t>(information.nFileSizeHigh) << 32) |
                                         information.nFileSizeLow);
  return OpenFileFacts{size, information.nNumberOfLinks, 0};
}

void set_permissions(int /*fd*/, uint32_t /*permissions*/) {}

int folder_write_error(const std::filesystem::path& folder) {
  // Windows tells a folder's write permission only by trying; the read-only attribute of a
  // folder does not stop new files in it.
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_errno();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

bool is_same_file(int fd, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION open_file{};
  if (!::GetFileInformationByHandle(handle_of(fd), &open_file)) return false;
  HANDLE named = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION named_file{};
  const bool read = ::GetFileInformationByHandle(named, &named_file);
  ::CloseHandle(named);
  // Wine reports volume serial 0 for a handle whose file was renamed since it was opened: a 0
  // there leaves the file index to decide.
  const bool same_volume = open_file.dwVolumeSerialNumber == named_file.dwVolumeSerialNumber ||
                           open_file.dwVolumeSerialNumber == 0;
  return read && same_volume && open_file.nFileIndexHigh == named_file.nFileIndexHigh &&
         open_file.nFileIndexLow == named_file.nFileIndexLow;
}

bool is_plain_file_entry(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : last_errno();
}

int rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : last_errno();
}

void remove_file(const std::filesystem::path& path) { ::DeleteFileW(path.c_str()); }

UniqueFd create_temporary_file(const std::filesystem::path& folder, std::string_view prefix,
                               std::filesystem::path& created) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const std::filesystem::path candidate = folder / path_from_utf8(name);
    PlainFile file = open_plain_file(candidate, O_RDWR | O_CREAT, 0600);
    if (file.fd && file.created) {
      created = candidate;
      return std::move(file.fd);
    }
    if (file.fd || file.not_plain) continue;
    errno = file.error;
    return UniqueFd();
  }
  errno = EEXIST;
  return UniqueFd();
}

ReadOpening open_for_reading(const std::filesystem::path& path) {
  ReadOpening opening;
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      opening.not_plain = true;
    } else {
      opening.error = errno_of_windows_error(error);
    }
    return opening;
  }
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    opening.not_plain = true;
    return opening;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDONLY | _O_NOINHERIT);
  if (fd < 0) {
    ::CloseHandle(handle);
    opening.error = EMFILE;
    return opening;
  }
  opening.fd = UniqueFd(fd);
  return opening;
}

UniqueFd open_to_read(const std::filesystem::path& path) {
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = last_errno();
    return UniqueFd();
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDONLY | _O_NOINHERIT);
  if (fd < 0) ::CloseHandle(handle);
  return UniqueFd(fd);
}

// A pipe cannot be waited on: it is asked, every few milliseconds, whether bytes wait in it.
int wait_readable(int fd, int milliseconds) {
  HANDLE handle = handle_of(fd);
  switch (::GetFileType(handle)) {
    case FILE_TYPE_PIPE: {
      constexpr int kStep = 10;
      for (int waited = 0;; waited += kStep) {
        DWORD available = 0;
        if (!::PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) return 1;  // closed: read sees the end
        if (available > 0) return 1;
        if (waited >= milliseconds) return 0;
        ::Sleep(kStep);
      }
    }
    case FILE_TYPE_CHAR:
      return ::WaitForSingleObject(handle, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0 ? 1 : 0;
    default:
      return 1;
  }
}

// A folder handle cannot be locked on Windows: the lock is on a file of its own in the folder.
UniqueFd lock_folder(const std::filesystem::path& folder, LockKind kind) {
  PlainFile lock = open_plain_file(folder / ".tolvaren-lock", O_RDWR | O_CREAT, 0600);
  if (!lock.fd) {
    errno = lock.not_plain ? ELOOP : lock.error;
    return UniqueFd();
  }
  if (const int error = lock_file(lock.fd.get(), kind, /*wait=*/true); error != 0) {
    errno = error;
    return UniqueFd();
  }
  return std::move(lock.fd);
}

std::string system_error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace tolvaren
