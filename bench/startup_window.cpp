// startup_window: the baseline of the start-up benchmark (bench/compare): the smallest Qt
// Widgets program that shows a window, one empty top-level widget with a title, as large as the
// program's main window. With --chinese-label the window also shows one line of Chinese text,
// which makes Qt load fontconfig and a CJK font before the window is shown, as any Chinese
// window must. Runs until it is killed or its window is closed.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
  const bool chinese_label = argc > 1 && std::strcmp(argv[1], "--chinese-label") == 0;
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("startup_window"));
  window.resize(573, 288);  // the main window's size
  if (chinese_label) {
    auto* label = new QLabel(QStringLiteral("标准文献搜索：请输入关键字"), &window);
    label->move(12, 12);
  }
  window.show();
  return QApplication::exec();
}
