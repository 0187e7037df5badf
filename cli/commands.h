// tolvaren-cli's subcommands, each given its parsed options; each returns the exit code.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/session.h"
#include "collection/outdated_check.h"
#include "site/site_check.h"

namespace tolvaren::cli {

int run_search(const Session& session, const std::string& keyword, bool json, Io& io);

// search --number: the hits whose titles hold NUMBER, newest edition first.
int run_number_search(const Session& session, const std::string& number, bool json, Io& io);

int run_resolve(const Session& session, const std::vector<std::string>& links, bool json, Io& io);

inline constexpr int kDefaultJobs = kDefaultDownloadsAtOnce;
inline constexpr int kMaxJobs = kMaxDownloadsAtOnce;

struct GetOptions {
  std::filesystem::path folder = ".";
  int jobs = kDefaultJobs;
  std::optional<std::string> search;     // keyword whose every hit is downloaded
  std::optional<std::string> from_file;  // a list of links, "-" for standard input
  std::vector<std::string> links;
  std::vector<std::string> numbers;         // standard numbers, each downloaded in its chosen edition
  std::optional<std::string> numbers_file;  // a list of standard numbers, "-" for standard input
  bool again = false;                    // download also what the folder's index shows saved
  std::optional<std::string> failed;     // a file for the failed items, as --from-file reads them
  // Download the newer edition of each standard of the folder's index and move the replaced
  // files into 已被代替/ (get --update).
  bool update = false;
};

int run_get(const Session& session, const GetOptions& options, Io& io);

// verify: the files of `folder` against its index (tolvaren-index.csv).
int run_verify(const std::filesystem::path& folder, Io& io);

// verify --prune: drops the rows of files that are gone, naming each.
int run_prune(const std::filesystem::path& folder, Io& io);

// verify --repair: downloads each missing file again under its recorded name; a changed file is
// first kept as "NAME (已修改).EXT". Never deletes a file.
int run_repair(const Session& session, const std::filesystem::path& folder, Io& io);

struct OutdatedOptions {
  std::filesystem::path folder = ".";
  int jobs = kLookupsAtOnce;  // look-ups at once
  bool json = false;
};

// outdated: each standard of the folder's index against the site's newest edition.
int run_outdated(const Session& session, const OutdatedOptions& options, Io& io);

struct ListOptions {
  std::filesystem::path folder = ".";
  std::vector<std::string> words;  // each must be in the number or the title
  bool json = false;
  bool csv = false;
};

// list: the folder's catalogue, by code, number and year.
int run_list(const ListOptions& options, Io& io);

struct CheckOptions {
  std::string keyword = kDefaultCheckKeyword;  // UTF-8
  bool json = false;
  std::optional<std::string> save;  // the folder for the replies and the report
};

int run_check(const Session& session, const CheckOptions& options, Io& io);

// A text made inert for a terminal, on one line: each control character (C0 with tabs and line
// ends, DEL, C1) and each bidirectional mark, embedding, override or isolate becomes a space.
// Everything printed that came from the site or a file goes through here.
std::string one_line(std::string text);

}  // namespace tolvaren::cli
