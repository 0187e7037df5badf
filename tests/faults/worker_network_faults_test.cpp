// The window's workers and the network around them: they connect straight to the site unless
// the settings file names a proxy (never through the environment's http_proxy), and they ask
// once per step, also when the site answers 429 or 503 with a Retry-After.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "app/program_network.h"
#include "tests/faults/worker_rig.h"

namespace tolvaren::testing {
namespace {

const std::string kDetailTarget = "/std/1.html";
const std::string kDownloadTarget = "/down.aspx?id=1";

// Sets or clears environment variables for one scope, and puts them back afterwards.
class ScopedEnvironment {
 public:
  void set(const char* name, const char* value) {
    const char* old = getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The window's proxy as the program chooses it at start from the settings file's proxy= value,
// and its page fetches with the rig's short time-outs.
void use_window_network(Rig& rig, const std::optional<std::string>& proxy_setting) {
  set_program_proxy(window_proxy(proxy_setting));
  const PageFetchLimits quick = rig.view.limits;
  rig.view.limits = rig.view.MainView::page_fetch_limits();
  rig.view.limits.connect_timeout = quick.connect_timeout;
  rig.view.limits.stall_timeout = quick.stall_timeout;
}

// A results page with one hit.
std::string results_page(const std::string& title) {
  return "<html><body><ul>\n" + hit_line("/std/1.html", title) + "</ul></body></html>\n";
}

TEST(WorkerNetworkFaults, TheEnvironmentsProxyIsNeverTaken) {
  // A forwarding proxy that would answer for the site, and a port where nothing listens.
  HostileSite forwarding_proxy;
  forwarding_proxy.on_any(page(results_page("through the proxy")));
  const std::string proxies[] = {"http://" + forwarding_proxy.host(), "http://127.0.0.1:1"};
  for (const std::string& proxy : proxies) {
    SCOPED_TRACE(proxy);
    ScopedEnvironment env;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
      env.set(name, proxy.c_str());
    }
    for (const char* name : {"no_proxy", "NO_PROXY"}) env.set(name, nullptr);
    Rig rig;
    use_window_network(rig, std::nullopt);
    rig.site.on(kSearchTarget, page(results_page("GB 1-2001 direct")));
    rig.site.on(kDetailTarget, page(detail_page("down.aspx?id=1")));
    rig.site.on(kDownloadTarget, page(download_page("files.example/f/1.pdf")));

    const Outcome searched = rig.search("http_proxy " + proxy);
    expect_clean_end(searched);
    EXPECT_TRUE(searched.messages.empty());
    ASSERT_EQ(searched.rows.size(), 1u);
    EXPECT_EQ(searched.rows[0].first, gbk("GB 1-2001 direct"));
    EXPECT_EQ(rig.site.requests(), std::vector<std::string>{kSearchTarget});
  }
  EXPECT_TRUE(forwarding_proxy.requests().empty());

  // The resolution goes straight to the site as well.
  ScopedEnvironment env;
  env.set("http_proxy", "http://127.0.0.1:1");
  env.set("no_proxy", nullptr);
  env.set("NO_PROXY", nullptr);
  Rig rig;
  use_window_network(rig, std::string());  // proxy= with nothing after it: none
  rig.site.on(kDetailTarget, page(detail_page("down.aspx?id=1")));
  rig.site.on(kDownloadTarget, page(download_page("files.example/f/1.pdf")));
  const Outcome resolved = rig.resolve(rig.site.host() + kDetailTarget, "resolve past http_proxy");
  expect_clean_end(resolved);
  EXPECT_TRUE(resolved.messages.empty());
  EXPECT_EQ(resolved.statuses.back(), Text("http://files.example/f/1.pdf"));
  set_program_proxy(ProxyChoice::direct());
}

// The proxy the settings file names is the one the window's requests go through.
TEST(WorkerNetworkFaults, TheSettingsFilesProxyIsTaken) {
  HostileSite proxy;
  proxy.on_any(page(results_page("through the proxy")));
  Rig rig;
  use_window_network(rig, "http://" + proxy.host());
  const Outcome o = rig.search("proxy= of the settings file");
  expect_clean_end(o);
  ASSERT_EQ(o.rows.size(), 1u);
  EXPECT_EQ(o.rows[0].first, gbk("through the proxy"));
  EXPECT_TRUE(rig.site.requests().empty());
  EXPECT_EQ(proxy.requests().size(), 1u);
  set_program_proxy(ProxyChoice::direct());
}

// A site that asks everyone to wait: the worker holds g_lock, so it asks once per step and
// fails at once instead of waiting out the Retry-After with every other worker behind it.
TEST(WorkerNetworkFaults, ASiteThatAsksToWaitGetsOneRequestPerStep) {
  const auto asks_to_wait = [](const std::string& status) {
    return [status](Connection& c) {
      c.send(http_reply(status, "busy", "Retry-After: 1\r\nContent-Type: text/html\r\n"));
    };
  };
  struct Case {
    const char* name;
    const char* status;
  };
  for (const Case& c : {Case{"429", "429 Too Many Requests"}, Case{"503", "503 Service Unavailable"}}) {
    SCOPED_TRACE(c.name);
    {
      Rig rig;
      rig.site.on(kSearchTarget, asks_to_wait(c.status));
      const Outcome o = rig.search(std::string("search answered ") + c.name);
      expect_clean_end(o);
      EXPECT_EQ(o.messages, std::vector<Text>{Text(texts::kSearchFailed)});
      EXPECT_EQ(rig.site.requests(), std::vector<std::string>{kSearchTarget});
    }
    {
      Rig rig;
      rig.site.on(kDetailTarget, asks_to_wait(c.status));
      const Outcome o = rig.resolve(rig.site.host() + kDetailTarget,
                                    std::string("detail page answered ") + c.name);
      expect_clean_end(o);
      EXPECT_EQ(o.messages, std::vector<Text>{Text(texts::kDetailPageFailed)});
      EXPECT_EQ(rig.site.requests(), std::vector<std::string>{kDetailTarget});
    }
    {
      Rig rig;
      rig.site.on(kDetailTarget, page(detail_page("down.aspx?id=1")));
      rig.site.on(kDownloadTarget, asks_to_wait(c.status));
      const Outcome o = rig.resolve(rig.site.host() + kDetailTarget,
                                    std::string("download page answered ") + c.name);
      expect_clean_end(o);
      EXPECT_EQ(o.messages, std::vector<Text>{Text(texts::kDownloadPageFailed)});
      EXPECT_EQ(rig.site.requests(), (std::vector<std::string>{kDetailTarget, kDownloadTarget}));
    }
  }
}

}  // namespace
}  // namespace tolvaren::testing
