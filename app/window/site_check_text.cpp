/*
 * Turns a finished SiteCheck into the plain-text report the dialog shows, and a definition into
 * its one-line label. site_check_text walks kCheckSteps in order. For each step it picks a mark
 * and words from the step's StepResult, then asks step_figures for the figures of that step's
 * record. Steps that did not run get no figures. The figure helpers share exchange_figures for
 * status, size and time, and stop right after it when no response came (status 0). Every string
 * taken from the site or the definition passes through utf8; marker texts are GBK and are
 * converted to UTF-8 first.
 */
#include "app/window/site_check_text.h"

#include <QStringList>

#include "download/content_kind.h"
#include "text/charset.h"

namespace tolvaren {

namespace {

// Reads the bytes as UTF-8 and replaces each code unit below 0x20, and DEL, with a space. For
// example, "a\r\nb" becomes "a  b", which also protects the tab after the step name.
QString utf8(const std::string& text) {
  QString s = QString::fromStdString(text);
  // Site text stays on its line.
  for (QChar& c : s) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  return s;
}

// Cleans the text and wraps it in curly quotes, so an empty or space-padded title still shows
// where it starts and ends.
QString quoted(const std::string& text) {
  return QStringLiteral("“") + utf8(text) + QStringLiteral("”");
}

QString step_name(CheckStep step) {
  switch (step) {
    case CheckStep::site: return QStringLiteral("网站");
    case CheckStep::results: return QStringLiteral("结果页");
    case CheckStep::detail_page: return QStringLiteral("详情页");
    case CheckStep::download_page: return QStringLiteral("下载页");
    case CheckStep::file: return QStringLiteral("文件");
  }
  // Reached only for a value the switch does not list.
  return {};
}

QString result_words(StepResult result) {
  switch (result) {
    // A passed step has no words: site_check_text writes only its figures after the tick.
    case StepResult::passed: return {};
    case StepResult::not_run: return QStringLiteral("未运行");
    case StepResult::cancelled: return QStringLiteral("已取消");
    case StepResult::name_not_resolved: return QStringLiteral("域名无法解析");
    case StepResult::connection_refused: return QStringLiteral("连接被拒绝");
    case StepResult::connection_timed_out: return QStringLiteral("连接超时");
    case StepResult::unreachable: return QStringLiteral("无法连接");
    case StepResult::proxy_refused: return QStringLiteral("代理服务器拒绝连接");
    case StepResult::proxy_needs_password: return QStringLiteral("代理服务器要求密码");
    case StepResult::no_response: return QStringLiteral("没有回应");
    case StepResult::error_status: return QStringLiteral("错误状态");
    case StepResult::empty: return QStringLiteral("回应为空");
    case StepResult::no_hits: return QStringLiteral("没有结果");
    case StepResult::hit_without_link: return QStringLiteral("第一个结果没有本站链接");
    case StepResult::hit_without_title: return QStringLiteral("第一个结果没有标题");
    case StepResult::no_download_page_link: return QStringLiteral("没有下载页链接");
    case StepResult::no_address: return QStringLiteral("没有下载地址");
    case StepResult::web_page: return QStringLiteral("收到的是网页而不是文件");
  }
  return {};
}

QString kind_words(ContentKind kind) {
  switch (kind) {
    case ContentKind::unknown: return QStringLiteral("未知类型");
    case ContentKind::empty: return QStringLiteral("空");
    case ContentKind::web_page: return QStringLiteral("网页");
    case ContentKind::pdf: return QStringLiteral("PDF");
    case ContentKind::zip: return QStringLiteral("ZIP");
    case ContentKind::rar: return QStringLiteral("RAR");
    case ContentKind::seven_zip: return QStringLiteral("7z");
    case ContentKind::ole: return QStringLiteral("Office 复合文档");
    case ContentKind::blank: return QStringLiteral("只有空白");
    case ContentKind::text: return QStringLiteral("文字");
    case ContentKind::tar: return QStringLiteral("tar");
    case ContentKind::cnki: return QStringLiteral("CAJ");
    case ContentKind::djvu: return QStringLiteral("DjVu");
    case ContentKind::tiff: return QStringLiteral("TIFF");
    case ContentKind::png: return QStringLiteral("PNG");
    case ContentKind::jpeg: return QStringLiteral("JPEG");
    case ContentKind::gzip: return QStringLiteral("gzip");
  }
  // Reached only for a kind the switch does not list.
  return {};
}

// Converts microseconds to milliseconds with one decimal; for example, 1500 gives "1.5 毫秒".
QString milliseconds(std::chrono::microseconds time) {
  return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1) +
         QStringLiteral(" 毫秒");
}

// Joins the text of each marker with single spaces. text_of is hit_marker_text or
// page_marker_text, and its GBK result is converted to UTF-8 and cleaned.
template <class Marker>
QString marker_list(const std::vector<Marker>& markers, Text (*text_of)(Marker, const SiteDefinition&),
                    const SiteDefinition& definition) {
  QStringList list;
  for (const Marker marker : markers) {
    list.append(utf8(gbk_to_utf8(text_of(marker, definition).view())));
  }
  return list.join(QLatin1Char(' '));
}

QString exchange_figures(const Exchange& exchange) {
  const QString time = QStringLiteral("%1 毫秒").arg(exchange.time.count());
  // Status 0 means no response arrived, so the line names only the time waited.
  if (exchange.status == 0) return QStringLiteral("%1 内没有回应").arg(time);
  // For example, status 200 with 3456 bytes and time 87 gives "200，3456 字节，87 毫秒". A cut-off
  // transfer or a refused redirect is appended after that.
  QString figures =
      QStringLiteral("%1，%2 字节，%3").arg(exchange.status).arg(exchange.bytes).arg(time);
  if (exchange.ending == TransferEnd::cut_off) figures += QStringLiteral("，传输中断");
  if (exchange.ending == TransferEnd::redirect_refused) figures += QStringLiteral("，重定向被拒绝");
  return figures;
}

QString site_figures(const SiteStep& step) {
  // Starts with the host, then adds the proxy and the resolved address when the check recorded
  // them. Timings are added only for a passed step.
  QString figures = utf8(step.host);
  if (!step.proxy.empty()) figures += QStringLiteral("，经代理服务器 %1").arg(utf8(step.proxy));
  if (!step.address.empty()) figures += QStringLiteral("（%1）").arg(utf8(step.address));
  if (step.result == StepResult::passed) {
    figures += QStringLiteral("：域名解析 %1，连接 %2")
                   .arg(milliseconds(step.name_time), milliseconds(step.connect_time));
  }
  return figures;
}

QString results_figures(const ResultsStep& step, const SiteDefinition& definition) {
  QString figures = exchange_figures(step.exchange);
  // Without a response there is no page to describe, so the charset, hits and markers are skipped.
  if (step.exchange.status == 0) return figures;
  figures += QStringLiteral("，字符集 ") +
             (step.charset.empty() ? QStringLiteral("未声明") : utf8(step.charset));
  figures += QStringLiteral("，%1 个结果").arg(step.hits);
  if (step.hits > 0) {
    figures += QStringLiteral("，第一个：%1 %2").arg(quoted(step.first_title), utf8(step.first_link));
  }
  if (!step.missing_markers.empty()) {
    // Missing markers are attributed to the first hit when there was at least one hit, otherwise
    // to the page as a whole.
    figures += (step.hits > 0 ? QStringLiteral("；第一个结果缺少 ") : QStringLiteral("；页面缺少 ")) +
               marker_list(step.missing_markers, &hit_marker_text, definition);
  }
  // A failed step also shows the page's title, or says the page had none.
  if (step.result != StepResult::passed) {
    figures += step.page_title.empty() ? QStringLiteral("；页面没有标题")
                                       : QStringLiteral("；页面标题 ") + quoted(step.page_title);
  }
  return figures;
}

// Used by both the detail-page and download-page steps. found is the link or address the page
// yielded, and found_words labels it. When found is empty, the missing page markers are listed
// instead; when both are empty, only the exchange figures remain.
template <class Step>
QString page_figures(const Step& step, const std::string& found, const QString& found_words,
                     const SiteDefinition& definition) {
  QString figures = exchange_figures(step.exchange);
  if (step.exchange.status == 0) return figures;
  if (!found.empty()) {
    figures += QStringLiteral("，") + found_words + utf8(found);
  } else if (!step.missing_markers.empty()) {
    figures += QStringLiteral("；缺少 ") + marker_list(step.missing_markers, &page_marker_text, definition);
  }
  return figures;
}

QString file_figures(const FileStep& step) {
  QString figures = exchange_figures(step.exchange);
  if (step.exchange.status == 0) return figures;
  // Adds the content type, the size (negative means unknown), whether the file can be resumed, and
  // the headers behind that. If both ETag and Last-Modified are present, ETag is the one named.
  figures += QStringLiteral("，") + (step.exchange.content_type.empty()
                                         ? QStringLiteral("没有 Content-Type")
                                         : utf8(step.exchange.content_type));
  figures += QStringLiteral("，大小 ") +
             (step.size < 0 ? QStringLiteral("未知") : QString::number(step.size));
  figures += step.resumable() ? QStringLiteral("，可续传") : QStringLiteral("，不可续传");
  figures += QStringLiteral("（Accept-Ranges：%1，验证器：%2）")
                 .arg(step.accepts_ranges ? QStringLiteral("有") : QStringLiteral("无"),
                      !step.etag.empty()            ? QStringLiteral("ETag")
                      : !step.last_modified.empty() ? QStringLiteral("Last-Modified")
                                                    : QStringLiteral("无"));
  // The kind comes from sniffing the first bytes, not from Content-Type. A web page also gets its
  // title when one can be read.
  const ContentKind kind = sniff_content(step.first_bytes);
  figures += QStringLiteral("，") + kind_words(kind);
  if (kind == ContentKind::web_page) {
    const std::string title = web_page_title(step.first_bytes);
    if (!title.empty()) figures += QLatin1Char(' ') + quoted(title);
  }
  return figures;
}

// The detail page reports the download-page path it found, and the download page reports the file
// address.
QString step_figures(const SiteCheck& check, CheckStep step) {
  switch (step) {
    case CheckStep::site: return site_figures(check.site);
    case CheckStep::results: return results_figures(check.results, check.definition);
    case CheckStep::detail_page:
      return page_figures(check.detail_page, check.detail_page.download_page_path,
                          QStringLiteral("下载页 "), check.definition);
    case CheckStep::download_page:
      return page_figures(check.download_page, check.download_page.address,
                          QStringLiteral("下载地址 "), check.definition);
    case CheckStep::file: return file_figures(check.file);
  }
  return {};
}

}  // namespace

// Each origin becomes words, with kBuiltinOrigin shown as "内置". Repeats are dropped but first-seen
// order is kept, so two layers from the same place name it once.
QString definition_text(const SiteDefinition& definition) {
  QStringList origins;
  for (const std::string& origin : definition.origins()) {
    const QString words = origin == kBuiltinOrigin ? QStringLiteral("内置") : utf8(origin);
    if (!origins.contains(words)) origins.append(words);
  }
  return QStringLiteral("网站定义：“%1”，序号 %2，来自 %3")
      .arg(utf8(definition.name()))
      .arg(definition.serial())
      .arg(origins.join(QStringLiteral("、")));
}

QString site_check_text(const SiteCheck& check) {
  QStringList lines;
  // Each step gives one line: its name, a tab, then "-" for not run, "✓" for passed or "✗" for
  // failed, then the words and figures. For example, a results step that failed with no_hits reads
  // "结果页\t✗  没有结果：" followed by its figures.
  for (const CheckStep step : kCheckSteps) {
    const StepResult result = check.result(step);
    QString line = step_name(step) + QStringLiteral("\t");
    if (result == StepResult::not_run) {
      line += QStringLiteral("-  ") + result_words(result);
    } else if (result == StepResult::passed) {
      line += QStringLiteral("✓  ") + step_figures(check, step);
    } else {
      line += QStringLiteral("✗  ") + result_words(result) + QStringLiteral("：") +
              step_figures(check, step);
    }
    lines.append(line);
  }
  // The lines are joined with "\n", with no newline after the last one.
  return lines.join(QLatin1Char('\n'));
}

}  // namespace tolvaren
