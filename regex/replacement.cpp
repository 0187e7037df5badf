// ECMAScript's GetSubstitution over the UTF-16 form of the subject.
#include "regex/replacement.h"

namespace tolvaren {

namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

void append_replacement(std::u16string& out, std::u16string_view replacement,
                        const MatchList& matches, int32_t match) {
  const std::u16string_view subject = matches.subject16();
  const Span whole = matches.span(match, 0);
  const uint32_t groups = matches.group_count();
  size_t i = 0;
  while (i < replacement.size()) {
    const char16_t c = replacement[i];
    // A "$" at the very end of the replacement is copied as it is.
    if (c != u'$' || i + 1 == replacement.size()) {
      out += c;
      ++i;
      continue;
    }
    const char16_t next = replacement[i + 1];
    if (next == u'$') {
      out += u'$';
      i += 2;
    } else if (next == u'&') {
      out += matches.text(whole);
      i += 2;
    } else if (next == u'`') {
      // "$`" inserts the subject before the match start, and "$'" inserts the subject after the
      // match end.
      out += subject.substr(0, whole.start);
      i += 2;
    } else if (next == u'\'') {
      out += subject.substr(whole.end);
      i += 2;
    } else if (is_digit(next)) {
      // Two digits win when they name an existing group ("$10" with ten groups), else one.
      uint32_t group = next - u'0';
      size_t length = 2;
      // With 3 groups, "$12" gives 12, which exceeds 3, so group 1 is inserted and the "2" is
      // copied on the next pass; with 12 groups, it inserts group 12 and consumes three units.
      if (i + 2 < replacement.size() && is_digit(replacement[i + 2])) {
        const uint32_t two = group * 10 + (replacement[i + 2] - u'0');
        if (two >= 1 && two <= groups) {
          group = two;
          length = 3;
        }
      }
      // For "$0", or a digit naming a group the pattern lacks, only the "$" is copied here; the
      // digits are then copied as ordinary characters.
      if (group >= 1 && group <= groups) {
        out += matches.text(matches.span(match, group));
        i += length;
      } else {
        out += c;
        ++i;
      }
    } else {
      out += c;
      ++i;
    }
  }
}

}  // namespace tolvaren
