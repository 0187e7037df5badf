// The window's words for a new edition put in force (put_edition_in_force, 下载新版): what stayed
// in force and why, or nothing when every old file moved into 已被代替/.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "collection/edition_update.h"

namespace tolvaren {

// The message for `result`, once the edition `edition` was saved as `saved_name`: one line per
// old file that stayed in force, with its obstacle. Empty when result.ok().
QString edition_in_force_text(const EditionInForce& result, const std::string& edition,
                              const std::string& saved_name, const std::vector<SavedFile>& older);

}  // namespace tolvaren
