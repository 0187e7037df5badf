/*
 * Translates the program's messages. use_message_language sets a process-wide atomic language.
 * While that language is Chinese, _ and _n look each message up in the embedded catalogue; when
 * there is no catalogue or no entry, they give back the English text. fill then puts arguments
 * into the chosen text.
 */
#include "cli/messages.h"

#include <atomic>
#include <optional>

#include "cli/mo_catalogue.h"

// The bytes of po/zh_CN.po as msgfmt compiles it, written into a source file by the build.
extern const unsigned char kTolvarenChineseCatalogue[];
extern const size_t kTolvarenChineseCatalogueSize;

namespace tolvaren::cli {

namespace {

std::atomic<MessageLanguage> g_language{MessageLanguage::english};

// The Chinese catalogue, read on first use; nullptr for English.
const MoCatalogue* catalogue() {
  if (g_language.load() != MessageLanguage::chinese) return nullptr;
  // The function-local static parses the catalogue once, on the first Chinese lookup; a catalogue
  // that fails to parse leaves every message in English.
  static const std::optional<MoCatalogue> chinese = MoCatalogue::parse(std::string_view(
      reinterpret_cast<const char*>(kTolvarenChineseCatalogue), kTolvarenChineseCatalogueSize));
  return chinese ? &*chinese : nullptr;
}

}  // namespace

void use_message_language(MessageLanguage language) { g_language.store(language); }

MessageLanguage message_language() { return g_language.load(); }

std::string _(std::string_view msgid) {
  if (const MoCatalogue* messages = catalogue()) {
    if (const auto translation = messages->find(msgid)) return std::string(*translation);
  }
  return std::string(msgid);
}

std::string _n(std::string_view singular, std::string_view plural, unsigned long n) {
  if (const MoCatalogue* messages = catalogue()) {
    if (const auto translation = messages->find_plural(singular, plural, n)) {
      return std::string(*translation);
    }
  }
  // In English, n of 1 takes the singular; any other n, 0 included, takes the plural.
  return std::string(n == 1 ? singular : plural);
}

std::string fill(std::string_view message, std::initializer_list<std::string_view> arguments) {
  std::string text;
  text.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    const char next = i + 1 < message.size() ? message[i + 1] : '\0';
    if (c == '%' && next >= '1' && next <= '9' &&
               static_cast<size_t>(next - '1') < arguments.size()) {
      text += *(arguments.begin() + (next - '1'));
      ++i;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace tolvaren::cli
