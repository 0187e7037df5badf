#include "http/retry_after.h"

#include <gtest/gtest.h>

#include <set>

namespace tolvaren {
namespace {

using namespace std::chrono_literals;

// Sun, 06 Nov 1994 08:49:37 GMT.
constexpr std::chrono::sys_seconds kSample =
    std::chrono::sys_days(1994y / 11 / 6) + 8h + 49min + 37s;

struct RetryCase {
  const char* value;
  std::optional<std::chrono::seconds> wait;
};

TEST(ParseRetryAfter, ReadsDelaySecondsAndDates) {
  const auto now = kSample - 60s;
  const RetryCase cases[] = {
      {"0", 0s},
      {"120", 120s},
      {" \t7\t ", 7s},
      {"300", 300s},
      {"301", kMaxRetryAfter},
      {"99999999999999999999999999999", kMaxRetryAfter},  // past any integer type
      {"Sun, 06 Nov 1994 08:49:37 GMT", 60s},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 60s},
      {"Sun Nov  6 08:49:37 1994", 60s},
      {"Sun Nov 06 08:49:37 1994", 60s},
      {"Sun, 06 Nov 1994 08:47:37 GMT", 0s},  // already past
      {"Sun, 06 Nov 1994 10:00:00 GMT", kMaxRetryAfter},
      {"Fri, 31 Dec 9999 23:59:59 GMT", kMaxRetryAfter},  // too far for nanosecond ticks
      {"Mon, 01 Jan 0001 00:00:00 GMT", 0s},
      {"Sun, 06 Nov 1994 08:48:60 GMT", 23s},  // a leap second
      // Not a wait.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"5.0", std::nullopt},
      {"5s", std::nullopt},
      {"1 2", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT junk", std::nullopt},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {"sun, 06 nov 1994 08:49:37 gmt", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
      {"Sun, 31 Apr 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 29 Feb 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nox 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},
      {"Sun, 06-Nov-94 08:49:37 GMT", std::nullopt},  // short day with the RFC 850 date
      {"Sunday, 06 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun Nov 6 08:49:37 1994", std::nullopt},
      {"Sun, 06 Nov 19", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_retry_after(c.value, now), c.wait) << c.value;
}

TEST(ParseRetryAfter, RoundsAPartSecondUp) {
  EXPECT_EQ(parse_retry_after("Sun, 06 Nov 1994 08:49:37 GMT", kSample - 2500ms), 3s);
  EXPECT_EQ(parse_retry_after("Sun, 06 Nov 1994 08:49:37 GMT", kSample - 250ms), 1s);
  EXPECT_EQ(parse_retry_after("Sun, 06 Nov 1994 08:49:37 GMT", kSample + 250ms), 0s);
}

// A two-digit year lies within the 100 years that end 50 years from now.
TEST(ParseRetryAfter, PlacesATwoDigitYearNearNow) {
  const auto now_2040 = std::chrono::sys_days(2040y / 1 / 1) + 0s;
  EXPECT_EQ(parse_retry_after("Sunday, 01-Jan-40 00:01:00 GMT", now_2040), 60s);
  EXPECT_EQ(parse_retry_after("Sunday, 01-Jan-90 00:00:00 GMT", now_2040), kMaxRetryAfter);  // 2090
  EXPECT_EQ(parse_retry_after("Monday, 01-Jan-91 00:01:00 GMT", now_2040), 0s);  // 1991, past
  const auto now_1999 = std::chrono::sys_days(1999y / 12 / 31) + 23h + 59min;
  EXPECT_EQ(parse_retry_after("Saturday, 01-Jan-00 00:00:00 GMT", now_1999), 60s);
}

TEST(BackoffPause, GrowsWithJitterWithinBounds) {
  const std::chrono::milliseconds first = 1s;
  std::set<int64_t> pauses_of_attempt_three;
  for (uint64_t seed = 0; seed < 200; ++seed) {
    for (int attempt = 1; attempt <= 12; ++attempt) {
      const std::chrono::milliseconds full =
          std::min<std::chrono::milliseconds>(first * (1LL << (attempt - 1)), kMaxRetryAfter);
      const auto pause = backoff_pause(attempt, first, seed);
      EXPECT_GE(pause * 2, full) << "attempt " << attempt << " seed " << seed;
      EXPECT_LE(pause, full) << "attempt " << attempt << " seed " << seed;
      EXPECT_EQ(pause, backoff_pause(attempt, first, seed));
    }
    pauses_of_attempt_three.insert(backoff_pause(3, first, seed).count());
  }
  EXPECT_GT(pauses_of_attempt_three.size(), 100u);  // the seed spreads the pauses
}

TEST(BackoffPause, StaysBoundedForAnyArguments) {
  for (int attempt : {-5, 0, 1, 40, 64, 1000, INT32_MAX}) {
    for (std::chrono::milliseconds first :
         {-1000ms, 0ms, 1ms, 600000ms, std::chrono::milliseconds::max()}) {
      const auto pause = backoff_pause(attempt, first, 42);
      EXPECT_GE(pause, 0ms);
      EXPECT_LE(pause, kMaxRetryAfter);
    }
  }
  EXPECT_EQ(backoff_pause(INT32_MAX, 0ms, 7), 0ms);
  EXPECT_GE(backoff_pause(INT32_MAX, 1ms, 7) * 2, kMaxRetryAfter);
  EXPECT_LE(backoff_pause(0, 1s, 7), 1s);  // below 1 counts as the first attempt
}

}  // namespace
}  // namespace tolvaren
