// tolvaren-probe convert [SOURCE [TARGET [SKIP]]]: convert_charset of standard input, written
// to standard output as it stands. Binary-safe; reads the whole input in large blocks first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "text/charset.h"
#include "text/huge_pages.h"
#include "tools/probe/subcommands.h"

namespace {

constexpr size_t kReadBlock = size_t{1} << 20;

// A fresh buffer of `size` bytes, backed by huge pages where the kernel allows, so that taking
// in 100 MiB costs a few dozen page faults instead of tens of thousands.
void resize_hinting_huge_pages(std::string& buffer, size_t size) {
  if (size > buffer.capacity()) {
    std::string bigger;
    tolvaren::reserve_on_huge_pages(bigger, size);
    bigger = buffer;
    buffer.swap(bigger);
  }
  buffer.resize(size);
}

// All of standard input; nullopt on a read error.
std::optional<std::string> read_all(int fd) {
  struct stat info {};
  size_t expected = kReadBlock;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const off_t here = lseek(fd, 0, SEEK_CUR);
    if (here >= 0 && info.st_size > here) expected = static_cast<size_t>(info.st_size - here) + 1;
  }
  std::string data;
  resize_hinting_huge_pages(data, expected);
  size_t filled = 0;
  for (;;) {
    if (filled == data.size()) resize_hinting_huge_pages(data, data.size() * 2);
    const ssize_t n = read(fd, data.data() + filled, data.size() - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<size_t>(n);
  }
  data.resize(filled);
  return data;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::optional<int32_t> parse_skip(std::string_view text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int tolvaren::probe::run_convert(int argc, char** argv) {
  if (argc > 3) {
    std::fputs("usage: tolvaren-probe convert [SOURCE [TARGET [SKIP]]]\n", stderr);
    return 2;
  }
  const Text source = argc > 0 ? Text(argv[0]) : Text();
  const Text target = argc > 1 ? Text(argv[1]) : Text();
  std::optional<int32_t> skip;
  if (argc > 2) {
    skip = parse_skip(argv[2]);
    if (!skip) {
      std::fprintf(stderr, "tolvaren-probe convert: SKIP must be an integer, not '%s'\n", argv[2]);
      return 2;
    }
  }

  std::optional<std::string> input = read_all(STDIN_FILENO);
  if (!input) {
    std::fprintf(stderr, "tolvaren-probe convert: cannot read standard input: %s\n",
                 std::strerror(errno));
    return 1;
  }
  const Bytes converted = convert_charset(Bytes(std::move(*input)), source, target, skip);
  if (!write_all(STDOUT_FILENO, converted.view())) {
    std::fprintf(stderr, "tolvaren-probe convert: cannot write standard output: %s\n",
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
