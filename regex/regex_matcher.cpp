// RegexMatcher over a compiled pattern and the match list of its last run.
#include "regex/regex_matcher.h"

#include <string>

#include "regex/compiled_pattern.h"
#include "regex/match_list.h"
#include "regex/replacement.h"
#include "regex/utf16_subject.h"
#include "text/charset.h"

namespace tolvaren {

RegexMatcher::~RegexMatcher() = default;
RegexMatcher::RegexMatcher(const RegexMatcher&) = default;
RegexMatcher& RegexMatcher::operator=(const RegexMatcher&) = default;
RegexMatcher::RegexMatcher(RegexMatcher&&) noexcept = default;
RegexMatcher& RegexMatcher::operator=(RegexMatcher&&) noexcept = default;

// The compiled pattern and the match list are immutable and shared through their shared_ptrs; only
// the subject Text is copied.
RegexMatcher RegexMatcher::copy() const { return RegexMatcher(*this); }

bool RegexMatcher::execute(const Text& pattern, Text subject, bool ignore_case, bool multiline,
                           bool global) {
  // The new pattern replaces the old one even when it is invalid, so pattern() reports what was
  // last asked for.
  regexp_ = std::make_shared<const CompiledPattern>(pattern,
                                                    RegexFlags{ignore_case, multiline, global});
  // Clearing the matches first means an invalid pattern leaves no matches from an earlier run, and
  // execute then returns false.
  matches_.reset();
  if (regexp_->valid()) {
    // The subject is decoded here before it is moved into subject_ below; swapping these steps
    // would decode a moved-from Text.
    matches_ = MatchList::scan(*regexp_, Utf16Subject::decode(subject), match_limit_);
  }
  subject_ = std::move(subject);
  return matches_ != nullptr;
}

Text RegexMatcher::pattern() const { return regexp_ ? regexp_->source() : Text(); }

Text RegexMatcher::replace(const Text& replacement) const {
  if (!matches_) return Text();
  const std::u16string replacement16 = gbk_to_utf16(replacement.view());
  const std::u16string_view subject = matches_->subject16();
  std::u16string result;
  result.reserve(subject.size());
  // copied_up_to is the end of the previous match. Matches are non-overlapping and come left to
  // right, so each start is at or after it. For example, "abcab" with matches [0,2) and [3,5) and
  // "[$&]" gives "[ab]c[ab]".
  uint32_t copied_up_to = 0;
  for (int32_t m = 0; m < matches_->count(); ++m) {
    const Span whole = matches_->span(m, 0);
    result += subject.substr(copied_up_to, whole.start - copied_up_to);
    append_replacement(result, replacement16, *matches_, m);
    copied_up_to = whole.end;
  }
  result += subject.substr(copied_up_to);
  // The result is converted back to GBK through the match list's shared encoder.
  return matches_->gbk(result);
}

int32_t RegexMatcher::match_count() const { return matches_ ? matches_->count() : 0; }

Text RegexMatcher::match_text(int32_t match_index, int32_t* match_offset) const {
  Text text;
  uint32_t first_index = 0;  // what an unavailable match reports
  // match_index is 1-based, but the spans are 0-based.
  if (matches_ && match_index >= 1 && match_index <= matches_->count()) {
    const Span whole = matches_->span(match_index - 1, 0);
    text = matches_->gbk_text(whole);
    first_index = whole.start;
  }
  // Outside the range, the offset comes from searching for the empty text from position 0.
  if (match_offset != nullptr) *match_offset = offset_in_subject(text, first_index);
  return text;
}

Text RegexMatcher::submatch_text(int32_t match_index, int32_t group_index,
                                 int32_t* match_offset) const {
  Text text;
  uint32_t first_index = 0;
  if (matches_ && match_index >= 1 && match_index <= matches_->count()) {
    // The search for a group's text starts at the whole match's start, where the group's text
    // begins at or after.
    first_index = matches_->span(match_index - 1, 0).start;
    if (group_index >= 1 && static_cast<uint32_t>(group_index) <= matches_->group_count()) {
      text = matches_->gbk_text(matches_->span(match_index - 1, group_index));
    }
  }
  if (match_offset != nullptr) *match_offset = offset_in_subject(text, first_index);
  return text;
}

int32_t RegexMatcher::submatch_count() const {
  // This returns 0 when nothing matched, even if the pattern has groups.
  if (!matches_ || matches_->count() == 0) return 0;
  return static_cast<int32_t>(matches_->group_count());
}

int32_t RegexMatcher::offset_in_subject(const Text& found, uint32_t first_index) const {
  // The UTF-16 position is read as a 1-based byte position, so the search starts one byte
  // before the 0-based offset it names; with double-byte characters before the match the
  // occurrence lies further on.
  const bool fold = regexp_ && regexp_->flags().ignore_case;
  const position at = find_text(subject_, found, static_cast<position>(first_index), fold);
  // find_text's 1-based result becomes 0-based; for example, 5 gives 4.
  return at == kNotFound ? -2 : at - 1;
}

}  // namespace tolvaren
