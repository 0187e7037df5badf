// The window over a site whose every marker changed: with the definition proposed from what a
// browser shows in force, the search, the double-click and the site check work again, and the
// check's dialog names the definition.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "app/program_definition.h"
#include "app/window/program_arguments.h"
#include "app/window/site_check_dialog.h"
#include "app/window/tests/window_fixture.h"
#include "site/definition_file.h"
#include "site/definition_propose.h"
#include "tests/support/signing_key.h"
#include "tools/demo_site/demo_site.h"

namespace tolvaren::testing {
namespace {

// Runs the window against a demo site whose markers all differ from the built-in definition, with
// a definition proposed from that site in force.
class ChangedSiteWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    demo::DemoSiteOptions options;
    options.changed_markers = true;
    site_ = demo::start_demo_site(0, "127.0.0.1", options);
    ASSERT_NE(site_, nullptr);
    const std::string host = site_->host();
    // The proposal's inputs are what a browser shows on the demo site for the keyword "GB": the
    // results URL, the first hit's title, its download page and the file URL. They are checked
    // against the built-in definition.
    const Proposal proposal = propose_definition(
        {host, "GB", "http://" + host + "/query/list.aspx?kw=GB", "GB 90012-2018 虚构建筑防火通用规范",
         "http://" + host + "/get/dl.aspx?doc=1002", "http://" + host + "/files/1002.pdf"},
        builtin_site_definition(), {}, nullptr);
    ASSERT_TRUE(proposal.ok()) << proposal.detail;
    // The definition is set before WindowTest::SetUp, so the window starts reading the changed
    // site with it.
    set_program_definition(*proposal.definition);
    WindowTest::SetUp();
    show_window();
  }
  void TearDown() override {
    WindowTest::TearDown();
    // The built-in definition is restored so later tests do not inherit the proposed one, and the
    // site stops only after the window has gone.
    set_program_definition(builtin_site_definition());
    site_.reset();
  }
  std::string site_host() override { return site_->host(); }
  QString address_text() { return window().address_box()->text(); }

  std::unique_ptr<demo::DemoSite> site_;
};

TEST_F(ChangedSiteWindowTest, SearchAndDoubleClickWorkWithTheProposedDefinition) {
  // The click gives the box focus first. SearchBox reports a key release only when it also saw the
  // press, so the Return press must reach it.
  QTest::mouseClick(window().search_box(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 14));
  type_text(window().search_box(), QStringLiteral("Concrete"));
  QTest::keyClick(window().search_box(), Qt::Key_Return);
  // The address box shows this message once the search has finished; the wait is bounded to 10
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return address_text() == QStringLiteral("搜索完毕，单击目标项分析下载地址..."); }, 10000))
      << address_text().toStdString();
  ResultList* list = window().result_list();
  ASSERT_GE(list->rowCount(), 1);
  // The hit's detail page, cut from the redesigned page: "HOST/std/ID.html".
  const QString link = list->cell_text(0, 1);
  const QString prefix = QString::fromStdString(site_->host() + "/std/");
  ASSERT_TRUE(link.startsWith(prefix) && link.endsWith(".html")) << link.toStdString();
  // The id is the text between "HOST/std/" and ".html", and 5 is the length of ".html"; for
  // example, "HOST/std/1002.html" gives "1002".
  const QString id = link.mid(prefix.size(), link.size() - prefix.size() - 5);
  double_click(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return address_text().startsWith("http://"); }, 10000))
      << address_text().toStdString();
  // The double-click follows the detail and download pages with the proposed definition, ending at
  // the demo's file URL for the same id.
  EXPECT_EQ(address_text(), QString::fromStdString("http://" + site_->host() + "/files/") + id + ".pdf");
}

TEST_F(ChangedSiteWindowTest, TheSiteCheckNamesTheDefinitionAndPasses) {
  SiteCheckOptions options;
  options.site_host = site_->host();
  // The proposed definition is passed explicitly, so the label names it before the check even
  // ends.
  SiteCheckDialog dialog(options, nullptr, program_definition());
  EXPECT_EQ(dialog.definition_label()->text(),
            QStringLiteral("网站定义：“proposed”，序号 2，来自 proposed"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.finished(); }, 20000));
  EXPECT_EQ(dialog.summary()->text(), QString::fromUtf8(SiteCheckDialog::kPassedText))
      << dialog.report()->toPlainText().toStdString();
  // A passed check never shows the update button.
  EXPECT_FALSE(dialog.update_button()->isVisible());
}

// The redesigned site read with the built-in definition: the check fails at the search. With
// definition_url= in the settings, the dialog offers the update; its button installs the signed
// definition published there, puts it in force and names it.
TEST_F(ChangedSiteWindowTest, AFailedCheckOffersTheSignedUpdateAndNamesWhatItInstalled) {
  TempFolder folder;
  const SigningKey key(folder.path());
  ASSERT_EQ(key.public_key().size(), 44u);
  // What this fixture put in force, published as the maintainer would.
  const std::string definition = definition_file_text(*program_definition(), {});
  // The signature is served next to the definition, at the same path plus ".sig".
  const std::string signature = key.sign(definition);
  httplib::Server server;
  server.Get("/def.toml", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(definition, "text/plain");
  });
  server.Get("/def.toml.sig", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(signature, "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // listen_after_bind blocks, so it runs on its own thread, and the loop waits for it to run
  // before any request.
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::filesystem::create_directories(folder.path() / "config" / "tolvaren");
  // The settings file sits where XDG_CONFIG_HOME will point. It names the local server's
  // definition and the key that verifies its signature.
  std::ofstream(folder.path() / "config" / "tolvaren" / "tolvaren.conf")
      << "definition_url=http://127.0.0.1:" << port << "/def.toml\ndefinition_key=" << key.public_key() << "\n";
  const std::string config = (folder.path() / "config").string();
  const std::string data = (folder.path() / "data").string();
  // Both variables point into the temp folder, so the update reads these settings and installs
  // under data/tolvaren, which is checked below.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // The built-in definition is put back, so the check fails on the changed site and the dialog
  // offers the update.
  set_program_definition(builtin_site_definition());

  {
    SiteCheckOptions options;
    options.site_host = site_->host();
    SiteCheckDialog dialog(options, nullptr, program_definition());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.finished(); }, 20000));
    EXPECT_EQ(dialog.summary()->text(), QString::fromUtf8(SiteCheckDialog::kFailedText));
    ASSERT_TRUE(dialog.update_button()->isVisible());
    // The click runs start_update; the summary becomes kUpdatedText with "proposed" and serial 2
    // once the update has installed it.
    dialog.update_button()->click();
    const QString updated = QString::fromUtf8(SiteCheckDialog::kUpdatedText).arg("proposed").arg(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.summary()->text() == updated; }, 20000))
        << dialog.summary()->text().toStdString();
    EXPECT_TRUE(dialog.definition_label()->text().contains(QStringLiteral("“proposed”，序号 2")))
        << dialog.definition_label()->text().toStdString();
  }
  // The dialog's scope has ended, so its destructor has joined the update thread. The installed
  // definition stays in force for the program and on disk.
  EXPECT_EQ(program_definition()->name(), "proposed");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "tolvaren" / "definition.toml"));
  // The environment is restored and the server stopped and joined only after the checks.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  server.stop();
  serving.join();
}

// A --definition whose test fails ends the program before the window and any request.
TEST(DefinitionArguments, AFailingDefinitionEndsTheProgramNamingTheTest) {
  TempFolder folder;
  const std::string file = (folder.path() / "bad.toml").string();
  // The file holds one [[test]] that expects a results hit titled x. Its results text does not
  // yield that hit under this hit_end, so the definition is refused.
  std::ofstream(file) << "[results]\nhit_end = '&#xA'\n[[test]]\npage = 'results'\ntitles = ['x']\n"
                         "text = '<a href=\"/a\" target=\"_blank\" title=\"标题：x&#xD\">'\n";
  std::ostringstream out, err;
  // HOME points at a folder that does not exist and every other variable is unset, so no user
  // settings reach the parse.
  const EnvironmentLookup env = [](const char* name) -> const char* {
    return std::string_view(name) == "HOME" ? "/nonexistent-tolvaren-home" : nullptr;
  };
  const ProgramStart start = parse_program_arguments({"tolvaren", "--definition", file}, env, out, err);
  EXPECT_EQ(start.exit_code, 2);
  // Exit code 2 and a single line on err naming the file, the count of failing tests, and the
  // failing test with its page and reason.
  EXPECT_EQ(err.str(), "tolvaren: the site definition " + file +
                           " is refused: 1 test fails: test 1 (results): no hit found\n");
}

}  // namespace
}  // namespace tolvaren::testing
