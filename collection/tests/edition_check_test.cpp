// The outcome of a standard's look-up: every kind from a table of look-ups, and the look-ups of a
// folder run several at once, each heard of once.
#include <gtest/gtest.h>

#include <algorithm>

#include "collection/outdated_check.h"
#include "text/charset.h"

namespace tolvaren {
namespace {

// The title is stored as GBK bytes, and every hit carries the same link.
HitRow hit(const std::string& title_utf8) { return {Text(utf8_to_gbk(title_utf8)), Text("site/std/1.html")}; }

NumberLookup lookup_of(std::vector<std::string> titles, bool whole = true,
                       TransferEnd ending = TransferEnd::complete) {
  NumberLookup lookup;
  for (const std::string& title : titles) lookup.matches.push_back(hit(title));
  // hits_searched is always three more than the matches, so the page searched more hits than it
  // matched.
  lookup.hits_searched = titles.size() + 3;
  lookup.whole = whole;
  lookup.ending = ending;
  return lookup;
}

StandardNumber number(const char* text) { return parse_standard_number(text).value(); }

TEST(EditionCheck, EachLookupOutcomeHasItsKind) {
  struct Case {
    const char* what;
    const char* held;
    NumberLookup lookup;
    EditionState state;
    const char* site_newest;  // "" for none
  };
  // The table shows several rules: a saved edition newer than the site's stays current, and the
  // site's edition is still reported; a saved number without a year counts as older than a dated
  // hit; a number named inside a replacement note does not count as a listed edition; and any page
  // that is not whole ends as failed, even when it shows the saved edition.
  const Case cases[] = {
      {"the saved edition is the newest", "GB 50016-2014",
       lookup_of({"GB 50016-2014 建筑设计防火规范", "GB 50016-2006 建筑设计防火规范"}), EditionState::current,
       "GB 50016-2014"},
      {"the site lists a newer edition", "GB 50016-2006",
       lookup_of({"GB 50016-2014 建筑设计防火规范", "GB 50016-2006 建筑设计防火规范"}), EditionState::newer,
       "GB 50016-2014"},
      {"a full-width title of a newer edition", "GB/T 1.1-2009", lookup_of({"ＧＢ／Ｔ　１．１－２０２０ 导则"}),
       EditionState::newer, "GB/T 1.1-2020"},
      {"a saved edition newer than the site's", "GB 50016-2018", lookup_of({"GB 50016-2014 规范"}),
       EditionState::current, "GB 50016-2014"},
      {"a saved number without a year", "GB 50016", lookup_of({"GB 50016-2014 规范"}), EditionState::newer,
       "GB 50016-2014"},
      {"a hit of the saved edition that names its successor", "GB 50016-2006",
       lookup_of({"GB 50016-2006 建筑设计防火规范（已被GB 50016-2014代替）"}), EditionState::current,
       "GB 50016-2006"},
      {"a newer edition that names the one it replaces", "GB 50016-2006",
       lookup_of({"GB 50016-2014 建筑设计防火规范（代替GB 50016-2006）"}), EditionState::newer, "GB 50016-2014"},
      {"no year on either side", "GB 50016", lookup_of({"GB 50016 规范"}), EditionState::current, "GB 50016"},
      {"a whole page without the standard", "GB 50016-2014", lookup_of({}), EditionState::gone, ""},
      {"the page never came", "GB 50016-2014", lookup_of({}, false, TransferEnd::no_response),
       EditionState::failed, ""},
      {"a cut page that still shows the saved edition", "GB 50016-2014",
       lookup_of({"GB 50016-2014 规范"}, false, TransferEnd::cut_off), EditionState::failed, ""},
      {"a cut page without it", "GB 50016-2014", lookup_of({}, false, TransferEnd::cut_off), EditionState::failed,
       ""},
      {"through a proxy that refused", "GB 50016-2014", lookup_of({}, false, TransferEnd::proxy_refused),
       EditionState::failed, ""},
  };
  for (const Case& c : cases) {
    const EditionCheck check = judge_edition(number(c.held), c.lookup);
    EXPECT_EQ(check.state, c.state) << c.what;
    // site_newest is compared in its normalised form, with "" standing for no value.
    EXPECT_EQ(check.site_newest ? check.site_newest->normalised() : "", c.site_newest) << c.what;
    // Only a failed check is expected to carry the lookup's ending.
    if (c.state == EditionState::failed) {
      EXPECT_EQ(check.ending, c.lookup.ending) << c.what;
    }
  }
}

TEST(EditionCheck, AFolderIsLookedUpSeveralAtOnceAndEachIsHeardOfOnce) {
  std::vector<HeldStandard> held;
  // Twenty standards, GB 100-2010 to GB 119-2010, each with one row.
  for (int i = 0; i < 20; ++i) {
    SavedFile row;
    row.file_name = std::to_string(i) + ".pdf";
    held.push_back({number(("GB " + std::to_string(100 + i) + "-2010").c_str()), {row}});
  }
  const LookupFunction lookup = [&](const StandardNumber& wanted) {
    // Even numbers have a newer edition, every fifth is gone.
    const int n = std::stoi(wanted.number);
    // 100, 105, 110 and 115 return a page without the standard; these checks are 'gone', even for
    // even numbers.
    if (n % 5 == 0) return lookup_of({});
    // An even number sees a 2020 edition listed (newer); an odd one sees its own 2010 edition
    // (current).
    return lookup_of({"GB " + wanted.number + (n % 2 == 0 ? "-2020" : "-2010") + " 标准"});
  };
  OutdatedSettings settings;
  settings.at_once = 4;
  std::vector<size_t> heard;
  const std::vector<EditionCheck> checks = check_editions(
      held, settings, [&](size_t index, const EditionCheck&) { heard.push_back(index); }, lookup);
  ASSERT_EQ(checks.size(), held.size());
  std::sort(heard.begin(), heard.end());
  // After sorting, heard[i] == i together with a size of 20 shows that each index was reported
  // exactly once.
  for (size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i], i);
  EXPECT_EQ(heard.size(), held.size());
  for (size_t i = 0; i < held.size(); ++i) {
    const int n = 100 + static_cast<int>(i);
    // Examples: 110 gives gone, 104 newer and 103 current, and checks[i] must match held[i]
    // whatever order the lookups ran in.
    const EditionState expected =
        n % 5 == 0 ? EditionState::gone : n % 2 == 0 ? EditionState::newer : EditionState::current;
    EXPECT_EQ(checks[i].state, expected) << n;
  }
}

// The cancel flag is already set before the run starts.
TEST(EditionCheck, ACancelledRunEndsTheLookupsLeftAsFailed) {
  std::vector<HeldStandard> held(3, HeldStandard{number("GB 1-2000"), {SavedFile{}}});
  const std::atomic<bool> cancelled{true};
  OutdatedSettings settings;
  settings.cancel = &cancelled;
  int asked = 0;
  // The callback is left empty, and the lookup counts how many times it is called.
  const auto checks = check_editions(held, settings, {}, [&](const StandardNumber&) {
    ++asked;
    return lookup_of({"GB 1-2000"});
  });
  // No lookup is made: all three checks end as failed with the ending 'cancelled', which is not
  // the ending of any transfer.
  EXPECT_EQ(asked, 0);
  for (const EditionCheck& check : checks) {
    EXPECT_EQ(check.state, EditionState::failed);
    EXPECT_EQ(check.ending, TransferEnd::cancelled);
  }
}

}  // namespace
}  // namespace tolvaren
