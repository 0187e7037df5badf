// tolvaren-probe fetch: one web_request with the default header text, the body written to
// standard output byte for byte. Exit status 0 for a non-empty body, 1 for an empty one.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "http/web_request.h"
#include "tools/probe/subcommands.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvaren-probe fetch [--method N] [--no-redirect] [--max-body BYTES] URL\n";

bool parse_integer(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

int usage_error() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int tolvaren::probe::run_fetch(int argc, char** argv) {
  WebRequestOptions options;
  bool have_url = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    long long value = 0;
    if (arg == "--method" && i + 1 < argc && parse_integer(argv[i + 1], value)) {
      options.method = static_cast<int32_t>(value);
      ++i;
    } else if (arg == "--no-redirect") {
      options.no_redirect = true;
    } else if (arg == "--max-body" && i + 1 < argc && parse_integer(argv[i + 1], value) &&
               value >= 0) {
      options.max_body = value;
      ++i;
    } else if (!have_url && !arg.empty() && arg[0] != '-') {
      options.url = Text(arg);
      have_url = true;
    } else {
      return usage_error();
    }
  }
  if (!have_url) return usage_error();

  const Bytes body = web_request(options);
  std::string_view out = body.view();
  while (!out.empty()) {
    const ssize_t n = write(STDOUT_FILENO, out.data(), out.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "tolvaren-probe fetch: cannot write standard output: %s\n",
                   std::strerror(errno));
      return 1;
    }
    out.remove_prefix(static_cast<size_t>(n));
  }
  return body.empty() ? 1 : 0;
}
