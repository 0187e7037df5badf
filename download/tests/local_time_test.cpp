// The index's saved time is this machine's clock: the zone's offset, east and west of UTC, on
// every platform.
#include <gtest/gtest.h>

#include <chrono>

#include "download/folder_index.h"
#include "tests/support/time_zone.h"

namespace tolvaren {
namespace {

using namespace std::chrono;
using testing::ScopedTimeZone;

TEST(LocalTime, FollowsTheTimeZone) {
  struct Case {
    const char* zone;
    hours local_hour;
  };
  const sys_seconds moment = sys_days(2026y / December / 13) + 10h;
  for (const Case& c : {Case{"UTC0", 10h}, Case{"CST-8", 18h}, Case{"EST5", 5h}}) {
    const ScopedTimeZone zone(c.zone);
    EXPECT_EQ(to_local_time(moment), local_days(2026y / December / 13) + c.local_hour) << c.zone;
  }
}

TEST(LocalTime, CrossesMidnightIntoTheZonesDate) {
  const ScopedTimeZone zone("CST-8");
  EXPECT_EQ(to_local_time(sys_days(2026y / December / 31) + 20h), local_days(2027y / January / 1) + 4h);
}

// An index may name any year: one beyond the clock's nanoseconds converts without overflow.
TEST(LocalTime, AYearFarFromNowIsNoOverflow) {
  const ScopedTimeZone zone("UTC0");
  for (const sys_days day : {sys_days(1013y / December / 14), sys_days(9999y / December / 31)}) {
    EXPECT_EQ(to_local_time(day + 23h), local_days(day.time_since_epoch()) + 23h);
  }
}

}  // namespace
}  // namespace tolvaren
