// The folder's index of saved files: what the site sends comes back as written (cleaned, never a
// spreadsheet formula), rows survive killed and concurrent writers, a planted or corrupt index is
// read safely, and the folder is checked against it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "download/folder_index.h"
#include "download/sha256.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// One fixed local save time shared by every row these tests build, so a row read back can be
// compared whole and its formatted time can be searched for in the raw index text.
const local_seconds kSavedAt = local_days(2026y / December / 13) + 10h;

// Builds a row that format_index_row accepts. Its size and digest are taken from `content`, so
// with the default empty content `bytes` is 0 and `sha256` is the digest of no bytes. Each test
// then changes one field to probe one rule.
SavedFile saved_file(std::string file_name, std::string link = "http://site/detail/1",
                     const std::string& content = "") {
  SavedFile file;
  file.standard_number = "GB/T 1.1-2020";
  file.title = "GB/T 1.1-2020 标准化工作导则";
  file.link = std::move(link);
  file.address = "http://site/download?id=1";
  file.file_name = std::move(file_name);
  // Size and digest come from the same content, so the row matches a file written with exactly
  // those bytes, as save does.
  file.bytes = content.size();
  file.sha256 = sha256_of(content);
  file.saved_at = kSavedAt;
  return file;
}

// Writes `content` as `name` in `folder` and records it; the recorded row.
SavedFile save(const TempFolder& folder, const std::string& name, const std::string& content,
               const std::string& link = "http://site/detail/1") {
  // The file is written before its row is recorded, so find_saved and verify_folder later find a
  // file that matches the row. EXPECT is used here because gtest's ASSERT macros can only be used
  // in functions that return void.
  write_file(folder / name, content);
  SavedFile file = saved_file(name, link, content);
  const IndexWriteResult result = record_saved_file(folder.path(), file);
  EXPECT_TRUE(result.ok()) << name;
  return file;
}

}  // namespace

// Defined in the tolvaren namespace, outside the anonymous one, so gtest finds it by
// argument-dependent lookup. A failing comparison then prints the line and kind name instead of
// raw bytes.
void PrintTo(const IndexProblem& problem, std::ostream* out) {
  *out << "{line " << problem.line << ", " << index_problem_name(problem.kind) << "}";
}

// The kind is printed as its integer value, next to the file name and the detail text.
void PrintTo(const FolderDifference& difference, std::ostream* out) {
  *out << "{" << static_cast<int>(difference.kind) << ", " << difference.file_name << ", " << difference.detail << "}";
}

namespace {

// The index lives directly in the folder under kFolderIndexName, which is also the one name every
// row is refused.
fs::path index_path(const TempFolder& folder) { return folder / std::string(kFolderIndexName); }

// A new index of one row: byte-order mark, header line, row.
std::string index_of_one_row() { return index_addition(std::nullopt, saved_file("x.pdf")).value(); }

// Time text has exactly one accepted shape per kind: local as date, space, time; UTC with a T and
// a Z. Anything else fails to parse rather than being read loosely.
TEST(SavedTime, FormatsAndParsesOnlyTheOneFormOfEachKind) {
  EXPECT_EQ(format_local_time(kSavedAt), "2026-12-13 10:00:00");
  // Edge times that must survive format-then-parse: the clock's epoch, the last second of a leap
  // day, the first day of year 0, and the last second of year 9999.
  const local_seconds round_trips[] = {local_seconds{}, local_days(2024y / February / 29) + 86'399s,
                                       local_days(0y / January / 1), local_days(9999y / December / 31) + 86'399s};
  for (const local_seconds time : round_trips) {
    EXPECT_EQ(parse_local_time(format_local_time(time)), time) << format_local_time(time);
  }
  // Years outside the four-digit range format as empty text. The same limit makes a row with year
  // 10000 unwritable in RefusesARowItCouldNotReadBack.
  EXPECT_EQ(format_local_time(local_days(10000y / January / 1)), "");
  EXPECT_EQ(format_local_time(local_days(-1y / December / 31)), "");
  // The UTC form yields a system time, not a local one; AnEarlierIndexIsReadAsBefore converts such
  // a time with to_local_time.
  EXPECT_EQ(parse_utc_time("2026-12-13T10:00:00Z"), sys_days(2026y / December / 13) + 10h);

  // Each of these must fail: an impossible day, month or hour, a minute or second of 60, the UTC
  // separator or suffix, a doubled space, a signed year, and a trailing space.
  for (const char* bad : {"", "2023-02-29 10:00:00", "2026-13-01 10:00:00", "2026-12-13 24:00:00",
                          "2026-12-13 10:60:00", "2026-12-13 10:00:60", "2026-12-13T10:00:00",
                          "2026-12-13 10:00:00Z", "2026-12-13  10:00:00", "+026-12-13 10:00:00",
                          "2026-12-13 10:00:00 "}) {
    EXPECT_FALSE(parse_local_time(bad).has_value()) << bad;
  }
  // The UTC parser is just as strict: a lower-case t, a missing Z and a numeric offset are all
  // refused.
  for (const char* bad : {"", "2023-02-29T10:00:00Z", "2026-13-01T10:00:00Z", "2026-12-13T24:00:00Z",
                          "2026-12-13T10:60:00Z", "2026-12-13T10:00:60Z", "2026-12-13 10:00:00Z",
                          "2026-12-13t10:00:00Z", "2026-12-13T10:00:00", "2026-12-13T10:00:00+00:00",
                          "+026-12-13T10:00:00Z", "2026-12-13T10:00:00Z "}) {
    EXPECT_FALSE(parse_utc_time(bad).has_value()) << bad;
  }
}

// Texts from the site are cleaned when written, but a formula guard added on write is removed
// again on read. The caller therefore gets back what it stored, minus characters that cannot be
// kept.
TEST(FolderIndex, TextsFromTheSiteComeBackCleanedAndNeverAsAFormula) {
  struct Case {
    std::string text;
    std::string expected;
    std::string file_name;  // also tried as the file name, which is never cleaned
  };
  // In the expected values, line ends and control bytes (NUL, BEL, DEL) are dropped while a tab is
  // kept. Each invalid byte becomes the three-byte replacement character. Texts that start like a
  // formula read back unchanged.
  const Case cases[] = {
      {"a, b", "a, b", "a, b.pdf"},
      {"say \"hi\"", "say \"hi\"", "say \"hi\".pdf"},
      {"line 1\r\nline 2\n", "line 1line 2", "f3.pdf"},
      {"=HYPERLINK(\"http://evil/\",\"x\")", "=HYPERLINK(\"http://evil/\",\"x\")", "=1+1.pdf"},
      {"+1", "+1", "+1.pdf"},
      {"-2", "-2", "-2.pdf"},
      {"@SUM(A1)", "@SUM(A1)", "@x.pdf"},
      {"\tcell", "\tcell", "\tx.pdf"},
      {"'quoted", "'quoted", "'x.pdf"},
      {"''", "''", "''"},
      {"标准化工作导则，第1部分", "标准化工作导则，第1部分", "标准.pdf"},
      {"bad \xFF\xC0 bytes", "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes", "f12.pdf"},
      {std::string("nul\0bell\a del\x7F", 14), "nulbell del", "f13.pdf"},
      {"", "", "f14.pdf"},
  };
  // Every case goes into one index, and rows are read back in the order written, so files[i] lines
  // up with cases[i].
  TempFolder folder;
  for (const Case& c : cases) {
    SavedFile file = saved_file(c.file_name);
    // One text fills all four site fields, so each is checked for the same cleaning.
    file.standard_number = file.title = file.link = file.address = c.text;
    // ASSERT stops at the first refused row; otherwise every later index comparison would be
    // shifted by one.
    ASSERT_TRUE(record_saved_file(folder.path(), file).ok()) << c.file_name;
  }

  const FolderIndex index = read_folder_index(folder.path());
  EXPECT_TRUE(index.problems.empty());
  ASSERT_EQ(index.files.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const SavedFile& file = index.files[i];
    EXPECT_EQ(file.standard_number, cases[i].expected);
    EXPECT_EQ(file.title, cases[i].expected);
    EXPECT_EQ(file.link, cases[i].expected);
    EXPECT_EQ(file.address, cases[i].expected);
    // The file name is not cleaned, yet "=1+1.pdf" still reads back as is even though the raw text
    // below holds it behind an apostrophe. The reader strips that guard from names as well.
    EXPECT_EQ(file.file_name, cases[i].file_name);
    // Every row here was built from empty content, so all share the digest of no bytes.
    EXPECT_EQ(file.sha256, sha256_of(""));
    EXPECT_EQ(file.saved_at, kSavedAt);
  }

  // What a spreadsheet sees: the byte-order mark, a header, one CR LF line per row, every
  // formula start behind an apostrophe, RFC 4180 quoting.
  const std::string raw = read_file(index_path(folder));
  // The index opens with the UTF-8 byte-order mark.
  EXPECT_TRUE(raw.starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), std::ssize(cases) + 1);
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\r'), std::ssize(cases) + 1);
  // Quotes are doubled inside a quoted field, and the guarding apostrophe sits inside the quotes,
  // ahead of the equals sign.
  EXPECT_NE(raw.find("\r\n\"'=HYPERLINK(\"\"http://evil/\"\",\"\"x\"\")\",\"'=HYPERLINK("), std::string::npos);
  // A field with no comma or quote stays unquoted but still gets the apostrophe, and so does the
  // file name "+1.pdf".
  EXPECT_NE(raw.find(",'+1,'+1,'+1,'+1.pdf,"), std::string::npos);
  // A leading tab counts as a formula start too.
  EXPECT_NE(raw.find(",'\tcell,"), std::string::npos);
  // A text that already starts with an apostrophe gets another one, so "''" is stored as "'''" and
  // reading strips exactly one.
  EXPECT_NE(raw.find(",''',''',''',''',"), std::string::npos);
  // The time is the second-to-last field, the last field is empty, and the row ends with CR LF.
  EXPECT_NE(raw.find(",2026-12-13 10:00:00,\r\n"), std::string::npos);
}

// A download's row takes the engine's digest while the file still has the size it was taken
// at; a file that changed size meanwhile, or a digest not given, is read again.
TEST(FolderIndex, ADownloadIsRecordedWithTheDigestTakenAsItArrived) {
  // Fifteen bytes. The first case gives a matching size of 15, the second a size of 3 that no
  // longer matches.
  const std::string content = "the saved bytes";
  const std::string engines(64, 'a');  // stands out from the file's real digest
  struct Case {
    const char* what;
    std::string known;
    int64_t known_bytes;
    std::string recorded;
  };
  // The given digest is kept only when known_bytes equals the file's current size. A size of 3
  // against 15 bytes, or an empty digest with -1, makes record_download hash the file itself.
  const Case cases[] = {
      {"the engine's digest", engines, static_cast<int64_t>(content.size()), engines},
      {"the file changed size", engines, 3, sha256_of(content)},
      {"no digest given", "", -1, sha256_of(content)},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    write_file(folder / "f.pdf", content);
    SavedFile origin;
    origin.title = "标题";
    origin.link = "http://site/detail/1";
    origin.address = "http://site/f.pdf";
    // The origin row carries only the site texts; the recorded size and name come from the file on
    // disk.
    ASSERT_TRUE(record_download(folder.path(), folder / "f.pdf", origin, c.known, c.known_bytes).ok()) << c.what;
    const FolderIndex index = read_folder_index(folder.path());
    ASSERT_EQ(index.files.size(), 1u) << c.what;
    EXPECT_EQ(index.files[0].sha256, c.recorded) << c.what;
    // The size is always the file's own, even in the case that passed 3.
    EXPECT_EQ(index.files[0].bytes, content.size()) << c.what;
    EXPECT_EQ(index.files[0].file_name, "f.pdf") << c.what;
  }
}

// The writer refuses any row the reader would report as a problem, so nothing it writes comes back
// as unreadable.
TEST(FolderIndex, RefusesARowItCouldNotReadBack) {
  struct Case {
    const char* what;
    void (*change)(SavedFile&);
  };
  // Each case changes one field of an otherwise valid row. The size 2^63 is also refused by the
  // reader's bad_size case "9223372036854775808".
  const Case cases[] = {
      {"slash", [](SavedFile& f) { f.file_name = "a/b.pdf"; }},
      {"dot", [](SavedFile& f) { f.file_name = "."; }},
      {"dot dot", [](SavedFile& f) { f.file_name = ".."; }},
      {"empty name", [](SavedFile& f) { f.file_name = ""; }},
      {"the index", [](SavedFile& f) { f.file_name = std::string(kFolderIndexName); }},
      {"line end in name", [](SavedFile& f) { f.file_name = "a\nb.pdf"; }},
      {"not UTF-8 name", [](SavedFile& f) { f.file_name = "\xB1\xEA.pdf"; }},
      {"long name", [](SavedFile& f) { f.file_name = std::string(256, 'x'); }},
      {"upper-case digest", [](SavedFile& f) { f.sha256 = std::string(64, 'A'); }},
      {"short digest", [](SavedFile& f) { f.sha256.pop_back(); }},
      {"huge size", [](SavedFile& f) { f.bytes = uint64_t{1} << 63; }},
      {"year 10000", [](SavedFile& f) { f.saved_at = local_days(10000y / January / 1); }},
  };
  TempFolder folder;
  // The unchanged row formats, so each refusal below is caused by its one change alone.
  ASSERT_TRUE(format_index_row(saved_file("f.pdf")).has_value());
  SavedFile unnumbered = saved_file("f.pdf");
  unnumbered.standard_number.clear();  // a hit without a standard number is still recorded
  EXPECT_TRUE(format_index_row(unnumbered).has_value());
  for (const Case& c : cases) {
    SavedFile file = saved_file("f.pdf");
    c.change(file);
    EXPECT_FALSE(format_index_row(file).has_value()) << c.what;
    // A refused row is reported as invalid_row before anything is written.
    EXPECT_EQ(record_saved_file(folder.path(), file).failure, IndexWriteFailure::invalid_row) << c.what;
  }
  // No refused row created the index file, not even an empty one.
  EXPECT_FALSE(fs::exists(index_path(folder)));
}

// A killed writer leaves the last line without its end. The next writer must start its row on a
// line of its own, so the cut row is reported once rather than joined to the new one.
TEST(FolderIndex, ARowCutByAKilledWriterIsNeverSplicedWithTheNext) {
  struct Case {
    const char* what;
    std::string_view cut_in;  // the index is cut `offset` bytes into the last `cut_in`
    size_t offset;
    std::vector<IndexProblem> problems_before;
    std::vector<IndexProblem> problems_after;
    size_t good_rows_after;
  };
  const std::vector<IndexProblem> cut_row = {{2, IndexProblemKind::cut_line}};
  // The cut falls `offset` bytes into the last `cut_in`. Cutting just before the final LF leaves a
  // complete row, which reads fine once a new line follows. Four bytes into "10:00:00," leaves too
  // few fields. Two bytes into the quoted title leaves a quote unclosed. One byte of a three-byte
  // character leaves invalid UTF-8. Four bytes into the header's first word breaks the header, yet
  // the new row is still read.
  const Case cases[] = {
      {"before the last line feed", "\n", 0, cut_row, {}, 2},
      {"inside the time", "10:00:00,", 4, cut_row, {{2, IndexProblemKind::wrong_field_count}}, 1},
      {"inside the quoted title", "quoted", 2, cut_row, {{2, IndexProblemKind::bad_quoting}}, 1},
      {"inside a character", "分", 1, cut_row, {{2, IndexProblemKind::bad_utf8}}, 1},
      {"inside the header", "编号", 4, {{1, IndexProblemKind::cut_line}}, {{1, IndexProblemKind::bad_header}}, 1},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    SavedFile first = saved_file("a.pdf");
    first.title = "first, \"quoted\"";
    first.address = "http://site/下载/标准化工作导则第1部分.pdf";
    ASSERT_TRUE(record_saved_file(folder.path(), first).ok());
    const std::string whole = read_file(index_path(folder));
    // rfind picks the last occurrence, so "分" is cut in the address, not in any earlier field.
    ASSERT_NE(whole.rfind(c.cut_in), std::string::npos) << c.what;
    // Truncating the file reproduces what a writer killed mid-row leaves behind.
    fs::resize_file(index_path(folder), whole.rfind(c.cut_in) + c.offset);

    const FolderIndex before = read_folder_index(folder.path());
    // An unended line is reported as cut_line and never taken as a row.
    EXPECT_TRUE(before.files.empty()) << c.what;
    EXPECT_EQ(before.problems, c.problems_before) << c.what;

    const SavedFile second = saved_file("b.pdf", "http://site/detail/2");
    const IndexWriteResult result = record_saved_file(folder.path(), second);
    ASSERT_TRUE(result.ok()) << c.what;
    const FolderIndex after = read_folder_index(folder.path());
    EXPECT_EQ(after.problems, c.problems_after) << c.what;
    ASSERT_EQ(after.files.size(), c.good_rows_after) << c.what;
    // Whatever came before, the new row always reads back whole as the last row.
    EXPECT_EQ(after.files.back(), second) << c.what;
  }
}

// Two separate processes, not threads, append at once; the index must keep every row of both, each
// program's rows in its own order.
TEST(FolderIndex, TwoProgramsAddingAtOnceLoseNoRow) {
  constexpr int kRowsEach = 200;
  TempFolder folder;
  std::vector<pid_t> children;
  for (const char* program : {"p", "q"}) {
    // Each child records its rows and leaves through _exit, which skips the atexit handlers and
    // stdio flushing that the parent's gtest state would otherwise run twice.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < kRowsEach; ++i) {
        SavedFile file = saved_file(std::string(program) + std::to_string(i) + ".pdf");
        file.title = std::string(program) + ", row " + std::to_string(i);
        // The call comes before `&& ok`, so a failed row does not short-circuit the remaining
        // writes.
        ok = record_saved_file(folder.path(), file).ok() && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 means each of the child's writes reported ok.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const FolderIndex index = read_folder_index(folder.path());
  EXPECT_TRUE(index.problems.empty());
  // 2 × 200 = 400 rows; any lost append shows here.
  ASSERT_EQ(index.files.size(), 2u * kRowsEach);
  // next[p] is the row number expected next from program p. Rows of the two programs may
  // interleave, but each program's rows must appear in order.
  int next[2] = {0, 0};
  for (size_t i = 0; i < index.files.size(); ++i) {
    const SavedFile& file = index.files[i];
    // Every title starts with its program's letter, p or q.
    const int program = file.title[0] == 'p' ? 0 : 1;
    EXPECT_EQ(file.title, std::string(1, "pq"[program]) + ", row " + std::to_string(next[program]));
    ++next[program];
  }
}

// Whatever sits at the index's name other than a plain file is neither read nor written through.
TEST(FolderIndex, APlantedIndexIsNeitherReadNorWrittenThrough) {
  struct Case {
    const char* what;
    void (*plant)(const fs::path& index, const fs::path& elsewhere);
  };
  // The planted things are: a symlink to another folder's real index, a symlink to a name that
  // does not exist yet, a hard link to that index, a FIFO (opening it to read would wait for a
  // writer), and a directory.
  const Case cases[] = {
      {"link to an index", [](const fs::path& index, const fs::path& other) { fs::create_symlink(other, index); }},
      {"dangling link",
       [](const fs::path& index, const fs::path& other) { fs::create_symlink(other.string() + "-new", index); }},
      {"hard link", [](const fs::path& index, const fs::path& other) { fs::create_hard_link(other, index); }},
      {"FIFO", [](const fs::path& index, const fs::path&) { ASSERT_EQ(::mkfifo(index.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& index, const fs::path&) { fs::create_directory(index); }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    TempFolder other;
    // The other folder gets a real index, so a read through the plant would return its row.
    save(other, "secret.pdf", "secret");
    const fs::path elsewhere = index_path(other);
    const std::string planted = read_file(elsewhere);
    c.plant(index_path(folder), elsewhere);

    const FolderIndex index = read_folder_index(folder.path());
    EXPECT_TRUE(index.files.empty()) << c.what;
    EXPECT_EQ(index.problems, (std::vector<IndexProblem>{{0, IndexProblemKind::not_plain_file}})) << c.what;
    EXPECT_EQ(record_saved_file(folder.path(), saved_file("f.pdf")).failure, IndexWriteFailure::not_plain_file)
        << c.what;
    // The other index keeps its exact bytes, so nothing was appended through a link.
    EXPECT_EQ(read_file(elsewhere), planted) << c.what;
    // The dangling link's target was not created by the refused write.
    EXPECT_FALSE(fs::exists(elsewhere.string() + "-new")) << c.what;
  }
}

TEST(FolderIndex, AnOversizedIndexIsRefusedUnread) {
  TempFolder folder;
  // A real index comes first; its size is then raised above the cap.
  save(folder, "a.pdf", "a");
  fs::resize_file(index_path(folder), kMaxFolderIndexBytes + 1);  // sparse: reading it whole would show

  // The reader refuses on size alone, with no row read.
  EXPECT_EQ(read_folder_index(folder.path()).problems,
            (std::vector<IndexProblem>{{0, IndexProblemKind::too_large}}));
  EXPECT_EQ(record_saved_file(folder.path(), saved_file("b.pdf")).failure, IndexWriteFailure::too_large);
  // The refused write neither appended nor truncated, so the size is exactly what was set.
  EXPECT_EQ(fs::file_size(index_path(folder)), kMaxFolderIndexBytes + 1);
}

// One bad line is reported with its line number, and the good rows on either side of it are still
// returned.
TEST(FolderIndex, ABadRowIsReportedAndTheRowsAroundItAreRead) {
  const std::string digest = sha256_of("");
  // Nine fields, matching the header's columns: number, title, link, address, file name, size,
  // digest, time, and an empty replaced-by field.
  const std::vector<std::string> good = {"7", "title", "link", "address", "f.pdf", "10", digest,
                                         "2026-12-13 10:00:00", ""};
  // Fields are joined with bare commas and no quoting, so each value reaches the parser exactly as
  // typed.
  const auto line_of = [](const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : ",") + field;
    return line;
  };
  struct Case {
    size_t field;  // the field replaced, or SIZE_MAX for a whole line
    std::string value;
    IndexProblemKind kind;
  };
  // The file name rules allow one subfolder prefix, 已被代替/, and a single name after it. Names that
  // would leave the folder or name a device on Windows are refused, and so are the index and lock
  // names in any letter case. A leading apostrophe is stripped before these checks, so "'.." is
  // refused like "..". On read, control characters are bad_character, although on write they are
  // dropped.
  const Case cases[] = {
      {SIZE_MAX, "1,2,3,4,5,6,7", IndexProblemKind::wrong_field_count},
      {SIZE_MAX, line_of(good) + ",extra", IndexProblemKind::wrong_field_count},
      {SIZE_MAX, "garbage", IndexProblemKind::wrong_field_count},
      {5, "ten", IndexProblemKind::bad_size},
      {5, "", IndexProblemKind::bad_size},
      {5, "-5", IndexProblemKind::bad_size},
      {5, " 10", IndexProblemKind::bad_size},
      {5, "1e3", IndexProblemKind::bad_size},
      {5, "9223372036854775808", IndexProblemKind::bad_size},
      {6, digest.substr(1), IndexProblemKind::bad_digest},
      {6, std::string(64, 'A'), IndexProblemKind::bad_digest},
      {6, std::string(64, 'g'), IndexProblemKind::bad_digest},
      {7, "2026-02-30 10:00:00", IndexProblemKind::bad_time},
      {7, "2026-12-13T10:00:00Z", IndexProblemKind::bad_time},
      {7, "yesterday", IndexProblemKind::bad_time},
      {4, "a/b.pdf", IndexProblemKind::bad_file_name},
      {4, "../up.pdf", IndexProblemKind::bad_file_name},
      {4, "已被代替/..", IndexProblemKind::bad_file_name},
      {4, "已被代替/a/b.pdf", IndexProblemKind::bad_file_name},
      {4, "已被代替/", IndexProblemKind::bad_file_name},
      {4, "别的/a.pdf", IndexProblemKind::bad_file_name},
      {4, ".", IndexProblemKind::bad_file_name},
      {4, "..", IndexProblemKind::bad_file_name},
      {4, "'..", IndexProblemKind::bad_file_name},
      {4, "", IndexProblemKind::bad_file_name},
      {4, std::string(kFolderIndexName), IndexProblemKind::bad_file_name},
      {4, "'" + std::string(kFolderIndexName), IndexProblemKind::bad_file_name},
      {4, std::string(256, 'x'), IndexProblemKind::bad_file_name},
      // A folder's index travels to Windows: no name there may leave the folder or name a device.
      {4, "..\\x.pdf", IndexProblemKind::bad_file_name},
      {4, "a\\b.pdf", IndexProblemKind::bad_file_name},
      {4, "已被代替/..\\x.pdf", IndexProblemKind::bad_file_name},
      {4, "Z:\\x.pdf", IndexProblemKind::bad_file_name},
      {4, "C:x", IndexProblemKind::bad_file_name},
      {4, "x.pdf:stream", IndexProblemKind::bad_file_name},
      {4, "NUL.pdf", IndexProblemKind::bad_file_name},
      {4, "x.pdf.", IndexProblemKind::bad_file_name},
      {4, "x.pdf ", IndexProblemKind::bad_file_name},
      {4, "TOLVAREN-INDEX.CSV", IndexProblemKind::bad_file_name},
      {4, ".tolvaren-lock", IndexProblemKind::bad_file_name},
      {1, "\"never closed", IndexProblemKind::bad_quoting},
      {1, "a\"b", IndexProblemKind::bad_quoting},
      {1, "\"a\"b", IndexProblemKind::bad_quoting},
      {1, "\xC0\xAF", IndexProblemKind::bad_utf8},
      {1, "\xED\xA0\x80", IndexProblemKind::bad_utf8},
      {1, "\xF4\x90\x80\x80", IndexProblemKind::bad_utf8},
      {1, "a\x01", IndexProblemKind::bad_character},
      {1, "a\rb", IndexProblemKind::bad_character},
      {1, std::string("a\0b", 3), IndexProblemKind::bad_character},
  };
  // The header is taken from a real written index, so this test follows whatever header the writer
  // produces.
  const std::string one_row = index_of_one_row();
  const std::string header = one_row.substr(0, one_row.find('\n') + 1);
  for (const Case& c : cases) {
    std::vector<std::string> fields = good;
    // The comma operator puts the bad value into its field before the line is joined.
    const std::string bad = c.field == SIZE_MAX ? c.value : (fields[c.field] = c.value, line_of(fields));
    // Lines: the header, a good row, the bad one, an empty line, a good row.
    const FolderIndex index =
        parse_folder_index(header + line_of(good) + "\r\n" + bad + "\r\n\r\n" + line_of(good) + "\n");
    EXPECT_EQ(index.problems, (std::vector<IndexProblem>{{3, c.kind}})) << bad;
    // Both good rows survive around the bad one.
    EXPECT_EQ(index.files.size(), 2u) << bad;
  }

  // The header is checked; a file without the byte-order mark is still read.
  EXPECT_EQ(parse_folder_index("number,title\r\n" + line_of(good) + "\r\n").problems,
            (std::vector<IndexProblem>{{1, IndexProblemKind::bad_header}}));
  // The substr drops the three-byte byte-order mark; the header still matches without it.
  EXPECT_EQ(parse_folder_index(header.substr(3) + line_of(good) + "\r\n").files.size(), 1u);
}

// Rows beyond kMaxFolderIndexRows, and problems beyond kMaxFolderIndexProblems, are not kept; one
// marker problem says that more were dropped.
TEST(FolderIndex, RowsAndProblemsStopAtTheirCaps) {
  std::string many_rows = index_of_one_row();
  const std::string row = many_rows.substr(many_rows.find('\n') + 1);
  // One row plus kMaxFolderIndexRows copies gives one row over the cap.
  for (size_t i = 1; i <= kMaxFolderIndexRows; ++i) many_rows += row;
  const FolderIndex full = parse_folder_index(many_rows);
  EXPECT_EQ(full.files.size(), kMaxFolderIndexRows);
  EXPECT_EQ(full.problems, (std::vector<IndexProblem>{{kMaxFolderIndexRows + 2, IndexProblemKind::too_many_rows}}));

  std::string many_problems = index_of_one_row();
  // Each "x" line has the wrong field count, giving twice as many problems as the cap allows.
  for (size_t i = 0; i < 2 * kMaxFolderIndexProblems; ++i) many_problems += "x\n";
  const FolderIndex noisy = parse_folder_index(many_problems);
  EXPECT_EQ(noisy.files.size(), 1u);
  // The capped problems plus the one too_many_problems marker at the end.
  ASSERT_EQ(noisy.problems.size(), kMaxFolderIndexProblems + 1);
  EXPECT_EQ(noisy.problems.back().kind, IndexProblemKind::too_many_problems);
}

// find_saved returns a link's row only if its file is still a plain file of the recorded size. It
// does not hash the file, and it only counts a row whose name is not taken by a later row for
// another link.
TEST(FindSaved, FindsTheLatestRowWhoseFileIsStillThere) {
  struct Case {
    const char* what;
    void (*change)(const TempFolder& folder);
    bool found;
  };
  // The same size with other bytes is still found, since only the size is compared. A symlink to a
  // file of the right size is not found. A later save of "a.pdf" under a second link makes the
  // first link's row stale.
  const Case cases[] = {
      {"untouched", [](const TempFolder&) {}, true},
      {"same size, other bytes", [](const TempFolder& f) { write_file(f / "a.pdf", "AAAA"); }, true},
      {"size changed", [](const TempFolder& f) { write_file(f / "a.pdf", "aaa"); }, false},
      {"removed", [](const TempFolder& f) { fs::remove(f / "a.pdf"); }, false},
      {"a link to a file of that size",
       [](const TempFolder& f) {
         write_file(f / "other", "aaaa");
         fs::remove(f / "a.pdf");
         fs::create_symlink(f / "other", f / "a.pdf");
       },
       false},
      {"a folder", [](const TempFolder& f) { fs::remove(f / "a.pdf"); fs::create_directory(f / "a.pdf"); }, false},
      {"name taken by another link", [](const TempFolder& f) { save(f, "a.pdf", "bbbb", "http://site/detail/2"); },
       false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const SavedFile saved = save(folder, "a.pdf", "aaaa");
    c.change(folder);
    // find_saved works on an index already read, plus the folder to look at the files in.
    const std::optional<SavedFile> found = find_saved(read_folder_index(folder.path()), folder.path(), saved.link);
    EXPECT_EQ(found.has_value(), c.found) << c.what;
    if (found) {
      // A found row equals the one recorded, field for field.
      EXPECT_EQ(*found, saved) << c.what;
    }
  }

  // A later save of the same link counts first; while its file is there, and the earlier
  // one's after that.
  TempFolder folder;
  // Two files for one link with different names and sizes, and a third for another link.
  const SavedFile first = save(folder, "a.pdf", "aaaa");
  const SavedFile second = save(folder, "a (1).pdf", "aaaaa");
  save(folder, "c.pdf", "c", "http://site/detail/3");
  // The latest row for the link wins while its file is there.
  EXPECT_EQ(find_saved(read_folder_index(folder.path()), folder.path(), first.link), second);
  fs::remove(folder / "a (1).pdf");
  // Once the later file is gone, the earlier row is returned.
  EXPECT_EQ(find_saved(read_folder_index(folder.path()), folder.path(), first.link), first);
  EXPECT_FALSE(find_saved(read_folder_index(folder.path()), folder.path(), "http://site/detail/9").has_value());

  // A row with an empty link is recorded and its file exists, yet an empty link never finds a row.
  SavedFile no_link = saved_file("n.pdf", "");
  write_file(folder / "n.pdf", "");
  ASSERT_TRUE(record_saved_file(folder.path(), no_link).ok());
  EXPECT_FALSE(find_saved(read_folder_index(folder.path()), folder.path(), "").has_value());
}

// verify_folder compares each indexed name's file with the latest row for that name, hashing it.
// Files the index does not name are not reported.
TEST(VerifyFolder, ReportsEachFileThatNoLongerMatchesItsLatestRow) {
  TempFolder folder;
  // With no index there is nothing to report.
  EXPECT_TRUE(verify_folder(folder.path()).empty()) << "no index";
  save(folder, "same.pdf", "0123456789");
  save(folder, "edited.pdf", "0123456789");
  save(folder, "cut.pdf", "0123456789");
  save(folder, "gone.pdf", "0123456789");
  save(folder, "linked.pdf", "0123456789");
  save(folder, "again.pdf", "old bytes");
  save(folder, "again.pdf", "new bytes, longer");  // only this row counts for the name
  // Everything matches, including again.pdf against its later, longer row.
  EXPECT_EQ(verify_folder(folder.path()), std::vector<FolderDifference>{});

  // Same size, one byte different: only the digest catches it, unlike find_saved.
  write_file(folder / "edited.pdf", "0123456780");
  write_file(folder / "cut.pdf", "01234");
  fs::remove(folder / "gone.pdf");
  // The file is moved and a symlink takes its name, so the name no longer points to a plain file.
  fs::rename(folder / "linked.pdf", folder / "target.pdf");
  fs::create_symlink(folder / "target.pdf", folder / "linked.pdf");
  write_file(index_path(folder), read_file(index_path(folder)) + "8,t,l,a,x.pdf,1,nothex,2026-12-13 10:00:00,\r\n");

  // The index problem comes first, then files in row order. same.pdf and again.pdf are missing
  // from the list because they match, and the bad x.pdf row is not checked at all.
  const std::vector<FolderDifference> expected = {
      {FolderDifferenceKind::index_problem, "", "line 9: bad_digest"},
      {FolderDifferenceKind::content_changed, "edited.pdf",
       "recorded " + sha256_of("0123456789") + ", found " + sha256_of("0123456780")},
      {FolderDifferenceKind::size_changed, "cut.pdf", "recorded 10 bytes, found 5"},
      {FolderDifferenceKind::missing, "gone.pdf", ""},
      {FolderDifferenceKind::not_plain_file, "linked.pdf", ""},
  };
  EXPECT_EQ(verify_folder(folder.path()), expected);
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

// An index written by an earlier version: eight columns, the time in UTC.
std::string earlier_index() {
  // Every file in this index is empty, so each row's digest is the digest of no bytes.
  const std::string digest = sha256_of("");
  // Eight columns with the time in UTC. The third line matches neither form, and rewriting the
  // file must keep it.
  return "\xEF\xBB\xBF"
         "编号,标题,链接,下载地址,文件名,字节数,SHA-256,保存时间(UTC)\r\n"
         "GB 1-2000,GB 1-2000 旧规范,site/std/1.html,http://site/1.pdf,old.pdf,0," + digest +
         ",2026-12-13T10:00:00Z\r\n"
         "a line no version wrote\r\n"
         "GB 2-2001,\"GB 2-2001 规范, 第二\",site/std/2.html,http://site/2.pdf,two.pdf,0," + digest +
         ",2026-12-13T11:30:00Z\r\n";
}

// The eight-column form is read with its times converted to local time. Reading and checking leave
// it untouched; the first added row rewrites the whole file into the nine-column form.
TEST(FolderIndex, AnEarlierIndexIsReadAsBeforeAndRewrittenOnlyWhenARowIsAdded) {
  TempFolder folder;
  write_file(index_path(folder), earlier_index());
  write_file(folder / "old.pdf", "");
  write_file(folder / "two.pdf", "");

  const FolderIndex before = read_folder_index(folder.path());
  // earlier_form is set when the eight-column header is seen.
  EXPECT_TRUE(before.earlier_form);
  ASSERT_EQ(before.files.size(), 2u);
  EXPECT_EQ(before.problems, (std::vector<IndexProblem>{{3, IndexProblemKind::wrong_field_count}}));
  // The stored UTC time comes back as local time via to_local_time.
  EXPECT_EQ(before.files[0].saved_at, to_local_time(sys_days(2026y / December / 13) + 10h));
  // A quoted field with a comma inside reads as one field.
  EXPECT_EQ(before.files[1].title, "GB 2-2001 规范, 第二");
  // The missing ninth column reads as an empty replaced_by.
  EXPECT_EQ(before.files[1].replaced_by, "");
  // Reading and checking leave it as it was.
  EXPECT_EQ(verify_folder(folder.path()).size(), 1u);  // the bad line
  EXPECT_EQ(read_file(index_path(folder)), earlier_index());

  // Adding a row is what triggers the rewrite.
  save(folder, "new.pdf", "");
  const std::string raw = read_file(index_path(folder));
  // The rewritten header has nine columns, and the time column is local.
  EXPECT_TRUE(raw.starts_with("\xEF\xBB\xBF编号,标题,链接,下载地址,文件名,字节数,SHA-256,保存时间,代替它的版本\r\n")) << raw;
  // No UTC-form time remains; old rows are written back in local form.
  EXPECT_EQ(raw.find("T10:00:00Z"), std::string::npos);
  EXPECT_NE(raw.find("\r\na line no version wrote\r\n"), std::string::npos);  // kept, not lost
  const FolderIndex after = read_folder_index(folder.path());
  EXPECT_FALSE(after.earlier_form);
  ASSERT_EQ(after.files.size(), 3u);
  // Old rows are unchanged in value by the rewrite, including their converted times.
  EXPECT_EQ(after.files[0], before.files[0]);
  EXPECT_EQ(after.files[1], before.files[1]);
  EXPECT_EQ(after.files[2].file_name, "new.pdf");
  // The kept unreadable line is still the only problem.
  EXPECT_EQ(after.problems.size(), 1u);
}

TEST(FolderIndex, ARowChangedInPlaceKeepsTheOthersAndTheLinesNoVersionWrote) {
  TempFolder folder;
  write_file(index_path(folder), earlier_index());
  // The callback edits the rows in place and returns true to have them written.
  ASSERT_TRUE(change_folder_index(folder.path(), [](std::vector<SavedFile>& rows) {
                // Moving a row under the 已被代替/ prefix is a name the reader accepts.
                rows[0].file_name = "已被代替/old.pdf";
                rows[0].replaced_by = "GB 1-2020";
                return true;
              }).ok());
  const FolderIndex after = read_folder_index(folder.path());
  ASSERT_EQ(after.files.size(), 2u);
  EXPECT_EQ(after.files[0].file_name, "已被代替/old.pdf");
  EXPECT_EQ(after.files[0].replaced_by, "GB 1-2020");
  EXPECT_EQ(after.files[1].file_name, "two.pdf");
  // The rewrite keeps the line it could not read.
  EXPECT_NE(read_file(index_path(folder)).find("a line no version wrote"), std::string::npos);

  // A change that declines leaves the bytes alone.
  const std::string unchanged = read_file(index_path(folder));
  // A callback that returns false still gives an ok result, but nothing is written.
  EXPECT_TRUE(change_folder_index(folder.path(), [](std::vector<SavedFile>&) { return false; }).ok());
  EXPECT_EQ(read_file(index_path(folder)), unchanged);
}

}  // namespace
}  // namespace tolvaren
