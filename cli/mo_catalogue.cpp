// The .mo layout: a header of 32-bit words (magic, revision, count, offset of the msgid table,
// offset of the msgstr table), then per message a (length, offset) pair in each table. A plural
// msgid is "SINGULAR\0PLURAL", its msgstr the forms joined by NULs. The empty msgid holds the
// header, "Plural-Forms: nplurals=N; ..." among its lines.
#include "cli/mo_catalogue.h"

#include <cstdint>
#include <string>

namespace tolvaren::cli {

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;

uint32_t swap_bytes(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xff00) | ((word << 8) & 0xff0000) | (word << 24);
}

class Words {
 public:
  Words(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

  // The 32-bit word at byte `offset`; nullopt past the end.
  std::optional<uint32_t> at(uint64_t offset) const {
    if (offset + 4 > bytes_.size()) return std::nullopt;
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(bytes_[offset + i]);
    return swapped_ ? swap_bytes(word) : word;
  }

  // The string that the (length, offset) pair at `entry` names; nullopt when it leaves the bytes.
  std::optional<std::string_view> string(uint64_t entry) const {
    const std::optional<uint32_t> length = at(entry);
    const std::optional<uint32_t> offset = at(entry + 4);
    if (!length || !offset || uint64_t{*offset} + *length > bytes_.size()) return std::nullopt;
    return bytes_.substr(*offset, *length);
  }

 private:
  std::string_view bytes_;
  bool swapped_;
};

bool says_one_plural_form(std::string_view header) {
  const size_t at = header.find("nplurals=");
  if (at == std::string_view::npos) return false;
  const std::string_view rest = header.substr(at + 9);
  return rest.size() >= 1 && rest[0] == '1' && (rest.size() == 1 || rest[1] < '0' || rest[1] > '9');
}

}  // namespace

std::optional<MoCatalogue> MoCatalogue::parse(std::string_view bytes) {
  if (bytes.size() < 20) return std::nullopt;
  const std::optional<uint32_t> magic = Words(bytes, false).at(0);
  if (magic != kMagic && magic != kMagicSwapped) return std::nullopt;
  const Words words(bytes, magic == kMagicSwapped);
  const std::optional<uint32_t> count = words.at(8);
  const std::optional<uint32_t> originals = words.at(12);
  const std::optional<uint32_t> translations = words.at(16);
  if (!count || !originals || !translations) return std::nullopt;
  MoCatalogue catalogue;
  for (uint64_t i = 0; i < *count; ++i) {
    const std::optional<std::string_view> msgid = words.string(*originals + i * 8);
    const std::optional<std::string_view> msgstr = words.string(*translations + i * 8);
    if (!msgid || !msgstr) return std::nullopt;
    if (msgid->empty()) {
      catalogue.one_form_ = says_one_plural_form(*msgstr);
    } else if (!msgstr->empty()) {
      catalogue.messages_.emplace(*msgid, *msgstr);
    }
  }
  return catalogue;
}

std::optional<std::string_view> MoCatalogue::find(std::string_view msgid) const {
  const auto found = messages_.find(msgid);
  if (found == messages_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string_view> MoCatalogue::find_plural(std::string_view singular,
                                                         std::string_view plural,
                                                         unsigned long n) const {
  std::string key(singular);
  key += '\0';
  key += plural;
  const std::optional<std::string_view> forms = find(key);
  if (!forms) return std::nullopt;
  const size_t form = one_form_ || n == 1 ? 0 : 1;
  size_t start = 0;
  for (size_t i = 0; i < form; ++i) {
    start = forms->find('\0', start);
    if (start == std::string_view::npos) return std::nullopt;
    ++start;
  }
  const std::string_view chosen = forms->substr(start, forms->find('\0', start) - start);
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

}  // namespace tolvaren::cli
