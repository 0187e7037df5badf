#include "cli/cli11_words.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/messages.h"

namespace tolvaren::cli {

namespace {

// The text after `prefix` when `text` starts with it.
std::optional<std::string_view> after(std::string_view text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  return text.substr(prefix.size());
}

// The text before `suffix` when `text` ends with it.
std::optional<std::string_view> before(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size() || text.substr(text.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  return text.substr(0, text.size() - suffix.size());
}

// Terminal columns of UTF-8 text: two for a CJK character (a lead byte of E3 and up starts the
// wide ones the help uses), one for any other.
size_t columns(std::string_view text) {
  size_t count = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;
    count += byte >= 0xE3 ? 2 : 1;
  }
  return count;
}

// CLI11's formatter, but padding an option's name to the description's column by terminal
// columns instead of bytes, so that Chinese value names keep the descriptions aligned.
class AlignedFormatter : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool is_positional) const override {
    const std::string name =
        "  " + make_option_name(option, is_positional) + make_option_opts(option);
    const std::string description = make_option_desc(option);
    const size_t width = get_column_width();
    const std::string indent(width, ' ');
    std::string text = name;
    const size_t used = columns(name);
    if (!description.empty()) {
      text += used >= width ? "\n" + indent : std::string(width - used, ' ');
      for (const char c : description) {
        text += c;
        if (c == '\n') text += indent;
      }
    }
    return text + "\n";
  }
};

void use_in(CLI::App& app, const std::shared_ptr<AlignedFormatter>& formatter) {
  app.formatter(formatter);
  app.set_help_flag("-h,--help", _("Print this help message and exit"));
  for (CLI::Option* option : app.get_options()) {
    if (option->get_group() == "Options") option->group(_("Options"));
  }
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
    if (sub->get_group() == "Subcommands") sub->group(_("Subcommands"));
    use_in(*sub, formatter);
  }
}

// For a word where `app` expects one of its subcommands: that it knows no such command, and
// which it knows. nullopt when a subcommand was given or the word is an option.
std::optional<std::string> unknown_subcommand_text(const CLI::App& app) {
  if (!app.get_subcommands().empty()) return std::nullopt;
  const std::vector<const CLI::App*> known = app.get_subcommands([](const CLI::App*) { return true; });
  const std::vector<std::string> rest = app.remaining();
  if (known.empty() || rest.empty() || rest.front().empty() || rest.front().front() == '-') return std::nullopt;
  std::string names;
  for (const CLI::App* sub : known) names += (names.empty() ? "" : _(", ")) + sub->get_name();
  return fill(_("unknown command: %1 (the commands are %2)"), {rest.front(), names});
}

}  // namespace

void use_message_language_in_cli11(CLI::App& app) {
  const auto formatter = std::make_shared<AlignedFormatter>();
  formatter->label("Usage", _("Usage"));
  formatter->label("OPTIONS", _("OPTIONS"));
  formatter->label("SUBCOMMAND", _("SUBCOMMAND"));
  formatter->label("Positionals", _("Positionals"));
  formatter->label("REQUIRED", _("REQUIRED"));
  formatter->label("TEXT", _("TEXT"));
  formatter->label("INT", _("INT"));
  formatter->label("Excludes", _("Excludes"));
  formatter->label("Needs", _("Needs"));
  formatter->label("Env", _("Env"));
  use_in(app, formatter);
  app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
    std::string text = unknown_subcommand_text(*failed).value_or(parse_error_text(error)) + "\n";
    if (const CLI::Option* help = failed->get_help_ptr()) {
      text += fill(_("Run with %1 for more information."), {help->get_name()}) + "\n";
    }
    return text;
  });
}

std::string parse_error_text(const CLI::Error& error) {
  const std::string_view what = error.what();
  if (const auto rest = after(what, "The following argument was not expected: ")) {
    return fill(_("This argument was not expected: %1"), {*rest});
  }
  if (const auto rest = after(what, "The following arguments were not expected: ")) {
    return fill(_("These arguments were not expected: %1"), {*rest});
  }
  if (what == "A subcommand is required") return _("A subcommand is required");
  if (const auto rest = after(what, "Could not convert: ")) {
    return fill(_("Not a valid value: %1"), {*rest});
  }
  if (const auto rest = before(what, " is required")) return fill(_("%1 is required"), {*rest});
  if (const auto missing = before(what, " missing")) {
    // "NAME: 1 required TYPE missing": an option without its value.
    const size_t colon = missing->find(": ");
    if (colon != std::string_view::npos) {
      return fill(_("%1 needs a value"), {missing->substr(0, colon)});
    }
  }
  return std::string(what);
}

}  // namespace tolvaren::cli
