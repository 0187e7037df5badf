// The window's words for a site check: one line a step ("结果页  ✓  200，3456 字节，…"), the
// figures of each step in the order the check gives them.
#pragma once

#include <QString>

#include "site/site_check.h"

namespace tolvaren {

// The report, one line a step, lines separated by "\n".
QString site_check_text(const SiteCheck& check);

// The definition a check reads the site with: "网站定义：“NAME”，序号 N，来自 内置" (each place
// a value came from, in layer order).
QString definition_text(const SiteDefinition& definition);

}  // namespace tolvaren
