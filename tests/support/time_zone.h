// The process's time zone for one test, from a TZ text that POSIX and the Windows C runtime read
// alike ("CST-8": eight hours east of UTC, "EST5": five hours west, neither with summer time);
// the earlier zone comes back when the object goes.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tolvaren::testing {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* earlier = std::getenv("TZ")) earlier_ = earlier;
    set(zone);
  }
  ~ScopedTimeZone() { set(earlier_ ? earlier_->c_str() : nullptr); }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  // `zone` nullptr: no TZ, the system's own zone.
  static void set(const char* zone) {
#ifdef _WIN32
    ::_putenv_s("TZ", zone ? zone : "");
    ::_tzset();
#else
    if (zone) {
      ::setenv("TZ", zone, /*overwrite=*/1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
#endif
  }

  std::optional<std::string> earlier_;
};

}  // namespace tolvaren::testing
