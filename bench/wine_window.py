#!/usr/bin/env python3
"""The memory of tolvaren.exe under Wine with its window open after a search, for bench/compare.

Starts a private Xvfb and the demo site, runs tolvaren.exe from the folder given (the unpacked
zip) under Wine in the prefix of WINEPREFIX, searches for a keyword as a user does, waits for the
rows and prints "rows=N rss_kib=K": the resident memory of the program's process (Wine's loader
with the program in it; the Wine server apart) once the rows are listed.
"""

import argparse
import os
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
from e2e_driver import Display, Failure, Processes, expected_hits  # noqa: E402
from wine_window import WineProgram, start_demo_site  # noqa: E402


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--demo-site", required=True)
    parser.add_argument("--keyword", default="GB/T")
    args = parser.parse_args()
    out = tempfile.mkdtemp(prefix="tolvaren-wine-bench-")
    procs = Processes()
    try:
        display = Display(procs, out)
        env = dict(display.env, LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8", WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        site = start_demo_site(procs, args.demo_site, out)
        hits = expected_hits(site, args.keyword)
        program = WineProgram(procs, display, args.exe, site, env, os.path.join(out, "tolvaren.log"))
        program.search(args.keyword)
        program.wait_for_rows(hits, timeout=60)
        print(f"rows={hits} rss_kib={rss_kib(program.proc.pid)}")
        return 0
    except Failure as failure:
        print(f"wine_window: {failure}", file=sys.stderr)
        return 1
    finally:
        procs.stop_all()


if __name__ == "__main__":
    sys.exit(main())
