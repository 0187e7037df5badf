// tolvaren-cli outdated: each standard of a folder's index looked up on the site, a line a
// standard (current, a newer edition, gone from the site, or the look-up failed) and a count.
#include <nlohmann/json.hpp>

#include <array>
#include <ostream>

#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/outdated_report.h"
#include "cli/output.h"
#include "collection/edition_update.h"
#include "files/file_system.h"
#include "text/charset.h"

namespace tolvaren::cli {

// Runs only after refuse_unusable_folder lets the folder through. An interrupted check returns
// before anything is printed, so no partial JSON document or partial count reaches standard
// output.
int run_outdated(const Session& session, const OutdatedOptions& options, Io& io) {
  if (const auto refusal = refuse_unusable_folder(options.folder, io)) return *refusal;
  const FolderCheck result = check_folder(session, options.folder, options.jobs, io);
  if (session.cancel->load()) return kExitInterrupted;
  // Indexed by each state's numeric value, so the four EditionState values must map onto 0..3.
  // checks[i] belongs to held[i] because check_folder gives one check per held standard.
  std::array<size_t, 4> counts{};
  size_t unmoved = 0;  // standards with an older edition still in force beside the newest
  nlohmann::json standards = nlohmann::json::array();
  for (size_t i = 0; i < result.held.size(); ++i) {
    const HeldStandard& held = result.held[i];
    const EditionCheck& check = result.checks[i];
    ++counts[static_cast<size_t>(check.state)];
    const std::string number = held.number.normalised();
    const std::string file = held.newest().file_name;
    const std::vector<SavedFile> older = superseded_rows(held);
    if (!older.empty()) ++unmoved;
    if (options.json) {
      nlohmann::json entry = {{"number", number}, {"file", file}, {"state", edition_state_name(check.state)}};
      if (!older.empty()) {
        nlohmann::json names = nlohmann::json::array();
        for (const SavedFile& row : older) names.push_back(row.file_name);
        entry["to_move"] = std::move(names);
      }
      // Only these two states read site_newest and newest_hit, and they rely on the check having
      // set both for them. A gone or failed entry has no site fields.
      if (check.state == EditionState::newer || check.state == EditionState::current) {
        entry["site_number"] = check.site_newest->normalised();
        entry["site_title"] = gbk_to_utf8(check.newest_hit.title.view());
        entry["link"] = gbk_to_utf8(check.newest_hit.link_cell.view());
      }
      if (check.state == EditionState::failed) entry["reason"] = lookup_failure_reason(held.number, check);
      standards.push_back(std::move(entry));
      // Skips the text line, so in JSON mode each standard appears only in the document printed
      // after the loop.
      continue;
    }
    // In the text form, a newer edition prints "newer: GB 50016-2014 -> TITLE (FILE)" in English.
    // one_line turns the control characters of each piece into spaces.
    io.out << edition_state_words(check.state) << _(": ") << one_line(number);
    switch (check.state) {
      case EditionState::current: io.out << fill(_(" (%1)"), {one_line(file)}); break;
      case EditionState::newer:
        io.out << fill(_(" -> %1 (%2)"), {one_line(gbk_to_utf8(check.newest_hit.title.view())), one_line(file)});
        break;
      case EditionState::gone: io.out << fill(_(" is not on the site any more (%1)"), {one_line(file)}); break;
      case EditionState::failed: io.out << _(": ") << one_line(lookup_failure_words(held.number, check)); break;
    }
    io.out << "\n";
    // A run stopped between saving a new edition and moving the old one left both in force.
    for (const SavedFile& row : older) {
      io.out << fill(_("to move: %1 (%2 is in force; get --update moves it into %3)"),
                     {one_line(row.file_name), one_line(number), kReplacedFolderName})
             << "\n";
    }
  }
  const size_t current = counts[static_cast<size_t>(EditionState::current)];
  const size_t newer = counts[static_cast<size_t>(EditionState::newer)];
  const size_t gone = counts[static_cast<size_t>(EditionState::gone)];
  const size_t failed = counts[static_cast<size_t>(EditionState::failed)];
  if (options.json) {
    // With error_handler_t::replace, invalid UTF-8 from the site becomes U+FFFD instead of making
    // dump throw.
    io.out << nlohmann::json{{"standards", standards}, {"current", current}, {"newer", newer},
                             {"gone", gone}, {"failed", failed}}
                  .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
           << "\n";
  } else {
    // _n picks the form by the total: 1 standard takes the singular, while 0 or 3 take the plural.
    io.out << fill(_n("%1 standard: %2 current, %3 newer, %4 gone, %5 failed",
                      "%1 standards: %2 current, %3 newer, %4 gone, %5 failed", result.held.size()),
                   {std::to_string(result.held.size()), std::to_string(current), std::to_string(newer),
                    std::to_string(gone), std::to_string(failed)})
           << "\n";
  }
  // Checked before the all-failed notice, so a closed or failing standard output sets the exit
  // code first.
  if (const auto failure = output_failure(io)) return *failure;
  // Only when there was at least one standard and every look-up failed. An empty index prints
  // nothing here.
  if (result.held.size() > 0 && failed == result.held.size()) {
    tell_no_lookup_answered(result.held.size(), options.folder, io);
  }
  // Success needs every standard to be current and no older edition left in force. So an empty
  // index exits with kExitOk, and one newer, gone or failed standard makes the run fail.
  return current == result.held.size() && unmoved == 0 ? kExitOk : kExitFailed;
}

}  // namespace tolvaren::cli
