// tolvaren-probe fetch: one web_request, the body written to standard output byte for byte.
// With --fields, every field of the call as it stands afterwards goes to standard error, one per
// line as "name: value", CR and LF shown as \r and \n. Exit status 0 for a non-empty body, 1 for
// an empty one, 2 for bad arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "http/web_request.h"
#include "tools/probe/subcommands.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvaren-probe fetch [--method N] [--post TEXT] [--cookies TEXT] [--headers TEXT]\n"
    "                            [--no-redirect] [--proxy TEXT] [--max-body BYTES] [--fields] URL\n"
    "  --method N       1 POST, anything else GET (a body is sent unless N is 0)\n"
    "  --post TEXT      the body text\n"
    "  --cookies TEXT   the cookie string sent as \"Cookie:\" (merged with Set-Cookie after)\n"
    "  --headers TEXT   extra request header lines; \\r and \\n in TEXT stand for CR and LF\n"
    "  --no-redirect    return a redirecting response instead of following it\n"
    "  --proxy TEXT     send plain http through this proxy (host:port; empty: none)\n"
    "  --max-body BYTES a body longer than this gives an empty body\n"
    "  --fields         after the call, write every field to standard error as name: value\n";

// The whole text must be consumed and strtoll must report no range error. "12x" and "" are
// refused, while strtoll still skips leading white space, so " 5" is accepted.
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

// "\r", "\n" and "\\" in a command-line argument as the bytes they stand for.
std::string unescape_line_breaks(std::string_view arg) {
  std::string out;
  out.reserve(arg.size());
  for (size_t i = 0; i < arg.size(); ++i) {
    // A backslash at the very end, or one before any other character, is kept as typed. For
    // example, "a\rb" typed as four characters becomes a, CR, b, while "\t" stays two characters.
    if (arg[i] == '\\' && i + 1 < arg.size()) {
      const char next = arg[i + 1];
      if (next == 'r' || next == 'n' || next == '\\') {
        out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
        ++i;
        continue;
      }
    }
    out += arg[i];
  }
  return out;
}

// A field value on one line: CR and LF shown as \r and \n.
std::string one_line(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// This runs after web_request, so fields the call fills in, such as new_cookies, redirect_target
// and response_headers, show their final values.
void print_fields(const tolvaren::WebRequestOptions& o) {
  const auto field = [](const char* name, std::string_view value) {
    std::fprintf(stderr, "%s: %s\n", name, one_line(value).c_str());
  };
  field("url", o.url.view());
  field("method", std::to_string(o.method));
  field("post_text", o.post_text.view());
  field("cookies", o.cookies.view());
  field("new_cookies", o.new_cookies.view());
  field("request_headers", o.request_headers.view());
  field("redirect_target", o.redirect_target.view());
  field("no_redirect", o.no_redirect ? "true" : "false");
  field("post_bytes", o.post_bytes.view());
  // An absent optional prints "(not supplied)", which keeps it apart from a proxy given as empty
  // text.
  field("proxy", o.proxy ? o.proxy->view() : std::string_view("(not supplied)"));
  field("response_headers", o.response_headers.view());
}

// Partial writes are retried until everything is out, and interrupted writes are repeated.
bool write_all(std::string_view out) {
  while (!out.empty()) {
    const ssize_t n = write(STDOUT_FILENO, out.data(), out.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "tolvaren-probe fetch: cannot write standard output: %s\n",
                   std::strerror(errno));
      return false;
    }
    out.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int tolvaren::probe::run_fetch(int argc, char** argv) {
  WebRequestOptions options;
  bool have_url = false;
  bool fields = false;
  // Each option with a value consumes it with ++i. If the value is missing or does not parse, the
  // chain falls through to the last branch, since the option starts with '-', and gives a usage
  // error.
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    long long value = 0;
    // --help wins only if it comes before an argument that causes an error.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--method" && has_value && parse_integer(argv[i + 1], value)) {
      options.method = static_cast<int32_t>(value);
      ++i;
    } else if (arg == "--post" && has_value) {
      options.post_text = Text(argv[++i]);
    } else if (arg == "--cookies" && has_value) {
      options.cookies = Text(argv[++i]);
    } else if (arg == "--headers" && has_value) {
      options.request_headers = Text(unescape_line_breaks(argv[++i]));
    } else if (arg == "--no-redirect") {
      options.no_redirect = true;
    } else if (arg == "--proxy" && has_value) {
      options.proxy = Text(argv[++i]);
    } else if (arg == "--max-body" && has_value && parse_integer(argv[i + 1], value) &&
               value >= 0) {
      options.max_body = value;
      ++i;
    } else if (arg == "--fields") {
      fields = true;
    } else if (!have_url && !arg.empty() && arg[0] != '-') {
      options.url = Text(arg);
      have_url = true;
    } else {
      return usage_error();
    }
  }
  if (!have_url) return usage_error();

  const Bytes body = web_request(options);
  // Fields go to standard error before the body is written.
  if (fields) print_fields(options);
  if (!write_all(body.view())) return 1;
  // An empty body gives exit 1 even when writing succeeded.
  return body.empty() ? 1 : 0;
}
