#include "app/window/program.h"

#include <QApplication>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "download/file_size_signal.h"
#include "app/handlers.h"
#include "app/window/program_arguments.h"
#include "app/program_definition.h"
#include "app/program_network.h"
#include "files/file_system.h"
#include "app/shared_state.h"
#include "settings/site_host.h"
#include "app/texts.h"
#include "app/window/handler_wiring.h"
#include "app/window/main_window.h"
#include "app/window/message_box.h"
#include "app/window/qt_main_view.h"
#include "app/window/font_warm_up.h"
#include "app/window/qt_translations.h"
#include "app/window/ui_font.h"
#include "text/charset.h"

namespace tolvaren {
namespace {

void exit_routine() {
  g_selected_link = Text();
  std::fflush(stdout);
  std::fflush(stderr);
}

// A refused setting, said in the program's message box as well: a program started from the
// desktop menu has no terminal to show the line on standard error. The toolkit gets the
// arguments as they came (e.g. -platform).
void show_refusal_box(int argc, char** argv, const std::string& utf8_text) {
  QApplication app(argc, argv);
  const QtTranslations qt_texts;
  apply_cjk_ui_font();
  show_info_box(QString::fromStdString(utf8_text));
}

}  // namespace

void run_program(int argc, char** argv, const std::function<void(MainWindow&)>& after_show) {
  // The site is chosen before the window exists and before any worker can ask for it; help,
  // version and a refused value end the program here, without a window.
  ProgramStart start = parse_program_arguments(std::vector<std::string>(argv, argv + argc),
                                               process_environment(), std::cout, std::cerr);
  if (start.exit_code) {
    std::cout.flush();
    std::cerr.flush();
    if (!start.refusal_box.empty()) show_refusal_box(argc, argv, start.refusal_box);
    std::exit(*start.exit_code);
  }
  set_site_host(start.site);
  set_program_proxy(window_proxy(start.proxy));
  set_program_delay(std::chrono::milliseconds(std::llround(start.delay_seconds * 1000)));
  set_program_definition(std::move(start.definition),
                         start.definition_file ? std::optional(path_from_utf8(*start.definition_file))
                                               : std::nullopt);
  // The toolkit gets what is left; it keeps pointers to these for the program's lifetime.
  static std::vector<std::string> toolkit_arguments;
  static std::vector<char*> toolkit_argv;
  toolkit_arguments = std::move(start.rest);
  for (std::string& argument : toolkit_arguments) toolkit_argv.push_back(argument.data());
  toolkit_argv.push_back(nullptr);
  static int toolkit_argc = 0;
  toolkit_argc = static_cast<int>(toolkit_arguments.size());

  // A download that reaches the file-size limit fails with "cannot write the file" instead of
  // ending the program.
  ignore_file_size_signal();

  // The font configuration and the GBK tables are needed by the window's first texts. Loading
  // them while the application connects to the display shortens the start; Qt uses the same
  // (current) font configuration, and the converter keeps its loaded tables. Joined before the
  // first font is needed, so the configuration is never built twice.
  std::jthread warm_up([] {
    warm_up_font_configuration();
    gbk_to_utf16(texts::kPlaceholder);
  });

  QApplication app(toolkit_argc, toolkit_argv.data());
  QApplication::setApplicationName(QStringLiteral("tolvaren"));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tolvaren.Tolvaren"));
  set_fatal_reporter(&report_fatal_in_box);
  const QtTranslations qt_texts;
  warm_up.join();
  apply_cjk_ui_font();

  MainWindow window;
  QtMainView view(window);
  connect_handlers(window, view);
  // Message boxes of workers may still be open: closing the main window ends the program anyway.
  QObject::connect(&window, &MainWindow::closing, &app, &QCoreApplication::quit);

  on_window_created(view);
  window.show();
  if (after_show) after_show(window);

  const int exit_code = QApplication::exec();
  // Ends at once after this routine, without the static destructors that running workers may
  // still need.
  exit_routine();
  std::_Exit(exit_code);
}

}  // namespace tolvaren
