// The demo site's pages, in UTF-8, carrying the markers the program scrapes: one hit per line on
// the results page, the "open('...')" link on a detail page and the styled file link on a
// download page.
#pragma once

#include <string>
#include <vector>

#include "tools/demo_site/catalogue.h"

namespace tolvaren::demo {

// Path of a standard's detail page, e.g. "/std/1001.html".
std::string detail_path(const Standard& standard);

std::string results_page(const std::vector<const Standard*>& hits);
std::string detail_page(const Standard& standard);
// `host` is the Host the request came with, so the file link points back at the same site.
std::string download_page(const Standard& standard, const std::string& host);

// The same pages after a redesign: the search at /query/list.aspx?kw=KEYWORD, and every marker
// the built-in definition knows changed. The download page is at /get/dl.aspx?doc=ID.
std::string changed_results_page(const std::vector<const Standard*>& hits);
std::string changed_detail_page(const Standard& standard);
std::string changed_download_page(const Standard& standard, const std::string& host);

// The downloadable file: a one-page PDF naming the standard, and its file name.
std::string standard_file(const Standard& standard);
std::string standard_file_name(const Standard& standard);  // ASCII, e.g. "GB_T_90001-2020.pdf"
std::string file_etag(const Standard& standard);           // the file's strong ETag, quoted

}  // namespace tolvaren::demo
