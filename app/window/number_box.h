// The number box: where the user pastes, types or loads a list of standard numbers to download,
// one a line (site/number_list.h reads it, as tolvaren-cli's --numbers). When the user asks to
// download, lines without a number are named in the box first; asking again downloads the rest.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "site/standard_number.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tolvaren {

class NumberBox : public QDialog {
  Q_OBJECT

 public:
  explicit NumberBox(QWidget* parent = nullptr);

  static constexpr const char* kTitle = "按编号下载";
  static constexpr const char* kHelpText =
      "每行一个标准编号，例如 GB 50016-2014 或 JGJ 3；不写年份时下载最新的版本。"
      "空行和以 # 开头的行不读。按 Ctrl+Enter 下载。";
  static constexpr const char* kLoadText = "从文件载入…";
  static constexpr const char* kDownloadText = "下载…";
  static constexpr const char* kCancelText = "取消";
  // A loaded file is read up to this size: a list of numbers is a few KiB.
  static constexpr qint64 kMaxFileBytes = 1 << 20;
  // The skipped lines named in the box, at most; the rest are counted.
  static constexpr int kShownSkippedLines = 5;
  // Said under the named lines.
  static constexpr const char* kSkippedHint = "再按一次“下载…”跳过这些行，下载其余的编号。";

  QPlainTextEdit* editor() const { return editor_; }
  QLabel* problem() const { return problem_; }
  QPushButton* load_button() const { return load_; }
  QPushButton* download_button() const { return download_; }

  // The numbers to download, in order and each once; valid once accepted.
  const std::vector<StandardNumber>& numbers() const { return numbers_; }

  // Appends the lines of the file at `path` (UTF-8, UTF-16 or GBK, see text_file_to_utf8) to the
  // list; false, with the reason shown, when it cannot be read.
  bool load_file(const QString& path);

  // Reads the list: accepts the box when it holds numbers; names the lines without one and
  // stays open, the first time for this text; stays open and says why when it holds none.
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void say(const QString& problem);

  QPlainTextEdit* editor_;
  QLabel* problem_;
  QPushButton* load_;
  QPushButton* download_;
  std::vector<StandardNumber> numbers_;
  QString named_skips_of_;  // the text whose skipped lines the box has named
};

}  // namespace tolvaren
