// The window's words for a site check: one line a step ("结果页  ✓  200，3456 字节，…"), the
// figures of each step in the order the check gives them.
#pragma once

#include <QString>

#include "site/site_check.h"

namespace tolvaren {

// The report, one line a step, lines separated by "\n".
QString site_check_text(const SiteCheck& check);

}  // namespace tolvaren
