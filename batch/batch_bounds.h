// How much a batch does at once, for every program that runs one (tolvaren-cli get, the
// window's download list).
#pragma once

namespace tolvaren {

// Downloads running at once: the default, and the most a user may choose (from 1).
inline constexpr int kDefaultDownloadsAtOnce = 2;
inline constexpr int kMaxDownloadsAtOnce = 8;

// Connections to the site at once: its pages are asked for by no more requests than this.
inline constexpr int kMaxSiteConnections = 4;

// Resolutions running at once, each over one connection to the site.
inline constexpr int kResolutionsAtOnce = kMaxSiteConnections;

}  // namespace tolvaren
