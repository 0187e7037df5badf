// The words of a download's progress display: sizes, speed and time left, in the program's
// language (UTF-8).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/download_job.h"

namespace tolvaren {

// "512 B", "1.5 KB", "12.3 MB", "1.25 GB" (units of 1024). Negative counts as 0.
std::string format_bytes(int64_t bytes);

// Times left beyond this (about 41 days) say nothing useful and are not shown.
inline constexpr double kMaxTimeLeftSeconds = 999.0 * 3600;

// "约 45 秒", "约 3 分 5 秒", "约 2 小时 10 分"; rounded up to whole seconds. Empty beyond
// kMaxTimeLeftSeconds (and for a time that is not a number).
std::string format_time_left(double seconds);

// The share done, 0 to 100, rounded down; nullopt while the total is unknown.
std::optional<int> progress_percent(const DownloadProgress& progress);

// "已下载 12.3 MB / 45.6 MB（27%）", or "已下载 12.3 MB" while the total is unknown.
std::string describe_amount(const DownloadProgress& progress);

// "速度 1.2 MB/s，剩余时间 约 20 秒"; the time part only once it is known and within
// kMaxTimeLeftSeconds. While the site has asked to wait (site_wait_seconds): "网站要求等待 N 秒".
std::string describe_rate(const DownloadProgress& progress);

// "网站要求等待 N 秒": the site asked every client to wait `seconds` before asking again.
std::string describe_site_wait(int seconds);

// The short form of a list row: "27% 1.2 MB/s 约 20 秒", each part only once it is known.
std::string describe_progress_briefly(const DownloadProgress& progress);

}  // namespace tolvaren
