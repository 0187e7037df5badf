// libcurl, loaded on its first use. Linked into the program `tolvaren` only: with these
// definitions in the program, the linker (--as-needed) drops libcurl from the libraries loaded at
// start-up, and with it the TLS, Kerberos, LDAP and SSH libraries it brings, whose loading and
// relocation take longer than showing the window. The first search or download loads them.
// The libraries and the tests link libcurl directly and do not use this file.
#define CURL_DISABLE_TYPECHECK  // the type-checking macros would rename the definitions below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <string>

#include "text/text.h"

namespace tolvaren {
namespace {

struct CurlApi {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_header) easy_header;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

[[noreturn]] void cannot_load(const char* what) {
  const char* reason = dlerror();
  fatal_error(std::string("cannot load libcurl (") + what + "): " + (reason ? reason : "unknown"));
}

template <typename Function>
void resolve(void* library, const char* name, Function& function) {
  void* address = dlsym(library, name);
  if (address == nullptr) cannot_load(name);
  function = reinterpret_cast<Function>(address);
}

CurlApi load_curl() {
  // Never closed: handles and the global state live until the program ends.
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) cannot_load("libcurl.so.4");
  CurlApi api{};
  resolve(library, "curl_global_init", api.global_init);
  resolve(library, "curl_easy_init", api.easy_init);
  resolve(library, "curl_easy_cleanup", api.easy_cleanup);
  resolve(library, "curl_easy_setopt", api.easy_setopt);
  resolve(library, "curl_easy_getinfo", api.easy_getinfo);
  resolve(library, "curl_easy_header", api.easy_header);
  resolve(library, "curl_easy_strerror", api.easy_strerror);
  resolve(library, "curl_multi_init", api.multi_init);
  resolve(library, "curl_multi_cleanup", api.multi_cleanup);
  resolve(library, "curl_multi_add_handle", api.multi_add_handle);
  resolve(library, "curl_multi_remove_handle", api.multi_remove_handle);
  resolve(library, "curl_multi_perform", api.multi_perform);
  resolve(library, "curl_multi_poll", api.multi_poll);
  resolve(library, "curl_multi_wakeup", api.multi_wakeup);
  resolve(library, "curl_multi_info_read", api.multi_info_read);
  resolve(library, "curl_slist_append", api.slist_append);
  resolve(library, "curl_slist_free_all", api.slist_free_all);
  return api;
}

const CurlApi& curl() {
  static const CurlApi api = load_curl();  // thread-safe: workers may be first
  return api;
}

}  // namespace
}  // namespace tolvaren

using tolvaren::curl;

extern "C" {

CURLcode curl_global_init(long flags) { return curl().global_init(flags); }
CURL* curl_easy_init() { return curl().easy_init(); }
void curl_easy_cleanup(CURL* handle) { curl().easy_cleanup(handle); }

// The option's one argument is a long, a pointer, a curl_off_t or a function pointer: on the
// LP64 ABIs all of them travel in the same 64-bit integer slot, which is passed on unchanged.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  va_list arguments;
  va_start(arguments, option);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return curl().easy_setopt(handle, option, argument);
}

// The one argument is a pointer to the result.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  va_list arguments;
  va_start(arguments, info);
  void* result = va_arg(arguments, void*);
  va_end(arguments);
  return curl().easy_getinfo(handle, info, result);
}

CURLHcode curl_easy_header(CURL* handle, const char* name, size_t index, unsigned int origin,
                           int request, curl_header** header) {
  return curl().easy_header(handle, name, index, origin, request, header);
}
const char* curl_easy_strerror(CURLcode code) { return curl().easy_strerror(code); }

CURLM* curl_multi_init() { return curl().multi_init(); }
CURLMcode curl_multi_cleanup(CURLM* multi) { return curl().multi_cleanup(multi); }
CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) { return curl().multi_add_handle(multi, handle); }
CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  return curl().multi_remove_handle(multi, handle);
}
CURLMcode curl_multi_perform(CURLM* multi, int* running) { return curl().multi_perform(multi, running); }
CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extra_count, int timeout_ms,
                          int* ready) {
  return curl().multi_poll(multi, extra, extra_count, timeout_ms, ready);
}
CURLMcode curl_multi_wakeup(CURLM* multi) { return curl().multi_wakeup(multi); }
CURLMsg* curl_multi_info_read(CURLM* multi, int* left) { return curl().multi_info_read(multi, left); }

curl_slist* curl_slist_append(curl_slist* list, const char* text) { return curl().slist_append(list, text); }
void curl_slist_free_all(curl_slist* list) { curl().slist_free_all(list); }

}  // extern "C"
