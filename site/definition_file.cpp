// Reading and writing definition files with toml++ (header-only), in this file alone.
#include "site/definition_file.h"

#include <sstream>
#include <utility>

#include <toml++/toml.h>

namespace tolvaren {

namespace {

// The only keys a [[test]] table may hold; read_test refuses any other before it reads a value.
constexpr std::string_view kTestKeys[] = {"name", "page", "text", "titles", "links", "path",
                                          "address"};

std::string page_name(TestPage page) {
  switch (page) {
    case TestPage::results:
      return "results";
    case TestPage::detail:
      return "detail";
    case TestPage::download:
      return "download";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

// Linear search of kDefinitionKeys for the (table, name) pair; nullopt means the pair is not in
// the vocabulary.
std::optional<DefinitionKey> key_of(std::string_view table, std::string_view name) {
  for (const DefinitionKeyName& entry : kDefinitionKeys) {
    if (entry.table == table && entry.name == name) return entry.key;
  }
  return std::nullopt;
}

// A table is known when any key entry belongs to it; read_values refuses every other top-level
// name except test.
bool is_value_table(std::string_view table) {
  for (const DefinitionKeyName& entry : kDefinitionKeys) {
    if (entry.table == table) return true;
  }
  return false;
}

// A list of strings; false when `node` is anything else.
bool read_strings(const toml::node& node, std::vector<std::string>& out) {
  const toml::array* array = node.as_array();
  if (array == nullptr) return false;
  for (const toml::node& item : *array) {
    const auto text = item.value<std::string>();
    // Each item must itself be a TOML string; out may already hold earlier items when this fails,
    // and callers then return an error anyway.
    if (!item.is_string() || !text) return false;
    out.push_back(*text);
  }
  return true;
}

// Fills test from one [[test]] table and returns "" or a one-line error starting 'test N'. Checks
// run in order: unknown keys, page (required), name, text (required), keys that belong to another
// page, the page's own values, then at least one expectation.
std::string read_test(const toml::table& table, DefinitionTest& test) {
  const std::string where = "test " + std::to_string(test.number);
  for (const auto& [key, node] : table) {
    bool known = false;
    for (const std::string_view name : kTestKeys) known = known || key.str() == name;
    if (!known) return where + ": unknown key " + std::string(key.str());
  }
  const auto page = table["page"].value<std::string>();
  if (!page) return where + ": page must be results, detail or download";
  if (*page == "results") {
    test.page = TestPage::results;
  } else if (*page == "detail") {
    test.page = TestPage::detail;
  } else if (*page == "download") {
    test.page = TestPage::download;
  } else {
    return where + ": page must be results, detail or download, not " + *page;
  }
  if (const toml::node* name = table.get("name")) {
    if (!name->is_string()) return where + ": name must be a string";
    test.name = *name->value<std::string>();
  }
  const auto text = table["text"].value<std::string>();
  if (!text || !table.get("text")->is_string()) return where + ": text (the page) must be a string";
  test.text = *text;
  // Example: a detail test holding titles gives 'test 2: titles belongs to a results test'.
  const auto only_for = [&](std::string_view key, TestPage page_of_key) -> std::string {
    if (table.get(key) != nullptr && test.page != page_of_key) {
      return where + ": " + std::string(key) + " belongs to a " + page_name(page_of_key) + " test";
    }
    return "";
  };
  for (const auto& [key, page_of_key] :
       {std::pair<std::string_view, TestPage>{"titles", TestPage::results},
        {"links", TestPage::results}, {"path", TestPage::detail}, {"address", TestPage::download}}) {
    if (std::string problem = only_for(key, page_of_key); !problem.empty()) return problem;
  }
  if (const toml::node* titles = table.get("titles")) {
    // The optional is set before the list is read, so an empty list such as titles = [] still
    // counts as an expectation below.
    test.titles.emplace();
    if (!read_strings(*titles, *test.titles)) return where + ": titles must be a list of strings";
  }
  if (const toml::node* links = table.get("links")) {
    test.links.emplace();
    if (!read_strings(*links, *test.links)) return where + ": links must be a list of strings";
  }
  // The pointer pairs let path and address share one string check and assignment.
  for (const auto& [key, field] : {std::pair<std::string_view, std::optional<std::string>*>{
                                       "path", &test.path},
                                   {"address", &test.address}}) {
    if (const toml::node* node = table.get(key)) {
      if (!node->is_string()) return where + ": " + std::string(key) + " must be a string";
      *field = *node->value<std::string>();
    }
  }
  // A test that only names a page and its text checks nothing, so it is refused.
  const bool expects = test.titles || test.links || test.path || test.address;
  if (!expects) return where + ": it says nothing that must come out of the page";
  return "";
}

// Returns "" or the first problem. Every top-level key but test must be a known table holding only
// known keys; each value passes definition_value_problem before it is stored at its key's index,
// so the layer holds only accepted values.
std::string read_values(const toml::table& root, DefinitionLayer& layer) {
  for (const auto& [table_key, node] : root) {
    const std::string_view table_name = table_key.str();
    if (table_name == "test") continue;
    if (!is_value_table(table_name)) return "unknown table or key " + std::string(table_name);
    const toml::table* table = node.as_table();
    if (table == nullptr) return std::string(table_name) + " must be a table";
    for (const auto& [key, value] : *table) {
      const std::string path = std::string(table_name) + "." + std::string(key.str());
      const std::optional<DefinitionKey> known = key_of(table_name, key.str());
      if (!known) return "unknown key " + path;
      std::string text;
      // serial must be a non-negative integer and is kept as its decimal text: serial = 42 is
      // stored as "42"; -1 is refused.
      if (*known == DefinitionKey::serial) {
        const auto number = value.value<int64_t>();
        if (!value.is_integer() || !number || *number < 0) return path + " must be a whole number";
        text = std::to_string(*number);
      } else {
        const auto string = value.value<std::string>();
        if (!value.is_string() || !string) return path + " must be a string";
        text = *string;
      }
      if (const auto problem = definition_value_problem(*known, text)) return path + ": " + *problem;
      layer.values[static_cast<size_t>(*known)] = std::move(text);
    }
  }
  return "";
}

}  // namespace

// Example: number 2, a detail page and the name login give 'test 2 (detail, login)'.
std::string DefinitionTest::label() const {
  return "test " + std::to_string(number) + " (" + page_name(page) +
         (name.empty() ? "" : ", " + name) + ")";
}

bool DefinitionLayer::complete() const {
  for (const auto& value : values) {
    if (!value) return false;
  }
  return true;
}

// For each index the layer's value is taken with the layer's origin, else below's value and
// origin; with below null an unset value stays an empty string with an empty origin.
SiteDefinition DefinitionLayer::over(const SiteDefinition* below) const {
  std::array<std::string, kDefinitionKeyCount> merged;
  std::array<std::string, kDefinitionKeyCount> origins;
  for (size_t i = 0; i < merged.size(); ++i) {
    if (values[i]) {
      merged[i] = *values[i];
      origins[i] = origin;
    } else if (below != nullptr) {
      merged[i] = below->values()[i];
      origins[i] = below->origins()[i];
    }
  }
  return SiteDefinition(std::move(merged), std::move(origins));
}

// Stops at the first failure in this order: TOML syntax, the value tables, then the tests; the
// returned layer may then be partly filled, so callers check ok() first.
DefinitionParse parse_definition(std::string_view text, std::string origin) {
  DefinitionParse result;
  result.layer.origin = std::move(origin);
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& error) {
    result.error = "line " + std::to_string(error.source().begin.line) + ": " +
                   std::string(error.description());
    return result;
  }
  result.error = read_values(root, result.layer);
  if (!result.ok()) return result;
  if (const toml::node* tests = root.get("test")) {
    const toml::array* list = tests->as_array();
    if (list == nullptr) {
      result.error = "test must be a list of tables ([[test]])";
      return result;
    }
    int number = 0;
    for (const toml::node& item : *list) {
      DefinitionTest test;
      // The number is given before the table check, so even an item that is not a table is named
      // by its place in the list.
      test.number = ++number;
      const toml::table* table = item.as_table();
      if (table == nullptr) {
        result.error = "test " + std::to_string(number) + " must be a table ([[test]])";
        return result;
      }
      result.error = read_test(*table, test);
      if (!result.ok()) return result;
      result.layer.tests.push_back(std::move(test));
    }
  }
  return result;
}

std::string definition_file_text(const SiteDefinition& definition,
                                 const std::vector<DefinitionTest>& tests) {
  toml::table root;
  for (const DefinitionKeyName& entry : kDefinitionKeys) {
    // The first key of a table creates it; later keys of the same table go into that one table.
    if (!root.contains(entry.table)) root.insert(entry.table, toml::table{});
    toml::table& table = *root[entry.table].as_table();
    if (entry.key == DefinitionKey::serial) {
      // serial is written as a number, since read_values accepts serial only as an integer.
      table.insert(entry.name, definition.serial());
    } else {
      table.insert(entry.name, definition.value(entry.key));
    }
  }
  toml::array list;
  for (const DefinitionTest& test : tests) {
    toml::table table;
    if (!test.name.empty()) table.insert("name", test.name);
    table.insert("page", page_name(test.page));
    const auto strings = [](const std::vector<std::string>& items) {
      toml::array array;
      for (const std::string& item : items) array.push_back(item);
      return array;
    };
    if (test.titles) table.insert("titles", strings(*test.titles));
    if (test.links) table.insert("links", strings(*test.links));
    if (test.path) table.insert("path", *test.path);
    if (test.address) table.insert("address", *test.address);
    table.insert("text", test.text);
    list.push_back(std::move(table));
  }
  // No test key is written when there are no tests, which parse_definition accepts.
  if (!list.empty()) root.insert("test", std::move(list));
  std::ostringstream out;
  out << toml::toml_formatter(root) << "\n";
  return out.str();
}

}  // namespace tolvaren
