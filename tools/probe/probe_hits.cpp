// tolvaren-probe hits --site HOST: the rows a search makes of a results page.
//
// Reads the page body as the site sends it (UTF-8) from standard input, scrapes it exactly as the
// search worker does (the first kMaxHitsPerPage hits at most), and writes one line per hit: the
// title, a tab, the link cell, a line feed, all in GBK.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "site/page_fetch.h"
#include "site/search_steps.h"
#include "text/charset_table.h"
#include "text/huge_pages.h"
#include "tools/probe/subcommands.h"

namespace {

// The whole of standard input; false on a read error.
bool read_all(FILE* in, std::string& data) {
  struct stat info {};
  if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    tolvaren::reserve_on_huge_pages(data, static_cast<size_t>(info.st_size) + 1);
  }
  char chunk[1 << 16];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) data.append(chunk, got);
  return std::ferror(in) == 0;
}


}  // namespace

int tolvaren::probe::run_hits(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[0], "--site") != 0) {
    std::fputs("usage: tolvaren-probe hits --site HOST < results-page\n", stderr);
    return 2;
  }
  const Text site_host(argv[1]);

  // The GBK tables are read from the converter while the page comes in.
  std::thread read_tables([] { gbk_table::tables(); });
  Text page;
  {
    std::string body;
    const bool read = read_all(stdin, body);
    read_tables.join();
    if (!read) {
      std::fputs("tolvaren-probe hits: cannot read standard input\n", stderr);
      return 1;
    }
    page = page_text(Bytes(std::move(body)));
  }

  // Rows gather in a block that goes out 64 KiB at a time.
  constexpr size_t kBlock = size_t{1} << 16;
  std::string block;
  block.reserve(2 * kBlock);
  bool written = true;
  const auto flush = [&] {
    written = written && std::fwrite(block.data(), 1, block.size(), stdout) == block.size();
    block.clear();
  };
  // The hits as the search worker lists them.
  each_hit(std::move(page), site_host, [&](const HitRow& row) {
    block += row.title.view();
    block += '\t';
    block += row.link_cell.view();
    block += '\n';
    if (block.size() >= kBlock) flush();
    return true;
  });
  flush();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}
