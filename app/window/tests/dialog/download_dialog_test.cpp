// The download dialog driven as a user would: the save dialog with its suggested name, Enter,
// progress, Cancel, Retry, and the main window closing while downloads run.
#include "app/window/open_download_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/window/download_dialog.h"
#include "download/folder_index.h"
#include "download/sha256.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

using testing::RawHttpServer;
using testing::RawRequest;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Binary bytes of no known kind, which any name keeps (text would be refused as no document).
const std::string kContent = std::string("\x01\x02", 2) + std::string(64 * 1024 - 2, 'z');

std::string reply_head(const std::string& status, const std::string& headers) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n";
}

// Answers with the whole body at once and names it report.pdf in Content-Disposition, the name the
// save chooser then offers unless something else takes precedence.
void send_whole(int fd) {
  RawHttpServer::send_all(fd, reply_head("200 OK", "Content-Length: " + std::to_string(kContent.size()) +
                                                       "\r\nContent-Disposition: attachment; filename=\"report.pdf\"\r\n") +
                                  kContent);
}

// Sends the first kilobyte, then one byte every few milliseconds until the client leaves.
void send_slowly(const RawHttpServer& server, int fd) {
  // The head announces the full 65536 bytes although only 1024 follow at first, so the client sees
  // a partial body and can report progress against 64.0 KB.
  RawHttpServer::send_all(fd, reply_head("200 OK", "Content-Length: " + std::to_string(kContent.size()) + "\r\n") +
                                  kContent.substr(0, 1024));
  // Stops at the last byte, when the server is stopping, or when a send fails; at 5 ms a byte the
  // remaining 64512 bytes would take over five minutes, so the tests that use this end the
  // download themselves rather than wait for it.
  for (size_t i = 1024; i < kContent.size() && !server.stopping(); ++i) {
    if (!RawHttpServer::send_all(fd, kContent.substr(i, 1))) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Collects only visible top-level DownloadDialog windows; hidden ones and any other top-level
// widgets are skipped.
QList<DownloadDialog*> open_dialogs() {
  QList<DownloadDialog*> dialogs;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<DownloadDialog*>(window); dialog && dialog->isVisible()) dialogs << dialog;
  }
  return dialogs;
}

// A private HOME, so that the Downloads folder is one of the test's own.
class DownloadDialogTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary HOME and config folder, so the Downloads folder and the
  // settings files the tests look for are created there.
  void SetUp() override {
    qputenv("HOME", home_.path().c_str());
    qputenv("XDG_CONFIG_HOME", (home_.path() / ".config").c_str());
  }
  void TearDown() override {
    // Closes whatever dialog a test left open; qWait(0) runs the event loop once so those closes
    // are handled before the fixture's folder goes away.
    for (DownloadDialog* dialog : open_dialogs()) dialog->close();
    QTest::qWait(0);
  }
  // Not created here: a test creates it itself or checks that the dialog did.
  std::filesystem::path downloads() const { return home_.path() / "Downloads"; }

  // The only open dialog, once its save chooser has suggested `name` and Enter has accepted it
  // and the file is saved; nullptr, with the failure reported, when any of that did not happen.
  DownloadDialog* save_under_suggested_name(const QString& name) {
    // Exactly one dialog is required; with none or several there is no way to tell which one to
    // drive.
    if (open_dialogs().size() != 1) {
      ADD_FAILURE() << open_dialogs().size() << " dialogs open";
      return nullptr;
    }
    // A QPointer, because the dialog may delete itself while the waits below run the event loop.
    QPointer<DownloadDialog> dialog = open_dialogs().front();
    QFileDialog* chooser = nullptr;
    QLineEdit* name_field = nullptr;
    // The assignment inside the lambda keeps the last chooser found, so after a successful wait
    // `chooser` is the visible one.
    const bool asked = QTest::qWaitFor(
        [&] { return (chooser = dialog->findChild<QFileDialog*>()) && chooser->isVisible(); }, 10000);
    // The name field of Qt's widget-based file dialog is looked up by its object name; without the
    // chooser it stays null and the failure below is reported.
    if (asked) name_field = chooser->findChild<QLineEdit*>("fileNameEdit");
    if (name_field == nullptr) {
      ADD_FAILURE() << "no save chooser with a name field";
      return nullptr;
    }
    // EXPECT rather than ASSERT, so a wrong suggestion is reported and the save still goes ahead.
    EXPECT_EQ(name_field->text(), name);
    // Enter goes to whichever widget has the focus, so this passes only if the keyboard focus
    // really sits in the name field, where a user's Enter would land.
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == name_field; }, 5000)) {
      ADD_FAILURE() << "the name field never had the focus";
      return nullptr;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A non-empty saved path is the sign of success; the null check avoids touching a dialog that
    // closed itself.
    if (!QTest::qWaitFor([&] { return !dialog.isNull() && dialog->saved_path().size() > 0; }, 10000)) {
      ADD_FAILURE() << "the file was not saved";
      return nullptr;
    }
    return dialog.data();
  }

  // Lives as long as the fixture; HOME and XDG_CONFIG_HOME point into it.
  TempFolder home_;
};

TEST_F(DownloadDialogTest, EnterAcceptsTheSuggestedFreeNameAndTheFileArrives) {
  RawHttpServer server([](const RawRequest&, int fd) { send_whole(fd); });
  std::filesystem::create_directories(downloads());
  // An existing report.pdf means the free name offered must differ from it, and the old file must
  // be left untouched.
  write_file(downloads() / "report.pdf", "an older report");

  open_download_dialog(Text(server.url("/get?id=1")));
  DownloadDialog* dialog = save_under_suggested_name(QStringLiteral("report (1).pdf"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(read_file(downloads() / "report (1).pdf"), kContent);
  EXPECT_EQ(read_file(downloads() / "report.pdf"), "an older report");
  EXPECT_TRUE(dialog->status_label()->text().contains(QStringLiteral("report (1).pdf")));
  // Qt keeps the save dialog's state in Tolvaren's settings folder, not beside it.
  EXPECT_FALSE(std::filesystem::exists(home_.path() / ".config" / "QtProject.conf"));
  EXPECT_TRUE(std::filesystem::exists(home_.path() / ".config" / "tolvaren" / "QtProject.conf"));
}

// The saved file joins its folder's index with the hit it came from, its number read from the
// title, its size and digest.
TEST_F(DownloadDialogTest, TheSavedFileIsRecordedInItsFoldersIndex) {
  RawHttpServer server([](const RawRequest&, int fd) { send_whole(fd); });
  const std::string address = server.url("/get?id=3");
  // The origin's title and link are what the index row is later checked against.
  open_download_dialog(Text(address), nullptr,
                       DownloadOrigin{"GB 50016-2014 建筑设计防火规范", "site.example/std/3.html"});
  // The server still names report.pdf, yet the suggested name is the origin's title with .pdf
  // added.
  DownloadDialog* dialog = save_under_suggested_name(QStringLiteral("GB 50016-2014 建筑设计防火规范.pdf"));
  ASSERT_NE(dialog, nullptr);

  const FolderIndex index = read_folder_index(downloads());
  EXPECT_TRUE(index.problems.empty());
  ASSERT_EQ(index.files.size(), 1u);
  const SavedFile& row = index.files[0];
  // The number is the leading part of the title, cut before the first space after the year.
  EXPECT_EQ(row.standard_number, "GB 50016-2014");
  EXPECT_EQ(row.title, "GB 50016-2014 建筑设计防火规范");
  EXPECT_EQ(row.link, "site.example/std/3.html");
  EXPECT_EQ(row.address, address);
  EXPECT_EQ(row.file_name, "GB 50016-2014 建筑设计防火规范.pdf");
  EXPECT_EQ(row.bytes, kContent.size());
  // The digest is of the received bytes, so it matches only if the whole 64 KB arrived unchanged.
  EXPECT_EQ(row.sha256, sha256_of(kContent));
  EXPECT_FALSE(dialog->amount_label()->text().contains(QStringLiteral("未能记入")));
}

// No Downloads folder exists at the start; it must be there by the time the chooser shows.
TEST_F(DownloadDialogTest, CreatesTheDownloadsFolderAndClosesWhenTheSaveDialogIsCancelled) {
  RawHttpServer server([](const RawRequest&, int fd) { send_whole(fd); });
  open_download_dialog(Text(server.url("/x.pdf")));
  QPointer<DownloadDialog> dialog = open_dialogs().front();
  QFileDialog* chooser = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (chooser = dialog->findChild<QFileDialog*>()) && chooser->isVisible(); }, 10000));
  EXPECT_TRUE(std::filesystem::is_directory(downloads()));
  // Rejecting the chooser ends the whole dialog, which then deletes itself, so the QPointer goes
  // null.
  chooser->reject();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
}

TEST_F(DownloadDialogTest, ShowsProgressAndCancelKeepsThePart) {
  RawHttpServer server([&](const RawRequest&, int fd) { send_slowly(server, fd); });
  const std::filesystem::path target = home_.path() / "slow.bin";
  // Built directly and started on a known path, which skips the save chooser.
  auto* dialog = new DownloadDialog(server.url("/slow.bin"));
  // Needed so that closing on Cancel also destroys the dialog, which is what `alive` waits for.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<DownloadDialog> alive = dialog;
  dialog->show();
  dialog->start_download_to(QString::fromStdString(target.string()), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->progress_bar()->value() > 0; }, 10000));
  // A maximum of 1000 means the bar counts thousandths of the total.
  EXPECT_EQ(dialog->progress_bar()->maximum(), 1000);
  EXPECT_TRUE(dialog->amount_label()->text().contains(QStringLiteral("/ 64.0 KB")));

  QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
  // Cancelling never moves the partial file to its final name; the first kilobyte stays in the
  // .part file.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_GE(read_file(target.string() + ".part").size(), 1024u);
}

TEST_F(DownloadDialogTest, SaysWhyItFailedAndRetryFetchesTheFile) {
  // Atomic because the handler runs on the server's thread while the test thread sets it.
  std::atomic<bool> fixed{false};
  RawHttpServer server([&](const RawRequest&, int fd) {
    if (fixed) return send_whole(fd);
    RawHttpServer::send_all(fd, reply_head("404 Not Found", "Content-Length: 0\r\n"));
  });
  const std::filesystem::path target = home_.path() / "r.pdf";
  // On the stack and not deleted on close, so it outlives the failure and the retry.
  DownloadDialog dialog(server.url("/r.pdf"));
  dialog.show();
  dialog.start_download_to(QString::fromStdString(target.string()), false);
  // The Retry button showing is the sign that the download failed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.retry_button()->isVisible(); }, 10000));
  EXPECT_TRUE(dialog.status_label()->text().contains(QStringLiteral("找不到这个文件")));
  EXPECT_TRUE(dialog.status_label()->text().contains(QStringLiteral("404")));

  // From here on the same address answers with the file, and the retry writes to the same target.
  fixed = true;
  QTest::mouseClick(dialog.retry_button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.saved_path().isEmpty(); }, 10000));
  EXPECT_EQ(read_file(target), kContent);
}

// A page or a compressed body in place of the file: the dialog says which, and keeps nothing.
TEST_F(DownloadDialogTest, SaysWhenTheSiteSentNoDocumentAndKeepsNothing) {
  struct Case {
    const char* what;
    std::string headers;
    std::string body;
    QString words;
  };
  const Case cases[] = {
      {"a log-in page", "Content-Type: text/html\r\n", "<title>请登录</title>", QStringLiteral("网站返回的是网页，不是文件：请登录")},
      {"a gzip-encoded body", "Content-Encoding: gzip\r\n", kContent, QStringLiteral("压缩过的内容（gzip）")},
  };
  // Each case gets its own server and dialog, both destroyed at the end of the iteration, so
  // capturing `c` by reference stays valid.
  for (const Case& c : cases) {
    RawHttpServer server([&](const RawRequest&, int fd) {
      RawHttpServer::send_all(fd, reply_head("200 OK", c.headers + "Content-Length: " + std::to_string(c.body.size()) +
                                                           "\r\n") +
                                      c.body);
    });
    const std::filesystem::path target = home_.path() / "r.pdf";
    DownloadDialog dialog(server.url("/r.pdf"));
    dialog.show();
    dialog.start_download_to(QString::fromStdString(target.string()), false);
    // The gzip case sends plain bytes under a gzip header, so the refusal can rest only on the
    // header.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.retry_button()->isVisible(); }, 10000)) << c.what;
    EXPECT_TRUE(dialog.status_label()->text().contains(c.words)) << c.what << ": "
                                                                 << dialog.status_label()->text().toStdString();
    EXPECT_FALSE(dialog.status_label()->text().contains(QStringLiteral("已保留"))) << c.what;
    // Neither the final file nor a .part may remain.
    EXPECT_FALSE(std::filesystem::exists(target)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part")) << c.what;
  }
}

TEST_F(DownloadDialogTest, ClosingTheMainWindowCancelsEveryDownloadAndKeepsTheirParts) {
  RawHttpServer first([&](const RawRequest&, int fd) { send_slowly(first, fd); });
  RawHttpServer second([&](const RawRequest&, int fd) { send_slowly(second, fd); });
  QList<QPointer<DownloadDialog>> dialogs;
  int n = 0;
  for (RawHttpServer* server : {&first, &second}) {
    auto* dialog = new DownloadDialog(server->url("/f.bin"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The targets are f1 and f2, from the pre-incremented counter.
    dialog->start_download_to(QString::fromStdString((home_.path() / ("f" + std::to_string(++n))).string()), false);
    dialogs << dialog;
  }
  // Both bodies must be flowing before the cancel, so each .part already holds data.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return dialogs[0]->progress_bar()->value() > 0 && dialogs[1]->progress_bar()->value() > 0;
  }, 10000));
  // Ends both downloads at once; each dialog closes and, being deleted on close, goes null.
  cancel_all_downloads();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs[0].isNull() && dialogs[1].isNull(); }, 5000));
  EXPECT_GE(read_file(home_.path() / "f1.part").size(), 1024u);
  EXPECT_GE(read_file(home_.path() / "f2.part").size(), 1024u);
}

// The save dialog reads a name that starts with "~" as a user's home folder: Enter on "~news"
// saved to /var/spool/news.
TEST_F(DownloadDialogTest, AServerNameStartingWithATildeStaysInTheDownloadsFolder) {
  RawHttpServer server([](const RawRequest&, int fd) {
    RawHttpServer::send_all(fd, reply_head("200 OK", "Content-Length: " + std::to_string(kContent.size()) +
                                                         "\r\nContent-Disposition: attachment; filename=\"~news\"\r\n") +
                                    kContent);
  });
  open_download_dialog(Text(server.url("/get?id=2")));
  QPointer<DownloadDialog> dialog = open_dialogs().front();
  QFileDialog* chooser = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (chooser = dialog->findChild<QFileDialog*>()) && chooser->isVisible(); }, 10000));
  auto* name_field = chooser->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name_field, nullptr);
  // The suggestion drops the leading tilde, so the chooser has nothing to read as a home folder.
  EXPECT_EQ(name_field->text(), QStringLiteral("news"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == name_field; }, 5000));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->saved_path().size() > 0; }, 10000));
  EXPECT_EQ(std::filesystem::path(dialog->saved_path().toStdString()), downloads() / "news");
  EXPECT_EQ(read_file(downloads() / "news"), kContent);
}

// The .part went with its folder: the failure must not promise to resume it.
TEST_F(DownloadDialogTest, AfterItsFolderIsRemovedThePartIsNotSaidToBeKept) {
  const std::filesystem::path folder = home_.path() / "gone";
  std::filesystem::create_directories(folder);
  std::atomic<bool> removed{false};
  std::atomic<int> requests{0};
  RawHttpServer server([&](const RawRequest&, int fd) {
    // Only the first request gets data; any later one gets 404, so anything the dialog tries after
    // the stall fails.
    if (++requests > 1) {
      RawHttpServer::send_all(fd, reply_head("404 Not Found", "Content-Length: 0\r\n"));
      return;
    }
    RawHttpServer::send_all(fd, reply_head("200 OK", "Content-Length: " + std::to_string(kContent.size()) +
                                                         "\r\nETag: \"v1\"\r\n") +
                                    kContent.substr(0, 4096));
    while (!removed && !server.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  DownloadDialog dialog(server.url("/f.bin"));
  dialog.show();
  dialog.start_download_to(QString::fromStdString((folder / "f.bin").string()), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.progress_bar()->value() > 0; }, 10000));
  // Removing the folder takes the .part file with it.
  std::filesystem::remove_all(folder);
  removed = true;
  // A longer wait, since the failure comes only once the stalled response ends and any later
  // request has been answered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.retry_button()->isVisible(); }, 20000));
  EXPECT_TRUE(dialog.status_label()->text().contains(QStringLiteral("找不到这个文件")));
  EXPECT_FALSE(dialog.status_label()->text().contains(QStringLiteral("已保留"))) << dialog.status_label()->text().toStdString();
}

// Neither an empty Text nor one holding an empty string may open a dialog.
TEST_F(DownloadDialogTest, AnEmptyAddressOpensNothing) {
  open_download_dialog(Text());
  open_download_dialog(Text(""));
  EXPECT_TRUE(open_dialogs().isEmpty());
}

}  // namespace
}  // namespace tolvaren

int main(int argc, char** argv) {
  // Defaults to the offscreen platform so the tests run without a display, unless the environment
  // already names a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The QApplication must exist before any test creates a widget.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
