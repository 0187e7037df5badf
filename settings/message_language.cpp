/*
 * Picks the message language from the locale variables. The locale is the first non-empty of
 * LC_ALL, LC_MESSAGES and LANG, else the system language; the LANGUAGE entries are then tried
 * before the locale itself.
 */
#include "settings/message_language.h"

#include <optional>

namespace tolvaren {

namespace {

std::string_view variable(const EnvironmentLookup& env, const char* name) {
  const char* value = env(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

bool is_c_locale(std::string_view locale) {
  // "C.UTF-8" matches the "C." prefix, and the empty string also counts, so having no locale at
  // all gives English.
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.";
}

// The language of a locale name "ll[_CC][.codeset][@modifier]" when tolvaren-cli speaks it.
std::optional<MessageLanguage> spoken(std::string_view locale) {
  // The language is the part before the first '_', '.' or '@'; e.g. "zh_CN.UTF-8" gives "zh",
  // while a bare "en" is taken whole because find_first_of returns npos.
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  if (language == "zh") return MessageLanguage::chinese;
  if (language == "en") return MessageLanguage::english;
  return std::nullopt;
}

}  // namespace

MessageLanguage choose_message_language(const EnvironmentLookup& env,
                                        std::string_view system_language) {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = variable(env, name);
    if (!locale.empty()) break;
  }
  if (locale.empty()) locale = system_language;
  if (is_c_locale(locale)) return MessageLanguage::english;
  std::string_view languages = variable(env, "LANGUAGE");
  while (!languages.empty()) {
    const size_t colon = languages.find(':');
    if (const auto language = spoken(languages.substr(0, colon))) return *language;
    languages = colon == std::string_view::npos ? std::string_view() : languages.substr(colon + 1);
  }
  return spoken(locale).value_or(MessageLanguage::english);
}

}  // namespace tolvaren
