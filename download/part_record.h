// The record kept beside each .part: which address its bytes came from and the validator (ETag,
// else Last-Modified) of the reply that sent them, so that a later download resumes only its own
// .part and only while the server still has the same file.
//
// The record is a small sidecar file "NAME.part.meta" rather than an extended attribute of the
// .part: user attributes are missing on some file systems a Downloads folder may live on (FAT
// and exFAT drives, some network mounts, tmpfs before Linux 6.6). It is read only when it is a
// regular file with one link and never followed through a symlink, and written whole through a
// new file in the same folder that is renamed to its name. Nothing but a record is ever replaced
// or removed at a record's name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvaren {

struct PartRecord {
  std::string address;    // as requested (transfer-ready), not the address after redirects
  std::string validator;  // an If-Range value; empty when the server gave none

  bool operator==(const PartRecord&) const = default;
};

// "NAME.part" -> "NAME.part.meta".
std::filesystem::path part_record_path(const std::filesystem::path& part);

// The record as text, and back; nullopt for text that is not a record (or holds a line break or
// a control character inside a value).
std::string format_part_record(const PartRecord& record);
std::optional<PartRecord> parse_part_record(std::string_view text);

// The record of `part`; nullopt when there is none or it is not a plain file of its own.
std::optional<PartRecord> read_part_record(const std::filesystem::path& part);

// Writes the record of `part` at once (a reader sees the old or the new one, never a mix). A
// record already there is replaced; anything else at the record's name (a link, another file)
// is left as it is and the answer is EEXIST. 0, or the errno of the failed step.
int write_part_record(const std::filesystem::path& part, const PartRecord& record);

// Removes the record of `part`, if there is one (a plain file that reads as a record).
void remove_part_record(const std::filesystem::path& part);

// The validator of a reply for If-Range: a strong ETag, else Last-Modified, else empty (a weak
// ETag cannot be used for a range). Values with control characters count as none.
std::string reply_validator(std::string_view etag, std::string_view last_modified);

}  // namespace tolvaren
