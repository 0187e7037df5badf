// tolvaren-cli list: a folder's index as its catalogue (编号, 标题, 文件, 状态), sorted by code,
// number and year, filtered by words; as lines, JSON or CSV (UTF-8 with a byte-order mark, as the
// index is, for a spreadsheet).
#include <nlohmann/json.hpp>

#include <ostream>

#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "collection/catalogue_rows.h"
#include "files/file_system.h"

namespace tolvaren::cli {

namespace {

// The state as a person reads it, in the run's language.
std::string state_line_words(const CatalogueRow& row) {
  switch (row.state) {
    case CatalogueState::saved: return _("saved");
    case CatalogueState::replaced: return fill(_("replaced by %1"), {row.row.replaced_by});
    case CatalogueState::missing: return _("file missing");
  }
  return "";
}

// The state as the CSV gives it: the index's own words, the same in every language.
std::string state_words(const CatalogueRow& row) {
  switch (row.state) {
    case CatalogueState::saved: return "已保存";
    case CatalogueState::replaced: return "已被代替：" + row.row.replaced_by;
    case CatalogueState::missing: return "文件缺失";
  }
  return "";
}

const char* state_name(CatalogueState state) {
  switch (state) {
    case CatalogueState::saved: return "saved";
    case CatalogueState::replaced: return "replaced";
    case CatalogueState::missing: return "missing";
  }
  return "";
}

// A CSV field as a spreadsheet takes it: quoted when it holds a comma, a quote or a line end,
// and after an apostrophe when it would start a formula.
std::string csv_field(const std::string& text) {
  std::string value = one_line(text);
  if (!value.empty() && std::string_view("=+-@").find(value.front()) != std::string_view::npos) value = "'" + value;
  if (value.find_first_of(",\"") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

int run_list(const ListOptions& options, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(options.folder, error)) {
    io.err << "tolvaren-cli: " << fill(_("%1: not a folder"), {one_line(utf8_of(options.folder))}) << "\n";
    return kExitUsage;
  }
  const FolderIndex index = read_folder_index(options.folder);
  if (!index.problems.empty()) {
    io.err << "tolvaren-cli: "
           << fill(_n("%1 line of the index was not read (see verify)",
                      "%1 lines of the index were not read (see verify)", index.problems.size()),
                   {std::to_string(index.problems.size())})
           << "\n";
  }
  const std::vector<CatalogueRow> rows = catalogue_rows(index, options.folder, options.words);
  if (options.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const CatalogueRow& row : rows) {
      nlohmann::json entry = {{"number", row.number}, {"title", row.row.title}, {"file", row.row.file_name},
                              {"state", state_name(row.state)}};
      if (row.state == CatalogueState::replaced) entry["replaced_by"] = row.row.replaced_by;
      list.push_back(std::move(entry));
    }
    io.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else if (options.csv) {
    io.out << "\xEF\xBB\xBF编号,标题,文件,状态\r\n";
    for (const CatalogueRow& row : rows) {
      io.out << csv_field(row.number) << ',' << csv_field(row.row.title) << ',' << csv_field(row.row.file_name)
             << ',' << csv_field(state_words(row)) << "\r\n";
    }
  } else {
    for (const CatalogueRow& row : rows) {
      io.out << one_line(row.number) << '\t' << one_line(row.row.title) << '\t' << one_line(row.row.file_name)
             << '\t' << one_line(state_line_words(row)) << '\n';
    }
  }
  if (const auto failure = output_failure(io)) return *failure;
  return kExitOk;
}

}  // namespace tolvaren::cli
