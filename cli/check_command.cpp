// tolvaren-cli check: the site check, one line a step or a JSON array; with --save, every reply
// of the road and the report kept as files in a folder, to attach to a bug report.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sstream>
#include <system_error>

#include "cli/check_report.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/system_error_words.h"
#include "download/content_kind.h"
#include "files/file_system.h"
#include "files/plain_file.h"

namespace tolvaren::cli {

namespace {

static_assert(kFileHeadBytes >= static_cast<int64_t>(kSniffBytes),
              "the check fetches the bytes the content check looks at");

// Files named by step in the folder the user gave; never through a link (a link or a
// hard-linked file in the folder is left alone and named as a failure).
class SaveFolder {
 public:
  SaveFolder(std::filesystem::path folder, Io& io) : folder_(std::move(folder)), io_(io) {}

  // Creates the folder when missing; false, with the reason on standard error, when it cannot.
  bool prepare() {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (!error && std::filesystem::is_directory(folder_, error)) return true;
    io_.err << "tolvaren-cli: "
            << fill(_("cannot save into %1: %2"),
                    {utf8_of(folder_),
                     error ? system_error_words(error.value()) : _("not a folder")})
            << "\n";
    failed_ = true;
    return false;
  }

  void save(const std::string& name, std::string_view bytes) {
    PlainFile file = open_plain_file(folder_ / path_from_utf8(name), O_WRONLY | O_CREAT, 0644);
    bool ok = static_cast<bool>(file.fd) && truncate_file(file.fd.get(), 0) == 0;
    while (ok && !bytes.empty()) {
      const auto written = ::write(file.fd.get(), bytes.data(), static_cast<unsigned>(bytes.size()));
      if (written < 0 && errno == EINTR) continue;
      ok = written > 0;
      if (ok) bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (ok) return;
    failed_ = true;
    const std::string reason = file.not_plain ? _("not a plain file (a link?), left alone")
                                              : system_error_words(file.error != 0 ? file.error : errno);
    io_.err << "tolvaren-cli: " << fill(_("cannot save %1: %2"), {utf8_of(folder_ / path_from_utf8(name)), reason})
            << "\n";
  }

  bool failed() const { return failed_; }

 private:
  std::filesystem::path folder_;
  Io& io_;
  bool failed_ = false;
};

// "2-results": the step's number on the road and its name.
std::string file_stem(CheckStep step) {
  int number = 1;
  for (const CheckStep s : kCheckSteps) {
    if (s == step) break;
    ++number;
  }
  return std::to_string(number) + "-" + check_step_name(step);
}

}  // namespace

int run_check(const Session& session, const CheckOptions& options, Io& io) {
  std::optional<SaveFolder> folder;
  if (options.save) {
    folder.emplace(path_from_utf8(*options.save), io);
    if (!folder->prepare()) return kExitFailed;
  }
  SiteCheckOptions check_options;
  check_options.site_host = session.site;
  check_options.keyword = options.keyword;
  check_options.limits = session.limits;
  check_options.cancel = session.cancel;
  check_options.definition = session.definition;
  check_options.is_web_page = [](std::string_view first_bytes) {
    return sniff_content(first_bytes) == ContentKind::web_page;
  };
  if (folder) {
    check_options.on_reply = [&folder](CheckStep step, std::string_view headers,
                                       std::string_view body) {
      const std::string stem = file_stem(step);
      folder->save(stem + ".headers.txt", headers);
      folder->save(stem + (step == CheckStep::file ? ".head" : ".html"), body);
    };
  }
  const SiteCheck check = run_site_check(check_options);

  std::ostringstream report;
  if (options.json) {
    report << check_report_json(check).dump(2, ' ', false,
                                            nlohmann::json::error_handler_t::replace)
           << "\n";
  } else {
    for (const std::string& line : check_report_lines(check)) report << line << "\n";
  }
  io.out << report.str();
  io.out.flush();
  if (folder) folder->save(options.json ? "check.json" : "check.txt", report.str());

  for (const CheckStep step : kCheckSteps) {
    if (check.result(step) == StepResult::cancelled) return kExitInterrupted;
  }
  if (!check.passed()) return kExitFailed;
  return folder && folder->failed() ? kExitFailed : kExitOk;
}

}  // namespace tolvaren::cli
