/*
 * Builds the message shown when a new edition was saved but its older files did not all move into
 * the replaced folder. A lock or not_saved failure ends the message with one reason for the whole
 * set. Otherwise each old file whose move failed gets its own line from move_failure_text.
 */
#include "app/window/edition_in_force_text.h"

#include "app/window/from_utf8.h"
#include "files/file_system.h"

namespace tolvaren {

namespace {

QString replaced_folder() { return from_utf8(kReplacedFolderName); }
QString index_name() { return from_utf8(kFolderIndexName); }

// Gives an empty text for none. The folder and index names come from the core's constants
// kReplacedFolderName and kFolderIndexName.
QString move_failure_text(const MoveOutcome& outcome) {
  switch (outcome.failure) {
    case MoveFailure::none: return {};
    case MoveFailure::no_row: return index_name() + QStringLiteral(" 中已没有它的现行记录");
    case MoveFailure::missing: return QStringLiteral("文件已不在");
    case MoveFailure::not_plain_file:
      return QStringLiteral("它或“") + replaced_folder() + QStringLiteral("”不是普通的文件或文件夹（可能是链接）");
    case MoveFailure::taken: return QStringLiteral("“") + replaced_folder() + QStringLiteral("”中的新名称已被占用");
    case MoveFailure::system: return from_utf8(system_error_text(outcome.error));
    case MoveFailure::index:
      return QStringLiteral("文件已移入，但未能记入 ") + index_name() + QStringLiteral("，下次查新时补记");
  }
  return {};
}

}  // namespace

QString edition_in_force_text(const EditionInForce& result, const std::string& edition,
                              const std::string& saved_name, const std::vector<SavedFile>& older) {
  if (result.ok()) return {};
  QString text = from_utf8(edition) + QStringLiteral(" 已保存为 ") + from_utf8(saved_name) +
                 QStringLiteral("，但旧版未能全部移入“") + replaced_folder() + QStringLiteral("”：");
  switch (result.failure) {
    case InForceFailure::lock:
      text += QStringLiteral("\n旧版仍在原处，无法锁定文件夹：") + from_utf8(system_error_text(result.error));
      return text;
    case InForceFailure::not_saved:
      // Under not_saved, every file in `older` is listed as still in place, followed by a note
      // that the new file was not recorded in the index.
      for (const SavedFile& row : older) text += QStringLiteral("\n") + from_utf8(row.file_name) + QStringLiteral("：仍在原处");
      text += QStringLiteral("\n（新版文件未作为 ") + from_utf8(edition) + QStringLiteral(" 记入 ") + index_name() +
              QStringLiteral("）");
      return text;
    case InForceFailure::none: break;
  }
  // Only reached for InForceFailure::none with result not ok; files whose move succeeded are
  // skipped.
  for (const ReplacedFile& file : result.replaced) {
    if (file.ok()) continue;
    text += QStringLiteral("\n") + from_utf8(file.old_name) + QStringLiteral("：") + move_failure_text(file.outcome);
  }
  return text;
}

}  // namespace tolvaren
