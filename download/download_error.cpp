// Retry policy and user-facing wording of download failures.
#include "download/download_error.h"

#include <cstring>

namespace tolvaren {

// Only timeouts, lost or refused connections, and HTTP 408, 429, 500 and 502 to 504 are worth
// retrying. 501 and every other status are not.
bool is_transient(const DownloadError& error) {
  switch (error.failure) {
    case DownloadFailure::timed_out:
    case DownloadFailure::connection_lost:
    case DownloadFailure::cannot_connect:
      return true;
    case DownloadFailure::http_status:
      switch (error.http_status) {
        case 408: case 429: case 500: case 502: case 503: case 504:
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

namespace {

std::string describe_status(long status) {
  // Every status message carries the code in full-width parentheses.
  const std::string code = "（HTTP " + std::to_string(status) + "）";
  switch (status) {
    case 401:
    case 403:
      return "服务器拒绝访问这个文件" + code + "。";
    case 404:
    case 410:
      return "服务器上找不到这个文件" + code + "。";
    case 429:
      return "服务器忙，暂时不接受下载" + code + "，请稍后重试。";
    default:
      // Any 5xx not listed above asks the user to retry later, and other codes such as 400 get the
      // generic message.
      if (status >= 500) return "服务器出错" + code + "，请稍后重试。";
      return "服务器没有给出文件" + code + "。";
  }
}

}  // namespace

std::string describe_download_error(const DownloadError& error) {
  switch (error.failure) {
    case DownloadFailure::none:
      return "下载完成。";
    case DownloadFailure::cancelled:
      return "下载已取消。";
    case DownloadFailure::bad_address:
      return "下载地址无效。";
    case DownloadFailure::unsupported_scheme:
      return "只能下载 http 或 https 地址。";
    case DownloadFailure::host_not_found:
      return "找不到服务器，请检查网络连接和地址。";
    case DownloadFailure::cannot_connect:
      return "无法连接到服务器，请检查网络连接。";
    case DownloadFailure::timed_out:
      return "服务器长时间没有响应。";
    case DownloadFailure::connection_lost:
      return "连接中断，文件没有下载完整。";
    case DownloadFailure::tls_failed:
      return "无法建立安全连接：服务器的证书未通过验证。";
    case DownloadFailure::too_many_redirects:
      return "服务器转向次数过多。";
    case DownloadFailure::http_status:
      return describe_status(error.http_status);
    case DownloadFailure::cannot_write_file:
      // system_error is the errno of the failed write, shown through strerror.
      return std::string("无法写入文件：") + std::strerror(error.system_error) + "。";
    case DownloadFailure::file_busy:
      return "这个文件正在由另一个下载写入。";
    case DownloadFailure::unexpected_reply:
      return "服务器的回复不符合要求，无法继续下载。";
    case DownloadFailure::not_a_document:
      // detail, when present, holds the page's title.
      if (error.detail.empty()) return "网站返回的是网页，不是文件。";
      return "网站返回的是网页，不是文件：" + error.detail + "。";
    case DownloadFailure::proxy_refused:
      return "代理服务器拒绝连接。";
    case DownloadFailure::proxy_needs_password:
      return "代理服务器要求密码。";
    case DownloadFailure::empty_body:
      return "网站返回的内容是空的，不是文件。";
    case DownloadFailure::encoded_body:
      return "网站发来的是压缩过的内容（" + error.detail + "），不是文件本身，没有保存。";
    case DownloadFailure::file_changed:
      return "文件在下载中被改动（另一个程序截短或改写了它），没有保存，请重新下载。";
    case DownloadFailure::name_taken:
      return "文件名刚被另一个文件占用。";
    // other leaves the switch and ends at the last return with its detail. An enum value not
    // listed in the switch does the same.
    case DownloadFailure::other:
      break;
  }
  return "下载失败：" + error.detail;
}

}  // namespace tolvaren
