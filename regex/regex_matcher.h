// RegexMatcher: runs an ECMAScript regular expression over a GBK Text and hands out the matches
// and their groups by 1-based index. The engine (PCRE2) sees the subject converted to UTF-16,
// so engine positions count UTF-16 units; match and group texts come back as GBK.
//
// No operation reports an error: an invalid pattern, an index out of range or an operation
// before the first execute gives the empty Text, 0 or false.
#pragma once

#include <cstdint>
#include <memory>

#include "text/text.h"

namespace tolvaren {

class CompiledPattern;
class MatchList;

class RegexMatcher {
 public:
  RegexMatcher() = default;  // nothing compiled: empty pattern, no matches, empty subject
  // destroy: releases the pattern and the matches (shared with copies) and the subject.
  ~RegexMatcher();
  RegexMatcher(const RegexMatcher&);  // as copy()
  RegexMatcher& operator=(const RegexMatcher&);
  RegexMatcher(RegexMatcher&&) noexcept;
  RegexMatcher& operator=(RegexMatcher&&) noexcept;

  // A matcher sharing this one's compiled pattern and matches, with its own copy of the subject.
  RegexMatcher copy() const;

  // Compiles `pattern` and runs it over `subject`, replacing the pattern, the matches and the
  // subject of any earlier run. True when the pattern compiled (also when nothing matched);
  // false for an invalid pattern, which leaves no matches. A run that a work limit stops keeps
  // the matches found up to that point. The matcher keeps its own copy of the subject: a caller
  // done with a large page moves it in.
  bool execute(const Text& pattern, Text subject, bool ignore_case = true, bool multiline = true,
               bool global = true);

  // At most `max_matches` matches are kept by the executes that follow: the scan ends at that
  // match, so a subject full of matches costs no more than that many; replace works on the kept
  // matches. 0 or less: no limit (the default). Copies take the setting with them.
  void set_match_limit(int32_t max_matches) { match_limit_ = max_matches; }

  void no_op() const {}

  Text pattern() const;  // the pattern of the last execute; empty before the first

  // The subject with the matches (every match when global, else the first) replaced by
  // `replacement`, which understands $&, $1..$99, $$, $` and $'. Empty when there are no matches
  // to work from (before the first execute, after an invalid pattern).
  Text replace(const Text& replacement = Text()) const;

  int32_t match_count() const;  // 0 before the first execute and after an invalid pattern

  // The text of match `match_index` (1-based); empty outside 1..match_count. When
  // `match_offset` is given it receives the 0-based byte offset of the first occurrence of that
  // text in the subject found from the engine's match position (UTF-16 units, taken as a 1-based
  // byte position), or -2 when there is none.
  Text match_text(int32_t match_index, int32_t* match_offset = nullptr) const;

  // The text of group `group_index` (1-based) of match `match_index`; empty when either is out of
  // range or the group took no part. `match_offset` as for match_text, searched from the position
  // of the whole match.
  Text submatch_text(int32_t match_index, int32_t group_index,
                     int32_t* match_offset = nullptr) const;

  int32_t submatch_count() const;  // capturing groups of the pattern; 0 when nothing matched

 private:
  // The 0-based byte offset of `found` in the subject from UTF-16 position `first_index` on.
  int32_t offset_in_subject(const Text& found, uint32_t first_index) const;

  std::shared_ptr<const CompiledPattern> regexp_;
  std::shared_ptr<const MatchList> matches_;
  Text subject_;
  int32_t match_limit_ = 0;
};

}  // namespace tolvaren
