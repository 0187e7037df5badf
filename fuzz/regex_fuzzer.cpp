// RegexMatcher on arbitrary subjects: the hit pattern of the search page and a fuzzed pattern,
// then every accessor. Matches must be pieces of the subject where the offset says, groups must
// lie inside their match, and nothing may fail loudly. The fuzzed pattern's characters written
// as an escaped literal must match exactly where a plain UTF-16 search finds them, and replace
// must give the plain replacement.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "reference_walk.h"
#include "regex/regex_matcher.h"
#include "text/charset.h"

using namespace tolvaren;
namespace ref = tolvaren::reference;

namespace {

// The offsets come from a search for the match text that folds ASCII case when the pattern did.
void check_matches(const RegexMatcher& matcher, const std::string& subject, bool ignore_case) {
  const int32_t count = matcher.match_count();
  FUZZ_CHECK(count >= 0);
  const int32_t groups = matcher.submatch_count();
  for (int32_t i = 1; i <= std::min(count, 64); ++i) {
    int32_t offset = -1;
    const Text match = matcher.match_text(i, &offset);
    FUZZ_CHECK(offset >= 0 || offset == -2);
    if (offset >= 0) {
      FUZZ_CHECK(static_cast<size_t>(offset) <= subject.size());
      FUZZ_CHECK(ref::match_at(subject, static_cast<size_t>(offset), match.bytes(), ignore_case));
    }
    for (int32_t g = 1; g <= std::min(groups, 8); ++g) {
      int32_t group_offset = -1;
      const Text group = matcher.submatch_text(i, g, &group_offset);
      FUZZ_CHECK(group_offset >= 0 || group_offset == -2);
      if (group_offset >= 0) {
        FUZZ_CHECK(static_cast<size_t>(group_offset) <= subject.size());
        FUZZ_CHECK(ref::match_at(subject, static_cast<size_t>(group_offset), group.bytes(), ignore_case));
      }
    }
  }
  FUZZ_CHECK(matcher.match_text(0).empty());
  FUZZ_CHECK(matcher.match_text(count + 1).empty());
}

// `literal` as a pattern that matches exactly it: letters and digits as they are, every other
// UTF-16 unit as \uXXXX.
std::string escaped_literal(const std::u16string& literal) {
  std::string pattern;
  for (const char16_t unit : literal) {
    if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9')) {
      pattern += static_cast<char>(unit);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      pattern += escape;
    }
  }
  return pattern;
}

// The literal search against the plain walk over the subject's UTF-16 form.
void check_literal(const std::string& literal_gbk, const std::string& subject, bool multiline,
                   bool global, std::string replacement) {
  const std::u16string literal = gbk_to_utf16(literal_gbk);
  if (literal.empty()) return;
  const std::u16string subject16 = gbk_to_utf16(subject);
  std::erase(replacement, '$');
  const std::u16string replacement16 = gbk_to_utf16(replacement);
  std::u16string replaced;
  int32_t expected = 0;
  size_t copied = 0;
  for (size_t at = subject16.find(literal); at != std::u16string::npos;
       at = subject16.find(literal, at + literal.size())) {
    ++expected;
    replaced += subject16.substr(copied, at - copied) + replacement16;
    copied = at + literal.size();
    if (!global) break;
  }
  replaced += subject16.substr(copied);

  RegexMatcher matcher;
  FUZZ_CHECK(matcher.execute(Text(escaped_literal(literal)), Text(subject), false, multiline, global));
  FUZZ_CHECK(matcher.match_count() == expected);
  const Text literal_text = utf16_to_gbk(literal);
  for (int32_t i = 1; i <= std::min(expected, 16); ++i) FUZZ_CHECK(matcher.match_text(i) == literal_text);
  FUZZ_CHECK(matcher.replace(Text(replacement)) == utf16_to_gbk(replaced));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool ignore_case = in.ConsumeBool();
  const bool multiline = in.ConsumeBool();
  const bool global = in.ConsumeBool();
  const std::string pattern = ref::as_text(in.ConsumeRandomLengthString(24));
  const std::string replacement = ref::as_text(in.ConsumeRandomLengthString(12));
  const std::string subject = ref::as_text(in.ConsumeRemainingBytesAsString());

  RegexMatcher hits;
  FUZZ_CHECK(hits.execute("href=\".*?&#xD", Text(subject)));
  check_matches(hits, subject, true);
  const RegexMatcher copy = hits.copy();
  FUZZ_CHECK(copy.match_count() == hits.match_count());

  RegexMatcher matcher;
  if (matcher.execute(Text(pattern), Text(subject), ignore_case, multiline, global)) {
    FUZZ_CHECK(matcher.pattern().bytes() == pattern);
    check_matches(matcher, subject, ignore_case);
    (void)matcher.replace(Text(replacement));
  } else {
    FUZZ_CHECK(matcher.match_count() == 0);
    FUZZ_CHECK(matcher.replace(Text(replacement)).empty());
  }
  check_literal(pattern, subject, multiline, global, replacement);
  return 0;
}
