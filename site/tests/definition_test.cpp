// Definitions: the built-in one holds the values the steps have always used; a file's closed
// vocabulary; the layers value by value; tests that gate a layer's use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/definition_file.h"
#include "site/definition_layers.h"
#include "site/definition_tests.h"
#include "site/download_page.h"
#include "site/hit.h"
#include "site/search_steps.h"
#include "site/site_definition.h"
#include "text/charset.h"
#include "text/escape.h"

namespace tolvaren {
namespace {

// A results page of another site: every marker differs from the built-in ones.
const std::string kChangedResults =
    "<div class=\"row\"><a data-doc=\"/d/7.html\" rel=\"doc\"><b>名称|</b>GB 1 甲[乙]</a><br/>\n"
    "<div class=\"row\"><a data-doc=\"/d/8.html\" rel=\"doc\"><b>名称|</b>GB 2 丙</a><br/>\n";

// A layer that changes the name, serial, search address and all four results markers, with one
// results test whose text is kChangedResults and whose titles and links are what those markers
// must cut from it. The first "GB 1 " in it is the expected title, not the page text: the
// failing-layer test below depends on that order.
const std::string kChangedLayer = R"(
[definition]
name = "changed"
serial = 7
[search]
url = "http://{host}/find?q={keyword}&kind=std"
[results]
hit_start = 'data-doc="'
hit_end = '</a><br/>'
title_start = '名称|</b>'
link_end = '" rel'
[[test]]
page = "results"
titles = ["GB 1 甲[乙]", "GB 2 丙"]
links = ["/d/7.html", "/d/8.html"]
text = '''<div class="row"><a data-doc="/d/7.html" rel="doc"><b>名称|</b>GB 1 甲[乙]</a><br/>
<div class="row"><a data-doc="/d/8.html" rel="doc"><b>名称|</b>GB 2 丙</a><br/>'''
)";

// Every layer made here is read from "layer.toml", which is the origin the layer test expects for
// values it sets.
DefinitionSource source(DefinitionLayerKind kind, const std::string& text) {
  return {kind, "layer.toml", text, ""};
}

TEST(BuiltinDefinition, HoldsTheValuesTheStepsHaveAlwaysUsed) {
  const SiteDefinition& builtin = builtin_site_definition();
  EXPECT_EQ(builtin.hit_pattern(), Text(kHitPattern));
  // The two-argument form uses the built-in definition; the keyword reaches it already converted
  // to GBK, and the expected address is the built-in prefix followed by the URL-escaped GBK bytes.
  EXPECT_EQ(search_page_url(Text("std.example"), utf8_to_gbk("混凝土 a&b")),
            concat_text({"http://std.example/search.aspx?searchtype=0&Keyword=",
                         url_escape(utf8_to_gbk("混凝土 a&b"))}));
  // Markers are compared as GBK bytes, while value() returns the key's text as the file writes it.
  EXPECT_EQ(builtin.marker(DefinitionKey::title_start), Text("\xB1\xEA\xCC\xE2\xA3\xBA"));
  EXPECT_EQ(builtin.value(DefinitionKey::hit_start), "href=\"");
  EXPECT_EQ(builtin.value(DefinitionKey::hit_end), "&#xD");
  EXPECT_EQ(builtin.value(DefinitionKey::link_end), "\" target");
  EXPECT_EQ(builtin.value(DefinitionKey::detail_link_start), "open('");
  EXPECT_EQ(builtin.value(DefinitionKey::detail_link_end), "')");
  EXPECT_EQ(builtin.value(DefinitionKey::address_start), "href=\"http://");
  EXPECT_EQ(builtin.value(DefinitionKey::address_end), "style=\"color");
  // Values that no layer set keep the built-in origin, so a report can name where each value came
  // from.
  EXPECT_EQ(builtin.origin(DefinitionKey::hit_end), kBuiltinOrigin);
}

TEST(BuiltinDefinition, PassesItsOwnTests) {
  // The built-in text must parse like any file, be complete and hold three tests;
  // run_definition_tests returns the failures, so an empty result means every test passed.
  const DefinitionParse parsed = parse_definition(builtin_definition_text(), kBuiltinOrigin);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_TRUE(parsed.layer.complete());
  EXPECT_EQ(parsed.layer.tests.size(), 3u);
  EXPECT_TRUE(run_definition_tests(parsed.layer.tests, builtin_site_definition()).empty());
}

TEST(DefinitionFile, RefusesWhatItDoesNotKnowAndNamesIt) {
  const struct {
    std::string text;
    std::string error;  // a part of the error
  } cases[] = {
      {"[results]\nhit_stat = 'x'\n", "unknown key results.hit_stat"},
      {"[script]\nrun = 'x'\n", "unknown table or key script"},
      {"host = 'evil.example'\n", "unknown table or key host"},
      {"[results]\nhit_start = 3\n", "results.hit_start must be a string"},
      {"[results]\nhit_start = ''\n", "results.hit_start: a marker may not be empty"},
      {"[definition]\nserial = 'x'\n", "definition.serial must be a whole number"},
      {"[definition]\nmin_program = '1.x'\n", "min_program must be a version"},
      {"[search]\nurl = 'http://evil.example/s?k={keyword}'\n", "http://{host}/"},
      {"[search]\nurl = 'https://{host}/s?k={keyword}'\n", "http://{host}/"},
      {"[search]\nurl = 'http://{host}@evil.example/s?k={keyword}'\n", "http://{host}/"},
      {"[search]\nurl = 'http://{host}/s?k=1'\n", "{keyword} once"},
      {"[search]\nurl = 'http://{host}/{keyword}{keyword}'\n", "{keyword} once"},
      {"[search]\nurl = 'http://{host}/s?k={keyword}&h={host}'\n", "'{'"},
      {"[search]\nurl = 'http://{host}/\\\\evil.example/{keyword}'\n", "'\\'"},
      {"[search]\nurl = 'http://{host}/s k={keyword}'\n", "printable ASCII"},
      {"[results]\nhit_end = \"a\\nb\"\n", "control character"},
      {"[results]\nhit_end = '\xF0\x9F\x98\x80'\n", "GBK"},
      {"[[test]]\npage = 'results'\ntext = 'x'\ncode = 'y'\n", "test 1: unknown key code"},
      {"[[test]]\npage = 'home'\ntext = 'x'\n", "test 1: page must be"},
      {"[[test]]\npage = 'detail'\ntext = 'x'\n", "says nothing"},
      {"[[test]]\npage = 'detail'\ntext = 'x'\naddress = 'y'\n", "address belongs to a download test"},
      {"[results\n", "line 1"},
  };
  for (const auto& c : cases) {
    const DefinitionParse parsed = parse_definition(c.text, "x.toml");
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.text << " gave: " << parsed.error;
  }
}

TEST(DefinitionFile, WritesWhatItReads) {
  const DefinitionParse parsed = parse_definition(kChangedLayer, "changed.toml");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  // Writing the merged definition, not the layer alone, puts every value into the file. Parsed
  // again over nullptr, it must be complete and give the same values with no base beneath it.
  const SiteDefinition changed = parsed.layer.over(&builtin_site_definition());
  const std::string written = definition_file_text(changed, parsed.layer.tests);
  const DefinitionParse again = parse_definition(written, "again.toml");
  ASSERT_TRUE(again.ok()) << again.error << "\n" << written;
  EXPECT_TRUE(again.layer.complete());
  EXPECT_EQ(again.layer.over(nullptr).values(), changed.values());
  ASSERT_EQ(again.layer.tests.size(), 1u);
  EXPECT_EQ(again.layer.tests[0].text, parsed.layer.tests[0].text);
  EXPECT_EQ(again.layer.tests[0].titles, parsed.layer.tests[0].titles);
}

TEST(DefinitionLayers, ValueByValueWithOrigins) {
  // The flag layer goes over the user file, which goes over the built-in definition. The flag sets
  // only detail.link_start, so detail.link_end still comes from the built-in definition; "1.3" is
  // the program version checked against min_program.
  const DefinitionChoice choice = choose_definition(
      {source(DefinitionLayerKind::user_file, kChangedLayer),
       {DefinitionLayerKind::flag, "flag.toml", "[detail]\nlink_start = \"go('\"\n", ""}},
      "1.3");
  ASSERT_TRUE(choice.ok());
  EXPECT_TRUE(choice.skipped.empty());
  const SiteDefinition& d = choice.definition;
  EXPECT_EQ(d.name(), "changed");
  EXPECT_EQ(d.serial(), 7);
  EXPECT_EQ(d.origin(DefinitionKey::hit_start), "layer.toml");
  EXPECT_EQ(d.origin(DefinitionKey::detail_link_start), "flag.toml");
  EXPECT_EQ(d.origin(DefinitionKey::detail_link_end), kBuiltinOrigin);
  EXPECT_EQ(d.value(DefinitionKey::address_end), "style=\"color");
  // The changed search template escapes the keyword's space as "%20".
  EXPECT_EQ(search_page_url(Text("127.0.0.1:8"), Text("a b"), d),
            Text("http://127.0.0.1:8/find?q=a%20b&kind=std"));
  // Its markers hold regex syntax ("|", "[", "/"): they are matched as they are written.
  const std::vector<HitRow> rows = cut_hits(Text(utf8_to_gbk(kChangedResults)), Text("h"), d);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(gbk_to_utf8(rows[0].title.view()), "GB 1 甲[乙]");
  EXPECT_EQ(gbk_to_utf8(rows[1].link_cell.view()), "h/d/8.html");
  // The built-in markers find no hits on the changed page, so the two rows above come from the
  // layer's markers.
  EXPECT_TRUE(cut_hits(Text(utf8_to_gbk(kChangedResults)), Text("h")).empty());
}

TEST(DefinitionLayers, AFailingLayerIsSkippedOrRefusedAndTheLayerBelowStays) {
  // A test that expects another first title fails.
  std::string failing = kChangedLayer;
  // Replacing four bytes turns the expected title "GB 1 甲[乙]" into "GB 9 甲[乙]" while the test text
  // still says "GB 1", so the layer's one test fails on its titles.
  failing.replace(failing.find("GB 1 "), 4, "GB 9");
  // An update or user-file layer whose test fails is skipped, not fatal: the choice stays ok, and
  // the values stay exactly the built-in ones.
  for (const DefinitionLayerKind kind : {DefinitionLayerKind::update, DefinitionLayerKind::user_file}) {
    const DefinitionChoice choice = choose_definition({source(kind, failing)}, "1.3");
    ASSERT_TRUE(choice.ok());
    ASSERT_EQ(choice.skipped.size(), 1u);
    EXPECT_EQ(choice.skipped[0].refusal, DefinitionRefusal::test_failed);
    ASSERT_EQ(choice.skipped[0].failures.size(), 1u);
    EXPECT_EQ(choice.skipped[0].failures[0].test, "test 1 (results)");
    EXPECT_EQ(choice.definition.values(), builtin_site_definition().values());
  }
  // A layer given by flag is refused outright instead, and the choice carries the failure.
  const DefinitionChoice flag = choose_definition({source(DefinitionLayerKind::flag, failing)}, "1.3");
  ASSERT_FALSE(flag.ok());
  EXPECT_EQ(flag.error->refusal, DefinitionRefusal::test_failed);
  EXPECT_NE(flag.error->failures[0].how.find("titles"), std::string::npos);

  // Versions compare by number, so "1.10" is newer than "1.3" and the layer is skipped as too new.
  // An unknown key makes a layer invalid.
  const DefinitionChoice newer = choose_definition(
      {source(DefinitionLayerKind::user_file, "[definition]\nmin_program = \"1.10\"\n")}, "1.3");
  ASSERT_EQ(newer.skipped.size(), 1u);
  EXPECT_EQ(newer.skipped[0].refusal, DefinitionRefusal::too_new);
  const DefinitionChoice unknown =
      choose_definition({source(DefinitionLayerKind::user_file, "[results]\nx = 'y'\n")}, "1.3");
  ASSERT_EQ(unknown.skipped.size(), 1u);
  EXPECT_EQ(unknown.skipped[0].refusal, DefinitionRefusal::invalid);
  // A layer's tests run with the layers below filled in: a built-in page test passes when the
  // layer changes nothing it reads.
  const DefinitionChoice fills = choose_definition(
      {source(DefinitionLayerKind::flag, std::string("[search]\nurl='http://{host}/s?k={keyword}'\n") +
                                             std::string(builtin_definition_text().substr(
                                                 builtin_definition_text().find("[[test]]"))))},
      "1.3");
  EXPECT_TRUE(fills.ok());
}

// Each marker is matched as literal GBK bytes. Both a marker's trail bytes and the "|", ".*" and
// "(" in it stay literal, so the page yields exactly two rows.
TEST(DefinitionLayers, MarkersWithTrailBytesThatLookLikeRegexSyntaxStayLiteral) {
  // 乗 is 81 5C and 乕 is 81 5B in GBK: a backslash and a bracket as trail bytes.
  const DefinitionChoice choice = choose_definition(
      {source(DefinitionLayerKind::flag,
              "[results]\nhit_start = '乗('\nlink_end = ')乕'\ntitle_start = '|'\nhit_end = '.*'\n")},
      "1.3");
  ASSERT_TRUE(choice.ok());
  const std::vector<HitRow> rows =
      cut_hits(utf8_to_gbk("x乗(/a)乕|甲.* 乗(/b)乕|乙.*\n"), Text("h"), choice.definition);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(gbk_to_utf8(rows[0].title.view()), "甲");
  EXPECT_EQ(gbk_to_utf8(rows[1].link_cell.view()), "h/b");
}

// Versions compare part by part as numbers, and a missing part counts as zero: "1.3" equals
// "1.3.0", and "2" is newer than "1.99".
TEST(DefinitionVersions, CompareByNumbers) {
  EXPECT_LT(compare_versions("1.3", "1.10"), 0);
  EXPECT_EQ(compare_versions("1.3", "1.3.0"), 0);
  EXPECT_GT(compare_versions("2", "1.99"), 0);
}

}  // namespace
}  // namespace tolvaren
