/*
 * Thin readers of what libcurl kept of an easy handle's last reply, each turning a failed or empty
 * lookup into a plain default.
 */
#include "http/reply_info.h"

#include <curl/header.h>

namespace tolvaren::curl {

long response_status(CURL* easy) {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::string last_reply_header(CURL* easy, const char* name) {
  curl_header* header = nullptr;
  // Index 0 with request -1 asks for the first instance of `name` among the last request's reply
  // headers; any error gives the empty string.
  if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK) return {};
  return header->value;
}

int64_t content_length(CURL* easy) {
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) return -1;
  return length;
}

std::string effective_address(CURL* easy, const std::string& fallback) {
  const char* address = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &address);
  return address != nullptr ? std::string(address) : fallback;
}

}  // namespace tolvaren::curl
