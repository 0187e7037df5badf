// The value types: construction of Text, TextArray access, and the fatal-error path.
#include "text/text.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tolvaren {

namespace {

std::atomic<FatalReporter> g_fatal_reporter{nullptr};

std::string_view up_to_zero(std::string_view bytes) {
  const size_t zero = bytes.find('\0');
  return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

}  // namespace

Text::Text(const char* chars) : present_(chars != nullptr) {
  if (chars != nullptr) bytes_.assign(chars, std::strlen(chars));
}

Text::Text(std::string_view bytes) : bytes_(up_to_zero(bytes)), present_(true) {}

Text::Text(std::string&& bytes) : bytes_(std::move(bytes)), present_(true) {
  const size_t zero = bytes_.find('\0');
  if (zero != std::string::npos) bytes_.resize(zero);
}

const Text& TextArray::operator[](int32_t index) const {
  if (index < 1) fatal_error("TextArray index below 1");
  if (index > count()) fatal_error("TextArray index beyond the element count");
  return items_[static_cast<size_t>(index - 1)];
}

void set_fatal_reporter(FatalReporter reporter) { g_fatal_reporter.store(reporter); }

void fatal_error(std::string_view what) {
  if (FatalReporter reporter = g_fatal_reporter.load()) {
    reporter(what);
  } else {
    std::fprintf(stderr, "Tolvaren: fatal error: %.*s\n", static_cast<int>(what.size()),
                 what.data());
  }
  std::_Exit(-1);
}

}  // namespace tolvaren
