// CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT (a link or junction is opened as itself and then
// refused), then the handle decides: a disk file (not the NUL device or a pipe), no reparse
// point, one link. The handle becomes a binary C runtime descriptor. Every file is shared for
// deletion, so that a .part open here can still be renamed when it is complete.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "files/plain_file.h"
#include "files/plain_file_once.h"
#include "files/windows_error.h"

namespace tolvaren {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

DWORD access_of(int flags) {
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
      return GENERIC_WRITE;
    case O_RDWR:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the open file was removed meanwhile: no name left, or its removal waits for the last
// handle to close.
bool is_removed(HANDLE handle) {
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) return false;
  return standard.DeletePending || standard.NumberOfLinks == 0;
}

bool is_plain(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return false;
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  return (information.dwFileAttributes & kNotPlain) == 0 && information.nNumberOfLinks == 1;
}

}  // namespace

PlainFile open_plain_file_once(const std::filesystem::path& path, int flags, mode_t /*mode*/, bool& vanished) {
  PlainFile result;
  const DWORD access = access_of(flags);
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (flags & O_CREAT) {
    handle = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, CREATE_NEW, kOpenFlags, nullptr);
    result.created = handle != INVALID_HANDLE_VALUE;
    if (!result.created) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
        result.error = errno_of_windows_error(error);
        return result;
      }
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    handle = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND && (flags & O_CREAT)) {
        vanished = true;
        return result;
      }
      // A folder cannot be opened as a file (access denied); a reserved name is not a file.
      if (is_folder(path)) {
        result.not_plain = true;
      } else {
        result.error = errno_of_windows_error(error);
      }
      return result;
    }
  }
  if ((flags & O_CREAT) && ::GetFileType(handle) == FILE_TYPE_DISK && is_removed(handle)) {
    ::CloseHandle(handle);
    vanished = true;
    result.created = false;
    return result;
  }
  if (!is_plain(handle)) {
    ::CloseHandle(handle);
    result.not_plain = true;
    result.created = false;
    return result;
  }
  const int runtime_flags = _O_BINARY | _O_NOINHERIT | (flags & (O_WRONLY | O_RDWR | O_APPEND));
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), runtime_flags);
  if (fd < 0) {
    ::CloseHandle(handle);
    result.error = EMFILE;
    result.created = false;
    return result;
  }
  result.fd = UniqueFd(fd);
  return result;
}

}  // namespace tolvaren
