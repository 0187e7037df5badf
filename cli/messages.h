// tolvaren-cli's words for a person, in the language of the run (settings/message_language.h): every
// such text is written in English inside _() (or _n() for a count) and translated through the
// catalogue po/zh_CN.po, which the build compiles into the program. What programs read (the TSV
// of search and resolve, --json, the index, exit codes) never passes through here.
//
// A message's arguments are %1 ... %9 (Qt's notation, which xgettext --qt marks and msgfmt
// checks): a translation may put them in another order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "settings/message_language.h"

namespace tolvaren::cli {

// Makes `language` the language of every message from now on, on every thread. Set once at the
// start of a run, before any thread of the run starts.
void use_message_language(MessageLanguage language);
MessageLanguage message_language();

// The translation of the English `msgid`; the msgid itself in English or when the catalogue
// lacks it.
std::string _(std::string_view msgid);

// The form of a message for the count `n`: `singular` or `plural` in English.
std::string _n(std::string_view singular, std::string_view plural, unsigned long n);

// Marks a msgid for the catalogue without translating it (for tables); _() translates it later.
constexpr const char* N_(const char* msgid) { return msgid; }

// `message` with %1 ... %9 replaced by the arguments in order (a number past them stays).
std::string fill(std::string_view message, std::initializer_list<std::string_view> arguments);

}  // namespace tolvaren::cli
