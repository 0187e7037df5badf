/*
 * Turns the command line into a ProgramStart by parsing --site, --definition, help and version
 * with CLI11, and leaves every other argument for the window toolkit. It then chooses the site,
 * then the network settings, then the site definition, and stops at the first refusal with an exit
 * code. Refusals that come from the environment or the settings file also get the text of a
 * message box. On success exit_code stays unset, and site, proxy, delay, definition and rest are
 * filled.
 */
#include "app/window/program_arguments.h"

#include <CLI/CLI.hpp>

#include <memory>

#include "build_version.h"
#include "app/program_definition.h"
#include "files/file_system.h"
#include "settings/message_language.h"
#include "settings/network_option.h"
#include "settings/settings_file.h"
#include "settings/site_option.h"

namespace tolvaren {

namespace {

// Why the settings file cannot be read, in the window's words.
std::string settings_failure_words(const SettingsRead& read) {
  switch (read.failure) {
    case SettingsReadFailure::not_plain: return "它不是普通文件";
    case SettingsReadFailure::too_big:
      // The shift by 20 divides by 1,048,576, so a limit of 4,194,304 bytes reads "4 MiB"; any
      // remainder below a whole MiB is dropped.
      return "它大于 " + std::to_string(kMaxSettingsBytes >> 20) + " MiB";
    case SettingsReadFailure::unreadable: return "无法读取（" + describe_settings_failure(read) + "）";
    case SettingsReadFailure::none: break;
  }
  // `none`, or any value outside the enum, gives an empty reason.
  return "";
}

// The message box of a refused start: the settings file and why it cannot be read, or the
// refused value as the line on standard error says it (without the program's name).
std::string refusal_box_text(const std::string& refusal, bool settings_unreadable,
                             const EnvironmentLookup& env) {
  // The file is read a second time here only to name the reason; if that read succeeds, the
  // refusal line below is used instead.
  if (settings_unreadable) {
    const std::filesystem::path file = config_file_path(env);
    const SettingsRead read = read_settings_file(file);
    if (!read.ok()) {
      return "无法读取设置文件，程序无法启动。\n\n文件：" + file.string() + "\n原因：" +
             settings_failure_words(read);
    }
  }
  std::string line = refusal;
  // Only a leading "tolvaren: " is removed, and so are trailing line breaks, so "tolvaren: bad
  // value\n" becomes "bad value".
  if (line.starts_with("tolvaren: ")) line.erase(0, std::string_view("tolvaren: ").size());
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return "设置有误，程序无法启动。\n\n" + line;
}

}  // namespace

ProgramStart parse_program_arguments(const std::vector<std::string>& arguments,
                                     const EnvironmentLookup& env, std::ostream& out,
                                     std::ostream& err) {
  ProgramStart start;
  // An empty argument list still yields a program name, which later becomes the first entry of
  // `rest`.
  const std::string name = arguments.empty() ? "tolvaren" : arguments.front();
  // The help speaks the terminal's language; the window itself speaks Chinese.
  const MessageLanguage language = choose_message_language(env, system_language());
  const bool chinese = language == MessageLanguage::chinese;
  CLI::App app(chinese ? "在标准文献网站上搜索，列出结果并解析其下载地址。\n" + site_sources_help(language) +
                             "\n同一文件的 proxy= 行设定每个请求所经的代理服务器（没有或为空：不用代理；\n"
                             "不读环境变量 http_proxy 之类），request_delay= 行设定两次请求网站之间\n"
                             "至少相隔的秒数。其他选项交给窗口工具包。"
                       : "Searches a standards-document site, lists the hits and resolves their download "
                         "addresses.\n" +
                             site_sources_help(language) +
                             "\nThe same file's proxy= line sets the proxy of every request (without it, "
                             "or empty: none;\nthe environment's http_proxy and the like are not used), "
                             "its request_delay= line the least\nseconds between two requests to the site. "
                             "Other options go to the window toolkit.",
               "tolvaren");
  // Without this, an option meant for the toolkit would raise a ParseError; with it, such options
  // are kept in remaining() for `rest`.
  app.allow_extras();
  app.set_help_flag("-h,--help", chinese ? "显示本帮助并退出" : "Print this help message and exit");
  app.set_version_flag("--version", std::string("tolvaren ") + TOLVAREN_VERSION,
                       chinese ? "显示程序版本并退出" : "Display program version information and exit");
  std::optional<std::string> site;
  app.add_option(std::string(kSiteOptionName), site, site_option_help(language))->type_name("HOST[:PORT]");
  app.add_option("--definition", start.definition_file,
                 chinese ? "用这个网站定义文件（TOML）读网站，盖过内置的定义；\n它的测试都通过才用"
                         : "Read the site with this definition file (TOML) over the built-in one; it is "
                           "used only when\nits tests pass")
      ->type_name("FILE");
  if (chinese) {
    for (CLI::Option* option : app.get_options()) option->group("选项");
    const auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("Usage", "用法");
    formatter->label("OPTIONS", "选项");
    app.formatter(formatter);
  }

  // CLI11's vector overload of parse takes the arguments in reverse order, so the program name
  // ends up last and pop_back drops it.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  if (!reversed.empty()) reversed.pop_back();  // the program name
  // CallForHelp and CallForVersion derive from ParseError, so they must be caught before it, or
  // help and version would end with code 2.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    start.exit_code = 0;
    return start;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    start.exit_code = 0;
    return start;
  } catch (const CLI::ParseError& error) {
    err << "tolvaren: " << error.what() << "\n";
    start.exit_code = 2;
    return start;
  }

  // start_site receives the --site value when one was given, and nullopt otherwise.
  const ProgramSite chosen = start_site("tolvaren", site, env);
  if (!chosen.ok()) {
    err << chosen.refusal;
    start.exit_code = kSiteRefusedExitCode;
    // A refused --site was typed on a command line, where the line on standard error is seen.
    if (!site) start.refusal_box = refusal_box_text(chosen.refusal, chosen.settings_unreadable, env);
    return start;
  }
  start.site = chosen.host;
  // No command-line overrides are passed, so proxy and delay come only from what start_network
  // reads through `env`; its refusal always gets a message box.
  const ProgramNetwork network = start_network("tolvaren", std::nullopt, std::nullopt, env);
  if (!network.ok()) {
    err << network.refusal;
    start.exit_code = kNetworkRefusedExitCode;
    start.refusal_box = refusal_box_text(network.refusal, false, env);
    return start;
  }
  std::optional<std::filesystem::path> flag;
  // The --definition text is turned from UTF-8 into a path; without the flag, `flag` stays
  // nullopt.
  if (start.definition_file) flag = path_from_utf8(*start.definition_file);
  const DefinitionChoice definition = choose_program_definition(flag, env, TOLVAREN_VERSION);
  // Skipped layers only produce warnings, and the start goes on.
  for (const LayerRefusal& skipped : definition.skipped) {
    err << "tolvaren: warning: the site definition " << skipped.origin
        << " is not used: " << describe_refusal(skipped) << "\n";
  }
  // A refused definition ends with code 2 and no message box.
  if (definition.error) {
    err << "tolvaren: the site definition " << definition.error->origin
        << " is refused: " << describe_refusal(*definition.error) << "\n";
    start.exit_code = 2;
    return start;
  }
  start.definition = definition.definition;
  start.proxy = network.proxy;
  start.delay_seconds = network.delay_seconds;
  // `rest` starts with the program name and is followed by CLI11's leftover arguments in the order
  // it returns them.
  start.rest.push_back(name);
  for (const std::string& extra : app.remaining()) start.rest.push_back(extra);
  return start;
}

}  // namespace tolvaren
