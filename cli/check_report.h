// tolvaren-cli check's words for a site check: one line a step ("results   ✓  200, ..."), or a
// JSON array of the steps with their figures.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "site/site_check.h"

namespace tolvaren::cli {

// The step's name as the report and the saved files give it: "site", "results", "detail",
// "download", "file".
const char* check_step_name(CheckStep step);

// One line a step, in order, without line ends.
std::vector<std::string> check_report_lines(const SiteCheck& check);

// An array of one object a step: "step", "result" (the kind: "passed", "not_run", "no_hits",
// ...), "ok" and the step's figures.
nlohmann::json check_report_json(const SiteCheck& check);

}  // namespace tolvaren::cli
