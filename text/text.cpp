// The value types: construction of Text, TextArray access, and the fatal-error path.
#include "text/text.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

namespace tolvaren {

namespace {

std::atomic<FatalReporter> g_fatal_reporter{nullptr};

std::string_view up_to_zero(std::string_view bytes) {
  const size_t zero = bytes.find('\0');
  return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

thread_local bool g_allocation_may_fail = false;

// Exhausted memory anywhere in the program ends it through fatal_error: operator new calls
// this instead of throwing (unless an AllocationMayFail is active). A report that itself runs
// out of memory ends the process at once; a second thread that runs out while one report is
// showing waits for that report to end it.
void on_out_of_memory() {
  if (g_allocation_may_fail) throw std::bad_alloc();
  thread_local bool reporting_here = false;
  static std::atomic<bool> reporting{false};
  if (reporting_here) std::_Exit(-1);
  reporting_here = true;
  if (reporting.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  fatal_error("out of memory");
}

[[maybe_unused]] const std::new_handler g_previous_new_handler =
    std::set_new_handler(on_out_of_memory);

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

AllocationMayFail::AllocationMayFail() : outer_(!g_allocation_may_fail) {
  g_allocation_may_fail = true;
}

AllocationMayFail::~AllocationMayFail() {
  if (outer_) g_allocation_may_fail = false;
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
