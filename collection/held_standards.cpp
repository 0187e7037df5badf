#include "collection/held_standards.h"


#include <algorithm>
#include <charconv>
#include <map>

#include "collection/edition_check.h"
#include "files/file_system.h"

namespace tolvaren {

namespace {

// The number's parts as integers: "17799.1" is {17799, 1}.
std::vector<long> number_parts(const std::string& number) {
  std::vector<long> parts;
  const char* at = number.data();
  const char* end = number.data() + number.size();
  while (at < end) {
    long part = 0;
    const auto [stop, error] = std::from_chars(at, end, part);
    parts.push_back(error == std::errc() ? part : 0);
    at = stop == at ? at + 1 : stop;
    if (at < end && *at == '.') ++at;
  }
  return parts;
}

}  // namespace

std::optional<StandardNumber> row_number(const SavedFile& row) {
  const std::optional<StandardNumber> number = parse_standard_number(row.standard_number);
  if (!number) return title_number(row.title);
  // A number asked for without a year was saved in the edition its title names.
  if (!number->year) {
    if (std::optional<StandardNumber> edition = edition_in_title(*number, row.title)) return edition;
  }
  return number;
}

bool number_before(const StandardNumber& a, const StandardNumber& b) {
  if (a.code != b.code) return a.code < b.code;
  if (a.number != b.number) return number_parts(a.number) < number_parts(b.number);
  return a.year.value_or(-1) < b.year.value_or(-1);
}

std::vector<HeldStandard> held_standards(const FolderIndex& index, const std::filesystem::path& folder) {
  const std::vector<bool> latest = latest_row_flags(index);
  std::vector<HeldStandard> held;
  std::map<std::pair<std::string, std::string>, size_t> places;  // code and number -> place in held
  for (size_t i = 0; i < index.files.size(); ++i) {
    const SavedFile& row = index.files[i];
    // Files in force lie in the folder itself; 已被代替/ holds the replaced ones.
    const bool in_subfolder = bare_file_name(row.file_name).size() != row.file_name.size();
    if (!latest[i] || row.replaced() || in_subfolder || !is_plain_file_entry(folder / path_from_utf8(row.file_name))) continue;
    const std::optional<StandardNumber> number = row_number(row);
    if (!number) continue;
    const auto [place, added] = places.try_emplace(std::make_pair(number->code, number->number), held.size());
    if (added) {
      held.push_back({*number, {row}});
      continue;
    }
    HeldStandard* same = &held[place->second];
    if (number->year.value_or(-1) >= same->number.year.value_or(-1)) {
      // A later row of the same edition, or a newer edition, leads.
      same->number = *number;
      same->rows.insert(same->rows.begin(), row);
    } else {
      same->rows.push_back(row);
    }
  }
  std::sort(held.begin(), held.end(),
            [](const HeldStandard& a, const HeldStandard& b) { return number_before(a.number, b.number); });
  return held;
}

}  // namespace tolvaren
