// latency_site: the loopback standards site of bench/compare's tolvaren-cli rows. Answers every
// request after a fixed delay, as a distant site would, and prints its port.
//
//   latency_site [--delay-ms N] [--hits N] [--file-kib N] [--results FILE] [--big-url URL]
//
//   /search.aspx?...   the results page: FILE's content when given, else N hits (default 100)
//                      linking to /std/I.html, each titled after its number
//   /std/I.html        the detail page of hit I, opening down.aspx?id=I
//   /std/big.html      a detail page whose download page links to URL (--big-url)
//   /down.aspx?id=I    the download page: a styled link to http://HOST/files/I.bin
//   /files/I.bin       file I: --file-kib KiB (default 64) of bytes that depend on I
//
// Pages are UTF-8 and carry the markers the program cuts hits and addresses by. Connections are
// kept alive and served on a thread each, so that parallel clients see the delay only once per
// request. Ends on SIGTERM or SIGINT.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/latency_site_files.h"

namespace {

struct Options {
  int delay_ms = 20;
  int hits = 100;
  int file_kib = 64;
  std::string results_file;
  std::string big_url;
};

std::string hit_title(int i) {
  return "GB/T " + std::to_string(50000 + i) + "-2024 基准测试标准第" + std::to_string(i) + "部分";
}

std::string results_page(int hits) {
  std::string page =
      "<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body><ul>\n";
  for (int i = 0; i < hits; ++i) {
    page += "<li><a href=\"/std/" + std::to_string(i) + ".html\" target=\"_blank\" title=\"标题：" +
            hit_title(i) + "&#xD;发布日期：2024-01-01&#xD;状态：现行\">" + hit_title(i) +
            "</a></li>\n";
  }
  return page + "</ul></body></html>\n";
}

std::string detail_page(const std::string& id) {
  return "<html><head><meta charset=\"utf-8\"></head><body><p><a href=\"javascript:void(0)\" "
         "onclick=\"window.open('down.aspx?id=" +
         id + "')\">下载</a></p></body></html>\n";
}

std::string download_page(const std::string& address) {
  return "<html><head><meta charset=\"utf-8\"></head><body><p><a href=\"" + address +
         "\" style=\"color:#c00\">点击下载</a></p></body></html>\n";
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--delay-ms") options.delay_ms = std::atoi(value);
    else if (name == "--hits") options.hits = std::atoi(value);
    else if (name == "--file-kib") options.file_kib = std::atoi(value);
    else if (name == "--results") options.results_file = value;
    else if (name == "--big-url") options.big_url = value;
    else return false;
  }
  return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so that only sigwait below takes them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  Options options;
  if (!parse(argc, argv, options)) {
    std::fputs("usage: latency_site [--delay-ms N] [--hits N] [--file-kib N] [--results FILE] "
               "[--big-url URL]\n",
               stderr);
    return 2;
  }
  std::string results;
  if (!options.results_file.empty()) {
    std::ifstream in(options.results_file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "latency_site: cannot read %s\n", options.results_file.c_str());
      return 1;
    }
    std::ostringstream content;
    content << in.rdbuf();
    results = content.str();
  } else {
    results = results_page(options.hits);
  }

  httplib::Server server;
  // One thread a connection: a parallel client's requests wait for the delay side by side.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server.set_keep_alive_max_count(1000);
  server.set_tcp_nodelay(true);  // a reply head and body in separate writes must not wait for an ACK
  const auto delay = std::chrono::milliseconds(options.delay_ms);
  const std::string html = "text/html; charset=utf-8";

  server.Get("/search.aspx", [&](const httplib::Request&, httplib::Response& reply) {
    std::this_thread::sleep_for(delay);
    reply.set_content(results, html);
  });
  server.Get(R"(/std/(\w+)\.html)", [&](const httplib::Request& request,
                                         httplib::Response& reply) {
    std::this_thread::sleep_for(delay);
    const std::string id = request.matches[1];
    if (!all_digits(id) && !(id == "big" && !options.big_url.empty())) {
      reply.status = 404;
      return;
    }
    reply.set_content(detail_page(id), html);
  });
  server.Get("/down.aspx", [&](const httplib::Request& request, httplib::Response& reply) {
    std::this_thread::sleep_for(delay);
    const std::string id = request.get_param_value("id");
    if (id == "big" && !options.big_url.empty()) {
      reply.set_content(download_page(options.big_url), html);
    } else if (all_digits(id)) {
      reply.set_content(
          download_page("http://" + request.get_header_value("Host") + "/files/" + id + ".bin"),
          html);
    } else {
      reply.status = 404;
    }
  });
  server.Get(R"(/files/(\d+)\.bin)", [&](const httplib::Request& request,
                                         httplib::Response& reply) {
    std::this_thread::sleep_for(delay);
    reply.set_content(tolvaren::bench::latency_site_file(request.matches[1], options.file_kib),
                      "application/octet-stream");
  });

  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fputs("latency_site: cannot listen on 127.0.0.1\n", stderr);
    return 1;
  }
  std::thread listener([&] { server.listen_after_bind(); });
  std::printf("%d\n", port);
  std::fflush(stdout);
  int received = 0;
  sigwait(&stop_signals, &received);
  server.stop();
  listener.join();
  return 0;
}
