// What the result list's context menu does beyond the double-click: download the selected hits
// as a batch into a chosen folder (the download list), open a hit's detail page in the browser
// and export the list as CSV. GUI thread only.
#pragma once

#include <QList>
#include <QUrl>

#include <vector>

#include "app/window/outdated_dialog.h"
#include "batch/batch_download.h"
#include "text/text.h"

class QWidget;

namespace tolvaren {

class DownloadListWindow;
class MainView;
class MainWindow;
class ResultList;

// Settings-file keys of the batch download.
inline constexpr const char* kFolderSetting = "download_folder";
inline constexpr const char* kColumnsSetting = "download_list_columns";
inline constexpr const char* kConcurrencySetting = "download_concurrency";

// The resolution of a row's link as a double-click does it (the window's detail-page rule on
// the view's site host), for the batch; an item with a number and no link is looked up by its
// number first (the newest matching edition, or the one its year names). It takes no g_lock: the
// batch bounds its own requests to the site (kMaxSiteConnections), and a search never waits for
// it.
ResolveFunction window_resolver(MainView& view);

// The batch items of `rows` of the list: each row's title and link (column-1 text).
std::vector<BatchItem> batch_items(const ResultList& list, const QList<int>& rows);

// Asks for a folder (the last one used, else Downloads) and opens the download list for the
// selected rows; nullptr when no row is selected or the user cancelled.
DownloadListWindow* download_selected_rows(MainWindow& window, MainView& view);

// Opens the number box; then, for its numbers, asks for a folder and opens the download list
// with a row for each number. Cancelling the folder brings the box back with its list; nullptr
// when the user cancelled the box.
DownloadListWindow* download_numbers(MainWindow& window, MainView& view);

// 查新: asks for a folder and opens the 查新 dialog on it; its "下载新版" opens the download list
// for the newer editions in that folder, and each replaced file is moved into 已被代替/ (off the
// GUI thread) once its new edition is saved; an old file that stays in force is said in the
// message box with its obstacle. nullptr when the user cancelled.
OutdatedDialog* check_folder_editions(MainWindow& window, MainView& view);

// The download list for the newer editions `newer` into `folder`, moving the files each replaces
// as its new edition is saved.
DownloadListWindow* download_newer_editions(MainWindow& window, MainView& view, const std::filesystem::path& folder,
                                            std::vector<OutdatedDialog::Newer> newer);

// Asks for a folder and adds `items` to the open download list, or opens one for them; nullptr
// when the user cancelled.
DownloadListWindow* open_download_list(MainWindow& window, MainView& view,
                                       std::vector<BatchItem> items);

// The address of the detail page of a row whose column-1 text is `link`: "http://" + `link`
// when it is a page of `site_host` (detail_page_url), with the characters a URL cannot hold
// literally (spaces, "|", "{}", a "%" without two hex digits) percent-encoded; an invalid QUrl
// when it is not.
QUrl detail_page_qurl(const QString& link, const Text& site_host);

// Opens "http://" + the row's column-1 text in the browser when it is a page of the site, with
// the characters a URL cannot hold literally percent-encoded. When it is not, or the browser
// cannot be started, says so in the message box and returns false.
bool open_detail_page(MainView& view, const ResultList& list, int row);

// Asks for a file and writes the whole list there as CSV; false when nothing was written.
bool export_result_list(const ResultList& list, QWidget* parent);

}  // namespace tolvaren
