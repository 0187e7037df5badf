// Content-Disposition parsing: a small parameter scanner (quoted strings may hold ";" and "\"),
// then the extended and the plain file-name forms.
#include "download/content_disposition.h"

#include <map>

#include "download/file_name.h"
#include "text/charset.h"

namespace tolvaren {

namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The parameters after the disposition type, names lower-cased, quoted values unquoted. The
// first occurrence of a name wins.
std::map<std::string, std::string> parameters(std::string_view value) {
  std::map<std::string, std::string> found;
  size_t i = value.find(';');
  while (i != std::string_view::npos && i < value.size()) {
    ++i;  // past ';'
    const size_t equals = value.find_first_of("=;", i);
    if (equals == std::string_view::npos || value[equals] == ';') {
      i = equals;
      continue;
    }
    const std::string name = lower_ascii(trim(value.substr(i, equals - i)));
    size_t j = equals + 1;
    while (j < value.size() && (value[j] == ' ' || value[j] == '\t')) ++j;
    std::string parameter;
    if (j < value.size() && value[j] == '"') {
      for (++j; j < value.size() && value[j] != '"'; ++j) {
        if (value[j] == '\\' && j + 1 < value.size()) ++j;
        parameter += value[j];
      }
      i = value.find(';', j);
    } else {
      const size_t end = value.find(';', j);
      parameter = std::string(trim(value.substr(j, end == std::string_view::npos ? end : end - j)));
      i = end;
    }
    found.emplace(name, std::move(parameter));
  }
  return found;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// "charset'language'percent-encoded" as UTF-8; empty when malformed.
std::string decode_extended_value(std::string_view value) {
  const size_t first = value.find('\'');
  const size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
  if (second == std::string_view::npos) return {};
  const std::string charset = lower_ascii(trim(value.substr(0, first)));
  const std::string bytes = percent_decode(value.substr(second + 1));
  if (charset == "iso-8859-1" || charset == "latin1") return latin1_to_utf8(bytes);
  if (charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "cp936") {
    return gbk_to_utf8(bytes);
  }
  // UTF-8 as declared, and any other label: take what the bytes are.
  return name_bytes_to_utf8(bytes);
}

}  // namespace

std::optional<std::string> file_name_from_content_disposition(std::string_view value) {
  const auto found = parameters(value);
  if (const auto extended = found.find("filename*"); extended != found.end()) {
    std::string name = decode_extended_value(extended->second);
    if (!name.empty()) return name;
  }
  if (const auto plain = found.find("filename"); plain != found.end()) {
    // Many servers percent-encode this form too, and send UTF-8 or GBK bytes raw.
    std::string name = name_bytes_to_utf8(percent_decode(plain->second));
    if (!name.empty()) return name;
  }
  return std::nullopt;
}

std::string suggested_file_name(std::string_view content_disposition, std::string_view address) {
  if (auto name = file_name_from_content_disposition(content_disposition)) {
    std::string clean = sanitize_file_name(*name);
    if (clean != kFallbackFileName || *name == kFallbackFileName) return clean;
  }
  return sanitize_file_name(file_name_from_address(address));
}

}  // namespace tolvaren
