// The site check in the window: a dialog that runs the check on a thread of its own and shows
// the report as text the user can select and copy (for a bug report). The GUI thread only waits
// for the thread when the dialog goes, and the check's cancel flag makes that wait short.
#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <string>
#include <memory>
#include <thread>

#include "site/site_check.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tolvaren {

class MainView;

class SiteCheckDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts the check at once; `options.cancel` is the dialog's own.
  // `definition` is the one the check reads the site with (none: the built-in one).
  explicit SiteCheckDialog(SiteCheckOptions options, QWidget* parent = nullptr,
                           std::shared_ptr<const SiteDefinition> definition = nullptr);
  ~SiteCheckDialog() override;  // cancels the check and waits for its thread

  static constexpr const char* kTitle = "检查网站";
  static constexpr const char* kRunningText = "正在检查网站…";
  static constexpr const char* kPassedText = "每一步都通过了。";
  static constexpr const char* kFailedText = "有一步没有通过；复制报告可附在问题报告中。";
  // A keyword the user typed that finds nothing says so: the site answered, the later steps
  // had no hit to follow. %1 is the keyword.
  static constexpr const char* kKeywordFoundNothingText =
      "关键词“%1”没有搜索到结果，后面几步无从检查；请换一个关键词（或清空搜索框）再检查。";
  static constexpr const char* kCopyText = "复制报告";
  static constexpr const char* kCloseText = "关闭";
  static constexpr const char* kUpdateText = "更新网站定义";
  static constexpr const char* kUpdatingText = "正在更新网站定义…";
  static constexpr const char* kUpdatedText = "网站定义已更新为“%1”，序号 %2；请再检查一次。";
  static constexpr const char* kNotUpdatedText = "网站定义没有更新：%1";

  QLabel* summary() const { return summary_; }
  QPlainTextEdit* report() const { return report_; }
  QPushButton* copy_button() const { return copy_; }
  QLabel* definition_label() const { return definition_; }
  // Shown when a step fails and the settings name a definition_url=.
  QPushButton* update_button() const { return update_; }
  bool finished() const { return finished_; }

 signals:
  // The check has ended and the report shows it (on the GUI thread).
  void check_finished();
  // An update asked for with the update button has ended (on the GUI thread).
  void update_finished();

 private:
  void show_result(const SiteCheck& check);
  void start_update();

  QLabel* summary_;
  QPlainTextEdit* report_;
  QPushButton* copy_;
  QPushButton* close_;
  QLabel* definition_;
  QPushButton* update_;
  std::shared_ptr<const SiteDefinition> definition_in_force_;
  PageFetchLimits limits_;
  bool finished_ = false;
  const std::string keyword_;  // the keyword searched for, UTF-8
  std::atomic<bool> cancel_{false};
  std::thread update_thread_;
  std::thread thread_;  // last: it stops before the rest goes
};

// Opens the dialog for the view's site, searching for the search box's keyword (the default
// keyword while the box is empty or shows its hint). GUI thread only.
SiteCheckDialog* open_site_check(QWidget* parent, MainView& view);

}  // namespace tolvaren
