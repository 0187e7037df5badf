// The folder index reader on arbitrary bytes: every row it returns is good in every field (a name
// that can only be a file in the folder or its 已被代替/ subfolder, a digest, a size, a local
// time, the replacing edition), writing such a row again reads
// back the same row, and the problems stay within their cap, in line order. A row written from
// arbitrary texts after arbitrary bytes (a cut or planted index) always reads back as the last
// good row, with its texts unchanged when they were clean UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "download/folder_index.h"
#include "fuzz_check.h"

using namespace tolvaren;
using namespace std::chrono;

namespace {

bool is_digest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A row alone in an index of its own, read back.
FolderIndex reread(const SavedFile& file) {
  const std::optional<std::string> index = index_addition(std::nullopt, file);
  FUZZ_CHECK(index.has_value());
  return parse_folder_index(*index);
}

void check_any_index(const std::string& bytes) {
  const FolderIndex index = parse_folder_index(bytes);
  FUZZ_CHECK(index.files.size() <= kMaxFolderIndexRows);
  FUZZ_CHECK(index.problems.size() <= kMaxFolderIndexProblems + 1);
  const auto lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  size_t previous_line = 0;
  for (const IndexProblem& problem : index.problems) {
    FUZZ_CHECK(problem.line > previous_line && problem.line <= lines);
    FUZZ_CHECK(index_problem_name(problem.kind) != "unknown");
    previous_line = problem.line;
  }
  for (const SavedFile& file : index.files) {
    FUZZ_CHECK(is_indexable_file_name(file.file_name));
    FUZZ_CHECK(is_digest(file.sha256));
    FUZZ_CHECK(file.bytes <= INT64_MAX);
    FUZZ_CHECK(!format_local_time(file.saved_at).empty());
    // Texts that were not clean would change on the way out and in again.
    const FolderIndex again = reread(file);
    FUZZ_CHECK(again.problems.empty() && again.files.size() == 1 && again.files[0] == file);
  }
}

// Printable ASCII and a few multi-byte characters: text that must come back as it is.
std::string clean_text(FuzzedDataProvider& in) {
  static const char* const kWide[] = {"标", "准", "，", "分", "€", "\xF0\x9F\x93\x84"};
  std::string text;
  const size_t n = in.ConsumeIntegralInRange<size_t>(0, 24);
  for (size_t i = 0; i < n; ++i) {
    const int pick = in.ConsumeIntegralInRange<int>(0, 0x7E - 0x20 + 6);
    if (pick <= 0x7E - 0x20) {
      text += static_cast<char>(0x20 + pick);
    } else if (pick == 0x7E - 0x20 + 1) {
      text += '\t';
    } else {
      text += kWide[pick - (0x7E - 0x20 + 2)];
    }
  }
  return text;
}

void check_appended_row(FuzzedDataProvider& in) {
  const std::string before = in.ConsumeRandomLengthString(256);
  const bool clean = in.ConsumeBool();
  const auto text = [&] { return clean ? clean_text(in) : in.ConsumeRandomLengthString(48); };
  SavedFile file;
  file.standard_number = text();
  file.title = text();
  file.link = text();
  file.address = text();
  file.file_name = clean_text(in);
  file.bytes = in.ConsumeIntegralInRange<uint64_t>(0, INT64_MAX);
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 64; ++i) file.sha256 += kHex[in.ConsumeIntegralInRange<int>(0, 15)];
  const auto first = local_seconds(local_days(year(0) / January / 1)).time_since_epoch().count();
  const auto last = local_seconds(local_days(year(9999) / December / 31)).time_since_epoch().count() + 86'399;
  file.saved_at = local_seconds(seconds(in.ConsumeIntegralInRange<int64_t>(first, last)));
  file.replaced_by = text();

  const std::optional<char> last_byte = before.empty() ? std::nullopt : std::optional<char>(before.back());
  const std::optional<std::string> addition = index_addition(last_byte, file);
  FUZZ_CHECK(addition.has_value() == is_indexable_file_name(file.file_name));
  if (!addition) return;
  const FolderIndex index = parse_folder_index(before + *addition);
  // An index in the earlier eight-column form is rewritten whole before a row is added, never
  // appended to (record_download), so a row appended to one need not read back.
  if (index.earlier_form) return;
  FUZZ_CHECK(!index.files.empty());
  const SavedFile& read = index.files.back();
  FUZZ_CHECK(read.file_name == file.file_name && read.bytes == file.bytes &&
             read.sha256 == file.sha256 && read.saved_at == file.saved_at);
  // The row read back again as the only row of a rewritten index: the same row.
  const std::optional<std::string> rewritten = format_folder_index({read}, unread_index_lines(before + *addition));
  FUZZ_CHECK(rewritten.has_value());
  const FolderIndex again = parse_folder_index(*rewritten);
  FUZZ_CHECK(!again.files.empty() && again.files.front() == read);
  if (clean) FUZZ_CHECK(read == file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_any_index(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider in(data, size);
  check_appended_row(in);
  return 0;
}
