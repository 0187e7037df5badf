#!/usr/bin/env python3
"""End-to-end run of the real program under a private Xvfb, driven like a user with xdotool.

First, against the demo site: type a keyword, press Enter, wait for the rows, screenshot the
window, double-click the first row, wait for the download address, copy it by double-clicking
the address box (read back with xclip), download it through the program's own download dialog
and compare the saved file with the served one byte for byte; then search for a keyword without
hits and, while its worker waits on its message box, search again (the rows must come) and
press Esc: the program must end.
Then the number box, from the list's context menu: type a number the site has and one it has
not, press Ctrl+Enter and accept the folder; the found edition must be saved under its title,
byte for byte, and recorded in the folder's index with its number.
Then a batch, through a front site that passes every request on to the demo site: select three
rows (click, Shift+click), choose "download the selected hits" in the list's context menu,
accept the folder, and let the download list work while the front site cuts one file short and
then stalls; the other two must be saved under their titles, byte for byte, and closing the main
window must end the program at once and keep the cut file's .part. A second program, with the
front site now passing everything, downloads the same three hits into the same folder: the cut
file must resume from its .part (a Range request from the cut) to the served bytes, and no saved
file may change.
Then, against a site that accepts connections and never answers: start a search, then close
the window while the request hangs, once with Esc and once with the system's close request
(WM_DELETE_WINDOW, what a window manager's close button sends); the program must end at once
with exit code 0.

The program is built for a loopback site host (127.0.0.1:PORT). The driver runs in a network
namespace of its own when it can (root, or unprivileged user namespaces), so that port never
clashes with a demo site or test running on the machine; otherwise it uses the machine's
loopback and fails plainly when the port is taken.

Exit codes: 0 passed, 1 failed, 77 cannot run here (skipped).
"""

import argparse
import ctypes
import fcntl
import http.client
import http.server
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

SKIP = 77
WINDOW_TITLE = "Tolvaren V1.3"
NETNS_MARK = "TOLVAREN_E2E_NETNS"

# Places inside the main window's client area (fixed layout).
SEARCH_BOX = (80, 22)
ADDRESS_BOX = (200, 270)
DOWNLOAD_BUTTON = (535, 270)
LIST_COLUMN0_X = (8, 295)   # column 0 of the result list, inside its frame
LIST_Y = (45, 247)          # the result list below its top frame, header included


class Failure(Exception):
    pass


def log(message):
    print(f"e2e: {message}", flush=True)


def wait_for(what, probe, timeout, interval=0.1):
    """Polls `probe` until it returns a true value, which it returns; Failure after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------
# Processes: every child dies with the driver (parent-death signal) and is stopped on every path.

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Processes:
    def __init__(self):
        self.children = []

    def start(self, name, argv, log_path=None, env=None, **kwargs):
        out = open(log_path, "wb") if log_path else subprocess.DEVNULL
        try:
            proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, env=env,
                                    preexec_fn=_die_with_parent, **kwargs)
        finally:
            if log_path:
                out.close()
        proc.e2e_name = name
        proc.e2e_log = log_path
        self.children.append(proc)
        return proc

    def stop(self, proc, grace=3.0):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(grace)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def stop_all(self):
        for proc in reversed(self.children):
            self.stop(proc)


def tail(path, lines=30):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace").splitlines()
        return "\n".join(text[-lines:])
    except OSError:
        return ""


# ---------------------------------------------------------------------------------------------
# Network namespace

def bring_loopback_up():
    SIOCGIFFLAGS, SIOCSIFFLAGS, IFF_UP = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sh22x", b"lo", 0)
        flags = struct.unpack("16sh22x", fcntl.ioctl(s, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sh22x", b"lo", flags | IFF_UP))


def enter_private_network():
    """Re-runs the driver in a new network namespace when possible; True when inside one."""
    if os.environ.get(NETNS_MARK) == "1":
        bring_loopback_up()
        return True
    unshare = shutil.which("unshare")
    if unshare:
        flags = ["--net"] if os.geteuid() == 0 else ["--map-root-user", "--net"]
        probe = subprocess.run([unshare, *flags, "true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            os.environ[NETNS_MARK] = "1"
            sys.stdout.flush()
            os.execv(unshare, [unshare, *flags, sys.executable, os.path.abspath(__file__),
                               *sys.argv[1:]])
    log("no private network namespace available: using the machine's loopback")
    return False


def port_is_free(host, port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind((host, port))
            return True
        except OSError:
            return False


def connects(host, port):
    try:
        with socket.create_connection((host, port), timeout=0.5):
            return True
    except OSError:
        return False


# ---------------------------------------------------------------------------------------------
# X server and the tools that talk to it

class Display:
    def __init__(self, procs, out_dir):
        self.procs = procs
        read_end, write_end = os.pipe()
        self.server = procs.start(
            "Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", "-noreset"],
            log_path=os.path.join(out_dir, "xvfb.log"), pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.server.poll() is not None:
                raise Failure("Xvfb did not start:\n" + tail(self.server.e2e_log))
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb did not start:\n" + tail(self.server.e2e_log))
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name, LC_ALL="C.UTF-8")
        self.env.pop("WAYLAND_DISPLAY", None)

    def run(self, *argv, check=True, timeout=10):
        try:
            result = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within {timeout} s")
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *args, check=check).stdout.decode().strip()

    def find_window(self, title, pid=None):
        """The visible window with exactly this title (of process `pid` if given), or None."""
        args = ["search", "--onlyvisible", "--name", "^" + re.escape(title) + "$"]
        if pid is not None:
            args[1:1] = ["--all", "--pid", str(pid)]  # --all: every criterion, not any
        ids = self.xdotool(*args, check=False).split()
        return ids[0] if ids else None

    def click(self, window, at, repeat=1, button=1, modifier=None):
        # One command keeps the move before the click. No --sync: it waits for a motion, and
        # there is none when the pointer already stands there.
        press = ["click", "--repeat", str(repeat), "--delay", "80", str(button)]
        if modifier:
            press = ["keydown", modifier, *press, "keyup", modifier]
        self.xdotool("mousemove", "--window", window, str(at[0]), str(at[1]), *press)

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)

    def ask_to_close(self, window):
        """Sends the window WM_DELETE_WINDOW, as a window manager's close button or the system's
        close command does (there is no window manager here to do it)."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]  # an XEvent is 24 longs
        connection = x11.XOpenDisplay(self.name.encode())
        if not connection:
            raise Failure(f"cannot open display {self.name}")
        try:
            event = ClientMessage()
            event.type = 33  # ClientMessage
            event.window = int(window)
            event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            if not x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event)):
                raise Failure("XSendEvent refused the close request")
            x11.XFlush(connection)
        finally:
            x11.XCloseDisplay(connection)

    def clipboard(self):
        result = self.run("xclip", "-o", "-selection", "clipboard", check=False, timeout=5)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def grab(self, window):
        """The window's pixels as (width, height, rgb bytes)."""
        data = self.run("import", "-window", window, "-depth", "8", "ppm:-").stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match:
            raise Failure("import gave no picture of the window")
        width, height = int(match.group(1)), int(match.group(2))
        return width, height, data[match.end():]

    def screenshot(self, window, path):
        self.run("import", "-window", window, path)


def text_bands(picture, x_range, y_range):
    """Horizontal bands of dark (text) pixels in the region: a list of (top, bottom) rows."""
    width, _, rgb = picture
    bands = []
    for y in range(*y_range):
        row = rgb[(y * width + x_range[0]) * 3:(y * width + x_range[1]) * 3]
        dark = any(max(row[i], row[i + 1], row[i + 2]) < 100 for i in range(0, len(row), 3))
        if not dark:
            continue
        if bands and y - bands[-1][1] <= 2:
            bands[-1] = (bands[-1][0], y)
        else:
            bands.append((y, y))
    return bands


# ---------------------------------------------------------------------------------------------
# The program

class Program:
    def __init__(self, procs, display, binary, home, log_path):
        env = dict(display.env)
        env.update(QT_QPA_PLATFORM="xcb", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.display = display
        self.started = time.monotonic()
        self.proc = procs.start("tolvaren", [binary], log_path=log_path, env=env)
        self.window = wait_for("the main window", self._window, 60, 0.2)

    def _window(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program ended at start with code {self.proc.returncode}:\n"
                          + tail(self.proc.e2e_log))
        return self.display.find_window(WINDOW_TITLE, self.proc.pid)

    def visible_windows(self):
        """The ids of the program's mapped windows (its menus among them)."""
        found = self.display.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                                     "--name", "", check=False)
        return set(found.split())

    def search(self, keyword):
        self.display.click(self.window, SEARCH_BOX)
        self.display.key("ctrl+a")
        self.display.type(keyword)
        self.display.key("Return")

    def picture(self):
        """The window's pixels, raised first above the boxes and dialogs it opened, so that none
        of them hides a row (without a window manager they may stand anywhere over it)."""
        self.display.xdotool("windowraise", self.window)
        return self.display.grab(self.window)

    def row_bands(self):
        """The (top, bottom) text band of each row of the result list, header left out."""
        return text_bands(self.picture(), LIST_COLUMN0_X, LIST_Y)[1:]

    def wait_for_rows(self, count, timeout=30):
        def rows():
            bands = self.row_bands()
            return bands if len(bands) == count else None
        return wait_for(f"{count} rows in the result list", rows, timeout, 0.2)

    def close(self, how, limit):
        """Closes the main window with Esc ("Esc") or the system's close request ("close");
        the program must end within `limit` s with code 0. Returns how long it took."""
        self.display.focus(self.window)
        asked = time.monotonic()
        if how == "Esc":
            self.display.key("Escape")
        else:
            self.display.ask_to_close(self.window)
        try:
            code = self.proc.wait(limit)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {limit:g} s after {how}")
        took = time.monotonic() - asked
        if code != 0:
            raise Failure(f"the program ended with code {code} after {how}:\n" + tail(self.proc.e2e_log))
        return took


# ---------------------------------------------------------------------------------------------
# Sites

def fetch(url):
    with urllib.request.urlopen(url, timeout=10) as reply:
        return reply.read(), reply.headers


def search_page(site, keyword):
    """The site's results page for `keyword`, as text."""
    page, _ = fetch(f"http://{site}/search.aspx?searchtype=0&Keyword={urllib.parse.quote(keyword)}")
    return page.decode("utf-8")


def expected_hits(site, keyword):
    page = search_page(site, keyword)
    return len(re.findall(r'href=".*?&#xD', page))


def hit_titles(site, keyword):
    """The titles of the hits, in the result list's order, as it shows them."""
    page = search_page(site, keyword)
    return re.findall(r"标题：(.*?)&#xD", page)


def saved_name(title, served_headers):
    """The name a download from a row gets: the row's title ("/" made safe) with the extension
    of the server's name."""
    server_name = re.search(r'filename="([^"]+)"', served_headers.get("Content-Disposition", "")).group(1)
    return title.replace("/", "_") + os.path.splitext(server_name)[1]


def hit_addresses(site, keyword, count):
    """The download addresses of the first `count` hits, in the result list's order."""
    page = search_page(site, keyword)
    addresses = []
    for link in re.findall(r'href="(.*?)" target', page)[:count]:
        detail, _ = fetch(f"http://{site}{link}")
        path = re.search(r"open\('(.*?)'\)", detail.decode("utf-8")).group(1)
        download, _ = fetch(f"http://{site}/{path}")
        addresses.append("http://" + re.search(r'href="http://([^"]*)"', download.decode("utf-8")).group(1))
    return addresses


class SilentSite:
    """Accepts connections on host:port and never answers them."""

    def __init__(self, host, port):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(16)
        self.held = []
        self.accepted = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.held.append(conn)
            self.accepted += 1

    def close(self):
        # shutdown wakes the accept() of the listening thread.
        for s in [self.listener, *self.held]:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()


class FrontSite:
    """Listens on host:port and passes every request on to the demo site at `upstream`, Host
    header and all (the download page names the file on the host it was asked for). While
    `cut` is (path, size), that file's replies stop after byte `size` of the file and then hold
    the connection without another byte, as a stalled server does. Every request is logged as
    (path, Range header)."""

    PASSED_HEADERS = ("Host", "Range", "If-Range", "User-Agent", "Accept")

    def __init__(self, host, port, upstream):
        self.upstream = upstream
        self.cut = None
        self.requests = []
        self.release = threading.Event()
        front = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                front.requests.append((self.path, self.headers.get("Range")))
                connection = http.client.HTTPConnection(*front.upstream, timeout=10)
                try:
                    connection.request("GET", self.path, headers={
                        name: self.headers[name] for name in front.PASSED_HEADERS if name in self.headers})
                    reply = connection.getresponse()
                    body = reply.read()
                    headers = reply.getheaders()
                finally:
                    connection.close()
                self.send_response(reply.status)
                for name, value in headers:
                    if name.lower() not in ("server", "date", "connection", "keep-alive"):
                        self.send_header(name, value)
                self.send_header("Connection", "close")
                self.end_headers()
                cut = front.cut
                if cut is None or cut[0] != self.path:
                    self.wfile.write(body)
                    return
                start = 0
                if reply.status == 206:
                    start = int(re.match(r"bytes (\d+)-", reply.getheader("Content-Range", "")).group(1))
                self.wfile.write(body[:max(0, cut[1] - start)])
                self.wfile.flush()
                front.release.wait()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, port), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def ranges_for(self, path):
        return [requested for logged, requested in self.requests if logged == path]

    def close(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


# ---------------------------------------------------------------------------------------------
# The parts

def search_resolve_download(args, procs, display, site, work):
    keyword = args.keyword
    hits = expected_hits(site, keyword)
    if not 1 <= hits <= 6:
        raise Failure(f"the keyword {keyword!r} gives {hits} hits on the demo site; pick one with 1 to 6")
    address = hit_addresses(site, keyword, 1)[0]

    t0 = time.monotonic()
    program = Program(procs, display, args.program, os.path.join(work, "home"),
                      os.path.join(args.out, "tolvaren.log"))
    log(f"window shown after {time.monotonic() - t0:.1f} s")

    # The list starts empty: only the header's text stands in column 0.
    header = text_bands(program.picture(), LIST_COLUMN0_X, LIST_Y)
    if len(header) != 1:
        raise Failure(f"expected an empty list with its header, found {len(header)} text bands")

    t1 = time.monotonic()
    program.search(keyword)
    row_bands = program.wait_for_rows(hits)
    log(f"{hits} rows listed {time.monotonic() - t1:.1f} s after Enter")
    shot = os.path.join(args.out, "window-search.png")
    display.screenshot(program.window, shot)

    # Double-click the first row; the address box then copies only a real address, so the first
    # successful copy is the address the worker wrote.
    first_row_y = (row_bands[0][0] + row_bands[0][1]) // 2
    display.click(program.window, (150, first_row_y), repeat=2)

    def copied():
        display.click(program.window, ADDRESS_BOX, repeat=2)
        text = display.clipboard()
        return text if text and text.startswith("http") else None
    t2 = time.monotonic()
    clip = wait_for("the download address in the address box", copied, 30, 0.3)
    if clip != address:
        raise Failure(f"the clipboard holds {clip!r}, the site's download address is {address!r}")
    log(f"address {clip} shown and copied {time.monotonic() - t2:.1f} s after the double-click")
    display.key("Home")  # drops the word the double-click selected, for a clean picture
    display.screenshot(program.window, os.path.join(args.out, "window.png"))

    # Download through the program's dialog: accept the suggested name in the Downloads folder.
    # The address came from a row, so the name is the row's title.
    served, headers = fetch(address)
    name = saved_name(hit_titles(site, keyword)[0], headers)
    downloads = os.path.join(work, "home", "Downloads")
    t3 = time.monotonic()
    display.click(program.window, DOWNLOAD_BUTTON)
    chooser = wait_for("the save dialog", lambda: display.find_window("保存文件", program.proc.pid), 30, 0.2)

    display.focus(chooser)
    display.key("Return")  # accepts the preselected name
    wait_for("the save dialog to close", lambda: display.find_window("保存文件", program.proc.pid) is None,
             10, 0.2)
    saved_path = os.path.join(downloads, name)

    def saved():  # the file arrives as NAME.part and is renamed when complete
        return os.path.exists(saved_path) and not os.path.exists(saved_path + ".part")
    wait_for(f"{saved_path} to be saved", saved, 30, 0.2)
    with open(saved_path, "rb") as f:
        saved_bytes = f.read()
    if saved_bytes != served:
        raise Failure(f"{saved_path} ({len(saved_bytes)} bytes) differs from the served file "
                      f"({len(served)} bytes)")
    log(f"downloaded {name} ({len(served)} bytes, identical) {time.monotonic() - t3:.1f} s after the click")

    # A search without hits leaves its worker waiting on a message box. The window stays usable
    # meanwhile (another search lists its rows), and closing it ends the program with the box
    # and the download dialog still open.
    dialog = display.find_window("下载", program.proc.pid)
    if dialog is None:
        raise Failure("the download dialog went away by itself")
    display.xdotool("windowmove", dialog, "0", "520")  # out of the list's way
    program.search("zzzz-no-such-standard")
    box = wait_for("the no-hit message box", lambda: display.find_window("信息：", program.proc.pid), 20, 0.2)
    display.xdotool("windowmove", box, "0", "0")  # out of the list's way
    more = expected_hits(site, "Concrete")
    program.search("Concrete")

    def more_rows():
        return len(text_bands(program.picture(), LIST_COLUMN0_X, LIST_Y)) - 1 == hits + more
    wait_for(f"{more} more row(s) while the message box is open", more_rows, 30, 0.2)
    if display.find_window("信息：", program.proc.pid) is None:
        raise Failure("the worker's message box went away by itself")
    log(f"with a worker's message box open, another search listed its {more} row(s)")
    took = program.close("Esc", 5)
    log(f"Esc with a worker's message box open ended the program in {took:.2f} s with code 0")


def download_by_numbers(args, procs, display, site, work):
    """The number box from the list's context menu: two numbers typed in, the found one saved
    under its title and recorded in the folder's index with its number, the missing one a
    failed row. Leaves number-box.png (the box as filled in) in the output folder."""
    found, missing = "GB/T 90001", "GB 99999-2001"
    titles = hit_titles(site, found)
    if len(titles) != 1:
        raise Failure(f"{found} gives {len(titles)} hits on the demo site; the step needs one")
    address = hit_addresses(site, found, 1)[0]
    served, headers = fetch(address)
    home = os.path.join(work, "home-numbers")
    saved_path = os.path.join(home, "Downloads", saved_name(titles[0], headers))
    program = Program(procs, display, args.program, home, os.path.join(args.out, "tolvaren-numbers.log"))
    t0 = time.monotonic()
    program.search(args.keyword)
    bands = program.wait_for_rows(expected_hits(site, args.keyword))
    before = program.visible_windows()
    display.click(program.window, (150, (bands[0][0] + bands[0][1]) // 2), button=3)
    wait_for("the list's context menu", lambda: program.visible_windows() - before, 10, 0.1)
    display.key("Down", "Down", "Down", "Return")  # its third entry: download by numbers
    box = wait_for("the number box", lambda: display.find_window("按编号下载", program.proc.pid), 20, 0.2)
    display.focus(box)
    display.type(found)
    display.key("Return")
    display.type(missing)
    time.sleep(0.3)  # the last characters painted
    display.screenshot(box, os.path.join(args.out, "number-box.png"))
    display.key("ctrl+Return")
    chooser = wait_for("the folder chooser", lambda: display.find_window("选择保存文件夹", program.proc.pid), 20, 0.2)
    display.focus(chooser)
    display.key("Return")

    def index_text():
        return folder_index_text(os.path.join(home, "Downloads"))

    # The file is renamed from its .part first and recorded in the index right after.
    def saved():
        return (os.path.exists(saved_path) and not os.path.exists(saved_path + ".part")
                and os.path.basename(saved_path) in index_text())
    wait_for(f"{saved_path} to be saved and recorded", saved, 30, 0.2)
    with open(saved_path, "rb") as f:
        if f.read() != served:
            raise Failure(f"{saved_path} differs from the served file")
    index = index_text()
    if f"{found}-" not in index or os.path.basename(saved_path) not in index:
        raise Failure(f"the folder's index does not record {found}'s file with its number:\n{index}")
    log(f"number box: {found} saved as {os.path.basename(saved_path)} and recorded in the index "
        f"{time.monotonic() - t0:.1f} s after the search; {missing} is not on the site")
    program.close("Esc", 5)


def folder_index_text(folder):
    """The folder's index, tolvaren-index.csv, as text; empty while there is none."""
    try:
        with open(os.path.join(folder, "tolvaren-index.csv"), encoding="utf-8-sig") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def start_demo_site(procs, args, host, port, log_name):
    """The demo site on host:port, once it accepts connections."""
    site = procs.start("demo site", [args.demo_site, "--port", str(port)],
                       log_path=os.path.join(args.out, log_name))

    def site_up():
        if site.poll() is not None:
            raise Failure("the demo site could not start:\n" + tail(site.e2e_log))
        return connects(host, port)
    wait_for(f"the demo site on port {port}", site_up, 20)
    return site


def free_port(host):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def download_selected(program, keyword, hits):
    """Searches, selects the first three rows (click, Shift+click), downloads them through the
    list's context menu into the folder the chooser offers, and returns the download list."""
    display = program.display
    program.search(keyword)
    bands = program.wait_for_rows(hits)
    middle = [(top + bottom) // 2 for top, bottom in bands]
    display.click(program.window, (150, middle[0]))
    display.click(program.window, (150, middle[2]), modifier="shift")
    before = program.visible_windows()
    display.click(program.window, (150, middle[1]), button=3)
    wait_for("the list's context menu", lambda: program.visible_windows() - before, 10, 0.1)
    display.key("Down", "Down", "Return")  # its second entry: download the selected hits
    chooser = wait_for("the folder chooser",
                       lambda: display.find_window("选择保存文件夹", program.proc.pid), 20, 0.2)
    display.focus(chooser)
    display.key("Return")  # the folder it offers: the last one used, else Downloads
    return wait_for("the download list", lambda: display.find_window("下载列表", program.proc.pid), 20, 0.2)


def batch_download_and_resume(args, procs, display, host, port, work):
    upstream_port = free_port(host)
    site = start_demo_site(procs, args, host, upstream_port, "demo-site-batch.log")
    upstream = f"{host}:{upstream_port}"
    hits = expected_hits(upstream, args.keyword)
    if hits < 3:
        raise Failure(f"the keyword {args.keyword!r} gives {hits} hits on the demo site; the batch needs 3")
    paths, served, names = [], [], []
    for title, address in zip(hit_titles(upstream, args.keyword), hit_addresses(upstream, args.keyword, 3)):
        body, headers = fetch(address)
        paths.append(urllib.parse.urlsplit(address).path)
        served.append(body)
        names.append(saved_name(title, headers))
    home = os.path.join(work, "home-batch")
    folder = os.path.join(home, "Downloads")
    os.makedirs(folder)
    saved_paths = [os.path.join(folder, name) for name in names]
    cut_size = len(served[0]) // 3

    def saved(i, path=None):
        path = path or saved_paths[i]
        if not os.path.exists(path) or os.path.exists(path + ".part"):
            return False
        with open(path, "rb") as f:
            if f.read() != served[i]:
                raise Failure(f"{path} differs from the served file")
        return True

    front = FrontSite(host, port, (host, upstream_port))
    try:
        # First batch: the first file stops after a third of its bytes and stalls there.
        front.cut = (paths[0], cut_size)
        program = Program(procs, display, args.program, home, os.path.join(args.out, "tolvaren-batch-1.log"))
        t0 = time.monotonic()
        download_selected(program, args.keyword, hits)
        wait_for(f"{names[1]} and {names[2]} to be saved", lambda: saved(1) and saved(2), 30, 0.2)
        part = saved_paths[0] + ".part"
        wait_for(f"{part} to hold the {cut_size} bytes sent",
                 lambda: os.path.exists(part) and os.path.getsize(part) == cut_size, 30, 0.2)
        log(f"batch of 3: two files saved under their titles, byte for byte, and the cut one at "
            f"{cut_size} bytes {time.monotonic() - t0:.1f} s after the search")
        kept = {i: os.stat(saved_paths[i]) for i in (1, 2)}
        took = program.close("Esc", 5)
        if os.path.exists(saved_paths[0]) or not os.path.exists(part) or os.path.getsize(part) != cut_size:
            raise Failure(f"closing the window during the batch did not keep {part} as it was")
        log(f"Esc during the batch ended the program in {took:.2f} s with code 0 and kept the .part")

        # Second batch of the same hits into the same folder, nothing cut: the .part resumes.
        front.cut = None
        front.requests.clear()
        program = Program(procs, display, args.program, home, os.path.join(args.out, "tolvaren-batch-2.log"))
        t1 = time.monotonic()
        download_list = download_selected(program, args.keyword, hits)
        # The two files the first batch saved are in the folder's index: they are skipped (已存在),
        # never asked for again; the cut one resumes.
        wait_for("the cut download of the second batch", lambda: saved(0), 30, 0.2)
        resumed_from = f"bytes={cut_size}-"
        if resumed_from not in front.ranges_for(paths[0]):
            raise Failure(f"{names[0]} was not resumed: its requests asked for {front.ranges_for(paths[0])}, "
                          f"not {resumed_from}")
        for i in (1, 2):
            if front.ranges_for(paths[i]):
                raise Failure(f"the second batch asked again for {paths[i]}, which the index shows saved")
            now = os.stat(saved_paths[i])
            if (now.st_ino, now.st_mtime_ns) != (kept[i].st_ino, kept[i].st_mtime_ns):
                raise Failure(f"the second batch changed the saved {saved_paths[i]}")
        left = sorted(set(os.listdir(folder)) - set(names) - {"tolvaren-index.csv"})
        if left:
            raise Failure(f"the folder holds more than the three downloads and the index: {left}")
        log(f"second batch: {names[0]} resumed from byte {cut_size} to the served bytes, the two "
            f"saved files skipped as the folder's index records them, "
            f"{time.monotonic() - t1:.1f} s after the search")
        display.screenshot(download_list, os.path.join(args.out, "download-list.png"))
        program.close("Esc", 5)
    finally:
        front.close()
        procs.stop(site)


def close_while_request_hangs(args, procs, display, host, port, work):
    silent = SilentSite(host, port)
    try:
        for how in ("Esc", "close"):
            program = Program(procs, display, args.program, os.path.join(work, "home-hang"),
                              os.path.join(args.out, f"tolvaren-hang-{how}.log"))
            asked = silent.accepted
            program.search(args.keyword)
            wait_for("the search request to reach the silent site",
                     lambda: silent.accepted > asked, 20)
            time.sleep(0.5)  # the worker now waits for an answer that never comes
            took = program.close(how, 5)
            log(f"{how} during a hanging request ended the program in {took:.2f} s with code 0")
    finally:
        silent.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the tolvaren binary")
    parser.add_argument("--demo-site", required=True, help="the tolvaren-demo-site binary")
    parser.add_argument("--site-host", required=True, help="the host:port the program was built for")
    parser.add_argument("--out", required=True, help="folder for screenshots and logs")
    parser.add_argument("--keyword", default="GB/T")
    args = parser.parse_args()

    match = re.fullmatch(r"(127\.0\.0\.1|localhost):(\d+)", args.site_host)
    if not match:
        log(f"the program searches {args.site_host}, not a loopback site; skipped")
        return SKIP
    host, port = "127.0.0.1", int(match.group(2))
    missing = [tool for tool in ("Xvfb", "xdotool", "xclip", "import") if not shutil.which(tool)]
    if missing:
        log(f"missing tools ({', '.join(missing)}); scripts/setup installs them; skipped")
        return SKIP

    private = enter_private_network()
    started = time.monotonic()
    os.makedirs(args.out, exist_ok=True)
    procs = Processes()
    work = tempfile.mkdtemp(prefix="tolvaren-e2e-")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    display = None
    try:
        if not port_is_free(host, port):
            raise Failure(f"port {port} on {host} is taken by another program; the demo site needs it"
                          + ("" if private else " (no private network namespace here)"))
        display = Display(procs, args.out)
        site = start_demo_site(procs, args, host, port, "demo-site.log")
        search_resolve_download(args, procs, display, f"{host}:{port}", work)
        download_by_numbers(args, procs, display, f"{host}:{port}", work)
        procs.stop(site)
        batch_download_and_resume(args, procs, display, host, port, work)
        close_while_request_hangs(args, procs, display, host, port, work)
    except Failure as failure:
        log(f"FAILED: {failure}")
        if display is not None:
            shot = os.path.join(args.out, "failure.png")
            if display.run("import", "-window", "root", shot, check=False).returncode == 0:
                log(f"the screen at the failure: {shot}")
        for proc in procs.children:
            if proc.e2e_name.startswith("tolvaren") and proc.e2e_log:
                log(f"--- {proc.e2e_log}\n{tail(proc.e2e_log)}")
        return 1
    finally:
        procs.stop_all()
        shutil.rmtree(work, ignore_errors=True)
    log(f"passed in {time.monotonic() - started:.1f} s; screenshots in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
