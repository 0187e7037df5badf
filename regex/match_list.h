// The matches of one run of a compiled pattern over a subject, kept as spans of the subject's
// UTF-16 form (the form the engine saw), so that positions count UTF-16 units. Immutable once
// built; copies of a matcher share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "regex/compiled_pattern.h"
#include "regex/gbk_encoder.h"
#include "regex/huge_block.h"
#include "regex/utf16_subject.h"

namespace tolvaren {

// [start, end) in UTF-16 units; a group that took no part in its match is unset.
struct Span {
  static constexpr uint32_t kUnset = UINT32_MAX;
  uint32_t start = kUnset;
  uint32_t end = kUnset;
  bool unset() const { return start == kUnset; }
};

class MatchList {
 public:
  // Runs `pattern` (REQUIRES valid()) over `subject16`: every match left to right without
  // overlap when the pattern is global, else the first. After an empty match the search moves
  // on by one character. A run stopped by a limit (match, heap or JIT stack) keeps the matches
  // found before it and ends there. A `max_matches` above 0 ends the scan at that match.
  static std::shared_ptr<const MatchList> scan(const CompiledPattern& pattern,
                                               Utf16Subject subject16, int32_t max_matches = 0);

  int32_t count() const { return count_; }
  uint32_t group_count() const { return group_count_; }
  // Group `group` (0: the whole match) of match `match` (0-based). REQUIRES both in range.
  Span span(int32_t match, uint32_t group) const {
    return static_cast<const Span*>(
        spans_.data())[static_cast<size_t>(match) * (group_count_ + 1) + group];
  }
  // The UTF-16 text of a span; empty for an unset one.
  std::u16string_view text(Span span) const {
    if (span.unset()) return {};
    return subject16_.view().substr(span.start, span.end - span.start);
  }
  // The GBK text of a span; empty for an unset one.
  Text gbk_text(Span span) const { return span.unset() ? Text() : gbk(text(span)); }
  // Any UTF-16 text in GBK, as utf16_to_gbk gives it.
  Text gbk(std::u16string_view units) const { return encoder_.encode(units); }
  std::u16string_view subject16() const { return subject16_.view(); }
  // True when a limit ended the run before the end of the subject.
  bool stopped_by_limit() const { return stopped_by_limit_; }

 private:
  Utf16Subject subject16_;
  GbkEncoder encoder_;
  uint32_t group_count_ = 0;
  int32_t count_ = 0;
  size_t max_spans_ = SIZE_MAX;  // room never needed beyond the match limit
  void push_span(Span span);

  // (group_count_ + 1) spans per match: spans_size_ of room for spans_capacity_. A block rather
  // than a vector: room for a large page's matches is reserved at once in huge pages, never
  // copied while it suffices, and only the part filled is ever touched.
  HugeBlock spans_;
  size_t spans_size_ = 0;
  size_t spans_capacity_ = 0;
  bool stopped_by_limit_ = false;
};

}  // namespace tolvaren
