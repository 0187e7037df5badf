/*
 * Builds the --site help texts in English or Chinese and turns choose_site's result into what a
 * program reports at start.
 */
#include "settings/site_option.h"

#include "settings/config_path.h"
#include "settings/site_host.h"

namespace tolvaren {

std::string site_option_help(MessageLanguage language) {
  if (language == MessageLanguage::chinese) {
    return "网站的 HOST[:PORT]，例如 example.org 或 127.0.0.1:8765（不能是 IPv6 地址）";
  }
  return "The site's HOST[:PORT], e.g. example.org or 127.0.0.1:8765 (no IPv6 address)";
}

std::string site_sources_help(MessageLanguage language) {
  // When there is no default place, the "(default ...)" part is left out of both languages.
  const std::string default_place = config_file_default_place();
  if (language == MessageLanguage::chinese) {
    return "网站取以下各项中第一个设置了的：--site、环境变量 TOLVAREN_SITE、\n" + config_file_place() +
           (default_place.empty() ? "" : "（默认 " + default_place + "）") + " 中的 site= 行、\n内置的 " +
           built_in_site_host() + "。";
  }
  return "The site is the first that is set of: --site, the TOLVAREN_SITE environment variable,\n"
         "a site= line in " + config_file_place() + (default_place.empty() ? "" : " (default " + default_place + ")") +
         ",\nthe built-in " + built_in_site_host() + ".";
}

ProgramSite start_site(std::string_view program, const std::optional<std::string>& flag,
                       const EnvironmentLookup& env) {
  // The built-in host is the last fallback. start_site does not call set_site_host.
  const SiteChoice choice = choose_site(flag, env, built_in_site_host());
  ProgramSite site;
  if (choice.ok()) {
    site.host = choice.host;
  } else {
    // The refusal gets the program's name in front and a line end, so ok() only tests whether it
    // is empty.
    site.refusal = std::string(program) + ": " + choice.error + "\n";
    site.settings_unreadable = choice.settings_unreadable;
  }
  return site;
}

}  // namespace tolvaren
