// A message catalogue in GNU gettext's binary .mo format, read from bytes in memory (the
// catalogue that the build compiles into the program). Only what tolvaren-cli needs: plain
// messages and plural ones, looked up by their English msgid.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

namespace tolvaren::cli {

class MoCatalogue {
 public:
  // Reads a .mo image of either byte order. `bytes` must outlive the catalogue. nullopt when
  // the bytes are not a .mo file or an entry points outside them.
  static std::optional<MoCatalogue> parse(std::string_view bytes);

  // The translation of `msgid`; nullopt when the catalogue has none (an empty one counts as none).
  std::optional<std::string_view> find(std::string_view msgid) const;

  // The translation of a plural message for the count `n`: the only form where the catalogue's
  // Plural-Forms says nplurals=1, else the first form for n == 1 and the second for any other
  // (the rule of English and the languages shaped like it). nullopt when the catalogue lacks it.
  std::optional<std::string_view> find_plural(std::string_view singular, std::string_view plural,
                                              unsigned long n) const;

  size_t size() const { return messages_.size(); }

 private:
  std::unordered_map<std::string_view, std::string_view> messages_;  // msgid -> msgstr
  bool one_form_ = false;  // the header says nplurals=1
};

}  // namespace tolvaren::cli
