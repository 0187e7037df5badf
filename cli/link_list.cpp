// The list is read in chunks: from a descriptor with poll(2), so that a wait for input notices
// Ctrl+C within a moment, or from a stream (the tests' standard input).
#include "cli/link_list.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/messages.h"
#include "cli/system_error_words.h"
#include "download/file_name.h"
#include "files/file_system.h"
#include "files/plain_file.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace tolvaren::cli {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;
// How often a wait for input looks at the cancel flag.
constexpr int kPollMilliseconds = 100;

bool has_control_character(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) return true;
  }
  return false;
}

LinkList failed(ListFailure failure, int error = 0) {
  LinkList list;
  list.failure = failure;
  list.error = error;
  return list;
}

// Hands the bytes read from `fd` to `feed` (false: stop reading) until the end; `interrupted`
// or `cannot_read` when reading did not come to an end.
template <typename Feed>
ListFailure read_descriptor(int fd, const std::atomic<bool>& cancel, Feed feed, int& error) {
  std::string chunk(kChunkBytes, '\0');
  for (;;) {
    if (cancel.load()) return ListFailure::interrupted;
    const int polled = wait_readable(fd, kPollMilliseconds);
    if (polled < 0 && errno != EINTR) return error = errno, ListFailure::cannot_read;
    if (polled <= 0) continue;
    const auto got = ::read(fd, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return error = errno, ListFailure::cannot_read;
    if (got == 0) break;
    if (!feed(std::string_view(chunk.data(), static_cast<size_t>(got)))) break;
  }
  return ListFailure::none;
}

template <typename Feed>
ListFailure read_stream(std::istream& in, const std::atomic<bool>& cancel, Feed feed, int&) {
  std::string chunk(kChunkBytes, '\0');
  for (;;) {
    if (cancel.load()) return ListFailure::interrupted;
    const std::streamsize got = in.rdbuf()->sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (got <= 0) break;
    if (!feed(std::string_view(chunk.data(), static_cast<size_t>(got)))) break;
  }
  return ListFailure::none;
}

// Reads the list at `path` as read_link_list says, handing its bytes to `feed`.
template <typename Feed>
ListFailure read_list_bytes(const std::string& path, int stdin_fd, std::istream& in,
                            const std::atomic<bool>& cancel, Feed feed, int& error) {
  if (path == "-") {
    return stdin_fd >= 0 ? read_descriptor(stdin_fd, cancel, feed, error)
                         : read_stream(in, cancel, feed, error);
  }
  // A FIFO's open waits for its writer; a signal ends the wait with EINTR.
  UniqueFd fd;
  while (!fd) {
    if (cancel.load()) return ListFailure::interrupted;
    fd = open_to_read(path_from_utf8(path));
    if (!fd && errno != EINTR) return error = errno, ListFailure::cannot_open;
  }
  return read_descriptor(fd.get(), cancel, feed, error);
}

}  // namespace

bool LinkListParser::fail(ListFailure failure) {
  list_.failure = failure;
  list_.line = lines_;
  list_.items.clear();
  pending_.clear();
  return false;
}

bool LinkListParser::feed(std::string_view bytes) {
  if (!list_.ok()) return false;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    if (pending_.size() + part.size() > kMaxListLineBytes) {
      ++lines_;
      return fail(ListFailure::line_too_long);
    }
    if (end == std::string_view::npos) {
      pending_.append(part);
      return true;
    }
    bytes.remove_prefix(end + 1);
    if (pending_.empty()) {
      if (!take_line(part)) return false;
    } else {
      pending_.append(part);
      const std::string line = std::move(pending_);
      pending_.clear();
      if (!take_line(line)) return false;
    }
  }
  return true;
}

bool LinkListParser::finish() {
  if (!list_.ok()) return false;
  if (pending_.empty()) return true;
  const std::string line = std::move(pending_);
  pending_.clear();
  return take_line(line);
}

bool LinkListParser::take_line(std::string_view line) {
  if (++lines_ > kMaxListLines) return fail(ListFailure::too_many_lines);
  // Windows editors (and Tolvaren's own CSV) start a UTF-8 file with a byte-order mark.
  if (lines_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  std::optional<BatchItem> item = parse_link_line(line);
  if (!item) return true;  // blank or a comment
  // A NUL would cut the link where the site's text is made; a stray control character would
  // reach the request. Neither is dropped or changed without a word.
  const std::string_view content = trim_blanks(line);
  if (has_control_character(content)) return fail(ListFailure::control_character);
  if (!is_valid_utf8(content)) return fail(ListFailure::not_utf8);
  if (list_.items.size() == kMaxListItems) return fail(ListFailure::too_many_items);
  list_.items.push_back(std::move(*item));
  return true;
}

LinkList read_link_list(const std::string& path, int stdin_fd, std::istream& in,
                        const std::atomic<bool>& cancel) {
  LinkListParser parser;
  int error = 0;
  const ListFailure failure = read_list_bytes(
      path, stdin_fd, in, cancel, [&](std::string_view bytes) { return parser.feed(bytes); }, error);
  if (failure != ListFailure::none) return failed(failure, error);
  parser.finish();
  return std::move(parser.list());
}

ListBytes read_list_file(const std::string& path, int stdin_fd, std::istream& in,
                         const std::atomic<bool>& cancel) {
  ListBytes list;
  bool too_large = false;
  list.failure = read_list_bytes(
      path, stdin_fd, in, cancel,
      [&](std::string_view bytes) {
        too_large = list.bytes.size() + bytes.size() > kMaxListBytes;
        if (too_large) return false;
        list.bytes.append(bytes);
        return true;
      },
      list.error);
  if (list.failure == ListFailure::none && too_large) list.failure = ListFailure::too_large;
  if (list.failure != ListFailure::none) list.bytes.clear();
  return list;
}

std::string describe_list_failure(const ListBytes& list) {
  LinkList failure;
  failure.failure = list.failure;
  failure.error = list.error;
  return describe_list_failure(failure);
}

std::string describe_list_failure(const LinkList& list) {
  const std::string line = std::to_string(list.line);
  switch (list.failure) {
    case ListFailure::none:
    case ListFailure::interrupted: return "";
    case ListFailure::cannot_open:
    case ListFailure::cannot_read: return system_error_words(list.error);
    case ListFailure::line_too_long:
      return fill(_("line %1 is longer than %2 bytes"), {line, std::to_string(kMaxListLineBytes)});
    case ListFailure::too_many_lines:
      return fill(_("line %1 is one too many: a list holds at most %2 lines"),
                  {line, std::to_string(kMaxListLines)});
    case ListFailure::too_many_items:
      return fill(_("line %1 is one link too many: a list holds at most %2 links"),
                  {line, std::to_string(kMaxListItems)});
    case ListFailure::control_character:
      return fill(_("line %1 holds a control character (a NUL byte?)"), {line});
    case ListFailure::not_utf8: return fill(_("line %1 is not UTF-8 text"), {line});
    case ListFailure::too_large:
      return fill(_("it is larger than %1 MiB"), {std::to_string(kMaxListBytes / (1024 * 1024))});
  }
  return "";
}

}  // namespace tolvaren::cli
