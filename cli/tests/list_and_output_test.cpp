// get's list of links (read as a bounded stream, every line kept or refused with its number),
// the keywords that search and get take, and the failures of standard output.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/texts.h"
#include "cli/commands.h"
#include "cli/link_list.h"
#include "cli/tests/cli_fixture.h"
#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/pages.h"

namespace tolvaren::cli::testing {
namespace {

LinkList parsed(std::string_view text, size_t chunk) {
  LinkListParser parser;
  for (size_t at = 0; at < text.size(); at += chunk) {
    if (!parser.feed(text.substr(at, chunk))) break;
  }
  parser.finish();
  return std::move(parser.list());
}

// Whatever is printed from the site or a file: every control and reordering character becomes
// a space; the rest stays byte for byte.
TEST(OneLine, MakesControlsAndDirectionMarksInert) {
  const std::pair<std::string, std::string> cases[] = {
      {"GB 50016-2014 建筑设计防火规范", "GB 50016-2014 建筑设计防火规范"},
      {"a\tb\r\nc\x1b[2Jd\x7f", "a b  c [2Jd "},
      {"x\u009b2Jy\u0085z\u0080\u009f", "x 2Jy z  "},
      {"\u202a\u202b\u202c\u202d\u202e|\u2066\u2067\u2068\u2069", "     |    "},
      {"\u200e\u200f\u061c", "   "},
      {"raw \x9b and \x80 bytes, \xa0 kept", "raw   and   bytes, \xa0 kept"},
      {"\u00a0\u2028\u200b", "\u00a0\u2028\u200b"},  // shown as themselves or nothing
  };
  for (const auto& [text, inert] : cases) EXPECT_EQ(one_line(text), inert) << text;
}

TEST(LinkList, EveryLineIsKeptOrRefusedWithItsNumberInAnyChunks) {
  struct Case {
    std::string text;
    ListFailure failure;
    size_t line;   // of the failure
    size_t items;  // when it did not fail
  };
  const std::string long_line(kMaxListLineBytes + 1, 'x');
  const Case cases[] = {
      {"a\n\n# c\nT\tb\t\nc", ListFailure::none, 0, 3},
      {"a\r\nb\r\n", ListFailure::none, 0, 2},
      {"\xEF\xBB\xBF" "a\r\nb\r\n", ListFailure::none, 0, 2},  // a UTF-8 byte-order mark first
      {"# caf\xe9 \x01\na\n", ListFailure::none, 0, 1},  // a comment is not read
      {"a\n" + std::string(kMaxListLineBytes, 'x') + "\n", ListFailure::none, 0, 2},
      {"a\n" + long_line + "\nb\n", ListFailure::line_too_long, 2, 0},
      {"a\n" + long_line, ListFailure::line_too_long, 2, 0},
      {std::string("a\nh/x\0y\n", 8), ListFailure::control_character, 2, 0},
      {"a\nb\x01\n", ListFailure::control_character, 2, 0},
      {"a\nb\rc\n", ListFailure::control_character, 2, 0},
      {"a\n\xff\xfe\n", ListFailure::not_utf8, 2, 0},
  };
  for (const Case& c : cases) {
    for (const size_t chunk : {size_t{1}, size_t{7}, c.text.size()}) {
      const LinkList list = parsed(c.text, chunk);
      EXPECT_EQ(list.failure, c.failure) << c.text.substr(0, 20) << " in chunks of " << chunk;
      EXPECT_EQ(list.line, c.line) << c.text.substr(0, 20);
      EXPECT_EQ(list.items.size(), c.items) << c.text.substr(0, 20);
    }
  }
}

TEST(LinkList, TooManyLinksOrLinesAreRefusedAtTheFirstOneTooMany) {
  std::string links;
  for (size_t i = 0; i < kMaxListItems; ++i) links += "h/" + std::to_string(i) + "\n";
  EXPECT_EQ(parsed(links, 4096).items.size(), kMaxListItems);
  const LinkList too_many = parsed("# mine\n" + links + "h/last\n", 4096);
  EXPECT_EQ(too_many.failure, ListFailure::too_many_items);
  EXPECT_EQ(too_many.line, kMaxListItems + 2);
  EXPECT_NE(describe_list_failure(too_many).find(std::to_string(kMaxListItems + 2)), std::string::npos);

  const LinkList blank = parsed(std::string(kMaxListLines + 1, '\n'), 4096);
  EXPECT_EQ(blank.failure, ListFailure::too_many_lines);
  EXPECT_EQ(blank.line, kMaxListLines + 1);
}

// An endless list ends in a refusal that names the line, before any request.
TEST_F(CliTest, GetRefusesAnEndlessOrBrokenListNamingTheLine) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    const char* err;  // a part of standard error
  };
  const std::string link = site_->host() + demo::detail_path(demo::catalogue()[0]);
  const std::filesystem::path nul_list = folder_ / "nul.txt";
  std::ofstream(nul_list, std::ios::binary) << link << "\n" << std::string("x\0y", 3) << "\n";
  const Case cases[] = {
      {{"--from-file", "/dev/zero"}, "", "/dev/zero: line 1 is longer than 8192 bytes"},
      {{"--from-file", "-"}, link + "\n" + std::string(kMaxListLineBytes + 1, 'x'),
       "standard input: line 2 is longer than"},
      {{"--from-file", nul_list.string()}, "", "line 2 holds a control character"},
      {{"--from-file", folder_.string()}, "", "cannot read the list"},
      {{"--from-file", (folder_ / "missing").string()}, "", "No such file"},
      {{link, "--from-file", "-"}, link + "\nT\xff\t" + link + "\n", "line 2 is not UTF-8"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"get", "-o", (folder_ / "out").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = run_on_site(args, c.input);
    EXPECT_EQ(r.code, kExitFailed) << c.err << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out")) << c.err;
  }
}

TEST_F(CliTest, GetTakesASpreadsheetsTitleTabLinkTabLine) {
  const demo::Standard& s = demo::catalogue()[1];
  const CliResult r = run_on_site({"get", "-o", folder_.string(), "--from-file", "-"},
                                  "Copied\t" + site_->host() + demo::detail_path(s) + "\t\r\n");
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(read_file(folder_ / "Copied.pdf"), demo::standard_file(s));
}

// Both commands refuse a keyword they cannot send as typed, before any request.
TEST_F(CliTest, KeywordsThatTheSiteCannotTakeAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string no_keyword = "What are you looking for? Give a keyword to search for!";
  const Case cases[] = {
      {{"search", ""}, no_keyword},
      {{"get", "--search", ""}, no_keyword},
      {{"search", "混凝土😀"}, "GBK"},
      {{"get", "--search", "😀"}, "GBK"},
      {{"search", "GB\xff"}, "not UTF-8"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (args[0] == "get") args.insert(args.begin() + 1, {"-o", (folder_ / "out").string()});
    const CliResult r = run_on_site(args);
    EXPECT_EQ(r.code, kExitUsage) << c.err << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Output that cannot be written fails the run with a message; a pipe its reader closed ends it
// without a word.
TEST_F(CliTest, AnOutputThatCannotBeWrittenIsAFailureAndAClosedPipeAQuietEnd) {
  const std::string link = site_->host() + demo::detail_path(demo::catalogue()[2]);
  const std::vector<std::vector<std::string>> commands = {
      {"search", "国家"},
      {"search", "--json", "国家"},
      {"resolve", link},
      {"get", "-o", folder_.string(), "--again", link},  // --again: each run saves, so each prints
  };
  for (const auto& command : commands) {
    FailingOutput full(ENOSPC);
    out_buffer_ = &full;
    const CliResult failed = run_on_site(command);
    EXPECT_EQ(failed.code, kExitFailed) << command[0];
    EXPECT_NE(failed.err.find("tolvaren-cli: cannot write to standard output: " +
                              std::string(std::strerror(ENOSPC))),
              std::string::npos)
        << failed.err;

    FailingOutput closed(EPIPE);
    out_buffer_ = &closed;
    const CliResult quiet = run_on_site(command);
    EXPECT_EQ(quiet.code, kExitOutputClosed) << command[0];
    EXPECT_EQ(quiet.err.find("standard output"), std::string::npos) << quiet.err;
  }
}

}  // namespace
}  // namespace tolvaren::cli::testing
