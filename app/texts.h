// The texts that the window and the logic show: status texts of the address box, messages and
// the balloon tip. They are GBK bytes, as every Text in the program; the UTF-8 comment above
// each one says what it reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "site/number_list.h"
#include "site/number_lookup.h"
#include "site/resolution.h"
#include "site/standard_number.h"
#include "text/charset.h"

namespace tolvaren::texts {

// 输入规范名字
inline constexpr char kPlaceholder[] = "\xca\xe4\xc8\xeb\xb9\xe6\xb7\xb6\xc3\xfb\xd7\xd6";
// 解析后，双击即可复制地址。
inline constexpr char kAddressBoxInitial[] =
    "\xbd\xe2\xce\xf6\xba\xf3\xa3\xac\xcb\xab\xbb\xf7\xbc\xb4\xbf\xc9\xb8\xb4\xd6\xc6\xb5\xd8"
    "\xd6\xb7\xa1\xa3";
// 信息：
inline constexpr char kMessageCaption[] = "\xd0\xc5\xcf\xa2\xa3\xba";
// 你要搜啥？输入搜索内容后再点我！！！
inline constexpr char kNoKeyword[] =
    "\xc4\xe3\xd2\xaa\xcb\xd1\xc9\xb6\xa3\xbf\xca\xe4\xc8\xeb\xcb\xd1\xcb\xf7\xc4\xda\xc8\xdd"
    "\xba\xf3\xd4\xd9\xb5\xe3\xce\xd2\xa3\xa1\xa3\xa1\xa3\xa1";
// 正在搜索，请稍后...
inline constexpr char kSearching[] =
    "\xd5\xfd\xd4\xda\xcb\xd1\xcb\xf7\xa3\xac\xc7\xeb\xc9\xd4\xba\xf3...";
// 搜索完毕，单击目标项分析下载地址...
inline constexpr char kSearchDone[] =
    "\xcb\xd1\xcb\xf7\xcd\xea\xb1\xcf\xa3\xac\xb5\xa5\xbb\xf7\xc4\xbf\xb1\xea\xcf\xee\xb7\xd6"
    "\xce\xf6\xcf\xc2\xd4\xd8\xb5\xd8\xd6\xb7...";
// 搜索结果不完整，已列出收到的部分，单击目标项分析下载地址...
inline constexpr char kSearchIncomplete[] =
    "\xcb\xd1\xcb\xf7\xbd\xe1\xb9\xfb\xb2\xbb\xcd\xea\xd5\xfb\xa3\xac\xd2\xd1\xc1\xd0\xb3\xf6"
    "\xca\xd5\xb5\xbd\xb5\xc4\xb2\xbf\xb7\xd6\xa3\xac\xb5\xa5\xbb\xf7\xc4\xbf\xb1\xea\xcf\xee"
    "\xb7\xd6\xce\xf6\xcf\xc2\xd4\xd8\xb5\xd8\xd6\xb7...";
// 结果页不完整
inline constexpr char kResultsPageCut[] = "\xbd\xe1\xb9\xfb\xd2\xb3\xb2\xbb\xcd\xea\xd5\xfb";
// 没有内容，搜索失败！
inline constexpr char kSearchFailed[] =
    "\xc3\xbb\xd3\xd0\xc4\xda\xc8\xdd\xa3\xac\xcb\xd1\xcb\xf7\xca\xa7\xb0\xdc\xa3\xa1";
// 没有搜索到内容，请更换关键词后重试！
inline constexpr char kNothingFound[] =
    "\xc3\xbb\xd3\xd0\xcb\xd1\xcb\xf7\xb5\xbd\xc4\xda\xc8\xdd\xa3\xac\xc7\xeb\xb8\xfc\xbb\xbb"
    "\xb9\xd8\xbc\xfc\xb4\xca\xba\xf3\xd6\xd8\xca\xd4\xa3\xa1";
// 地址分析中...
inline constexpr char kResolving[] = "\xb5\xd8\xd6\xb7\xb7\xd6\xce\xf6\xd6\xd0...";
// 线程参数错误，青重试！ ("青" for "请" is the program's own wording, kept byte for byte on
// purpose: do not correct it.)
inline constexpr char kNoLink[] =
    "\xcf\xdf\xb3\xcc\xb2\xce\xca\xfd\xb4\xed\xce\xf3\xa3\xac\xc7\xe0\xd6\xd8\xca\xd4\xa3\xa1";
// 第1次解析地址失败，请重试！
inline constexpr char kDetailPageFailed[] =
    "\xb5\xda" "1\xb4\xce\xbd\xe2\xce\xf6\xb5\xd8\xd6\xb7\xca\xa7\xb0\xdc\xa3\xac\xc7\xeb"
    "\xd6\xd8\xca\xd4\xa3\xa1";
// 第2次解析地址失败，请重试！
inline constexpr char kDownloadPageFailed[] =
    "\xb5\xda" "2\xb4\xce\xbd\xe2\xce\xf6\xb5\xd8\xd6\xb7\xca\xa7\xb0\xdc\xa3\xac\xc7\xeb"
    "\xd6\xd8\xca\xd4\xa3\xa1";
// 解析下载地址失败，错误代码001！
inline constexpr char kResolveFailed[] =
    "\xbd\xe2\xce\xf6\xcf\xc2\xd4\xd8\xb5\xd8\xd6\xb7\xca\xa7\xb0\xdc\xa3\xac\xb4\xed\xce\xf3"
    "\xb4\xfa\xc2\xeb" "001\xa3\xa1";
// 地址已复制，可以粘贴到下载工具进行下载
inline constexpr char kAddressCopied[] =
    "\xb5\xd8\xd6\xb7\xd2\xd1\xb8\xb4\xd6\xc6\xa3\xac\xbf\xc9\xd2\xd4\xd5\xb3\xcc\xf9\xb5\xbd"
    "\xcf\xc2\xd4\xd8\xb9\xa4\xbe\xdf\xbd\xf8\xd0\xd0\xcf\xc2\xd4\xd8";

// 详情页中没有下载页
inline constexpr char kNoDownloadPageLink[] =
    "\xcf\xea\xc7\xe9\xd2\xb3\xd6\xd0\xc3\xbb\xd3\xd0\xcf\xc2\xd4\xd8\xd2\xb3";
// 下载页中没有下载地址
inline constexpr char kNoDownloadAddress[] =
    "\xcf\xc2\xd4\xd8\xd2\xb3\xd6\xd0\xc3\xbb\xd3\xd0\xcf\xc2\xd4\xd8\xb5\xd8\xd6\xb7";
// 下载地址中有控制字符
inline constexpr char kAddressWithControlByte[] =
    "\xcf\xc2\xd4\xd8\xb5\xd8\xd6\xb7\xd6\xd0\xd3\xd0\xbf\xd8\xd6\xc6\xd7\xd6\xb7\xfb";
// 已取消
inline constexpr char kCancelled[] = "\xd2\xd1\xc8\xa1\xcf\xfb";

// The message the resolve worker shows for a failed resolution: the first for the detail page,
// the second for the download page. Null for a cancelled one, which shows nothing.
// "代理服务器拒绝连接。" and "代理服务器要求密码。": a page request whose proxy failed.
inline constexpr char kProxyRefused[] =
    "\xb4\xfa\xc0\xed\xb7\xfe\xce\xf1\xc6\xf7\xbe\xdc\xbe\xf8\xc1\xac\xbd\xd3\xa1\xa3";
inline constexpr char kProxyNeedsPassword[] =
    "\xb4\xfa\xc0\xed\xb7\xfe\xce\xf1\xc6\xf7\xd2\xaa\xc7\xf3\xc3\xdc\xc2\xeb\xa1\xa3";

// The words for a page fetch that ended at its proxy; nullptr for any other ending.
inline const char* proxy_failure_text(TransferEnd ending) {
  if (ending == TransferEnd::proxy_refused) return kProxyRefused;
  if (ending == TransferEnd::proxy_needs_password) return kProxyNeedsPassword;
  return nullptr;
}

inline const char* resolve_failure_message(ResolveFailure failure) {
  switch (failure) {
    case ResolveFailure::not_a_site_link:
    case ResolveFailure::detail_page_empty:
    case ResolveFailure::detail_page_without_link: return kDetailPageFailed;
    case ResolveFailure::download_page_empty:
    case ResolveFailure::download_page_without_address:
    case ResolveFailure::download_address_with_control_byte: return kDownloadPageFailed;
    case ResolveFailure::proxy_refused: return kProxyRefused;
    case ResolveFailure::proxy_needs_password: return kProxyNeedsPassword;
    case ResolveFailure::none:
    case ResolveFailure::cancelled: break;
  }
  return nullptr;
}

// Why a batch item or a link of tolvaren-cli has no address, in the words of the window's
// messages where they fit.
inline const char* resolve_failure_reason(ResolveFailure failure) {
  switch (failure) {
    case ResolveFailure::not_a_site_link: return kNoLink;
    case ResolveFailure::detail_page_without_link: return kNoDownloadPageLink;
    case ResolveFailure::download_page_without_address: return kNoDownloadAddress;
    case ResolveFailure::download_address_with_control_byte: return kAddressWithControlByte;
    case ResolveFailure::cancelled: return kCancelled;
    case ResolveFailure::none: return "";
    default: return resolve_failure_message(failure);
  }
}

// Why a look-up by number gave nothing to download (UTF-8), for the batch's row and
// tolvaren-cli: the proxy's failure; the search's failure when no results page came; else
// "未找到：NUMBER（搜索到 N 条结果）".
inline std::string number_lookup_reason(const StandardNumber& wanted, size_t hits_searched,
                                        TransferEnd ending) {
  if (const char* proxy = proxy_failure_text(ending)) return gbk_to_utf8(proxy);
  if (hits_searched == 0 && ending != TransferEnd::complete) return gbk_to_utf8(kSearchFailed);
  return "未找到：" + wanted.normalised() + "（搜索到 " + std::to_string(hits_searched) + " 条结果）";
}

// Why a look-up by number chose no edition (UTF-8), or "" when it chose one: the reasons of
// number_lookup_reason, and "结果页不完整" for a results page cut off on the way, whatever part of
// it arrived (the newest edition cannot be known from part of the page).
inline std::string number_lookup_failure(const StandardNumber& wanted, const NumberLookup& lookup) {
  if (!lookup.whole && lookup.hits_searched != 0 && !proxy_failure_text(lookup.ending)) {
    return gbk_to_utf8(kResultsPageCut);
  }
  if (lookup.matches.empty() || !lookup.whole) {
    return number_lookup_reason(wanted, lookup.hits_searched, lookup.ending);
  }
  return "";
}

// The lines of a number list that were skipped for holding no standard number (UTF-8), one
// text a line: "第 N 行没有标准编号，已跳过", and a count of those past the ones named.
inline std::vector<std::string> skipped_list_lines(const NumberList& list) {
  std::vector<std::string> lines;
  for (const size_t line : list.skipped_lines) {
    lines.push_back("第 " + std::to_string(line) + " 行没有标准编号，已跳过");
  }
  if (list.skipped > list.skipped_lines.size()) {
    lines.push_back("另有 " + std::to_string(list.skipped - list.skipped_lines.size()) +
                    " 行没有标准编号，已跳过");
  }
  return lines;
}

}  // namespace tolvaren::texts
