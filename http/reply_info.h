// What libcurl learnt of the last reply of a finished (or stopped) transfer: its status, a
// header, the announced length and the address it came from after redirects.
#pragma once

#include <cstdint>
#include <string>

#include "http/curl_handles.h"

namespace tolvaren::curl {

long response_status(CURL* easy);  // 0 when no status line came

// The value of header `name` of the last reply (after redirects); empty when absent.
std::string last_reply_header(CURL* easy, const char* name);

int64_t content_length(CURL* easy);  // -1 when the reply did not say

// The address of the last request (after redirects); `fallback` when libcurl has none.
std::string effective_address(CURL* easy, const std::string& fallback);

}  // namespace tolvaren::curl
