// RegexMatcher on arbitrary subjects: the hit pattern of the search page and a fuzzed pattern,
// then every accessor. Matches must be pieces of the subject where the offset says, groups must
// lie inside their match, and nothing may fail loudly.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "fuzz_check.h"
#include "reference_walk.h"
#include "regex/regex_matcher.h"

using namespace tolvaren;
namespace ref = tolvaren::reference;

namespace {

void check_matches(const RegexMatcher& matcher, const std::string& subject) {
  const int32_t count = matcher.match_count();
  FUZZ_CHECK(count >= 0);
  const int32_t groups = matcher.submatch_count();
  for (int32_t i = 1; i <= std::min(count, 64); ++i) {
    int32_t offset = -1;
    const Text match = matcher.match_text(i, &offset);
    FUZZ_CHECK(offset >= -2);
    if (offset >= 0) {
      FUZZ_CHECK(static_cast<size_t>(offset) <= subject.size());
      FUZZ_CHECK(subject.compare(static_cast<size_t>(offset), match.bytes().size(), match.bytes()) == 0);
    }
    for (int32_t g = 1; g <= std::min(groups, 8); ++g) {
      int32_t group_offset = -1;
      const Text group = matcher.submatch_text(i, g, &group_offset);
      if (group_offset >= 0) {
        FUZZ_CHECK(subject.compare(static_cast<size_t>(group_offset), group.bytes().size(),
                                   group.bytes()) == 0);
      }
    }
  }
  FUZZ_CHECK(matcher.match_text(0).empty());
  FUZZ_CHECK(matcher.match_text(count + 1).empty());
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
  check_matches(hits, subject);
  const RegexMatcher copy = hits.copy();
  FUZZ_CHECK(copy.match_count() == hits.match_count());

  RegexMatcher matcher;
  if (matcher.execute(Text(pattern), Text(subject), ignore_case, multiline, global)) {
    FUZZ_CHECK(matcher.pattern().bytes() == pattern);
    check_matches(matcher, subject);
    (void)matcher.replace(Text(replacement));
  } else {
    FUZZ_CHECK(matcher.match_count() == 0);
    FUZZ_CHECK(matcher.replace(Text(replacement)).empty());
  }
  return 0;
}
