/*
 * Tests for sniff_content, the kSniffBytes window it looks through, and name_for_content. The
 * first test maps leading bytes to a ContentKind: documents, archives, images, pages, text, blank
 * and empty. The second shows that bytes past the window are never seen. The third shows when a
 * body's kind replaces, keeps or adds a name's extension.
 */
#include "download/content_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvaren {
namespace {

using namespace std::string_literals;

struct SniffCase {
  std::string bytes;
  ContentKind kind;
};

TEST(SniffContent, TellsTheKindFromTheFirstBytes) {
  // Leading blanks and BOMs are skipped before a PDF opening or a tag, but not before a ZIP
  // signature (" PK\x03\x04" is unknown). Any tag opens a page; text before it makes the whole
  // head text. A signature cut short ("%PDF", "PK\x03") is not enough. Only blanks or BOMs give
  // blank; no bytes at all give empty.
  const SniffCase cases[] = {
      {"", ContentKind::empty},
      {"%PDF-1.7\n%\xE2\xE3\xCF\xD3", ContentKind::pdf},
      {"\r\n\r\n%PDF-1.4", ContentKind::pdf},
      {"PK\x03\x04\x14\x00\x06\x00"s, ContentKind::zip},
      {"PK\x05\x06\0\0\0\0"s, ContentKind::zip},
      {"Rar!\x1A\x07\x00\xCF"s, ContentKind::rar},
      {"Rar!\x1A\x07\x01\x00"s, ContentKind::rar},
      {"7z\xBC\xAF\x27\x1C\x00\x04"s, ContentKind::seven_zip},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0"s, ContentKind::ole},
      {"<!DOCTYPE html><html>", ContentKind::web_page},
      {"<!doctype HTML>", ContentKind::web_page},
      {"<HTML><HEAD>", ContentKind::web_page},
      {"<head><title>x", ContentKind::web_page},
      {"<Body onload=x>", ContentKind::web_page},
      {"<?xml version=\"1.0\"?>", ContentKind::web_page},
      {"<script>location='/login'</script>", ContentKind::web_page},
      {"<!-- error page -->\n<html>", ContentKind::web_page},
      {" \t\r\n\f<html>", ContentKind::web_page},
      {"\xEF\xBB\xBF\r\n<!DOCTYPE html>", ContentKind::web_page},
      {"\xFF\xFE<\0h\0t\0m\0l\0>\0"s, ContentKind::web_page},  // UTF-16LE
      {"\xFE\xFF\0 \0<\0H\0T\0M\0L"s, ContentKind::web_page},  // UTF-16BE
      {"\xFF\xFE\x34\x6C\x00\x00"s, ContentKind::text},     // UTF-16 text, not a page
      // Any tag opens markup: a page need not start with <html>.
      {"<meta http-equiv=\"refresh\" content=\"0;url=/login\">", ContentKind::web_page},
      {"<title>\xE8\xAF\xB7\xE7\x99\xBB\xE5\xBD\x95</title>", ContentKind::web_page},
      {"<div>hello</div>", ContentKind::web_page},
      {"<table><tr><td>x", ContentKind::web_page},
      {"\r\n<style>body{}</style>", ContentKind::web_page},
      {"<p>", ContentKind::web_page},
      {"</div>", ContentKind::web_page},
      {"<htm", ContentKind::web_page},
      // Text: a PDF's or a page's opening later on, or a signature's start, does not count.
      {"x<html>", ContentKind::text},
      {"Some text %PDF-1.4", ContentKind::text},
      {"%PDF", ContentKind::text},
      {"\xC7\xEB\xB5\xC7\xC2\xBC\r\n", ContentKind::text},  // GBK
      {"{\"error\": \"login\"}", ContentKind::text},
      {"HNO3 is nitric acid", ContentKind::text},
      {"CAJ is a format", ContentKind::text},
      {"   ", ContentKind::blank},
      {" \r\n", ContentKind::blank},
      {"\xEF\xBB\xBF", ContentKind::blank},
      {"\xFF\xFE", ContentKind::blank},
      {"\xFF\xFE \0\r\0"s, ContentKind::blank},
      // Binary bytes of no known kind.
      {" PK\x03\x04", ContentKind::unknown},
      {"PK\x03", ContentKind::unknown},
      {"\x00\x01\x02garbage"s, ContentKind::unknown},
      // The other document kinds, and gzip.
      {"PK\x07\x08"s, ContentKind::zip},
      {"\x89PNG\r\n\x1A\n", ContentKind::png},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, ContentKind::jpeg},
      {"II*\0\x08\0\0\0"s, ContentKind::tiff},
      {"MM\0*\0\0\0\x08"s, ContentKind::tiff},
      {"AT&TFORM\0\0\x10\x2A" "DJVMDIRM"s, ContentKind::djvu},
      {"AT&TFORM\0\0\x10\x2A" "XXXX"s, ContentKind::unknown},
      {"CAJ\0\x01\x02\x03"s, ContentKind::cnki},
      {"HN\0\0\xC8\0"s, ContentKind::cnki},
      {"KDH \x00\x01\x02"s, ContentKind::cnki},
      {std::string(257, '\0') + "ustar\0" "00", ContentKind::tar},
      {"\x1F\x8B\x08\0\0\0\0\0"s, ContentKind::gzip},
  };
  for (const auto& c : cases) {
    // PrintToString shows the bytes escaped, since many cases hold NULs.
    EXPECT_EQ(sniff_content(c.bytes), c.kind) << testing::PrintToString(c.bytes);
  }
}

TEST(SniffContent, LooksOnlyAtTheFirstSniffBytes) {
  // "%PDF-" ends exactly at the last byte looked at, then one byte past it.
  EXPECT_EQ(sniff_content(std::string(kSniffBytes - 5, ' ') + "%PDF-1.4"), ContentKind::pdf);
  // kSniffBytes - 5 spaces plus "%PDF-" fill the window exactly. One more space pushes the '-'
  // out, and what is left reads as text.
  EXPECT_EQ(sniff_content(std::string(kSniffBytes - 4, ' ') + "%PDF-1.4"), ContentKind::text);
  // A window of spaces hides the tag after it, so the head reads as blank.
  EXPECT_EQ(sniff_content(std::string(kSniffBytes, ' ') + "<html>"), ContentKind::blank);
}

struct NameForContentCase {
  const char* name;
  ContentKind kind;
  const char* expected;
};

TEST(NameForContent, GivesTheNameTheBodysExtension) {
  // Extensions compare without regard to case, and the name's own spelling is kept. ZIP-based
  // names stay for zip and OLE-based ones for ole; .docx with ole becomes .doc. Only the last part
  // of "tar.gz" is replaced. "8letters" counts as an extension, but "toolongext", a dot part with
  // spaces, non-ASCII or ".1" does not, so the kind's extension is added. Kinds that say nothing
  // of the file leave the name unchanged, and an empty name stays empty.
  const NameForContentCase cases[] = {
      {"Doc.pdf", ContentKind::zip, "Doc.zip"},
      {"Doc.PDF", ContentKind::pdf, "Doc.PDF"},
      {"Doc.pdf", ContentKind::ole, "Doc.doc"},
      {"Doc.DOCX", ContentKind::zip, "Doc.DOCX"},
      {"Sheet.xlsx", ContentKind::zip, "Sheet.xlsx"},
      {"Book.epub", ContentKind::zip, "Book.epub"},
      {"Sheet.Xls", ContentKind::ole, "Sheet.Xls"},
      {"Text.wps", ContentKind::ole, "Text.wps"},
      {"Doc.docx", ContentKind::ole, "Doc.doc"},
      {"Doc.doc", ContentKind::zip, "Doc.zip"},
      {"Pack.zip", ContentKind::rar, "Pack.rar"},
      {"Pack.rar", ContentKind::seven_zip, "Pack.7z"},
      {"Pack.7Z", ContentKind::seven_zip, "Pack.7Z"},
      {"Pack.7z", ContentKind::pdf, "Pack.pdf"},
      {"Report.tar.gz", ContentKind::pdf, "Report.tar.pdf"},
      {"download", ContentKind::pdf, "download.pdf"},
      {"name.", ContentKind::pdf, "name.pdf"},
      // A dot inside the title does not start an extension.
      {"GB 17799.1-1999 Electromagnetic", ContentKind::pdf, "GB 17799.1-1999 Electromagnetic.pdf"},
      {"GB 17799.1", ContentKind::pdf, "GB 17799.1.pdf"},
      {"GB 1.1-2020 \xE6\xA0\x87\xE5\x87\x86.pdf", ContentKind::zip,
       "GB 1.1-2020 \xE6\xA0\x87\xE5\x87\x86.zip"},
      {"a.\xE6\xA0\x87\xE5\x87\x86", ContentKind::pdf, "a.\xE6\xA0\x87\xE5\x87\x86.pdf"},
      {"a.toolongext", ContentKind::pdf, "a.toolongext.pdf"},
      {"a.8letters", ContentKind::pdf, "a.pdf"},
      {".pdf", ContentKind::zip, ".pdf.zip"},  // a leading dot marks a hidden file
      // Kinds that say nothing of the file leave the name alone.
      {"Report.tar.gz", ContentKind::unknown, "Report.tar.gz"},
      {"Doc.pdf", ContentKind::web_page, "Doc.pdf"},
      {"Doc.pdf", ContentKind::empty, "Doc.pdf"},
      {"", ContentKind::pdf, ""},
  };
  for (const auto& c : cases) {
    // The kind is printed as a number, since the enum has no printer.
    EXPECT_EQ(name_for_content(c.name, c.kind), c.expected)
        << c.name << " as kind " << static_cast<int>(c.kind);
  }
}

}  // namespace
}  // namespace tolvaren
