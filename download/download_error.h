// Why a download did not complete, as a kind the code can act on (retry or give up) and as plain
// words for the user.
#pragma once

#include <string>

namespace tolvaren {

enum class DownloadFailure {
  none,
  cancelled,
  bad_address,         // not a well-formed address
  unsupported_scheme,  // not http or https, also after a redirect
  host_not_found,
  cannot_connect,
  timed_out,           // no answer, or the data stopped flowing
  connection_lost,     // the connection broke before the whole file arrived
  tls_failed,          // the secure connection or its certificate check failed
  too_many_redirects,
  http_status,         // the server answered with an error status
  cannot_write_file,   // creating, writing or renaming the file failed
  file_busy,           // another download is writing the same file
  unexpected_reply,    // the server's reply makes no sense for this download
  not_a_document,      // a web page or text came where a file was expected (a page's title in `detail`)
  empty_body,          // the reply had no bytes at all, or only blanks
  encoded_body,        // the body came compressed (Content-Encoding, or a gzip stream); `detail` names how
  file_changed,        // another program changed the .part's size or bytes while it was written
  name_taken,          // refuse_taken_target: a file appeared at the target before the transfer began
  proxy_refused,       // the proxy could not be reached or refused the connection
  proxy_needs_password,  // the proxy answered 407
  other,
};

struct DownloadError {
  DownloadFailure failure = DownloadFailure::none;
  long http_status = 0;  // for http_status
  int system_error = 0;  // errno, for cannot_write_file
  // libcurl's own words, for other; the page's title, for not_a_document; the encoding, for
  // encoded_body
  std::string detail;

  bool ok() const { return failure == DownloadFailure::none; }
};

// True for failures that a later attempt may well not meet: a timeout, a lost connection, a
// server that is busy or briefly failing (408, 429, 500, 502, 503, 504).
bool is_transient(const DownloadError& error);

// The failure in plain words (UTF-8, Chinese like the rest of the program), one sentence.
std::string describe_download_error(const DownloadError& error);

}  // namespace tolvaren
