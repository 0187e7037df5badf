#include "http/retry_after.h"

#include <algorithm>
#include <array>

namespace tolvaren {
namespace {

using std::chrono::sys_seconds;

constexpr std::array<std::string_view, 7> kShortDays = {"Mon", "Tue", "Wed", "Thu",
                                                        "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Takes the pieces of a date off the front of the text, exactly as written (the date forms
// are case-sensitive). Each step gives false, or nullopt, and takes nothing when the text does
// not go on as asked.
class DateReader {
 public:
  explicit DateReader(std::string_view text) : rest_(text) {}

  bool at_end() const { return rest_.empty(); }

  bool literal(std::string_view word) {
    if (!rest_.starts_with(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }

  // Exactly `count` decimal digits.
  std::optional<int> number(size_t count) {
    if (rest_.size() < count) return std::nullopt;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
      if (rest_[i] < '0' || rest_[i] > '9') return std::nullopt;
      value = value * 10 + (rest_[i] - '0');
    }
    rest_.remove_prefix(count);
    return value;
  }

  // Which of `names` comes next (the longest first is not needed: no name is a prefix of another
  // in one list), as its index.
  template <size_t N>
  std::optional<int> one_of(const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < N; ++i) {
      if (literal(names[i])) return static_cast<int>(i);
    }
    return std::nullopt;
  }

 private:
  std::string_view rest_;
};

// "08:49:37" as a time of day; a leap second (60) is allowed.
std::optional<std::chrono::seconds> time_of_day(DateReader& in) {
  const auto hour = in.number(2);
  if (!hour || !in.literal(":")) return std::nullopt;
  const auto minute = in.number(2);
  if (!minute || !in.literal(":")) return std::nullopt;
  const auto second = in.number(2);
  if (!second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  return std::chrono::hours(*hour) + std::chrono::minutes(*minute) + std::chrono::seconds(*second);
}

std::optional<sys_seconds> moment(int year, int month, int day, std::chrono::seconds time) {
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;  // 31 Apr, 29 Feb 2023
  return std::chrono::sys_days(date) + time;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<sys_seconds> imf_fixdate(std::string_view text) {
  DateReader in(text);
  if (!in.one_of(kShortDays) || !in.literal(", ")) return std::nullopt;
  const auto day = in.number(2);
  if (!day || !in.literal(" ")) return std::nullopt;
  const auto month = in.one_of(kMonths);
  if (!month || !in.literal(" ")) return std::nullopt;
  const auto year = in.number(4);
  if (!year || !in.literal(" ")) return std::nullopt;
  const auto time = time_of_day(in);
  if (!time || !in.literal(" GMT") || !in.at_end()) return std::nullopt;
  return moment(*year, *month + 1, *day, *time);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"; the two-digit year is taken within the 100 years that end
// 50 years after `now`.
std::optional<sys_seconds> rfc850_date(std::string_view text, sys_seconds now) {
  DateReader in(text);
  if (!in.one_of(kLongDays) || !in.literal(", ")) return std::nullopt;
  const auto day = in.number(2);
  if (!day || !in.literal("-")) return std::nullopt;
  const auto month = in.one_of(kMonths);
  if (!month || !in.literal("-")) return std::nullopt;
  const auto short_year = in.number(2);
  if (!short_year || !in.literal(" ")) return std::nullopt;
  const auto time = time_of_day(in);
  if (!time || !in.literal(" GMT") || !in.at_end()) return std::nullopt;
  const int this_year = static_cast<int>(
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(now)).year());
  int year = this_year - this_year % 100 + *short_year;
  if (year > this_year + 50) year -= 100;
  if (year <= this_year - 50) year += 100;
  return moment(year, *month + 1, *day, *time);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<sys_seconds> asctime_date(std::string_view text) {
  DateReader in(text);
  if (!in.one_of(kShortDays) || !in.literal(" ")) return std::nullopt;
  const auto month = in.one_of(kMonths);
  if (!month || !in.literal(" ")) return std::nullopt;
  const auto day = in.literal(" ") ? in.number(1) : in.number(2);
  if (!day || !in.literal(" ")) return std::nullopt;
  const auto time = time_of_day(in);
  if (!time || !in.literal(" ")) return std::nullopt;
  const auto year = in.number(4);
  if (!year || !in.at_end()) return std::nullopt;
  return moment(*year, *month + 1, *day, *time);
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

uint64_t splitmix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now) {
  value = trim_blanks(value);
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int64_t seconds = 0;
    for (char c : value) {
      seconds = std::min<int64_t>(seconds * 10 + (c - '0'), kMaxRetryAfter.count() + 1);
    }
    return std::min(std::chrono::seconds(seconds), kMaxRetryAfter);
  }
  // Whole seconds on both sides: a date far from `now` cannot overflow the clock's finer ticks.
  // The date is whole seconds, so the wait rounded up is the date less `now` rounded down.
  const sys_seconds now_seconds = std::chrono::floor<std::chrono::seconds>(now);
  std::optional<sys_seconds> date = imf_fixdate(value);
  if (!date) date = rfc850_date(value, now_seconds);
  if (!date) date = asctime_date(value);
  if (!date) return std::nullopt;
  const std::chrono::seconds wait = *date - now_seconds;
  return std::clamp(wait, std::chrono::seconds(0), kMaxRetryAfter);
}

std::chrono::milliseconds backoff_pause(int attempt, std::chrono::milliseconds first,
                                        uint64_t seed) {
  const std::chrono::milliseconds cap = kMaxRetryAfter;
  std::chrono::milliseconds pause = std::clamp(first, std::chrono::milliseconds(0), cap);
  for (int i = 1; i < attempt && pause > std::chrono::milliseconds(0) && pause < cap; ++i)
    pause *= 2;
  pause = std::min(pause, cap);
  // Take off up to half: a factor in [0.5, 1].
  const uint64_t draw = splitmix64(seed ^ splitmix64(static_cast<uint64_t>(std::max(attempt, 1))));
  const auto half = static_cast<uint64_t>(pause.count() / 2);
  return pause - std::chrono::milliseconds(static_cast<int64_t>(draw % (half + 1)));
}

}  // namespace tolvaren
