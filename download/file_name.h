// File names for downloads: a safe name from whatever a server or an address offers, and a free
// name beside files that already exist. Names are UTF-8 byte strings.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace tolvaren {

// The name used when nothing usable is offered.
inline constexpr std::string_view kFallbackFileName = "download";

// Decodes %XX escapes (either hex case); a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// Name bytes of unknown encoding as UTF-8: kept when they are valid UTF-8, else read as GBK.
std::string name_bytes_to_utf8(std::string_view bytes);

// The last path segment of an address (no query, no fragment), percent-decoded, as UTF-8;
// empty when the path ends in "/" or there is none. Not yet sanitised.
std::string file_name_from_address(std::string_view address);

// A name safe to create in a folder, on Linux and on Windows alike (a folder of standards is
// often shared): path separators and the characters Windows forbids (: * ? " < > |) become "_";
// control, direction-override, zero-width and private-use characters go; leading dots, spaces
// and "~" and trailing dots and spaces go; a name that ends in ".part" or ".part.meta", or is the
// folder index's name, gets that last dot made "_" (see is_part_file_name); a Windows device
// name (is_windows_device_name) gets a "_" after its stem ("NUL.pdf" -> "NUL_.pdf"); and a long
// name is cut (extension kept) to leave room for " (n)" and ".part.meta".
// Gives kFallbackFileName when nothing is left. Requires UTF-8; invalid bytes become "_".
std::string sanitize_file_name(std::string_view name);

// True when `name` ends in ".part" or ".part.meta" or is the folder's index (kFolderIndexName),
// ASCII case-blind, for the file systems that are: the names of a download in flight, its record
// and the index, which no finished file may take.
bool is_part_file_name(std::string_view name);

// `name` with a final ".part" or ".part.meta" made "_part" or "_meta", the index's name made
// "tolvaren-index_csv", else `name` itself.
std::string without_part_suffix(std::string_view name);

// `name` split before its extension: "a.pdf" -> {"a", ".pdf"}, "a.tar.gz" -> {"a", ".tar.gz"},
// "README" -> {"README", ""}. A leading dot does not start an extension.
std::pair<std::string, std::string> split_extension(std::string_view name);

// "stem (n).ext" for `name` = "stem.ext", with the stem cut (at a character boundary) so that
// the result and its ".part.meta" fit in a 255-byte file name, however many numbers the name
// carries already. Requires n >= 1.
std::string numbered_file_name(std::string_view name, int n);

// `name` itself when `taken` says it is free, else the first free numbered_file_name(name, n)
// for n = 1, 2, ... (up to 9999, then `name` again). `taken` is asked with a bare file name.
std::string free_file_name(std::string_view name, const std::function<bool(const std::string&)>& taken);

// True for the names Windows keeps for its devices, whatever the extension and the case: CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9 and LPT1-LPT9 (also with a superscript 1, 2, 3), as
// the part before the first dot, spaces at its end ignored.
bool is_windows_device_name(std::string_view name);

// `name` cut (extension kept, at a character boundary) so that `folder` (made absolute), the
// name, " (9999)" and ".part.meta" fit in Windows' 260-unit path; never below 16 UTF-16 units,
// however deep the folder. `name` itself when it fits.
std::string fit_file_name_to_folder(const std::filesystem::path& folder, std::string_view name);

// `name` as Windows' file systems compare names: its letters in lower case (ASCII, Latin-1,
// Latin Extended-A, Greek, Cyrillic, Roman numerals, circled and fullwidth Latin letters), all
// else as it is. Two names with the same key are one file there.
std::string file_name_case_key(std::string_view name);

// Whether anything (a file, a folder, also a dangling link) has the name `path`, or a name with
// the same file_name_case_key in its folder (one file once the folder is copied to Windows); an
// entry that cannot be looked at counts as taken too: better a new name than a clash.
bool is_taken_name(const std::filesystem::path& path);

// free_file_name in `folder` for `name` fitted to it (fit_file_name_to_folder): a name is taken
// as is_taken_name says.
std::string free_file_name_in(const std::filesystem::path& folder, std::string_view name);

}  // namespace tolvaren
