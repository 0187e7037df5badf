/*
 * Tests for check_content and describe_download_error. A table of cases pairs the first bytes of a
 * reply with a proposed file name and, optionally, a content type and the full body size. Each
 * case checks the failure kind, then either the name the body is saved under or the error's
 * detail, such as a page title or "gzip". A second test checks the message for a web page with and
 * without a title.
 */
#include "download/content_check.h"

#include <gtest/gtest.h>

#include <string>

#include "download/content_kind.h"

namespace tolvaren {
namespace {

using namespace std::string_literals;

// `result` is compared with the verdict's name when there is no error, and with the error's detail
// otherwise.
struct CheckCase {
  const char* what;
  std::string head;
  std::string name;
  DownloadFailure failure;
  std::string result;              // the name saved under, or the page title kept
  std::string content_type = {};   // as the reply said
  int64_t body_bytes = -1;         // the whole body's size; -1: the head is all of it
};

TEST(CheckContent, KeepsDocumentsOnlyAndNamesABodyAfterItsKind) {
  const std::string pdf = "%PDF-1.7\n";
  const std::string zip = "PK\x03\x04\x14\x00\x06\x00"s;
  const std::string binary = "\x00\x01\x02\xF3\x7F\x10"s;
  const std::string gzip = "\x1F\x8B\x08\x00\x00\x00"s;
  const std::string page = "<html><title>请登录</title>";
  // Among the cases: a ZIP under a .pdf name is renamed to .zip, but .docx and .ofd names stay. A
  // PDF head wins over a text/html type. Unknown binary keeps its name unless the type says HTML
  // or JSON. A gzip stream fails only when its name is not a gzip name. An all-blank head counts
  // as a page if the body runs past it, and as empty otherwise.
  const CheckCase cases[] = {
      {"a PDF as .pdf", pdf, "GB 1.pdf", DownloadFailure::none, "GB 1.pdf"},
      {"a ZIP as .pdf", zip, "GB 1.pdf", DownloadFailure::none, "GB 1.zip"},
      {"a ZIP as .docx", zip, "GB 1.docx", DownloadFailure::none, "GB 1.docx"},
      {"a ZIP as .ofd", zip, "GB 1.ofd", DownloadFailure::none, "GB 1.ofd"},
      {"a PDF without an extension", pdf, "GB 17799.1", DownloadFailure::none, "GB 17799.1.pdf"},
      {"a CAJ as .pdf", "CAJ\0\x01\x02"s, "GB 1.pdf", DownloadFailure::none, "GB 1.caj"},
      {"a scan as .pdf", "II*\0\x08\0"s, "GB 1.pdf", DownloadFailure::none, "GB 1.tif"},
      {"binary bytes of no known kind", binary, "notes.pdf", DownloadFailure::none, "notes.pdf"},
      {"binary bytes sent as a file", binary, "notes.pdf", DownloadFailure::none, "notes.pdf",
       "application/octet-stream"},
      {"a PDF served as text/html", pdf, "GB 1.pdf", DownloadFailure::none, "GB 1.pdf", "text/html"},
      {"a name chosen by the user stays", pdf, ".chosen: name.pdf", DownloadFailure::none, ".chosen: name.pdf"},
      {"a gzip file under its own name", gzip, "GB 1.tar.gz", DownloadFailure::none, "GB 1.tar.gz"},
      // No document.
      {"a login page as .pdf", page, "GB 1.pdf", DownloadFailure::not_a_document, "请登录"},
      {"a page without a title", "<!DOCTYPE html><p>no", "GB 1.pdf", DownloadFailure::not_a_document, ""},
      {"a page under a page's name", "<html><title>x</title>", "index.HTML", DownloadFailure::not_a_document, "x"},
      {"a refresh to the log-in page", "<meta http-equiv=\"refresh\" content=\"0;url=/login\">", "GB 1.pdf",
       DownloadFailure::not_a_document, ""},
      {"a bare title", "<title>验证码</title>", "GB 1.pdf", DownloadFailure::not_a_document, "验证码"},
      {"a div", "<div>请先登录</div>", "GB 1.pdf", DownloadFailure::not_a_document, ""},
      {"a table", "<table><tr><td>错误</td></tr></table>", "GB 1.pdf", DownloadFailure::not_a_document, ""},
      {"a style", "<style>p{}</style><title>出错</title>", "GB 1.pdf", DownloadFailure::not_a_document, "出错"},
      {"a paragraph", "<p>文件不存在</p>", "GB 1.pdf", DownloadFailure::not_a_document, ""},
      {"plain text", "File not found.\r\n", "GB 1.pdf", DownloadFailure::not_a_document, ""},
      {"binary bytes served as text/html", binary, "GB 1.pdf", DownloadFailure::not_a_document, "",
       "Text/HTML; charset=gbk"},
      {"binary bytes served as JSON", binary, "GB 1.pdf", DownloadFailure::not_a_document, "", "application/json"},
      {"a page after a head of blanks", std::string(kSniffBytes, ' '), "GB 1.pdf", DownloadFailure::not_a_document,
       "", "", int64_t{kSniffBytes} + 40},
      {"blanks only", " \r\n", "GB 1.pdf", DownloadFailure::empty_body, ""},
      {"a head of blanks that is all", std::string(kSniffBytes, '\n'), "GB 1.pdf", DownloadFailure::empty_body, "",
       "", int64_t{kSniffBytes}},
      {"an empty body", "", "GB 1.pdf", DownloadFailure::empty_body, ""},
      {"a gzip stream as .pdf", gzip, "GB 1.pdf", DownloadFailure::encoded_body, "gzip"},
  };
  for (const CheckCase& c : cases) {
    // A negative body_bytes stands for "the head is the whole body". A larger value says bytes
    // follow beyond the sniffed head.
    const int64_t body_bytes = c.body_bytes >= 0 ? c.body_bytes : static_cast<int64_t>(c.head.size());
    const ContentVerdict verdict = check_content(c.head, body_bytes, c.content_type, c.name);
    EXPECT_EQ(verdict.error.failure, c.failure) << c.what;
    // The case's `what` in the message names the failing row.
    EXPECT_EQ(verdict.error.ok() ? verdict.name : verdict.error.detail, c.result) << c.what;
  }
}

// The detail, when present, is added after a colon before the closing full stop.
TEST(CheckContent, SaysAPageIsNoFileWithItsTitle) {
  DownloadError error;
  error.failure = DownloadFailure::not_a_document;
  EXPECT_EQ(describe_download_error(error), "网站返回的是网页，不是文件。");
  error.detail = "请登录";
  EXPECT_EQ(describe_download_error(error), "网站返回的是网页，不是文件：请登录。");
}

}  // namespace
}  // namespace tolvaren
