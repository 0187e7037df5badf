// Text, Bytes and TextArray: the value types every layer is written in, and their primitives.
//
// A Text is a run of GBK (code page 936) bytes that never holds a zero byte. It may be absent;
// an absent Text equals the empty Text everywhere except at an operating-system call, where it
// is handed over as a null pointer (`os_chars`).
//
// The GBK character walk: a byte 0x80..0xFF is a lead byte and forms one character with the
// byte after it (the trail byte, which may lie in ASCII 0x40..0x7E); every other byte is a
// one-byte character. The character-aware primitives (find_text, find_text_reverse,
// replace_text, split_text, to_lower, trim_spaces, remove_spaces) walk from their start byte
// by this rule, so a match is only ever recognised at a character start, never on a trail byte.
//
// Positions are 1-based byte positions; -1 means "not found". Lengths count bytes.
// Case folding, where asked for, folds the ASCII letters only (trail bytes included).
// Every primitive is pure and thread-safe; none modifies its inputs except array_append.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

using position = int32_t;
inline constexpr position kNotFound = -1;

class Text {
 public:
  Text() = default;  // absent
  // nullptr gives the absent Text; otherwise the bytes up to the first zero byte.
  Text(const char* chars);  // NOLINT(google-explicit-constructor)
  // The bytes up to the first zero byte (a Text never holds one).
  Text(std::string_view bytes);  // NOLINT(google-explicit-constructor)
  Text(std::string&& bytes);     // NOLINT(google-explicit-constructor)
  Text(const std::string& bytes) : Text(std::string_view(bytes)) {}  // NOLINT

  static Text absent() { return Text(); }

  bool is_absent() const { return !present_; }
  bool empty() const { return bytes_.empty(); }
  int32_t length() const { return static_cast<int32_t>(bytes_.size()); }
  // The bytes; the empty string for an absent Text.
  const std::string& bytes() const { return bytes_; }
  std::string_view view() const { return bytes_; }
  operator std::string_view() const { return bytes_; }  // NOLINT(google-explicit-constructor)
  // For an operating-system call: nullptr when absent, else the zero-terminated bytes.
  const char* os_chars() const { return present_ ? bytes_.c_str() : nullptr; }

  // Absent equals empty.
  friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
  bool present_ = false;
};

// A counted byte buffer; zero bytes allowed. Absent Bytes are the empty Bytes.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string data) : data_(std::move(data)) {}
  Bytes(const void* data, size_t size) : data_(static_cast<const char*>(data), size) {}

  int32_t length() const { return static_cast<int32_t>(data_.size()); }
  bool empty() const { return data_.empty(); }
  const std::string& data() const { return data_; }
  std::string& data() { return data_; }
  std::string_view view() const { return data_; }

  friend bool operator==(const Bytes& a, const Bytes& b) { return a.data_ == b.data_; }

 private:
  std::string data_;
};

// An ordered, owning array of Text addressed from 1. An index outside 1..count is fatal.
class TextArray {
 public:
  int32_t count() const { return static_cast<int32_t>(items_.size()); }
  const Text& operator[](int32_t index) const;  // 1-based; fatal_error outside 1..count
  void append(Text text) { items_.push_back(std::move(text)); }

 private:
  std::vector<Text> items_;
};

// Reports a fault of the program (not of input) and ends the process with exit code -1.
// Exhausted memory ends here too: text installs a new-handler that calls it.
// The report goes through the installed reporter (the window installs a modal message box);
// without one it goes to standard error.
[[noreturn]] void fatal_error(std::string_view what);
using FatalReporter = void (*)(std::string_view what);
void set_fatal_reporter(FatalReporter reporter);

// For its lifetime on the calling thread, exhausted memory throws std::bad_alloc instead of
// ending the process: for an allocation that has a fallback (a buffer reserved ahead of need).
class AllocationMayFail {
 public:
  AllocationMayFail();
  ~AllocationMayFail();
  AllocationMayFail(const AllocationMayFail&) = delete;
  AllocationMayFail& operator=(const AllocationMayFail&) = delete;

 private:
  bool outer_;
};

// ---- Measuring and cutting (byte-based) ----
int32_t text_len(const Text& text);
Text text_left(const Text& text, int32_t n);    // first min(n, len) bytes; empty for n <= 0
Text text_right(const Text& text, int32_t n);   // last min(n, len) bytes; empty for n <= 0
// Bytes from `start` on, at most n; empty for start < 1 (not moved up), start > len, n <= 0.
Text text_mid(const Text& text, position start, int32_t n);

// ---- Searching (character-aware) ----
// First occurrence of sub met by the walk from `start` (below 1: from 1); -1 if none.
// An empty sub gives 1 when the searched stretch is not empty, else -1.
position find_text(const Text& text, const Text& sub, position start = 1,
                   bool case_insensitive = false);
// Last occurrence in the whole text (occurrences may overlap: "aa" in "aaa" is at 2); -1 if none.
position find_text_reverse(const Text& text, const Text& sub, bool case_insensitive = false);

// ---- Transforming (character-aware) ----
Text to_lower(const Text& text);        // ASCII A-Z only; double-byte characters untouched
Text trim_spaces(const Text& text);     // ASCII space and A1 A1 at both ends; drops a cut lead byte
Text remove_spaces(const Text& text);   // every ASCII space and A1 A1; drops a cut lead byte
// Replaces occurrences of sub from `start` on, left to right, no overlap, at most `count`
// (negative: unlimited). Empty text, empty sub, start past the end or count 0: a copy.
Text replace_text(const Text& text, const Text& sub, const Text& replacement = Text(),
                  position start = 1, int32_t count = -1, bool case_sensitive = true);

// ---- Splitting, joining, arrays ----
// Pieces between delimiters; no element for a trailing delimiter; empty text or max_count 0
// (a negative max_count counts as 0): no elements; empty delimiter: one element, the text.
TextArray split_text(const Text& text, const Text& delimiter = Text(","),
                     std::optional<int32_t> max_count = std::nullopt);
Text concat_text(std::initializer_list<std::string_view> parts);
int32_t array_count(const TextArray& array);
void array_append(TextArray& array, const Text& text);

// ---- Comparing ----
int text_compare(const Text& a, const Text& b);  // -1, 0, 1; unsigned bytes; prefix sorts first
bool bytes_equal(const Bytes& a, const Bytes& b);

// ---- Conversions ----
// Full-width forms normalised, white space skipped, optional sign, decimal digits; 32-bit wrap.
int32_t to_integer(const Text& text);
Bytes to_bytes(const Text& text);
Text to_text(const Bytes& bytes);  // bytes up to the first zero byte
Text to_text(const Text& text);    // a copy
Text char_from_code(int code);     // one byte; 0 gives the absent Text
Text blank_text(int32_t n);        // n spaces; empty for n <= 0

// ---- Bytes ----
int32_t bytes_length(const Bytes& bytes);
Bytes bytes_left(const Bytes& bytes, int32_t n);  // n clamped to 0..length
Bytes blank_bytes(int32_t n);                     // n zero bytes; empty for n <= 0
Bytes concat_bytes(std::initializer_list<std::string_view> parts);

// ---- Integers ----
inline int32_t bitwise_or(std::initializer_list<int32_t> values) {
  int32_t result = 0;
  for (int32_t v : values) result |= v;
  return result;
}

}  // namespace tolvaren
