// A definition file (TOML): some or all of the named values of site_definition.h and the tests
// that prove them, each a page's text and what must come out of it. The vocabulary is closed:
// a table or key it does not name is an error that names it, and so is a value of the wrong
// kind or one definition_value_problem refuses.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site/site_definition.h"

namespace tolvaren {

enum class TestPage { results, detail, download };

// One [[test]]: a page and what the definition must cut out of it.
struct DefinitionTest {
  int number = 0;    // 1-based, in the file's order
  std::string name;  // optional free text
  TestPage page = TestPage::results;
  std::string text;  // the page, UTF-8 as it arrives
  // results: the hits' titles and links (as the page writes them), in order; unset: not checked
  std::optional<std::vector<std::string>> titles;
  std::optional<std::vector<std::string>> links;
  std::optional<std::string> path;     // detail: the download page's path
  std::optional<std::string> address;  // download: the download address
  // "test 2 (results)", or with its name "test 2 (results, NAME)".
  std::string label() const;
};

// One layer: the values a file sets (UTF-8) and its tests.
struct DefinitionLayer {
  std::string origin;  // where it came from, for `definition show` and messages
  std::array<std::optional<std::string>, kDefinitionKeyCount> values;
  std::vector<DefinitionTest> tests;

  bool complete() const;  // every value set
  // This layer's values over `below`'s, each value keeping its origin; with `below` null the
  // layer must be complete.
  SiteDefinition over(const SiteDefinition* below) const;
};

struct DefinitionParse {
  DefinitionLayer layer;
  std::string error;  // one line: what is wrong and where (TOML line, key or test)
  bool ok() const { return error.empty(); }
};

// Reads a definition file's text; `origin` names it in the layer.
DefinitionParse parse_definition(std::string_view text, std::string origin);

// A definition file holding every value of `definition` and `tests`, as parse_definition reads it.
std::string definition_file_text(const SiteDefinition& definition,
                                 const std::vector<DefinitionTest>& tests);

}  // namespace tolvaren
