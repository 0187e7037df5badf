/*
 * Keeps the demo catalogue in a function-local static vector that is built on first use, and
 * answers lookups and keyword searches over it. add_standard appends to that same vector.
 * find_standard and search_catalogue return pointers into it, and an append can reallocate the
 * vector and leave those pointers dangling. For that reason, entries are added before the site
 * starts.
 */
#include "tools/demo_site/catalogue.h"

#include <algorithm>
#include <cctype>

namespace tolvaren::demo {

namespace {

std::vector<Standard>& entries() {
  static std::vector<Standard> entries = {
      {1001, "GB/T 90001-2020", "示例混凝土强度检验方法", "2020-03-01"},
      {1002, "GB 90012-2018", "虚构建筑防火通用规范", "2018-07-15"},
      {1003, "GB/T 90023-2021", "国家示范住宅通风设计规范", "2021-05-20"},
      {1004, "JGJ/T 9104-2017", "演示钢结构焊接技术规程", "2017-11-01"},
      {1005, "GB 90035-2022", "国家虚构电气安全要求", "2022-01-10"},
      {1006, "DB99/T 1006-2019", "示例城市道路照明标准", "2019-09-09"},
      {1007, "GB/T 90047-2016", "Sample Concrete Mix Design Guide", "2016-04-04"},
      {1008, "CJJ/T 9008-2023", "演示给水排水管道工程规程", "2023-02-28"},
      {1009, "GB/T 90059-2015", "示例木结构设计规范", "2015-06-30"},
      {1010, "JGJ 9110-2020", "Demo Curtain Wall Engineering Code", "2020-12-12"},
      {1011, "GB 90061-2019", "虚构建筑节能设计标准", "2019-10-01"},
      {1012, "GB/T 90072-2018", "示例室内空气质量检测方法", "2018-08-08"},
      {1013, "DB99/T 1013-2021", "演示海绵城市建设技术导则", "2021-03-15"},
      {1014, "GB/T 90083-2024", "国家示例地基基础检测规范", "2024-01-01"},
      {1015, "T/DEMO 015-2022", "Fictional Test Standard for Bridge Bearings", "2022-06-06"},
  };
  return entries;
}

}  // namespace

const std::vector<Standard>& catalogue() { return entries(); }

void add_standard(Standard standard) { entries().push_back(std::move(standard)); }

// A linear scan that returns the first entry with the id. main gives every --extra-standard the id
// 1099, so if the flag is repeated, only the first of those entries is ever found.
const Standard* find_standard(int id) {
  for (const Standard& s : catalogue()) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

namespace {

// Folding only ASCII letters keeps the UTF-8 bytes of Chinese text intact.
std::string fold_ascii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

std::vector<const Standard*> search_catalogue(std::string_view keyword_utf8) {
  std::vector<const Standard*> hits;
  // Every built-in title has a space between number and name, so a keyword of " " lists all of
  // them. The site's front page relies on this.
  if (keyword_utf8.empty()) return hits;
  const std::string wanted = fold_ascii(keyword_utf8);
  for (const Standard& s : catalogue()) {
    // Each title is folded again on every search, so a search costs a pass over every title.
    if (fold_ascii(s.title()).find(wanted) != std::string::npos) hits.push_back(&s);
  }
  return hits;
}

}  // namespace tolvaren::demo
