// The socket calls http/ makes beside libcurl, the same on every platform: poll(2) or WSAPoll,
// and the system's error number of a failed connect as an errno value (Windows reports
// WSAECONNREFUSED, 10061, where Linux reports ECONNREFUSED). socket_calls_posix.cpp and
// socket_calls_win32.cpp implement them.
#pragma once

#include <curl/curl.h>

#include <vector>

namespace tolvaren {

// True when something waits to be read on one of `sockets` (bytes, or its end), or one of them
// is gone. Does not wait.
bool any_socket_readable(const std::vector<curl_socket_t>& sockets);

// CURLINFO_OS_ERRNO's value as an errno value (ECONNREFUSED, ETIMEDOUT, ...).
int errno_of_socket_error(long os_error);

}  // namespace tolvaren
