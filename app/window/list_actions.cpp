/*
 * Turns result-list rows, typed standard numbers or newer editions found by the edition check into
 * batch items, and opens or extends the download list for them after asking for a folder, whose
 * choice is kept in the user settings file. The resolver it hands the batch turns each item into a
 * download address by the site's number lookup and detail-page rules, converting between UTF-8 and
 * the site's GBK text. For newer editions it watches the list's rows and, once a row is saved,
 * moves the files it replaces on a pool thread. It also opens a hit's detail page in the browser
 * and exports the list as CSV.
 */
#include "app/window/list_actions.h"

#include "app/window/gui_hand_over.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>
#include <charconv>
#include <sstream>

#include "site/detail_page_url.h"
#include "app/main_view.h"
#include "app/program_network.h"
#include "site/number_lookup.h"
#include "site/resolution.h"
#include "site/standard_number.h"
#include "settings/settings_file.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "app/window/download_list.h"
#include "app/window/downloads_folder.h"
#include "app/window/edition_in_force_text.h"
#include "app/window/file_choosers.h"
#include "app/window/from_utf8.h"
#include "app/window/list_csv.h"
#include "app/window/main_window.h"
#include "app/window/message_box.h"
#include "app/window/number_box.h"
#include "collection/edition_update.h"
#include "text/charset.h"

namespace tolvaren {

namespace {

// Each comma-separated part that is not wholly a number becomes 0 instead of being dropped, so
// later widths keep their column: "120,x,80" gives {120, 0, 80}, and an empty text gives an empty
// vector.
std::vector<int> parse_widths(const std::string& text) {
  std::vector<int> widths;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    int width = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), width);
    widths.push_back(error == std::errc() && end == part.data() + part.size() ? width : 0);
  }
  return widths;
}

// The inverse of parse_widths: {120, 0, 80} gives "120,0,80", and an empty vector gives an empty
// text.
std::string join_widths(const std::vector<int>& widths) {
  std::string text;
  for (int width : widths) {
    if (!text.empty()) text += ',';
    text += std::to_string(width);
  }
  return text;
}

// A missing value, one that does not start with a number, or one outside 1 to kMaxDownloadsAtOnce
// gives kDefaultDownloadsAtOnce.
int concurrency_setting(const SettingsFile& settings) {
  const std::optional<std::string> value = settings.get(kConcurrencySetting);
  int jobs = 0;
  if (value && std::from_chars(value->data(), value->data() + value->size(), jobs).ec == std::errc() &&
      jobs >= 1 && jobs <= kMaxDownloadsAtOnce) {
    return jobs;
  }
  return kDefaultDownloadsAtOnce;
}

}  // namespace

// The function captures `view` by reference, so the view must outlive every batch that holds it.
// Each call reads the view's limits, site definition and host afresh and puts the batch's
// site-wait listener on its own copy of the limits.
ResolveFunction window_resolver(MainView& view) {
  return [&view](const BatchItem& item, const std::atomic<bool>& cancel,
                 const SiteWaitListener& on_site_wait) {
    PageFetchLimits limits = view.page_fetch_limits();
    limits.on_site_wait = on_site_wait;
    const std::shared_ptr<const SiteDefinition> definition = view.site_definition();
    Text link = utf8_to_gbk(item.link);
    Text title;
    // Only an item with a number and no link is looked up; an item with a link resolves that link
    // directly and keeps an empty title.
    if (item.link.empty() && !item.number.empty()) {
      const std::optional<StandardNumber> wanted = parse_standard_number(item.number);
      // Every failure returns an empty address with the reason as the second field.
      if (!wanted) return ItemResolution{"", "not a standard number: " + item.number};
      const NumberLookup lookup =
          look_up_number(*wanted, view.site_host(), limits, &cancel, nullptr, *definition);
      if (std::string failure = texts::number_lookup_failure(*wanted, lookup); !failure.empty()) {
        return ItemResolution{"", std::move(failure)};
      }
      // The newest edition, or the asked one; of two of one edition, the first on the page.
      link = lookup.matches.front().link_cell;
      title = lookup.matches.front().title;
    }
    // The link, from the row or from the lookup, is GBK here; the address, title and link are
    // converted back to UTF-8 for the result.
    const Resolution r = resolve_hit(link, view.site_host(), limits, &cancel, nullptr, *definition);
    if (!r.ok()) return ItemResolution{"", gbk_to_utf8(texts::resolve_failure_reason(r.failure))};
    const std::string utf8_title = gbk_to_utf8(title.view());
    return ItemResolution{gbk_to_utf8(r.address.view()), "", utf8_title, gbk_to_utf8(link.view()),
                          normalised_title_number(utf8_title)};
  };
}

// Column 0 is the title and column 1 the link; each item's number is derived from its title, and
// items follow the order of `rows`.
std::vector<BatchItem> batch_items(const ResultList& list, const QList<int>& rows) {
  std::vector<BatchItem> items;
  for (int row : rows) {
    const std::string title = list.cell_text(row, 0).toStdString();
    items.push_back({title, list.cell_text(row, 1).toStdString(), normalised_title_number(title)});
  }
  return items;
}

DownloadListWindow* download_selected_rows(MainWindow& window, MainView& view) {
  const ResultList& list = *window.result_list();
  std::vector<BatchItem> items = batch_items(list, list.selected_rows());
  // With no selected row, nullptr is returned before any folder is asked for.
  if (items.empty()) return nullptr;
  return open_download_list(window, view, std::move(items));
}

DownloadListWindow* download_numbers(MainWindow& window, MainView& view) {
  NumberBox box(&window);
  // Cancelling the folder chooser brings the box back with the list as it was.
  while (box.exec() == QDialog::Accepted) {
    std::vector<BatchItem> items;
    // These items carry no title and no link, so the resolver looks each one up by its number.
    for (const StandardNumber& number : box.numbers()) items.push_back({"", "", number.normalised()});
    if (DownloadListWindow* list = open_download_list(window, view, std::move(items))) return list;
  }
  return nullptr;
}

namespace {

// Asks for a folder under `title`, starting at the last one used (else Downloads), and keeps the
// choice for the next time; empty when the user cancelled.
QString choose_batch_folder(MainWindow& window, const SettingsFile& settings,
                            const char* title = kSaveFolderTitle) {
  QString start = downloads_folder();
  // A stored folder that no longer exists is ignored as the start but stays stored until a new
  // choice overwrites it.
  if (const auto last = settings.get(kFolderSetting); last && QDir(from_utf8(*last)).exists()) {
    start = from_utf8(*last);
  }
  const QString folder = choose_folder(&window, start, QString::fromUtf8(title));
  // Only a chosen folder is stored; cancelling leaves the stored one as it was.
  if (!folder.isEmpty()) settings.set({{kFolderSetting, folder.toStdString()}});
  return folder;
}

// The download list for `items` into `folder`.
DownloadListWindow* start_download_list(MainWindow& window, MainView& view, const SettingsFile& settings,
                                        const QString& folder, std::vector<BatchItem> items) {
  const int concurrency = concurrency_setting(settings);
  BatchSettings batch;
  batch.folder = to_path(folder);
  batch.concurrency = concurrency;
  // Every batch shares the program's proxy and pacer, with pacing applied to the view's site host.
  batch.download.proxy = program_proxy();
  batch.download.pacer = &program_pacer();
  batch.download.paced_host = view.site_host().bytes();
  // One list serves every batch: an open one takes the new rows after its own.
  for (DownloadListWindow* open : window.findChildren<DownloadListWindow*>()) {
    // The first child list that takes batches gets the items, with the batch settings built here,
    // including this folder and concurrency.
    if (!open->takes_batches()) continue;
    open->add_batch(std::move(items), batch, window_resolver(view));
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  // Saved widths apply only to a newly created list; a malformed entry becomes width 0.
  std::vector<int> widths;
  if (const auto saved = settings.get(kColumnsSetting)) widths = parse_widths(*saved);
  auto* list_window =
      new DownloadListWindow(std::move(items), batch, window_resolver(view), widths, &window);
  // The widths are saved through a fresh SettingsFile::user() because `settings` is a reference
  // that does not outlive this function, while the slot runs when the list closes.
  QObject::connect(list_window, &DownloadListWindow::closing, list_window, [list_window] {
    SettingsFile::user().set({{kColumnsSetting, join_widths(list_window->column_widths())}});
  });
  list_window->show();
  return list_window;
}

}  // namespace

// Returns nullptr when the folder prompt is cancelled, before any list is touched.
DownloadListWindow* open_download_list(MainWindow& window, MainView& view,
                                       std::vector<BatchItem> items) {
  const SettingsFile settings = SettingsFile::user();
  const QString folder = choose_batch_folder(window, settings);
  if (folder.isEmpty()) return nullptr;
  return start_download_list(window, view, settings, folder, std::move(items));
}

// The dialog gets copies of the view's host, limits and site definition; WA_DeleteOnClose makes it
// delete itself once closed.
OutdatedDialog* check_folder_editions(MainWindow& window, MainView& view) {
  const QString folder = choose_batch_folder(window, SettingsFile::user(), kCheckFolderTitle);
  if (folder.isEmpty()) return nullptr;
  OutdatedSettings settings;
  settings.site_host = view.site_host();
  settings.limits = view.page_fetch_limits();
  settings.definition = view.site_definition();
  auto* dialog = new OutdatedDialog(to_path(folder), settings, &window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  MainWindow* w = &window;
  MainView* v = &view;
  // With the window as context the request is dropped once the window is gone; folder and newer
  // editions are read from the dialog when the signal arrives.
  QObject::connect(dialog, &OutdatedDialog::download_newer_requested, &window, [w, v, dialog] {
    download_newer_editions(*w, *v, dialog->folder(), dialog->newer());
  });
  dialog->show();
  return dialog;
}

DownloadListWindow* download_newer_editions(MainWindow& window, MainView& view, const std::filesystem::path& folder,
                                            std::vector<OutdatedDialog::Newer> newer) {
  std::vector<BatchItem> items;
  // Only each edition's item goes to the list; `newer` is kept for the files each one replaces.
  for (const OutdatedDialog::Newer& edition : newer) items.push_back(edition.item);
  DownloadListWindow* list_window = start_download_list(window, view, SettingsFile::user(),
                                                        from_path(folder), std::move(items));
  if (list_window == nullptr) return nullptr;
  // The list may have rows of other batches before these.
  const int first_row = list_window->model()->rowCount() - static_cast<int>(newer.size());
  // Each standard's old files move once, when its new edition is first seen saved.
  auto moved = std::make_shared<std::vector<bool>>(newer.size(), false);
  QObject::connect(list_window, &DownloadListWindow::row_changed, list_window,
                   [list_window, folder, first_row, newer = std::move(newer), moved](int row) {
                     const int index = row - first_row;
                     // Rows of other batches, indices past the new ones and rows already handled
                     // are ignored.
                     if (index < 0 || static_cast<size_t>(index) >= newer.size() || (*moved)[static_cast<size_t>(index)]) {
                       return;
                     }
                     const ItemState& state = list_window->model()->row_state(row);
                     // A fresh save and a file found already saved both count, so an edition
                     // already in the folder still leads to the move.
                     if (state.phase != ItemPhase::saved && state.phase != ItemPhase::already_saved) return;
                     (*moved)[static_cast<size_t>(index)] = true;
                     const OutdatedDialog::Newer& edition = newer[static_cast<size_t>(index)];
                     // The move runs off the GUI thread; the hand-over is marked as for the GUI
                     // thread's queued calls, since Qt's pool hands work over unseen by TSan.
                     // A move that fails is said in a message box, queued to the GUI thread
                     // without keeping this pool thread waiting for the user.
                     auto move_old = [folder, saved_name = utf8_of(state.saved_as.filename()),
                                      rows = edition.replaces, number = edition.item.number] {
                       // The task holds by-value copies of the folder, saved file name, replaced
                       // rows and number, so it does not depend on `newer` or the row state after
                       // this slot returns; an empty text means nothing needs saying.
                       const QString failure = edition_in_force_text(
                           put_edition_in_force(folder, saved_name, number, rows), number, saved_name, rows);
                       if (failure.isEmpty()) return;
                       queue_on_gui_thread(
                           QCoreApplication::instance(), [failure] { show_info_box(failure); },
                           Qt::QueuedConnection);
                     };
                     // QueuedCall with no return token marks the hand-over at its HandOverMark for
                     // ThreadSanitizer builds; the pool runs the callable on one of its threads.
                     QThreadPool::globalInstance()->start(
                         gui_call_detail::QueuedCall<decltype(move_old)>{std::move(move_old), nullptr, {}});
                   });
  return list_window;
}

QUrl detail_page_qurl(const QString& link, const Text& site_host) {
  // The link goes to detail_page_url as GBK and the result comes back to UTF-8; an empty result
  // means the link is not a page of the site.
  const Text url = detail_page_url(utf8_to_gbk(link.toStdString()), site_host);
  if (url.empty()) return {};
  // The site's paths may hold spaces, "|", "{}" or a lone "%"; the tolerant parse encodes them
  // instead of refusing the address. The request must still go to the site host alone.
  QUrl parsed(from_utf8(gbk_to_utf8(url.view())), QUrl::TolerantMode);
  // The host is parsed as a URL only to compare authorities: a different host, port or user info,
  // or a scheme other than http, gives an invalid QUrl.
  const QUrl site(QStringLiteral("http://") + from_utf8(gbk_to_utf8(site_host.view())));
  if (!parsed.isValid() || parsed.scheme() != QLatin1String("http") ||
      parsed.authority() != site.authority()) {
    return {};
  }
  return parsed;
}

bool open_detail_page(MainView& view, const ResultList& list, int row) {
  const QString link = list.cell_text(row, 1);
  const QUrl url = detail_page_qurl(link, view.site_host());
  // openUrl is tried only for a valid address; a rejected link and a failed browser start show the
  // same box with the raw link text.
  const bool opened = url.isValid() && QDesktopServices::openUrl(url);
  if (!opened) show_info_box(QStringLiteral("无法在浏览器中打开详情页：\n") + link);
  return opened;
}

bool export_result_list(const ResultList& list, QWidget* parent) {
  // The suggested file lies in the Downloads folder; a cancelled chooser returns false before the
  // list is read.
  const QString path = choose_save_file(
      parent, QDir(downloads_folder()).filePath(QStringLiteral("搜索结果.csv")));
  if (path.isEmpty()) return false;
  QList<QPair<QString, QString>> rows;
  // Every row of the list is written, in list order, with columns 0 and 1 only.
  for (int row = 0; row < list.rowCount(); ++row) rows.append({list.cell_text(row, 0), list.cell_text(row, 1)});
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an earlier file as it was; commit's result is returned.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(list_csv(rows));
  return file.commit();
}

}  // namespace tolvaren
