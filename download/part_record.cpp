// The .part record as a few "key value" lines in a sidecar file.
#include "download/part_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "download/part_file.h"
#include "files/file_system.h"
#include "files/plain_file.h"
#include "files/write_all.h"

namespace tolvaren {

namespace {

// The header line, break included. parse_part_record rejects any text that does not start with
// exactly these bytes. A file written with a different first line then never reads as a record, so
// write_part_record answers EEXIST instead of replacing it and remove_part_record leaves it.
constexpr std::string_view kFirstLine = "tolvaren part record 1\n";
// Each key ends in its space, so take_line's value runs from after that space to the line break
// and may itself hold spaces.
constexpr std::string_view kAddressKey = "address ";
constexpr std::string_view kValidatorKey = "validator ";
// read_part_record stops once the text read passes 16384 bytes. The check comes after each append,
// so at most 16384 + 4095 bytes are held.
constexpr size_t kMaxRecordBytes = 16 * 1024;

// '\n', '\r' and tab fall below 0x20, so a value with any of them is refused. The unsigned cast
// keeps bytes 0x80 and up, as in UTF-8 names, from turning negative and counting as controls.
bool has_control_character(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// The value of the line "KEY value" at the start of `text`, which then moves past that line.
std::optional<std::string> take_line(std::string_view& text, std::string_view key) {
  // The key holds no line break, so the first '\n' in `text` ends this very line. Example:
  // "address x\nvalidator \n" gives end 9, value "x", and leaves "validator \n".
  if (!text.starts_with(key)) return std::nullopt;
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string value(text.substr(key.size(), end - key.size()));
  text.remove_prefix(end + 1);
  // This also catches a '\r' before the '\n', so a record with CRLF line ends does not parse.
  if (has_control_character(value)) return std::nullopt;
  return value;
}

}  // namespace

// The suffix is added to the whole name rather than replacing an extension: "a.pdf.part" becomes
// "a.pdf.part.meta".
std::filesystem::path part_record_path(const std::filesystem::path& part) {
  std::filesystem::path record = part;
  record += ".meta";
  return record;
}

// Values are not checked here; write_part_record refuses control characters first, since a line
// break inside a value would change the lines. An empty validator gives the line "validator \n",
// which parse_part_record accepts.
std::string format_part_record(const PartRecord& record) {
  return std::string(kFirstLine) + std::string(kAddressKey) + record.address + "\n" + std::string(kValidatorKey) +
         record.validator + "\n";
}

// The lines must come in this order. The address may not be empty, the validator may, and any byte
// after the validator line rejects the whole text.
std::optional<PartRecord> parse_part_record(std::string_view text) {
  if (!text.starts_with(kFirstLine)) return std::nullopt;
  text.remove_prefix(kFirstLine.size());
  PartRecord record;
  std::optional<std::string> address = take_line(text, kAddressKey);
  if (!address || address->empty()) return std::nullopt;
  std::optional<std::string> validator = take_line(text, kValidatorKey);
  if (!validator || !text.empty()) return std::nullopt;
  record.address = std::move(*address);
  record.validator = std::move(*validator);
  return record;
}

// A failed open yields nullopt, as does a read error other than EINTR, which is retried.
std::optional<PartRecord> read_part_record(const std::filesystem::path& part) {
  const PlainFile file = open_plain_file(part_record_path(part), O_RDONLY);
  if (!file.fd) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file.fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kMaxRecordBytes) return std::nullopt;
  }
  return parse_part_record(text);
}

// The record is built in a new file in the part's folder, written, flushed, and only then given
// the record's name. A control character is refused with EINVAL before anything is created.
int write_part_record(const std::filesystem::path& part, const PartRecord& record) {
  if (has_control_character(record.address) || has_control_character(record.validator)) return EINVAL;
  // The temporary file is created exclusively, so it is never an existing one or a link's target.
  std::filesystem::path temporary;
  const UniqueFd fd = create_temporary_file(part.parent_path(), ".tolvaren-record-", temporary);
  if (!fd) return errno;
  int error = 0;
  // errno is taken right after write_all fails, before any later call can change it.
  if (!write_all(fd.get(), format_part_record(record))) error = errno;
  // The bytes are on disk before the file takes the record's name.
  if (error == 0) error = sync_file(fd.get());
  const std::filesystem::path destination = part_record_path(part);
  if (error == 0) {
    error = rename_no_replace(temporary, destination);
    // Only a record replaces a record; anything else at its name (a link, the user's file) stays.
    if (error == EEXIST && read_part_record(part) && rename_replace(temporary, destination) == 0) {
      error = 0;
    }
  }
  // The temporary file goes on every failure, EEXIST included, so nothing is left behind under its
  // name.
  if (error != 0) remove_file(temporary);
  return error;
}

// A file at the record's name that does not parse is left alone.
void remove_part_record(const std::filesystem::path& part) {
  if (read_part_record(part)) remove_file(part_record_path(part));
}

// Example: a weak ETag with an empty Last-Modified gives an empty validator, which the record
// stores as is.
std::string reply_validator(std::string_view etag, std::string_view last_modified) {
  if (!etag.empty() && !etag.starts_with("W/") && !has_control_character(etag)) return std::string(etag);
  if (!last_modified.empty() && !has_control_character(last_modified)) return std::string(last_modified);
  return {};
}

}  // namespace tolvaren
