// The site's protocol as data: the search page's address and the markers that cut hits, the
// download page's path and the download address out of the pages. The built-in definition
// (site/definitions/builtin.toml, compiled in) holds the values the program has always used;
// a definition file may replace any of them (definition_file.h), and the programs pass the one
// in force to every step that reads a page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace tolvaren {

// The named values of a definition, in the order `definition show` lists them.
enum class DefinitionKey {
  name,               // [definition] name: free text
  serial,             // [definition] serial: grows with every published change
  min_program,        // [definition] min_program: the oldest program version that may use it
  search_url,         // [search] url: "http://{host}/..." with one {keyword}
  hit_start,          // [results] hit_start: where a hit and its link start
  hit_end,            // [results] hit_end: where a hit and its title end
  title_start,        // [results] title_start
  link_end,           // [results] link_end
  detail_link_start,  // [detail] link_start: the download page's path on the detail page
  detail_link_end,    // [detail] link_end
  address_start,      // [download] address_start: the download address on the download page
  address_end,        // [download] address_end
};
inline constexpr int kDefinitionKeyCount = 12;

struct DefinitionKeyName {
  DefinitionKey key;
  std::string_view table;  // the TOML table the key sits in
  std::string_view name;   // its name there
};
inline constexpr std::array<DefinitionKeyName, kDefinitionKeyCount> kDefinitionKeys = {{
    {DefinitionKey::name, "definition", "name"},
    {DefinitionKey::serial, "definition", "serial"},
    {DefinitionKey::min_program, "definition", "min_program"},
    {DefinitionKey::search_url, "search", "url"},
    {DefinitionKey::hit_start, "results", "hit_start"},
    {DefinitionKey::hit_end, "results", "hit_end"},
    {DefinitionKey::title_start, "results", "title_start"},
    {DefinitionKey::link_end, "results", "link_end"},
    {DefinitionKey::detail_link_start, "detail", "link_start"},
    {DefinitionKey::detail_link_end, "detail", "link_end"},
    {DefinitionKey::address_start, "download", "address_start"},
    {DefinitionKey::address_end, "download", "address_end"},
}};

// "table.name", e.g. "results.hit_start".
std::string definition_key_path(DefinitionKey key);

// True for the keys whose value is a marker (GBK once in force).
bool is_marker_key(DefinitionKey key);

// One value for each key, all set. The markers are kept as GBK bytes as well, for the steps.
class SiteDefinition {
 public:
  // A definition from UTF-8 values, one per key in kDefinitionKeys order; the caller has
  // checked them (definition_value_problem). Where each came from: `origins`.
  SiteDefinition(std::array<std::string, kDefinitionKeyCount> values,
                 std::array<std::string, kDefinitionKeyCount> origins);

  const std::string& value(DefinitionKey key) const;   // UTF-8
  const std::string& origin(DefinitionKey key) const;  // "built in", a file's path, ...
  const Text& marker(DefinitionKey key) const;         // GBK; empty for a key that is no marker
  int64_t serial() const;
  const std::string& name() const { return value(DefinitionKey::name); }
  // The hit pattern: hit_start, the shortest run within one line, hit_end; the markers' regex
  // syntax characters escaped.
  const Text& hit_pattern() const { return hit_pattern_; }

  const std::array<std::string, kDefinitionKeyCount>& values() const { return values_; }
  const std::array<std::string, kDefinitionKeyCount>& origins() const { return origins_; }

 private:
  std::array<std::string, kDefinitionKeyCount> values_;
  std::array<std::string, kDefinitionKeyCount> origins_;
  std::array<Text, kDefinitionKeyCount> markers_;
  Text hit_pattern_;
};

// The definition built into the program (site/definitions/builtin.toml).
const SiteDefinition& builtin_site_definition();
// That file's bytes, as compiled in.
std::string_view builtin_definition_text();
inline constexpr char kBuiltinOrigin[] = "built in";

// Why `value` (UTF-8) cannot be the value of `key`; nullopt when it can. A search url must be
// "http://{host}/" followed by printable ASCII holding {keyword} once and no other brace, no
// backslash, no '#': the host is always the user's site. A marker is a non-empty text without
// control characters that GBK can hold. The serial is decimal digits; min_program a version
// such as "1.3".
std::optional<std::string> definition_value_problem(DefinitionKey key, const std::string& value);

// -1, 0 or 1 as dotted version `a` is older than, the same as or newer than `b` ("1.3" < "1.10").
int compare_versions(std::string_view a, std::string_view b);

}  // namespace tolvaren
