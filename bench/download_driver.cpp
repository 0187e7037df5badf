// Headless driver for the download benchmark (bench/download_compare):
//   download_driver serve SIZE_MIB        serves a PDF of SIZE_MIB MiB at http://127.0.0.1:PORT/file.pdf
//                                         (prints PORT, runs until killed)
//   download_driver engine URL PATH       downloads with the engine alone, prints seconds
//   download_driver dialog URL PATH       downloads through the dialog (offscreen) while a 10 ms
//                                         timer beats on the GUI thread, prints seconds and the
//                                         longest gap between beats
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/window/download_dialog.h"
#include "download/download_job.h"
#include "bench/gap_meter.h"
#include "tests/support/raw_http_server.h"

namespace {

using tolvaren::testing::RawHttpServer;
using tolvaren::testing::RawRequest;

// A body a site serves as a standard: a PDF's header (its signature and the line of high bytes
// that marks it binary), then filler. The dialog keeps only documents; a body of text would be
// refused as a web page in a document's place.
std::string document_body(int64_t mebibytes) {
  std::string body(static_cast<size_t>(mebibytes) << 20, 'b');
  const std::string_view header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  body.replace(0, std::min(header.size(), body.size()), header.substr(0, body.size()));
  return body;
}

int serve(int64_t mebibytes) {
  const std::string body = document_body(mebibytes);
  RawHttpServer server([&](const RawRequest&, int fd) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nContent-Type: application/pdf\r\nConnection: close\r\n\r\n";
    RawHttpServer::send_all(fd, head) && RawHttpServer::send_all(fd, body);
  });
  std::printf("%d\n", server.port());
  std::fflush(stdout);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}

void remove_outputs(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::remove(path + ".part");
}

int engine(const std::string& url, const std::string& path) {
  remove_outputs(path);
  const auto start = std::chrono::steady_clock::now();
  tolvaren::DownloadJob job(url);
  const tolvaren::DownloadResult result = job.download(path, true, -1, nullptr);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result.error.ok()) {
    std::fprintf(stderr, "download failed: %s\n", tolvaren::describe_download_error(result.error).c_str());
    return 1;
  }
  std::printf("engine seconds=%.3f bytes=%lld\n", seconds, static_cast<long long>(result.bytes));
  remove_outputs(path);
  return 0;
}

int dialog(int argc, char** argv, const std::string& url, const std::string& path) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  remove_outputs(path);
  tolvaren::DownloadDialog window(url);
  window.show();

  QElapsedTimer clock;
  tolvaren::bench::GapMeter beats;
  QTimer heartbeat;
  heartbeat.setInterval(10);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { beats.tick(); });
  bool saved = false;
  QObject::connect(&window, &tolvaren::DownloadDialog::download_ended, [&](bool ok) {
    saved = ok;
    app.quit();
  });
  clock.start();
  beats.start();
  heartbeat.start();
  window.start_download_to(QString::fromStdString(path), true);
  app.exec();
  const double seconds = static_cast<double>(clock.elapsed()) / 1000;
  remove_outputs(path);
  if (!saved) {
    std::fprintf(stderr, "dialog download failed\n");
    return 1;
  }
  std::printf("dialog seconds=%.3f heartbeats=%d longest_gap_ms=%lld\n", seconds, beats.count(),
              static_cast<long long>(beats.longest()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "serve") == 0) return serve(std::atoll(argv[2]));
  if (argc == 4 && std::strcmp(argv[1], "engine") == 0) return engine(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "dialog") == 0) return dialog(argc, argv, argv[2], argv[3]);
  std::fprintf(stderr, "usage: download_driver serve MIB | engine URL PATH | dialog URL PATH\n");
  return 2;
}
