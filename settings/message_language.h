// The language the programs speak to a person on a terminal (tolvaren-cli, and the window
// program's --help): Chinese under a Chinese locale, English under any other.
// Chosen from the environment as gettext chooses a catalogue, so that the window's desktop and
// the terminal agree; the platform adds the user's own language where no variable names one.
#pragma once

#include <string>
#include <string_view>

#include "settings/config_path.h"

namespace tolvaren {

enum class MessageLanguage { english, chinese };

// The locale of messages is the first set of LC_ALL, LC_MESSAGES and LANG, else
// `system_language`. "C", "POSIX" and "C.<codeset>" (or nothing at all) give English, whatever
// LANGUAGE says. Otherwise the entries of LANGUAGE (a colon-separated list), then the locale,
// are tried in order: the first whose language is "zh" or "en" decides; entries naming a
// language without a catalogue are passed over, as gettext passes them over. English when none
// decides.
MessageLanguage choose_message_language(const EnvironmentLookup& env,
                                        std::string_view system_language);

// The user's language as the system keeps it apart from the environment, as a locale name
// ("zh_CN", "en_US"); empty where the environment is the only source (POSIX systems). On
// Windows: the user's display language.
std::string system_language();

}  // namespace tolvaren
