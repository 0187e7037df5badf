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
      {"\xFF\xFE\x34\x6C\x00\x00"s, ContentKind::unknown},     // UTF-16 text, not a page
      // Only the opening counts: the same bytes later, or a stray word first, do not.
      {"x<html>", ContentKind::unknown},
      {"Some text %PDF-1.4", ContentKind::unknown},
      {"<div>hello</div>", ContentKind::unknown},
      {" PK\x03\x04", ContentKind::unknown},
      {"PK\x03", ContentKind::unknown},
      {"%PDF", ContentKind::unknown},
      {"<htm", ContentKind::unknown},
      {"   ", ContentKind::unknown},
      {"\xEF\xBB\xBF", ContentKind::unknown},
      {"\xFF\xFE", ContentKind::unknown},
      {"\x89PNG\r\n\x1A\n", ContentKind::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sniff_content(c.bytes), c.kind) << testing::PrintToString(c.bytes);
  }
}

TEST(SniffContent, LooksOnlyAtTheFirstSniffBytes) {
  // "<html" ends exactly at the last byte looked at, then one byte past it.
  EXPECT_EQ(sniff_content(std::string(kSniffBytes - 5, ' ') + "<html>"), ContentKind::web_page);
  EXPECT_EQ(sniff_content(std::string(kSniffBytes - 4, ' ') + "<html>"), ContentKind::unknown);
}

struct NameForContentCase {
  const char* name;
  ContentKind kind;
  const char* expected;
};

TEST(NameForContent, GivesTheNameTheBodysExtension) {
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
    EXPECT_EQ(name_for_content(c.name, c.kind), c.expected)
        << c.name << " as kind " << static_cast<int>(c.kind);
  }
}

}  // namespace
}  // namespace tolvaren
