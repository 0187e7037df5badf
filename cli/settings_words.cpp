/*
 * Translates the English refusal lines of the settings layer by recognising their fixed shapes.
 * settings_refusal_words strips the "tolvaren-cli: " prefix and the line end. what_words then
 * matches each known sentence by its literal start and end with cut. The variable parts (the
 * value, where it came from, the problem) go through source_words and problem_words and are filled
 * into a translated template. Any line or part that matches no known shape passes through
 * unchanged, so an unrecognised wording still shows, in English.
 */
#include "cli/settings_words.h"

#include <optional>
#include <string_view>

#include "cli/messages.h"

namespace tolvaren::cli {

namespace {

// What stands between `open` and `close` in `text` (the first `close` after `open`), and what
// follows it; nullopt when `text` does not start with `open` or lacks `close`.
struct Cut {
  std::string_view inside;
  std::string_view rest;
};
// Example: cut("the site \"x\" from --site is refused: …", "the site \"", "\" from ") gives inside
// "x" and rest "--site is refused: …". An `open` longer than `text` fails the prefix comparison,
// because substr only shortens.
std::optional<Cut> cut(std::string_view text, std::string_view open, std::string_view close) {
  if (text.substr(0, open.size()) != open) return std::nullopt;
  const size_t end = text.find(close, open.size());
  if (end == std::string_view::npos) return std::nullopt;
  return Cut{text.substr(open.size(), end - open.size()), text.substr(end + close.size())};
}

// The site value's problem (site_value_problem's words).
std::string problem_words(std::string_view problem) {
  // Entries are matched by exact text, so each must equal settings/ wording byte for byte. N_ only
  // marks them for the catalogue; _ translates the matched one when it is returned.
  static constexpr const char* kProblems[] = {
      N_("the value is empty"),
      N_("a scheme is not allowed"),
      N_("spaces are not allowed"),
      N_("control characters are not allowed"),
      N_("only ASCII host names are allowed"),
      N_("a path is not allowed"),
      N_("user information is not allowed"),
      N_("IPv6 addresses are not supported (a host name that resolves to one is)"),
      N_("the host is missing"),
      N_("an IPv4 address must be four numbers from 0 to 255 without leading zeros, e.g. "
         "127.0.0.1"),
      N_("the host is not a valid host name"),
      N_("the port after ':' is missing"),
      N_("the port is not a number from 1 to 65535 (decimal digits, no leading zero)"),
      N_("it is not a regular file"),
  };
  for (const char* known : kProblems) {
    if (problem == known) return _(known);
  }
  // The one problem that carries a number: "it is larger than 8 MiB" yields inside "8", which is
  // refilled into the translated sentence.
  if (const auto size = cut(problem, "it is larger than ", " MiB")) {
    return fill(_("it is larger than %1 MiB"), {size->inside});
  }
  return std::string(problem);
}

// Where a value came from: "--site", "TOLVAREN_SITE", "the site= line of FILE".
std::string source_words(std::string_view source) {
  // A source starting with '-' (an option such as --site) or one without a space (an environment
  // variable such as TOLVAREN_SITE) is a name and is not translated.
  if (source.substr(0, 1) == "-" || source.find(' ') == std::string_view::npos) {
    return std::string(source);
  }
  for (const char* line : {"the site= line of ", "the proxy= line of ", "the request_delay= line of "}) {
    const std::string_view prefix = line;
    if (source.substr(0, prefix.size()) == prefix) {
      // The setting's name runs from index 4, after "the ", to the next space. For "the proxy=
      // line of " that is substr(4, 10 - 4), giving "proxy=". The file name that follows the
      // prefix is kept as it is.
      const std::string setting(prefix.substr(4, prefix.find(' ', 4) - 4));
      return fill(_("the %1 line of %2"), {setting, source.substr(prefix.size())});
    }
  }
  return std::string(source);
}

std::string what_words(std::string_view what) {
  constexpr std::string_view kExpected =
      " (expected HOST[:PORT], e.g. example.org or 127.0.0.1:8765)";
  if (const auto value = cut(what, "the site \"", "\" from ")) {
    // 13 is the length of " is refused: ", so `problem` starts right after it.
    const size_t refused = value->rest.find(" is refused: ");
    if (refused != std::string_view::npos) {
      std::string_view problem = value->rest.substr(refused + 13);
      // The hint about HOST[:PORT] is dropped from the problem because the translated template
      // adds its own translated copy. The size check keeps a problem that is nothing but the hint.
      if (problem.size() > kExpected.size() &&
          problem.substr(problem.size() - kExpected.size()) == kExpected) {
        problem.remove_suffix(kExpected.size());
      }
      return fill(_("the site \"%1\" from %2 is refused: %3 (expected HOST[:PORT], e.g. "
                    "example.org or 127.0.0.1:8765)"),
                  {value->inside, source_words(value->rest.substr(0, refused)),
                   problem_words(problem)});
    }
  }
  if (const auto file = cut(what, "the settings file ", " cannot be read: ")) {
    return fill(_("the settings file %1 cannot be read: %2"),
                {file->inside, problem_words(file->rest)});
  }
  if (what == "--proxy: not a proxy address") return _("--proxy: not a proxy address");
  if (const auto delay = cut(what, "--delay: ", " is not a number of seconds from 0 to 3600")) {
    return fill(_("--delay: %1 is not a number of seconds from 0 to 3600"), {delay->inside});
  }
  for (const std::string_view ending :
       {std::string_view(" is not a proxy address"),
        std::string_view(" is not a number of seconds from 0 to 3600")}) {
    // The "the " start limits this to settings-file sources ("the proxy= line of FILE"). Requiring
    // more than the ending keeps the source non-empty. The --proxy and --delay option forms are
    // matched above.
    if (what.size() > ending.size() && what.substr(what.size() - ending.size()) == ending &&
        what.substr(0, 4) == "the ") {
      const std::string source = source_words(what.substr(0, what.size() - ending.size()));
      return ending == " is not a proxy address"
                 ? fill(_("%1 is not a proxy address"), {source})
                 : fill(_("%1 is not a number of seconds from 0 to 3600"), {source});
    }
  }
  return std::string(what);
}

}  // namespace

std::string settings_refusal_words(const std::string& refusal) {
  constexpr std::string_view kProgram = "tolvaren-cli: ";
  std::string_view line = refusal;
  // Anything not shaped as "tolvaren-cli: …\n" is returned untouched rather than partly
  // translated.
  if (line.substr(0, kProgram.size()) != kProgram || line.empty() || line.back() != '\n') {
    return refusal;
  }
  line.remove_prefix(kProgram.size());
  // The line end is removed before matching and added back after the translated text.
  line.remove_suffix(1);
  return std::string(kProgram) + what_words(line) + "\n";
}

}  // namespace tolvaren::cli
