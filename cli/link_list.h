// The list of links that `tolvaren-cli get --from-file` reads: a file, a FIFO or standard input,
// read as a stream (an endless input such as /dev/zero or `yes` ends in a refusal, not in an
// ever-growing buffer) and given up at once on Ctrl+C or SIGTERM, also while a FIFO waits for
// its writer. Each line is "LINK" or "TITLE<TAB>LINK" (site_link.h), UTF-8 text; a line that is
// not is refused with its number rather than dropped or changed.
#pragma once

#include <atomic>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/site_link.h"

namespace tolvaren::cli {

// A line longer than this is refused: a link and its title take a few hundred bytes.
inline constexpr size_t kMaxListLineBytes = 8 * 1024;
// Links in one list, at most; more is refused.
inline constexpr size_t kMaxListItems = 10000;
// Lines in one list, blank lines and comments included, at most; more is refused.
inline constexpr size_t kMaxListLines = 100000;
// A list read whole (read_list_file) holds at most this many bytes; more is refused.
inline constexpr size_t kMaxListBytes = 8 * 1024 * 1024;

enum class ListFailure {
  none,
  cannot_open,        // errno in `error`
  cannot_read,        // errno in `error`
  line_too_long,      // longer than kMaxListLineBytes
  too_many_lines,     // more than kMaxListLines
  too_many_items,     // more than kMaxListItems links
  control_character,  // a NUL byte or another control character besides tabs
  not_utf8,           // bytes that are not UTF-8
  interrupted,        // Ctrl+C or SIGTERM
  too_large,          // more than kMaxListBytes (read_list_file)
};

struct LinkList {
  std::vector<BatchItem> items;
  ListFailure failure = ListFailure::none;
  size_t line = 0;  // the line (from 1) the failure is about; 0 for the list as a whole
  int error = 0;
  bool ok() const { return failure == ListFailure::none; }
};

// Splits bytes into lines as they arrive, keeping at most one line.
class LinkListParser {
 public:
  // Takes the next bytes of the list; false once the list has failed.
  bool feed(std::string_view bytes);
  // The end of the list (a last line without a line end counts); false when the list failed.
  bool finish();
  LinkList& list() { return list_; }

 private:
  bool take_line(std::string_view line);  // one line without its '\n'
  bool fail(ListFailure failure);

  LinkList list_;
  std::string pending_;  // the current line's bytes so far
  size_t lines_ = 0;
};

// The list at `path` ("-": standard input, read from `stdin_fd`, or from `in` when that is -1).
// `cancel` turning true ends the read with `interrupted`.
LinkList read_link_list(const std::string& path, int stdin_fd, std::istream& in,
                        const std::atomic<bool>& cancel);

// The bytes of a list read whole, for a reader of its own (a list of standard numbers in any
// encoding, site/number_list.h).
struct ListBytes {
  std::string bytes;
  ListFailure failure = ListFailure::none;
  int error = 0;
  bool ok() const { return failure == ListFailure::none; }
};

// The bytes of the list at `path`, read as read_link_list reads it (standard input, a FIFO, up to
// kMaxListBytes, given up on `cancel`).
ListBytes read_list_file(const std::string& path, int stdin_fd, std::istream& in,
                         const std::atomic<bool>& cancel);

// What a failed list reports, e.g. "line 3 holds a control character (a NUL byte?)".
std::string describe_list_failure(const LinkList& list);
std::string describe_list_failure(const ListBytes& list);

}  // namespace tolvaren::cli
