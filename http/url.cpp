// URL decomposition: host, port and object name, read with the text primitives.
#include "http/url.h"

#include "text/extract.h"

namespace tolvaren {

Text url_host(const Text& url, bool reduce_to_domain, bool keep_port) {
  Text s = to_lower(url);
  // A final "/" guarantees that a "/" ends the host.
  if (text_right(s, 1) != Text("/")) s = concat_text({s, "/"});
  if (text_left(s, 8) == Text("https://")) {
    s = text_between(s, "https://", "/");
  } else {
    if (find_text(s, "http://") == kNotFound) s = concat_text({"http://", s});
    s = text_between(s, "http://", "/");
  }
  if (reduce_to_domain) {
    const TextArray labels = split_text(s, ".");
    const int32_t n = array_count(labels);
    if (n > 1) s = concat_text({labels[n - 1], ".", labels[n]});
  }
  if (keep_port) return s;
  const position colon = find_text(s, ":");
  return colon == kNotFound ? s : text_left(s, colon - 1);
}

int32_t url_port(const Text& url) {
  const Text host = url_host(url, false, true);
  const position colon = find_text_reverse(host, ":");
  if (colon != kNotFound) return to_integer(text_right(host, text_len(host) - colon));
  return text_left(to_lower(url), 5) == Text("https") ? 443 : 80;
}

Text url_path(const Text& url) {
  const Text host = url_host(url);
  // The host is looked for after a leading scheme, so that a host such as "h" or "tp" is not
  // found inside the scheme itself.
  const Text scheme = text_left(to_lower(url), 8);
  const position after_scheme = scheme == Text("https://")             ? 9
                                : text_left(scheme, 7) == Text("http://") ? 8
                                                                          : 1;
  const position host_at = find_text(url, host, after_scheme, true);
  const position slash = find_text(url, "/", host_at, true);
  if (slash == kNotFound) return Text("/");
  return text_right(url, text_len(url) - slash + 1);
}

}  // namespace tolvaren
