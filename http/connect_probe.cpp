#include "http/connect_probe.h"

#include "http/curl_handles.h"
#include "http/transfer_loop.h"

namespace tolvaren {

namespace {

std::chrono::microseconds time_info(CURL* easy, CURLINFO info) {
  curl_off_t value = 0;
  curl_easy_getinfo(easy, info, &value);
  return std::chrono::microseconds(value);
}

}  // namespace

ConnectProbe probe_connection(const Text& url, std::chrono::milliseconds timeout,
                              const std::atomic<bool>* cancel) {
  ConnectProbe probe;
  curl::Easy easy = curl::make_http_easy(16 * 1024);
  if (!easy) return probe;
  CURL* e = easy.get();
  // libcurl reads the host and port itself, a bracketed IPv6 address included.
  curl_easy_setopt(e, CURLOPT_URL, url.bytes().c_str());
  curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  // A fresh connection, closed at the end: the probe measures the site, not a cache.
  curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);

  curl::TransferLoop loop;
  const curl::StallPolicy policy{timeout, timeout, 1};
  const CURLcode code = loop.run(e, policy, cancel);
  probe.failure = curl::connect_failure(e, code);
  const char* ip = nullptr;
  if (curl_easy_getinfo(e, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr) {
    probe.address = ip;
  }
  probe.name_time = time_info(e, CURLINFO_NAMELOOKUP_TIME_T);
  probe.connect_time = time_info(e, CURLINFO_CONNECT_TIME_T);
  return probe;
}

}  // namespace tolvaren
