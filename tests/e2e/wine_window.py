#!/usr/bin/env python3
"""The Windows window program, tolvaren.exe, under Wine on a private Xvfb, driven like a user as
e2e_driver.py drives the Linux one (its helpers are reused here).

Against the demo site: the main window opens with its title and client size; a keyword typed
into the search box and Enter list the site's hits; a double-click on the first row resolves it
and a double-click on the address box puts the site's download address on the clipboard; three
rows selected (click, Shift+click) and "download the selected hits" from the list's context menu
save the three files, byte for byte, into the folder the chooser offers (the last one used, here
a folder with a Chinese name) and record them in that folder's index; Esc ends the program with
exit code 0.

First the installer, silently into a fresh Wine prefix and into a folder of its choice (/D=),
then again without a folder as an upgrade, which must replace the files where they are: the
programs, Qt's DLLs, the Start menu entry and the Uninstall key; the installed tolvaren-cli.exe
runs. The steps above then drive the
installed window. Last the uninstaller, silently: the programs and the key go, the user's
settings file stays as it was.

Without a window manager, Wine's X window of a top-level window is its client area, so the
places inside the window are those the Linux driver uses. The settings file names the folder
for the batch before the window starts.

Exit codes: 0 passed, 1 failed, 77 cannot run here (skipped).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_driver import (ADDRESS_BOX, LIST_COLUMN0_X, LIST_Y, SKIP, WINDOW_TITLE,  # noqa: E402
                        Display, Failure, Processes, Program, expected_hits, fetch, folder_index_text,
                        hit_addresses,
                        hit_titles, log, saved_name, tail, text_bands, wait_for)

# The main window's client area under Wine (its outer size is 579 x 317 on Windows).
CLIENT_SIZE = (573, 288)
BATCH_FOLDER = "标准文件夹"
# Rows stand some 22 pixels apart with about 12 free between their texts; a line's own gaps
# are smaller than this.
ROW_GAP = 6


def windows_path(path):
    """The path under Wine's drive Z:, which maps the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def start_demo_site(procs, demo_site, out):
    """The demo site on an ephemeral loopback port; its host:port once it answers."""
    log_path = os.path.join(out, "wine-demo-site.log")
    site = procs.start("demo site", [demo_site, "--host", "127.0.0.1", "--port", "0"], log_path=log_path)

    def serving():
        if site.poll() is not None:
            raise Failure("the demo site could not start:\n" + tail(log_path))
        match = re.search(r"127\.0\.0\.1:\d+", tail(log_path))
        return match.group(0) if match else None
    return wait_for("the demo site", serving, 20)


class WineProgram(Program):
    """tolvaren.exe under Wine, its main window found by its title (Wine's X windows carry no
    process id of the program's); searching and reading the rows as the Linux program."""

    def __init__(self, procs, display, exe, site, env, log_path):
        self.display = display
        self.proc = procs.start("tolvaren", ["wine", exe, "--site", site], log_path=log_path, env=env)
        self.window = wait_for("the main window", self._window, 120, 0.5)

    def _window(self):
        if self.proc.poll() is not None:
            raise Failure(f"tolvaren.exe ended at start with code {self.proc.returncode}:\n"
                          + tail(self.proc.e2e_log))
        return self.display.find_window(WINDOW_TITLE)

    def find(self, title):
        return self.display.find_window(title)

    def visible_windows(self):
        found = self.display.xdotool("search", "--onlyvisible", "--name", "", check=False)
        return set(found.split())

    def row_bands(self):
        """As the Linux program's, but the font Wine falls back to leaves gaps of a few pixels
        inside one line's text: bands closer than a row's gap are one row."""
        rows = []
        for top, bottom in super().row_bands():
            if rows and top - rows[-1][1] <= ROW_GAP:
                rows[-1] = (rows[-1][0], bottom)
            else:
                rows.append((top, bottom))
        return rows


def run(args, procs, display, work):
    site = start_demo_site(procs, args.demo_site, args.out)
    keyword = args.keyword
    hits = expected_hits(site, keyword)
    if hits < 3:
        raise Failure(f"the keyword {keyword!r} gives {hits} hits on the demo site; the batch needs 3")
    titles = hit_titles(site, keyword)
    addresses = hit_addresses(site, keyword, 3)

    # The batch's folder, with a Chinese name, as the last one used in the settings file.
    folder = os.path.join(work, BATCH_FOLDER)
    os.makedirs(folder)
    app_data = subprocess.run(["wine", "cmd", "/c", "echo %APPDATA%"], env=args.env, capture_output=True,
                              timeout=120).stdout.decode("utf-8", "replace").strip()
    unix_app_data = subprocess.run(["winepath", "-u", app_data], env=args.env, capture_output=True,
                                   timeout=60).stdout.decode("utf-8", "replace").strip()
    if not unix_app_data:
        raise Failure(f"no folder for %APPDATA% ({app_data!r}) in Wine's prefix")
    settings_path = os.path.join(unix_app_data, "tolvaren", "tolvaren.conf")
    os.makedirs(os.path.dirname(settings_path), exist_ok=True)
    with open(settings_path, "a", encoding="utf-8") as f:
        f.write(f"download_folder={windows_path(folder)}\n")

    t0 = time.monotonic()
    program = WineProgram(procs, display, args.exe, site, args.env, os.path.join(args.out, "wine-tolvaren.log"))
    log(f"window shown after {time.monotonic() - t0:.1f} s")
    geometry = display.xdotool("getwindowgeometry", "--shell", program.window)
    size = tuple(int(re.search(rf"^{axis}=(\d+)", geometry, re.M).group(1)) for axis in ("WIDTH", "HEIGHT"))
    if size != CLIENT_SIZE:
        raise Failure(f"the main window's client area is {size[0]} x {size[1]}, not "
                      f"{CLIENT_SIZE[0]} x {CLIENT_SIZE[1]}")
    header = text_bands(program.picture(), LIST_COLUMN0_X, LIST_Y)
    if len(header) != 1:
        raise Failure(f"expected an empty list with its header, found {len(header)} text bands")

    t1 = time.monotonic()
    program.search(keyword)
    bands = program.wait_for_rows(hits, timeout=60)
    log(f"{hits} rows listed {time.monotonic() - t1:.1f} s after Enter")
    display.screenshot(program.window, os.path.join(args.out, "wine-window-search.png"))

    # Double-click the first row: the address box shows the download address; a double-click
    # on it copies it (only a real address is copied, so the first copy is the resolved one).
    middle = [(top + bottom) // 2 for top, bottom in bands]
    display.click(program.window, (150, middle[0]), repeat=2)

    def copied():
        display.click(program.window, ADDRESS_BOX, repeat=2)
        text = display.clipboard()
        return text if text and text.startswith("http") else None
    t2 = time.monotonic()
    clip = wait_for("the download address on the clipboard", copied, 60, 0.5)
    if clip != addresses[0]:
        raise Failure(f"the clipboard holds {clip!r}, the site's download address is {addresses[0]!r}")
    log(f"address {clip} resolved and copied {time.monotonic() - t2:.1f} s after the double-click")
    display.key("Home")
    display.screenshot(program.window, os.path.join(args.out, "wine-window.png"))

    # A batch of the first three rows into the folder the chooser offers.
    served = [fetch(address) for address in addresses]
    names = [saved_name(title, headers) for title, (_, headers) in zip(titles, served)]
    t3 = time.monotonic()
    display.click(program.window, (150, middle[0]))
    display.click(program.window, (150, middle[2]), modifier="shift")
    before = program.visible_windows()
    display.click(program.window, (150, middle[1]), button=3)
    wait_for("the list's context menu", lambda: program.visible_windows() - before, 20, 0.2)
    display.key("Down", "Down", "Return")  # its second entry: download the selected hits

    # The chooser is Windows' own folder dialog, which Wine draws without the title Qt gives it
    # (there is no window manager to show one): the large window that was not there before.
    def chooser_window():
        for window in program.visible_windows() - before:
            geometry = display.xdotool("getwindowgeometry", "--shell", window, check=False)
            width = re.search(r"^WIDTH=(\d+)", geometry, re.M)
            if width and int(width.group(1)) >= 400:
                return window
        return None
    chooser = wait_for("the folder chooser", chooser_window, 60, 0.3)
    time.sleep(1)  # the chooser lists its folder before it takes keys
    display.focus(chooser)
    # Its name box has the focus: the folder's path, then Open. A dialog that opens the folder
    # instead of choosing it takes a second Open with the box empty.
    display.type(windows_path(folder))
    display.key("Return")
    try:
        wait_for("the download list", lambda: program.find("下载列表"), 10, 0.3)
    except Failure:
        display.screenshot(chooser, os.path.join(args.out, "wine-chooser.png"))
        display.key("Return")
        wait_for("the download list", lambda: program.find("下载列表"), 60, 0.3)

    def saved():
        for name, (body, _) in zip(names, served):
            path = os.path.join(folder, name)
            if not os.path.exists(path) or os.path.exists(path + ".part") or name not in folder_index_text(folder):
                return False
            with open(path, "rb") as f:
                if f.read() != body:
                    raise Failure(f"{path} differs from the served file")
        return True
    wait_for(f"the three files saved into {BATCH_FOLDER} and recorded in its index", saved, 90, 0.5)
    # The folder lock of Windows (.tolvaren-lock) stays beside the index.
    left = sorted(set(os.listdir(folder)) - set(names) - {"tolvaren-index.csv", ".tolvaren-lock"})
    if left:
        raise Failure(f"{BATCH_FOLDER} holds more than the three downloads and the index: {left}")
    log(f"batch of 3 saved into {BATCH_FOLDER} byte for byte and recorded in its index "
        f"{time.monotonic() - t3:.1f} s after the selection")

    display.focus(program.window)
    display.key("Escape")
    try:
        code = program.proc.wait(30)
    except subprocess.TimeoutExpired:
        raise Failure("tolvaren.exe still runs 30 s after Esc")
    if code != 0:
        raise Failure(f"tolvaren.exe ended with code {code} after Esc:\n" + tail(program.proc.e2e_log))
    log("Esc ended tolvaren.exe with code 0")
    return settings_path


def wine(args, *argv, timeout=180, check=True):
    """Runs a Wine program to its end; its output as text."""
    try:
        result = subprocess.run(["wine", *argv], env=args.env, capture_output=True, timeout=timeout,
                                stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise Failure(f"wine {' '.join(argv)} did not end within {timeout} s")
    output = (result.stdout + result.stderr).decode("utf-8", "replace")
    if check and result.returncode != 0:
        raise Failure(f"wine {' '.join(argv)} ended with code {result.returncode}:\n{output[-2000:]}")
    return output


def wait_for_wine(args, timeout=120):
    """Waits until every process of the prefix has ended (an uninstaller runs on from a copy)."""
    try:
        subprocess.run(["wineserver", "-w"], env=args.env, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"Wine's processes still run {timeout} s on")


def registry_value(args, key, name):
    output = wine(args, "reg", "query", key, "/v", name, check=False, timeout=60)
    match = re.search(rf"^\s*{re.escape(name)}\s+REG_\w+\s+(.*?)\s*$", output, re.M)
    return match.group(1) if match else None


UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvaren"


# Where the first installation goes (/D=); the second, an upgrade, must find it there.
INSTALL_FOLDER = r"C:\Apps\Tolvaren"


def install(args, prefix):
    """Installs silently into the fresh prefix, then again over it as an upgrade, and checks what
    the installer left; the folder, as a Linux path."""
    t0 = time.monotonic()
    wine(args, "wineboot", "--init", check=False)
    wait_for_wine(args)
    log(f"fresh Wine prefix in {time.monotonic() - t0:.1f} s")
    # A crash prints its backtrace into the program's log and ends it, instead of a dialog that
    # waits for a click.
    wine(args, "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD",
         "/d", "0", "/f", check=False)
    t1 = time.monotonic()
    wine(args, args.setup, "/S", "/D=" + INSTALL_FOLDER)  # /D= comes last
    wait_for_wine(args)
    log(f"installed silently into {INSTALL_FOLDER} in {time.monotonic() - t1:.1f} s")
    folder = os.path.join(prefix, "drive_c", "Apps", "Tolvaren")
    # The upgrade: installed again without a folder, it replaces the installed one where it is.
    with open(os.path.join(folder, "tolvaren.exe"), "r+b") as f:
        f.write(b"old")
    wine(args, args.setup, "/S")
    wait_for_wine(args)
    expected = ["tolvaren.exe", "tolvaren-cli.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll",
                "qt.conf", "plugins/platforms/qwindows.dll", "plugins/styles/qwindowsvistastyle.dll",
                "translations/qtbase_zh_CN.qm", "使用说明.txt", "licenses/qt-lgpl-3.0.txt",
                "licenses/qt-source.txt", "uninstall.exe"]
    missing = [name for name in expected if not os.path.exists(os.path.join(folder, name))]
    if missing:
        raise Failure(f"the installer left no {', '.join(missing)} in {INSTALL_FOLDER}")
    with open(os.path.join(folder, "tolvaren.exe"), "rb") as f:
        if f.read(2) != b"MZ":
            raise Failure(f"the upgrade did not replace {INSTALL_FOLDER}\\tolvaren.exe")
    if os.path.exists(os.path.join(prefix, "drive_c", "Program Files", "Tolvaren")):
        raise Failure("the upgrade installed a second copy into C:\\Program Files\\Tolvaren")
    shortcut = os.path.join(prefix, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                            "Programs", "Tolvaren.lnk")
    if not os.path.exists(shortcut):
        raise Failure("the installer made no Start menu entry Tolvaren")
    values = {name: registry_value(args, UNINSTALL_KEY, name)
              for name in ("DisplayName", "DisplayVersion", "Publisher", "UninstallString", "EstimatedSize")}
    if values["DisplayName"] != "Tolvaren" or values["DisplayVersion"] != args.version or \
            not values["Publisher"] or INSTALL_FOLDER + "\\uninstall.exe" not in (values["UninstallString"] or "") or \
            not values["EstimatedSize"] or int(values["EstimatedSize"], 0) < 1000:
        raise Failure(f"the Uninstall key holds {values}")
    log(f"upgraded in place: the programs, Qt's DLLs, the Start menu entry and the Uninstall key "
        f"({values['EstimatedSize']} KiB)")
    version = wine(args, INSTALL_FOLDER + "\\tolvaren-cli.exe", "--version", timeout=60)
    if args.version not in version:
        raise Failure(f"the installed tolvaren-cli.exe --version says {version!r}")
    log(f"the installed tolvaren-cli.exe runs: {version.strip()}")
    return folder


def uninstall(args, folder, settings_path):
    with open(settings_path, encoding="utf-8") as f:
        settings = f.read()
    wine(args, INSTALL_FOLDER + "\\uninstall.exe", "/S")
    wait_for_wine(args)
    if os.path.exists(folder):
        raise Failure(f"the uninstaller left {os.listdir(folder)} in {INSTALL_FOLDER}")
    if registry_value(args, UNINSTALL_KEY, "DisplayName") is not None:
        raise Failure("the uninstaller left the Uninstall key")
    try:
        with open(settings_path, encoding="utf-8") as f:
            if f.read() != settings:
                raise Failure("the uninstaller changed the settings file")
    except FileNotFoundError:
        raise Failure("the uninstaller removed the settings file")
    log("uninstalled silently: the programs and the Uninstall key gone, the settings file kept")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--setup", required=True, help="the installer, tolvaren-VERSION-setup.exe")
    parser.add_argument("--version", required=True, help="the version it installs")
    parser.add_argument("--demo-site", required=True, help="the Linux build's tolvaren-demo-site")
    parser.add_argument("--out", required=True, help="folder for screenshots and logs")
    parser.add_argument("--keyword", default="GB/T")
    args = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "xdotool", "xclip", "import", "wine", "wineserver", "winepath")
               if not shutil.which(tool)]
    if missing:
        log(f"missing tools ({', '.join(missing)}); scripts/setup windows installs them; skipped")
        return SKIP
    started = time.monotonic()
    os.makedirs(args.out, exist_ok=True)
    procs = Processes()
    work = tempfile.mkdtemp(prefix="tolvaren-wine-e2e-")
    prefix = os.path.join(work, "prefix")
    display = None
    args.env = None
    try:
        display = Display(procs, args.out)
        # A fresh prefix of a Chinese Windows: the ANSI code page 936 (the zh_CN.UTF-8 locale).
        args.env = dict(display.env, WINEPREFIX=prefix, LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8",
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        folder = install(args, prefix)
        args.exe = INSTALL_FOLDER + "\\tolvaren.exe"
        settings_path = run(args, procs, display, work)
        uninstall(args, folder, settings_path)
    except Failure as failure:
        log(f"FAILED: {failure}")
        if display is not None:
            shot = os.path.join(args.out, "wine-failure.png")
            if display.run("import", "-window", "root", shot, check=False).returncode == 0:
                log(f"the screen at the failure: {shot}")
        for proc in procs.children:
            if proc.e2e_name == "tolvaren" and proc.e2e_log:
                log(f"--- {proc.e2e_log}\n{tail(proc.e2e_log)}")
        return 1
    finally:
        procs.stop_all()
        if args.env is not None:
            subprocess.run(["wineserver", "-k"], env=args.env, timeout=30, check=False)
        shutil.rmtree(work, ignore_errors=True)
    log(f"tolvaren.exe under Wine passed in {time.monotonic() - started:.1f} s; screenshots in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
