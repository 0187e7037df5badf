/*
 * Builds each demo page as a UTF-8 HTML string, and the one-page PDF that the file route serves.
 * Every page goes through page(), which escapes the title. The plain pages chain search to detail
 * to down.aspx to the file; the redesigned pages chain search to detail to /get/dl.aspx to the
 * file. These chains match the routes in demo_site.cpp. standard_file lays out the PDF objects and
 * records each one's byte offset as it writes it.
 */
#include "tools/demo_site/pages.h"

#include <cstdio>

namespace tolvaren::demo {

namespace {

// Single quotes pass through unescaped. The only value placed inside single-quoted script here is
// a numeric id.
std::string html_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The body goes in as given, so each caller escapes its own text.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
         "</title></head>\n<body>\n" + body + "</body></html>\n";
}

}  // namespace

std::string detail_path(const Standard& standard) {
  return "/std/" + std::to_string(standard.id) + ".html";
}

std::string results_page(const std::vector<const Standard*>& hits) {
  std::string list = "<ul class=\"results\">\n";
  for (const Standard* s : hits) {
    // The hover text lists title, date and status, each ended by an encoded carriage return.
    list += "<li><a href=\"" + detail_path(*s) + "\" target=\"_blank\" title=\"标题：" +
            html_escape(s->title()) + "&#xD;发布日期：" + s->issued + "&#xD;状态：现行\">" +
            html_escape(s->title()) + "</a></li>\n";
  }
  list += "</ul>\n";
  return page("搜索结果", "<h1>搜索结果</h1>\n<p>共 " + std::to_string(hits.size()) +
                              " 条</p>\n" + list);
}

std::string detail_page(const Standard& standard) {
  const std::string id = std::to_string(standard.id);
  return page(standard.title(),
              "<h1>" + html_escape(standard.title()) + "</h1>\n<p>发布日期：" + standard.issued +
                  "</p>\n<p><a href=\"javascript:void(0)\" onclick=\"window.open('down.aspx?id=" +
                  id + "')\">下载</a></p>\n");
}

std::string download_page(const Standard& standard, const std::string& host) {
  return page("下载 " + standard.title(),
              "<p><a href=\"http://" + host + "/files/" + std::to_string(standard.id) +
                  ".pdf\" style=\"color:#c00\">点击下载 " + html_escape(standard.title()) +
                  "</a></p>\n");
}

std::string changed_results_page(const std::vector<const Standard*>& hits) {
  std::string list = "<ol class=\"found\">\n";
  for (const Standard* s : hits) {
    // The link sits in data-doc rather than href, with an "名称|" label before the title.
    list += "<li class=\"doc\"><a data-doc=\"" + detail_path(*s) + "\" rel=\"doc\"><em>名称|</em>" +
            html_escape(s->title()) + "</a><span class=\"date\">" + s->issued + "</span></li>\n";
  }
  list += "</ol>\n";
  return page("查询结果", "<h2>查询结果</h2>\n<p>" + std::to_string(hits.size()) + " 项</p>\n" + list);
}

std::string changed_detail_page(const Standard& standard) {
  return page(standard.title(),
              "<h2>" + html_escape(standard.title()) + "</h2>\n<button onclick=\"location.href="
              "'/get/dl.aspx?doc=" + std::to_string(standard.id) + "';\">获取</button>\n");
}

std::string changed_download_page(const Standard& standard, const std::string& host) {
  return page("获取 " + standard.title(),
              "<div class=\"file\"><a data-file=\"http://" + host + "/files/" +
                  std::to_string(standard.id) + ".pdf\" class=\"dl-link\">" +
                  html_escape(standard.title()) + "</a></div>\n");
}

// The ETag depends only on the id, so the same standard always gets the same validator.
std::string file_etag(const Standard& standard) {
  return "\"demo-" + std::to_string(standard.id) + "\"";
}

std::string standard_file_name(const Standard& standard) {
  std::string name;
  // For example, "GB/T 90001-2020" becomes "GB_T_90001-2020.pdf". Characters other than "/" and
  // space pass through.
  for (char c : standard.number) name += (c == '/' || c == ' ') ? '_' : c;
  return name + ".pdf";
}

std::string standard_file(const Standard& standard) {
  // A minimal one-page PDF; the cross-reference table needs each object's byte offset.
  const std::string text = "(" + standard.number + " - Tolvaren demo file) Tj";
  // The stream's /Length below is the byte size of this content string.
  const std::string content = "BT /F1 18 Tf 72 720 Td " + text + " ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
          "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Each offset points at that object's "N 0 obj" line. Objects are numbered from 1 in vector
    // order, so the "2 0 R"-style references depend on this order.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The table covers objects 0 to 5. Entry 0 is the head of the free list.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    // Each entry is exactly 20 bytes: a 10-digit offset, a space, "00000", " n " and a line feed.
    // With the terminating NUL that is 21, which fits the 24-byte buffer.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  // startxref gives the byte offset of the "xref" line recorded above.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace tolvaren::demo
