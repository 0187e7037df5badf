#include "download/content_check.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvaren {
namespace {

using namespace std::string_literals;

struct CheckCase {
  const char* what;
  std::string head;
  std::string name;
  DownloadFailure failure;
  std::string result;  // the name saved under, or the page title kept
};

TEST(CheckContent, RefusesPagesAndEmptyBodiesAndNamesABodyAfterItsKind) {
  const std::string pdf = "%PDF-1.7\n";
  const std::string zip = "PK\x03\x04\x14\x00\x06\x00"s;
  const CheckCase cases[] = {
      {"a PDF as .pdf", pdf, "GB 1.pdf", DownloadFailure::none, "GB 1.pdf"},
      {"a ZIP as .pdf", zip, "GB 1.pdf", DownloadFailure::none, "GB 1.zip"},
      {"a ZIP as .docx", zip, "GB 1.docx", DownloadFailure::none, "GB 1.docx"},
      {"a PDF without an extension", pdf, "GB 17799.1", DownloadFailure::none, "GB 17799.1.pdf"},
      {"bytes of no known kind", "plain words", "notes.pdf", DownloadFailure::none, "notes.pdf"},
      {"a name chosen by the user stays", pdf, ".chosen: name.pdf", DownloadFailure::none, ".chosen: name.pdf"},
      {"a login page as .pdf", "<html><title>请登录</title>", "GB 1.pdf", DownloadFailure::not_a_document, "请登录"},
      {"a page without a title", "<!DOCTYPE html><p>no", "GB 1.pdf", DownloadFailure::not_a_document, ""},
      {"a page under a page's name", "<html><title>x</title>", "index.HTML", DownloadFailure::none, "index.HTML"},
      {"an empty body", "", "GB 1.pdf", DownloadFailure::empty_body, ""},
  };
  for (const CheckCase& c : cases) {
    const ContentVerdict verdict = check_content(c.head, c.name);
    EXPECT_EQ(verdict.error.failure, c.failure) << c.what;
    EXPECT_EQ(verdict.error.ok() ? verdict.name : verdict.error.detail, c.result) << c.what;
  }
}

TEST(CheckContent, SaysAPageIsNoFileWithItsTitle) {
  DownloadError error;
  error.failure = DownloadFailure::not_a_document;
  EXPECT_EQ(describe_download_error(error), "网站返回的是网页，不是文件。");
  error.detail = "请登录";
  EXPECT_EQ(describe_download_error(error), "网站返回的是网页，不是文件：请登录。");
}

}  // namespace
}  // namespace tolvaren
