// tolvaren-cli's message catalogue: the .mo reader, the choice of the language from the
// environment, the window's words in Chinese, and whole runs under a Chinese and an English
// locale, none of which may leave a line in the other language.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <map>

#include "app/texts.h"
#include "cli/messages.h"
#include "cli/mo_catalogue.h"
#include "cli/tests/cli_fixture.h"
#include "cli/window_words.h"
#include "download/download_error.h"
#include "download/progress_text.h"
#include "text/charset.h"
#include "tools/demo_site/pages.h"

namespace tolvaren::cli::testing {
namespace {

// A .mo image of `messages` (msgid, msgstr; a plural's parts joined by NULs) in either byte order.
std::string mo_image(const std::vector<std::pair<std::string, std::string>>& messages,
                     bool big_endian) {
  // Appends each 32-bit value as four bytes. Big-endian writes the shifts 24, 16, 8, 0, so the
  // high byte comes first. Little-endian writes the shifts 0, 8, 16, 24.
  std::string image;
  const auto word = [&image, big_endian](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      const int shift = big_endian ? 24 - 8 * i : 8 * i;
      image += static_cast<char>((value >> shift) & 0xff);
    }
  };
  const auto count = static_cast<uint32_t>(messages.size());
  // The .mo header is seven words (28 bytes): the magic number, revision 0, the message count, the
  // offsets of the msgid and msgstr tables, and a hash table of size 0 at offset 0, so a reader
  // must search without hashing.
  word(0x950412de);
  word(0);
  word(count);
  word(28);
  // Each table entry is a length word and an offset word (8 bytes), so the msgstr table starts
  // right after count msgid entries.
  word(28 + 8 * count);
  word(0);
  word(0);
  // Strings start after the header and both tables. For one message the msgid table is at 28, the
  // msgstr table at 36 and the strings at 44.
  uint32_t offset = 28 + 16 * count;
  std::string strings;
  // All msgids are written first and then all msgstrs, so entry i of both tables refers to message
  // i.
  for (const bool translation : {false, true}) {
    for (const auto& [msgid, msgstr] : messages) {
      const std::string& text = translation ? msgstr : msgid;
      word(static_cast<uint32_t>(text.size()));
      word(offset);
      // Each string is stored with a terminating NUL, but its recorded length leaves the NUL out;
      // the offset therefore advances by size + 1.
      strings += text + '\0';
      offset += static_cast<uint32_t>(text.size()) + 1;
    }
  }
  return image + strings;
}

TEST(MoCatalogue, FindsTranslationsInEitherByteOrderAndPluralsByTheHeadersForms) {
  using namespace std::string_literals;
  for (const bool big_endian : {false, true}) {
    for (const bool one_form : {true, false}) {
      const std::string header = one_form ? "Plural-Forms: nplurals=1; plural=0;\n"
                                          : "Plural-Forms: nplurals=2; plural=(n != 1);\n";
      const std::string image =
          mo_image({{"", header},
                    {"saved: %1", "已保存：%1"},
                    {"untranslated", ""},
                    {"%1 file\0%1 files"s, one_form ? "%1 个文件"s : "%1 Datei\0%1 Dateien"s}},
                   big_endian);
      const std::optional<MoCatalogue> catalogue = MoCatalogue::parse(image);
      ASSERT_TRUE(catalogue);
      EXPECT_EQ(catalogue->find("saved: %1"), "已保存：%1");
      // A message whose translation is empty counts as absent, just like a msgid that is not in
      // the catalogue.
      EXPECT_EQ(catalogue->find("untranslated"), std::nullopt);
      EXPECT_EQ(catalogue->find("never there"), std::nullopt);
      EXPECT_EQ(catalogue->find_plural("%1 file", "%1 files", 1),
                one_form ? "%1 个文件" : "%1 Datei");
      EXPECT_EQ(catalogue->find_plural("%1 file", "%1 files", 2),
                one_form ? "%1 个文件" : "%1 Dateien");
      EXPECT_EQ(catalogue->find_plural("%1 dir", "%1 dirs", 2), std::nullopt);
    }
  }
}

TEST(MoCatalogue, RefusesWhatIsNoCatalogueOrPointsOutsideIt) {
  // With one message the image is 48 bytes: 28 of header, 16 of tables, then "a\0b\0". Setting the
  // low byte of the first msgid's offset to 0x7f makes it 127, beyond byte 48.
  const std::string good = mo_image({{"a", "b"}}, false);
  std::string past_end = good;
  past_end[32] = '\x7f';  // the first msgid's offset, past the end
  for (const std::string& bytes :
       {std::string(), std::string("not a catalogue at all"), good.substr(0, 16), past_end}) {
    EXPECT_FALSE(MoCatalogue::parse(bytes).has_value()) << bytes.size();
  }
  EXPECT_TRUE(MoCatalogue::parse(good));
}

TEST(MessageLanguage, ChosenFromTheEnvironmentAsGettextChooses) {
  using Environment = std::map<std::string, std::string>;
  struct Case {
    Environment env;
    std::string system;
    MessageLanguage expected;
  };
  const auto zh = MessageLanguage::chinese;
  const auto en = MessageLanguage::english;
  // Taken together, the cases require this order. LC_ALL wins over LC_MESSAGES, which wins over
  // LANG, and an empty value is treated as unset. LANGUAGE is used only when the locale is not C
  // and names a language that has a translation. The system's language decides only when no
  // variable is set.
  const Case cases[] = {
      {{}, "", en},
      {{}, "zh_CN", zh},  // Windows: the user's display language
      {{{"LANG", "zh_CN.UTF-8"}}, "", zh},
      {{{"LANG", "zh_TW.UTF-8"}}, "", zh},
      {{{"LANG", "zh"}}, "", zh},
      {{{"LANG", "C.UTF-8"}}, "", en},
      {{{"LANG", "C.UTF-8"}}, "zh_CN", en},  // a variable comes before the system's language
      {{{"LANG", "POSIX"}}, "", en},
      {{{"LANG", "de_DE.UTF-8"}}, "", en},
      {{{"LANG", "en_US.UTF-8"}}, "zh_CN", en},
      {{{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, "", en},
      {{{"LC_ALL", ""}, {"LANG", "zh_CN.UTF-8"}}, "", zh},  // empty counts as unset
      {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "", zh},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, "", en},
      {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, "", zh},
      {{{"LANGUAGE", "fr:de:en"}, {"LANG", "zh_CN.UTF-8"}}, "", en},
      {{{"LANGUAGE", "fr"}, {"LANG", "zh_CN.UTF-8"}}, "", zh},  // no French: the locale decides
      {{{"LANGUAGE", "zh_CN"}, {"LANG", "C.UTF-8"}}, "", en},  // the C locale ignores LANGUAGE
      {{{"LANGUAGE", "zh_CN"}}, "", en},
  };
  for (const Case& c : cases) {
    // Stands in for getenv: nullptr for an unset name, otherwise a pointer into the case's own
    // map, which outlives the call.
    const EnvironmentLookup env = [&c](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    // Names the system language and every variable of the failing case in the assertion's message.
    std::string described = "system '" + c.system + "'";
    for (const auto& [name, value] : c.env) described += " " + name + "=" + value;
    EXPECT_EQ(choose_message_language(env, c.system), c.expected) << described;
  }
}

TEST(Messages, FillPutsTheArgumentsWhereTheTranslationWantsThem) {
  // %n takes the n-th argument, counting from 1, in whatever order the translation places them.
  EXPECT_EQ(fill("%1: %2", {"a", "b"}), "a: b");
  EXPECT_EQ(fill("%2 in %1", {"a", "b"}), "b in a");
  // A %n with no argument, and a percent sign not followed by a usable digit, stay as written.
  EXPECT_EQ(fill("%1 and %3 of 27%", {"a", "b"}), "a and %3 of 27%");
  // Substitution is a single pass, so a %2 that arrives inside an argument is not replaced again.
  EXPECT_EQ(fill("%1", {"%2"}), "%2");  // an argument is not read again
}

// Sets the language for the scope; English afterwards, as a run without a locale has it.
class Speaking {
 public:
  explicit Speaking(MessageLanguage language) { use_message_language(language); }
  // Resetting to English on exit keeps the chosen language from leaking into code after the scope,
  // which the English half of the window test depends on.
  ~Speaking() { use_message_language(MessageLanguage::english); }
};

// The texts constants are passed through gbk_to_utf8 so that they can be compared with the command
// line's UTF-8 words.
std::string utf8(const char* gbk) { return gbk_to_utf8(gbk); }

bool has_cjk(std::string_view text) {
  // U+2E80 and above in three-byte UTF-8 (lead bytes E2 BA and up): CJK, its punctuation and
  // full-width forms.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    // Lead bytes E3 to EF begin U+3000 to U+FFFF. For example, the full-width colon U+FF1A is EF
    // BC 9A.
    if (lead >= 0xE3 && lead <= 0xEF) return true;
    // After E2, a second byte of BA or more means U+2E80 to U+2FFF. The loop stops one byte short
    // of the end, so a trailing lone byte is never examined.
    if (lead == 0xE2 && next >= 0xBA) return true;
  }
  return false;
}

// The window keeps its words; under a Chinese locale tolvaren-cli says exactly them.
TEST(WindowWords, InChineseTheyAreTheWindowsOwnAndInEnglishNone) {
  std::vector<DownloadError> errors;
  // Walks every DownloadFailure value from 0 up to other, building one or more errors for each.
  for (int failure = 0; failure <= static_cast<int>(DownloadFailure::other); ++failure) {
    DownloadError error;
    error.failure = static_cast<DownloadFailure>(failure);
    if (error.failure == DownloadFailure::cannot_write_file) continue;  // the system's words
    // Only the other failure carries a detail, so its words must include text given by the caller.
    if (error.failure == DownloadFailure::other) error.detail = "curl says so";
    errors.push_back(error);
    if (error.failure == DownloadFailure::not_a_document) {
      // A second not_a_document error carries a Chinese detail; it is kept out of the English
      // check below.
      error.detail = "请登录";
      errors.push_back(error);
    }
    if (error.failure == DownloadFailure::http_status) {
      // Removes the http_status error pushed just above, which has no status, and adds one error
      // per status code instead. 418 is included as a code outside the common ones.
      errors.pop_back();
      for (const long status : {401L, 403L, 404L, 410L, 429L, 500L, 503L, 418L}) {
        error.http_status = status;
        errors.push_back(error);
      }
    }
  }
  // Six progress states. The first has only a byte count. The second is 3 MiB of 12 MiB at 1.5
  // MiB/s with 44.2 s left. The next three have only seconds left: 185, 7800 and twice
  // kMaxTimeLeftSeconds. The last has only a site wait of 30 s.
  std::vector<DownloadProgress> progresses(6);
  progresses[0].bytes_done = 512;
  progresses[1].bytes_done = 3 << 20;
  progresses[1].total = 12 << 20;
  progresses[1].bytes_per_second = 1.5 * (1 << 20);
  progresses[1].seconds_left = 44.2;
  progresses[2].seconds_left = 185;
  progresses[3].seconds_left = 7800;
  progresses[4].seconds_left = kMaxTimeLeftSeconds * 2;
  progresses[5].site_wait_seconds = 30;
  const std::vector<ResolveFailure> failures = {
      ResolveFailure::not_a_site_link,      ResolveFailure::detail_page_empty,
      ResolveFailure::detail_page_without_link, ResolveFailure::download_page_empty,
      ResolveFailure::download_page_without_address,
      ResolveFailure::download_address_with_control_byte, ResolveFailure::cancelled,
      ResolveFailure::proxy_refused,        ResolveFailure::proxy_needs_password};
  const StandardNumber number = *parse_standard_number("GB 50016-1999");
  struct Lookup {
    size_t hits;
    TransferEnd ending;
  };
  // The lookups pair hit counts 0, 1 and 5 with each way a transfer can end, so both the singular
  // and the plural wording are reached.
  const Lookup lookups[] = {{0, TransferEnd::no_response},
                            {0, TransferEnd::complete},
                            {1, TransferEnd::complete},
                            {5, TransferEnd::cut_off},
                            {0, TransferEnd::proxy_refused},
                            {0, TransferEnd::proxy_needs_password}};

  {
    const Speaking chinese(MessageLanguage::chinese);
    EXPECT_EQ(search_failed_words(), utf8(texts::kSearchFailed));
    EXPECT_EQ(results_page_cut_words(), utf8(texts::kResultsPageCut));
    EXPECT_EQ(no_keyword_words(), utf8(texts::kNoKeyword));
    for (const TransferEnd end : {TransferEnd::proxy_refused, TransferEnd::proxy_needs_password}) {
      EXPECT_EQ(proxy_failure_words(end), utf8(texts::proxy_failure_text(end)));
    }
    // A cut_off ending has no proxy words, even under Chinese.
    EXPECT_EQ(proxy_failure_words(TransferEnd::cut_off), std::nullopt);
    for (const ResolveFailure failure : failures) {
      EXPECT_EQ(resolve_failure_words(failure), utf8(texts::resolve_failure_reason(failure)))
          << resolve_failure_code(failure);
      EXPECT_EQ(resolve_error_words(failure),
                utf8(failure == ResolveFailure::not_a_site_link ? texts::kNoLink
                                                                : texts::kResolveFailed));
    }
    for (const Lookup& l : lookups) {
      // These results are compared directly, without gbk_to_utf8, unlike the texts constants
      // above.
      EXPECT_EQ(number_lookup_words(number, l.hits, l.ending),
                texts::number_lookup_reason(number, l.hits, l.ending));
    }
    for (const DownloadError& error : errors) {
      EXPECT_EQ(download_failure_words(error), describe_download_error(error));
    }
    for (const DownloadProgress& progress : progresses) {
      EXPECT_EQ(amount_words(progress), describe_amount(progress));
      EXPECT_EQ(rate_words(progress), describe_rate(progress));
    }
  }

  // Collected after the Speaking scope has closed, so every call here runs in English.
  std::vector<std::string> english = {search_failed_words(), results_page_cut_words(),
                                      no_keyword_words()};
  for (const ResolveFailure failure : failures) {
    english.push_back(resolve_failure_words(failure));
    english.push_back(resolve_error_words(failure));
  }
  for (const Lookup& l : lookups) english.push_back(number_lookup_words(number, l.hits, l.ending));
  for (const DownloadError& error : errors) {
    // The Chinese detail would carry CJK into the English words, so that error is left out.
    if (error.detail != "请登录") english.push_back(download_failure_words(error));
  }
  for (const DownloadProgress& progress : progresses) {
    english.push_back(amount_words(progress));
    english.push_back(rate_words(progress));
  }
  for (const std::string& words : english) EXPECT_FALSE(has_cjk(words)) << words;
  EXPECT_EQ(number_lookup_words(number, 1, TransferEnd::complete),
            "not found: GB 50016-1999 (1 hit searched)");
  EXPECT_EQ(number_lookup_words(number, 5, TransferEnd::complete),
            "not found: GB 50016-1999 (5 hits searched)");
}

// Three or more English words in a row: a sentence left untranslated. Names with a dash, dot,
// slash, underscore or digit (options, files, addresses) are no words.
bool has_english_sentence(std::string_view text, std::string& sentence) {
  size_t run = 0;
  std::string words;
  size_t i = 0;
  while (i < text.size()) {
    // Tokens are separated by a single space, newline or tab. Two separators in a row give an
    // empty token, which breaks a run.
    const size_t end = text.find_first_of(" \n\t", i);
    std::string_view token = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    i = end == std::string_view::npos ? text.size() : end + 1;
    // Opening brackets and quotes are stripped from the front, and closing punctuation from the
    // back, so that "Usage:" counts as the word Usage.
    while (!token.empty() && std::string_view("([\"'").find(token.front()) != std::string_view::npos) {
      token.remove_prefix(1);
    }
    while (!token.empty() && std::string_view(")],.;:!?\"'").find(token.back()) != std::string_view::npos) {
      token.remove_suffix(1);
    }
    // A word has at least two ASCII letters and nothing else. For example, in "see tolvaren-cli
    // for a list" the dash in tolvaren-cli resets the count, and so does the single letter "a".
    bool word = token.size() >= 2;
    for (const char c : token) word = word && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    if (!word) {
      run = 0;
      words.clear();
      continue;
    }
    words += std::string(token) + " ";
    // On the third consecutive word, sentence receives the run with a trailing space, for example
    // "not found in ".
    if (++run >= 3) {
      sentence = words;
      return true;
    }
  }
  return false;
}

// `text` without what the site or the test names: quoted titles and the given names.
std::string without(std::string text, std::vector<std::string> names) {
  // The longest first: a name inside another (a title "防火规范" within a typed keyword) would
  // otherwise leave the rest of the longer one behind.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& name : names) {
    // Each occurrence of a name is erased in turn. An empty name is skipped because find("")
    // always matches at 0, and erasing nothing would repeat forever.
    for (size_t at; !name.empty() && (at = text.find(name)) != std::string::npos;) text.erase(at, name.size());
  }
  // Quoted spans are removed pair by pair, quotes included. An unmatched quote removes everything
  // after it.
  for (size_t open; (open = text.find('"')) != std::string::npos;) {
    const size_t close = text.find('"', open + 1);
    text.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
  }
  return text;
}

// Under each locale every command's words for a person are in its language: no English
// sentence under zh_CN, no Chinese under C (the site's titles and the files' names aside).
TEST_F(CliTest, EachLocaleGetsEveryLineInItsOwnLanguage) {
  // The host and path of one catalogue standard, plus a path the demo site has no page for.
  const demo::Standard& s = demo::catalogue()[1];
  const std::string good = site_->host() + demo::detail_path(s);
  const std::string missing = site_->host() + "/std/999999.html";
  std::string dead;
  {
    // The demo site object is destroyed when the block ends; only its host string is kept, for the
    // check that is expected to fail against it.
    auto gone = demo::start_demo_site();
    ASSERT_NE(gone, nullptr);
    dead = gone->host();
  }
  for (const std::string lang : {"zh_CN.UTF-8", "C.UTF-8"}) {
    const bool chinese = lang.starts_with("zh");
    env_["LANG"] = lang;
    // Each locale gets its own output folder, so the second locale's get and verify start from an
    // empty folder.
    const std::filesystem::path out = folder_ / lang;
    const std::string saved = (out / demo::standard_file_name(s)).string();
    struct Step {
      std::vector<std::string> args;
      int code;
    };
    const std::vector<Step> steps = {
        {{"--help"}, kExitOk},
        {{"search", "--help"}, kExitOk},
        {{"resolve", "--help"}, kExitOk},
        {{"get", "--help"}, kExitOk},
        {{"verify", "--help"}, kExitOk},
        {{"check", "--help"}, kExitOk},
        {{"outdated", "--help"}, kExitOk},
        {{"list", "--help"}, kExitOk},
        {{"bogus"}, kExitUsage},
        {{"get", "--jobs", "x", good}, kExitUsage},
        {{"get", "--jobs", "99", good}, kExitUsage},
        {{"get", "--jobs"}, kExitUsage},
        {{"search"}, kExitUsage},
        {{}, kExitUsage},
        {{"get"}, kExitUsage},
        {{"search", "--number", "防火规范"}, kExitUsage},
        {{"--delay", "x", "search", "GB"}, kExitUsage},
        {{"--proxy", "a b", "search", "GB"}, kExitUsage},
        {{"search", "无此规范"}, kExitFailed},
        {{"resolve", missing, "elsewhere.example/x"}, kExitFailed},
        {{"get", "-o", out.string(), good, missing, "elsewhere.example/x"}, kExitFailed},
        {{"get", "-o", out.string(), good}, kExitOk},  // already there
        {{"verify", out.string()}, kExitOk},
        {{"verify", (out / "nowhere").string()}, kExitUsage},
        {{"verify", "--prune", out.string()}, kExitOk},
        {{"list", (out / "nowhere").string()}, kExitUsage},  // a path: the folder it names is not there
        {{"outdated", (out / "nowhere").string()}, kExitUsage},
        {{"get", "--update", (out / "nowhere").string()}, kExitUsage},
        {{"check"}, kExitOk},
    };
    std::vector<CliResult> results;
    // A step's standard output and standard error are kept for the language check below, whatever
    // its exit code.
    for (const Step& step : steps) {
      CliResult r = run_on_site(step.args);
      EXPECT_EQ(r.code, step.code) << lang << ": " << ::testing::PrintToString(step.args) << r.err;
      results.push_back(std::move(r));
    }
    // The first step is --help; its usage heading shows which language the locale selected.
    EXPECT_NE(results[0].out.find(chinese ? "\n用法: " : "\nUsage: "), std::string::npos) << results[0].out;
    {
      // Appending bytes to the saved document makes the verify that follows report a change and
      // exit with kExitFailed.
      std::ofstream changed(saved, std::ios::app);
      changed << "more";
    }
    results.push_back(run_on_site({"verify", out.string()}));
    EXPECT_EQ(results.back().code, kExitFailed);
    // Uses run rather than run_on_site, so the unreachable host given with --site is the one
    // checked.
    results.push_back(run({"--site", dead, "check"}));
    EXPECT_EQ(results.back().code, kExitFailed);
    results.push_back(run({"--site", "http://example.org", "search", "GB"}));
    EXPECT_EQ(results.back().code, kExitUsage);

    // And what the user typed, which comes back in a message; the name of the subfolder of
    // replaced editions and the CSV's header, which are the same in every language.
    const std::vector<std::string> names = {saved,        out.string(), demo::standard_file_name(s),
                                            s.title(),    site_->host(), "防火规范",
                                            "无此规范",   "已被代替",   "编号,标题,文件,状态"};
    for (const CliResult& r : results) {
      for (const std::string& text : {r.out, r.err}) {
        // Output beginning with "[" is JSON for programs and is not held to either language.
        if (text.starts_with("[")) continue;  // JSON
        // Site titles, paths, the typed keywords and the fixed CSV header are removed first, since
        // they appear unchanged under both locales.
        const std::string words = without(text, names);
        std::string sentence;
        if (chinese) {
          EXPECT_FALSE(has_english_sentence(words, sentence)) << sentence << "\nin:\n" << text;
        } else {
          EXPECT_FALSE(has_cjk(words)) << text;
        }
      }
    }
  }
}

// The command line's own words where the window's do not fit or CLI11 would speak English: a
// link of another site is not "线程参数错误，青重试！", an unknown command is named as one, and
// the Chinese help holds none of CLI11's English labels ("Excludes:", "INT:1 to 8").
TEST_F(CliTest, SaysItsOwnWordsForABadLinkAnUnknownCommandAndInItsHelp) {
  // Every run from here on is in Chinese until LANG is switched to C.UTF-8 below.
  speak_chinese();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"resolve", "elsewhere.example/x"}, {"get", "-o", (folder_ / "o").string(), "elsewhere.example/x"},
        {"resolve", ""}}) {
    const CliResult r = run_on_site(args);
    EXPECT_EQ(r.code, kExitFailed) << r.err;
    // The window's own words for a bad link must not appear. An empty link is described as empty;
    // a link to another site is described as not belonging to the site.
    EXPECT_EQ(r.err.find(utf8(texts::kNoLink)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(args.back().empty() ? "链接为空" : "不是网站"), std::string::npos) << r.err;
  }
  const CliResult bogus = run_on_site({"bogus"});
  EXPECT_EQ(bogus.code, kExitUsage);
  EXPECT_NE(bogus.err.find("没有这个命令：bogus"), std::string::npos) << bogus.err;
  // The unknown-command message also lists the known commands, including search.
  EXPECT_NE(bogus.err.find("search"), std::string::npos) << bogus.err;
  for (const char* command : {"search", "resolve", "get", "verify", "check", "outdated", "list"}) {
    // Help text needs no site, so run is used without the fixture's site.
    const CliResult help = run({command, "--help"});
    // None of these English labels may appear in the Chinese help of any command.
    for (const char* english : {"Excludes", "Needs", "INT", "TEXT", "REQUIRED"}) {
      EXPECT_EQ(help.out.find(english), std::string::npos) << command << ": " << english << "\n" << help.out;
    }
  }
  env_["LANG"] = "C.UTF-8";
  EXPECT_NE(run_on_site({"bogus"}).err.find("unknown command: bogus (the commands are definition, search, resolve, get"),
            std::string::npos);
  EXPECT_NE(run_on_site({"resolve", "elsewhere.example/x"}).err.find("not a page of the site"), std::string::npos);
}

// What programs read is the same in every language.
TEST_F(CliTest, WhatProgramsReadIsTheSameUnderEveryLocale) {
  const std::string good = site_->host() + demo::detail_path(demo::catalogue()[0]);
  const std::string missing = site_->host() + "/std/999999.html";
  const std::vector<std::vector<std::string>> commands = {
      {"search", "国家"},
      {"search", "--json", "国家"},
      {"search", "--json", "--number", "GB 50016"},
      {"resolve", good, missing},
      {"resolve", "--json", good, missing, "elsewhere.example/x"},
  };
  // Each command runs once under each locale, and only standard output and the exit code are
  // compared; standard error may differ between languages.
  for (const auto& command : commands) {
    env_["LANG"] = "zh_CN.UTF-8";
    const CliResult chinese = run_on_site(command);
    env_["LANG"] = "C.UTF-8";
    const CliResult english = run_on_site(command);
    EXPECT_EQ(chinese.out, english.out) << ::testing::PrintToString(command);
    EXPECT_EQ(chinese.code, english.code) << ::testing::PrintToString(command);
  }
  // The JSON array follows the argument order, and each failure is identified by a code that does
  // not depend on the locale.
  const CliResult json = run_on_site({"resolve", "--json", missing, "elsewhere.example/x"});
  const auto list = nlohmann::json::parse(json.out);
  EXPECT_EQ(list[0]["code"], "detail_page_empty");
  EXPECT_EQ(list[1]["code"], "not_a_site_link");
}

}  // namespace
}  // namespace tolvaren::cli::testing
