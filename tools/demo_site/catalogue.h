// The demo site's catalogue: a small, invented list of standards (numbers, titles and dates are
// fictional), with the keyword match that its search page applies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvaren::demo {

struct Standard {
  int id;                  // the site's own number, used in page paths
  std::string number;      // e.g. "GB/T 90001-2020" (ASCII)
  std::string name;        // UTF-8
  std::string issued;      // publication date, YYYY-MM-DD
  std::string title() const { return name.empty() ? number : number + " " + name; }
};

// Every entry, in the order the search page lists them.
const std::vector<Standard>& catalogue();

// Adds an entry at the end (tolvaren-demo-site --extra-standard). Call before the site starts.
void add_standard(Standard standard);

// The entry with that id; nullptr when there is none.
const Standard* find_standard(int id);

// The entries whose title contains `keyword_utf8`, ASCII letters compared without case.
// An empty keyword matches nothing.
std::vector<const Standard*> search_catalogue(std::string_view keyword_utf8);

}  // namespace tolvaren::demo
