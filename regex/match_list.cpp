// The global match loop over PCRE2, with the limits that keep a hostile subject from hanging it.
#include "regex/match_list.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "regex/lazy_literals.h"

namespace tolvaren {

namespace {

// JIT counts about one to two steps per subject unit on a plain scan; the allowance per call
// covers several passes over the whole subject, so only a runaway pattern reaches it.
constexpr uint64_t kMatchLimitBase = 10'000'000;
constexpr uint64_t kMatchLimitPerUnit = 8;
constexpr uint32_t kHeapLimitKib = 64 * 1024;       // interpreter only
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 8 * 1024 * 1024;

uint32_t match_limit_for(size_t subject_units) {
  const uint64_t limit = kMatchLimitBase + kMatchLimitPerUnit * uint64_t{subject_units};
  return static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX));
}

// Moving on by one character never splits a surrogate pair (PCRE2 in UTF mode rejects that).
PCRE2_SIZE next_character(std::u16string_view s, PCRE2_SIZE at) {
  if (at + 1 < s.size() && s[at] >= 0xD800 && s[at] <= 0xDBFF && s[at + 1] >= 0xDC00 &&
      s[at + 1] <= 0xDFFF) {
    return at + 2;
  }
  return at + 1;
}

// Room for one span per this many subject units at first: a results page has a match every
// few hundred units, so a page's matches rarely need a second block.
constexpr size_t kUnitsPerFirstSpan = 32;
constexpr size_t kFewestSpans = 64;

}  // namespace

void MatchList::push_span(Span span) {
  if (spans_size_ == spans_capacity_) {
    const size_t wanted = spans_capacity_ == 0
                              ? std::max(kFewestSpans, subject16_.size() / kUnitsPerFirstSpan)
                              : 2 * spans_capacity_;
    const size_t capacity = std::max(spans_size_ + 1, std::min(wanted, max_spans_));
    HugeBlock grown(capacity * sizeof(Span));
    if (spans_size_ != 0) std::memcpy(grown.data(), spans_.data(), spans_size_ * sizeof(Span));
    spans_ = std::move(grown);
    spans_capacity_ = capacity;
  }
  static_cast<Span*>(spans_.data())[spans_size_++] = span;
}

std::shared_ptr<const MatchList> MatchList::scan(const CompiledPattern& pattern,
                                                 Utf16Subject subject16, int32_t max_matches) {
  auto list = std::make_shared<MatchList>();
  list->subject16_ = std::move(subject16);
  list->group_count_ = pattern.group_count();
  const int32_t last_match = max_matches > 0 ? max_matches : INT32_MAX;
  if (max_matches > 0) {
    list->max_spans_ = static_cast<size_t>(max_matches) * (list->group_count_ + 1);
  }
  const std::u16string_view subject = list->subject16_.view();

  // FIRST.*?SECOND over a subject known to be valid UTF-16 (the engine would reject an invalid
  // one): the same matches without the engine. Such a pattern has no groups.
  if (list->subject16_.known_valid()) {
    if (const std::optional<LazyLiterals> literals = LazyLiterals::of(pattern)) {
      size_t from = 0;
      size_t start = 0;
      size_t end = 0;
      while (literals->find(subject, from, start, end)) {
        list->push_span(Span{static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
        ++list->count_;
        if (!pattern.flags().global || list->count_ == last_match) break;
        from = end;  // a match is never empty
      }
      return list;
    }
  }
  const auto* units = reinterpret_cast<PCRE2_SPTR>(subject.data());

  Pcre2MatchData match_data(pcre2_match_data_create_from_pattern(pattern.code(), nullptr));
  Pcre2MatchContext context(pcre2_match_context_create(nullptr));
  if (match_data == nullptr || context == nullptr) {
    list->stopped_by_limit_ = true;
    return list;
  }
  pcre2_set_match_limit(context.get(), match_limit_for(subject.size()));
  pcre2_set_heap_limit(context.get(), kHeapLimitKib);
  Pcre2JitStack jit_stack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
  if (jit_stack != nullptr) pcre2_jit_stack_assign(context.get(), nullptr, jit_stack.get());

  const uint32_t spans_per_match = list->group_count_ + 1;
  // The first call checks the subject once, unless its decoding already made sure of it;
  // checking again on every call would be quadratic.
  uint32_t options = list->subject16_.known_valid() ? PCRE2_NO_UTF_CHECK : 0;
  PCRE2_SIZE start = 0;
  while (start <= subject.size()) {
    const int rc = pcre2_match(pattern.code(), units, subject.size(), start, options,
                               match_data.get(), context.get());
    options |= PCRE2_NO_UTF_CHECK;
    if (rc < 0) {
      list->stopped_by_limit_ = rc != PCRE2_ERROR_NOMATCH;
      break;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data.get());
    // rc is one more than the highest group that took part; the groups above it are unset.
    const uint32_t set_groups = rc == 0 ? spans_per_match : static_cast<uint32_t>(rc);
    for (uint32_t g = 0; g < spans_per_match; ++g) {
      Span span;
      if (g < set_groups && ovector[2 * g] != PCRE2_UNSET) {
        span.start = static_cast<uint32_t>(ovector[2 * g]);
        span.end = static_cast<uint32_t>(ovector[2 * g + 1]);
      }
      list->push_span(span);
    }
    ++list->count_;
    if (!pattern.flags().global || list->count_ == last_match) break;

    const PCRE2_SIZE match_start = ovector[0];
    const PCRE2_SIZE match_end = ovector[1];
    PCRE2_SIZE next = match_end > match_start ? match_end : next_character(subject, match_end);
    if (next <= start) next = next_character(subject, start);
    start = next;
  }
  return list;
}

}  // namespace tolvaren
