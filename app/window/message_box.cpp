#include "app/window/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "app/texts.h"
#include "app/window/gui_call.h"
#include "app/worker_thread.h"
#include "text/charset.h"

namespace tolvaren {
namespace {

QMessageBox* new_info_box(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::NoIcon,
                              QString::fromStdU16String(gbk_to_utf16(texts::kMessageCaption)),
                              text, QMessageBox::Ok);
  // Texts may quote the site (a link, a title): never read as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

// Waits for `dismissed` while polling the caller's stop flag, so a stopped worker returns.
void wait_until_dismissed(const std::future<void>& dismissed) {
  using namespace std::chrono_literals;
  while (dismissed.wait_for(50ms) != std::future_status::ready) {
    if (current_worker_stopped()) return;
  }
}

}  // namespace

void show_info_box(const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || current_worker_stopped()) return;
  if (QThread::currentThread() == app->thread()) {
    QMessageBox* box = new_info_box(text);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->exec();
    delete box;
    return;
  }
  // The promise is shared by the queued call and the box's connection; whichever drops it last
  // makes the future ready, so the caller also returns when the box never gets shown.
  auto dismissed = std::make_shared<std::promise<void>>();
  std::future<void> done = dismissed->get_future();
  queue_on_gui_thread(
      app,
      [text, dismissed]() mutable {
        QMessageBox* box = new_info_box(text);
        box->setWindowModality(Qt::NonModal);  // a message box is application-modal by default
        QObject::connect(box, &QMessageBox::finished, box, [dismissed] { dismissed->set_value(); });
        box->show();
        dismissed.reset();
      },
      Qt::QueuedConnection);
  dismissed.reset();
  wait_until_dismissed(done);
}

void report_fatal_in_box(std::string_view gbk_what) {
  const std::u16string what = gbk_to_utf16(gbk_what);
  const QString text = what.empty() ? QString::fromLatin1(gbk_what.data(), gbk_what.size())
                                    : QString::fromStdU16String(what);
  std::fprintf(stderr, "tolvaren: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  show_info_box(text);
}

}  // namespace tolvaren
