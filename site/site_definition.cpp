/*
 * Holds a site definition as checked UTF-8 values. At construction it turns the marker values into
 * GBK bytes and builds a regex hit pattern from them. definition_value_problem validates candidate
 * values key by key before a definition is built. The built-in definition is parsed once, on first
 * use, from bytes linked into the program. The program aborts if those bytes do not give a
 * complete layer.
 */
#include "site/site_definition.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "site/definition_file.h"
#include "text/charset.h"

extern const unsigned char kTolvarenBuiltinDefinition[];
extern const size_t kTolvarenBuiltinDefinitionSize;

namespace tolvaren {

namespace {

constexpr std::string_view kUrlStart = "http://{host}/";
constexpr std::string_view kKeywordField = "{keyword}";

// `marker` for a regex: each ASCII syntax character behind a backslash; a double-byte character
// is copied whole, so a trail byte that happens to be a backslash or a bracket stays literal.
std::string regex_literal(const Text& marker) {
  std::string out;
  const std::string_view bytes = marker.view();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // A byte of 0x80 or above takes the byte after it unescaped, so a two-byte character whose
    // trail byte is '[' stays literal. A high byte in last position falls through to the ASCII
    // check.
    if (byte >= 0x80 && i + 1 < bytes.size()) {
      out += bytes.substr(i, 2);
      ++i;
      continue;
    }
    if (std::string_view("\\^$.|?*+()[]{}").find(bytes[i]) != std::string_view::npos) out += '\\';
    out += bytes[i];
  }
  return out;
}

std::optional<std::string> url_problem(const std::string& url) {
  if (url.compare(0, kUrlStart.size(), kUrlStart) != 0) {
    return "it must start with http://{host}/ (a definition never names the host)";
  }
  const size_t keyword = url.find(kKeywordField);
  // The second find starts one past the first, so a url holding {keyword} twice is rejected.
  if (keyword == std::string::npos || url.find(kKeywordField, keyword + 1) != std::string::npos) {
    return "it must hold {keyword} once";
  }
  std::string rest = url.substr(kUrlStart.size());
  // Only the text after the prefix, with its one {keyword} removed, is checked, so braces appear
  // solely in the two placeholders.
  rest.erase(rest.find(kKeywordField), kKeywordField.size());
  for (const char c : rest) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return "it may hold printable ASCII only";
    if (c == '{' || c == '}' || c == '\\' || c == '#') {
      return std::string("it may not hold '") + c + "' besides {host} and {keyword}";
    }
  }
  return std::nullopt;
}

std::optional<std::string> marker_problem(const std::string& marker) {
  if (marker.empty()) return "a marker may not be empty";
  for (const char c : marker) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "a marker may not hold a control character";
  }
  // A marker fails when the round trip through GBK does not give back the same UTF-8.
  if (gbk_to_utf8(utf8_to_gbk(marker).view()) != marker) {
    return "a marker may hold only characters of the site's character set (GBK)";
  }
  return std::nullopt;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string definition_key_path(DefinitionKey key) {
  const DefinitionKeyName& entry = kDefinitionKeys[static_cast<size_t>(key)];
  return std::string(entry.table) + "." + std::string(entry.name);
}

bool is_marker_key(DefinitionKey key) {
  return key != DefinitionKey::name && key != DefinitionKey::serial &&
         key != DefinitionKey::min_program && key != DefinitionKey::search_url;
}

SiteDefinition::SiteDefinition(std::array<std::string, kDefinitionKeyCount> values,
                               std::array<std::string, kDefinitionKeyCount> origins)
    : values_(std::move(values)), origins_(std::move(origins)) {
  // Only marker keys get GBK bytes; the other entries of markers_ stay empty.
  for (const DefinitionKeyName& entry : kDefinitionKeys) {
    if (is_marker_key(entry.key)) {
      markers_[static_cast<size_t>(entry.key)] = utf8_to_gbk(value(entry.key));
    }
  }
  // The lazy .*? ends each match at the nearest hit_end after hit_start.
  hit_pattern_ = Text(regex_literal(marker(DefinitionKey::hit_start)) + ".*?" +
                      regex_literal(marker(DefinitionKey::hit_end)));
}

const std::string& SiteDefinition::value(DefinitionKey key) const {
  return values_[static_cast<size_t>(key)];
}

const std::string& SiteDefinition::origin(DefinitionKey key) const {
  return origins_[static_cast<size_t>(key)];
}

const Text& SiteDefinition::marker(DefinitionKey key) const {
  return markers_[static_cast<size_t>(key)];
}

int64_t SiteDefinition::serial() const {
  const std::string& digits = value(DefinitionKey::serial);
  int64_t serial = 0;
  // The error of from_chars is ignored, so unparsed digits leave 0. definition_value_problem
  // allows at most 18 digits, which fits int64_t.
  std::from_chars(digits.data(), digits.data() + digits.size(), serial);
  return serial;
}

std::string_view builtin_definition_text() {
  return {reinterpret_cast<const char*>(kTolvarenBuiltinDefinition), kTolvarenBuiltinDefinitionSize};
}

const SiteDefinition& builtin_site_definition() {
  // A function-local static is built on the first call and then shared by every caller.
  static const SiteDefinition definition = [] {
    const DefinitionParse parsed = parse_definition(builtin_definition_text(), kBuiltinOrigin);
    // The file is part of the source; its own test (site_definition_test) keeps it whole.
    if (!parsed.ok() || !parsed.layer.complete()) std::abort();
    return parsed.layer.over(nullptr);
  }();
  return definition;
}

std::optional<std::string> definition_value_problem(DefinitionKey key, const std::string& value) {
  switch (key) {
    case DefinitionKey::name:
      for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20) return "the name may not hold a control character";
      }
      return std::nullopt;
    case DefinitionKey::serial:
      if (!all_digits(value) || value.size() > 18) return "the serial must be a whole number";
      return std::nullopt;
    case DefinitionKey::min_program: {
      size_t start = 0;
      // Splits on dots, and each part must be 1 to 9 digits. "1.3" passes, while "1..3", "1." and
      // ".3" fail on their empty part.
      while (true) {
        const size_t dot = value.find('.', start);
        const std::string part =
            value.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!all_digits(part) || part.size() > 9) {
          return "min_program must be a version such as 1.3";
        }
        if (dot == std::string::npos) return std::nullopt;
        start = dot + 1;
      }
    }
    case DefinitionKey::search_url:
      return url_problem(value);
    default:
      return marker_problem(value);
  }
}

int compare_versions(std::string_view a, std::string_view b) {
  // Missing parts count as 0, so "1.3" equals "1.3.0". A part that is not digits also reads as 0.
  // Parts compare as numbers, so "1.10" is newer than "1.3".
  while (!a.empty() || !b.empty()) {
    const auto take = [](std::string_view& text) {
      const size_t dot = text.find('.');
      const std::string_view part = text.substr(0, dot);
      text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
      long value = 0;
      std::from_chars(part.data(), part.data() + part.size(), value);
      return value;
    };
    const long x = take(a);
    const long y = take(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace tolvaren
