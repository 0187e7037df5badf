/*
 * Reads the settings file under a size cap and writes keys back into it under a folder lock.
 * read_settings_file checks the opened file's size, then reads up to one byte past the cap, and
 * strips a byte-order mark; every other function reads through it. SettingsFile::get reads the
 * whole file again on each call. SettingsFile::set checks every key and value first, then locks
 * the folder, reads the file again, merges the new keys with with_settings and replaces the file
 * atomically.
 */
#include "settings/settings_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/atomic_replace.h"
#include "files/file_system.h"
#include "files/plain_file.h"
#include "settings/config_path.h"

namespace tolvaren {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A failure always has exists set, since it describes a file that is present.
SettingsRead failed(SettingsReadFailure failure, int error = 0) {
  SettingsRead read;
  read.exists = true;
  read.failure = failure;
  read.error = error;
  return read;
}

}  // namespace

SettingsRead read_settings_file(const std::filesystem::path& path) {
  // A FIFO at the file's name must not hang the start: it is refused.
  const ReadOpening opening = open_for_reading(path);
  if (opening.not_plain) return failed(SettingsReadFailure::not_plain);
  if (!opening.fd) {
    // A missing file, or a path whose folder part is not a folder, reads as empty with exists
    // false and no failure.
    if (opening.error == ENOENT || opening.error == ENOTDIR) return {};
    return failed(SettingsReadFailure::unreadable, opening.error);
  }
  const UniqueFd& fd = opening.fd;
  const std::optional<int64_t> file_size = file_size_of(fd.get());
  if (!file_size) return failed(SettingsReadFailure::unreadable, errno);
  // The size from the open file is checked before anything is read, so a huge file is refused
  // without reading it.
  if (static_cast<uintmax_t>(*file_size) > kMaxSettingsBytes) {
    return failed(SettingsReadFailure::too_big);
  }
  SettingsRead read;
  read.exists = true;
  // One byte more than the cap, to see a file that grew after fstat.
  read.text.resize(kMaxSettingsBytes + 1);
  size_t size = 0;
  while (size < read.text.size()) {
    // Each read asks for at most the space left, kMaxSettingsBytes + 1 bytes at most, so the cast
    // to unsigned cannot overflow.
    const auto got = ::read(fd.get(), read.text.data() + size, static_cast<unsigned>(read.text.size() - size));
    // An interrupted read is retried, not reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(SettingsReadFailure::unreadable, errno);
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  // More than the cap was read only if the file grew after its size was checked; it is then
  // refused like any oversized file.
  if (size > kMaxSettingsBytes) return failed(SettingsReadFailure::too_big);
  read.text.resize(size);
  // The mark is stripped after the cap check, so its three bytes count toward the cap.
  if (read.text.starts_with(kByteOrderMark)) read.text.erase(0, kByteOrderMark.size());
  return read;
}

std::string describe_settings_failure(const SettingsRead& read) {
  switch (read.failure) {
    case SettingsReadFailure::none: return "";
    case SettingsReadFailure::not_plain: return "it is not a regular file";
    case SettingsReadFailure::too_big:
      // kMaxSettingsBytes is 1 << 20, so shifting by 20 gives 1 and the text reads "larger than 1
      // MiB".
      return "it is larger than " + std::to_string(kMaxSettingsBytes >> 20) + " MiB";
    case SettingsReadFailure::unreadable: return system_error_text(read.error);
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

SettingsFile SettingsFile::user() { return SettingsFile(config_file_path(process_environment())); }

std::optional<std::string> SettingsFile::get(std::string_view key) const {
  if (path_.empty()) return std::nullopt;
  const SettingsRead read = read_settings_file(path_);
  // An unreadable or oversized file looks the same as an unset key.
  if (!read.ok()) return std::nullopt;
  return setting_in_text(read.text, key);
}

bool SettingsFile::set(const std::map<std::string, std::string>& values) const {
  if (path_.empty()) return false;
  for (const auto& [key, value] : values) {
    // A key or value that would break the line format is not written.
    if (key.empty() || key.find_first_of("=\n\r#;") != std::string::npos ||
        value.find_first_of("\n\r") != std::string::npos) {
      // One bad pair refuses the whole map before anything is created or written.
      return false;
    }
  }
  std::error_code error;
  // Errors are ignored here; if the folder cannot be made, lock_folder fails and set returns
  // false.
  std::filesystem::create_directories(path_.parent_path(), error);
  const UniqueFd lock = lock_folder(path_.parent_path());  // closing it releases the lock
  if (!lock) return false;
  // symlink_status does not follow a link, so a link at the path counts as non-regular and is
  // refused.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path_, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return false;
  // Read again under the lock, so lines another writer added in the meantime are kept.
  const SettingsRead old = read_settings_file(path_);
  if (!old.ok()) return false;  // unreadable or too big: left alone
  return replace_file_atomically(path_, with_settings(old.text, values)) == 0;
}

}  // namespace tolvaren
