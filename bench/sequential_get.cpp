// sequential_get: the reference of bench/compare's cli-get row. Gets a list of hits one after
// another the way the window does for each: the resolve steps (detail page, then download page)
// and then the download dialog's engine (probe, then the transfer into the folder). One process,
// so that neither side pays a program start per hit.
//
//   sequential_get SITE LIST DIR   LIST: "TITLE<TAB>LINK" lines as tolvaren-cli search prints them
//   sequential_get --numbers SITE NUMBERS DIR
//                                  NUMBERS: one standard number a line; each is first looked up
//                                  (searched, its edition chosen) as the number box does
//
// Prints "sequential seconds=S files=N" and exits 1 when any hit failed.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "site/detail_page_url.h"
#include "site/number_lookup.h"
#include "download/download_error.h"
#include "download/download_job.h"
#include "site/resolution.h"
#include "text/charset.h"

int main(int argc, char** argv) {
  const bool numbers = argc == 5 && std::string(argv[1]) == "--numbers";
  if (numbers) ++argv, --argc;
  if (argc != 4) {
    std::fputs("usage: sequential_get [--numbers] SITE LIST DIR\n", stderr);
    return 2;
  }
  const tolvaren::Text site(argv[1]);
  std::ifstream list(argv[2]);
  const std::filesystem::path folder(argv[3]);
  if (!list) {
    std::fprintf(stderr, "sequential_get: cannot read %s\n", argv[2]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  int files = 0;
  int failed = 0;
  for (std::string line; std::getline(list, line);) {
    std::string link = line.substr(line.rfind('\t') + 1);
    if (link.empty()) continue;
    tolvaren::Text link_cell = tolvaren::utf8_to_gbk(link);
    if (numbers) {
      const std::optional<tolvaren::StandardNumber> wanted = tolvaren::parse_standard_number(line);
      const tolvaren::NumberLookup lookup =
          wanted ? tolvaren::look_up_number(*wanted, site, {}, nullptr) : tolvaren::NumberLookup{};
      if (lookup.matches.empty()) {
        std::fprintf(stderr, "sequential_get: %s: not found\n", line.c_str());
        ++failed;
        continue;
      }
      link_cell = lookup.matches.front().link_cell;
    }
    const tolvaren::Resolution resolution = tolvaren::resolve_hit(link_cell, site, {}, nullptr);
    if (!resolution.ok()) {
      std::fprintf(stderr, "sequential_get: %s: failure %d\n", link.c_str(),
                   static_cast<int>(resolution.failure));
      ++failed;
      continue;
    }
    tolvaren::DownloadJob job(tolvaren::gbk_to_utf8(resolution.address.view()));
    const tolvaren::ProbeResult probe = job.probe();
    tolvaren::DownloadResult result;
    if (probe.error.ok()) {
      result = job.download(folder / (std::to_string(files + failed) + "_" + probe.suggested_name),
                            false, probe.size, nullptr);
    }
    const tolvaren::DownloadError& error = probe.error.ok() ? result.error : probe.error;
    if (!error.ok()) {
      std::fprintf(stderr, "sequential_get: %s: %s\n", link.c_str(),
                   tolvaren::describe_download_error(error).c_str());
      ++failed;
      continue;
    }
    ++files;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("sequential seconds=%.3f files=%d\n", seconds, files);
  return failed == 0 ? 0 : 1;
}
