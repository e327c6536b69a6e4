#!/usr/bin/env python3
"""The browser build's test: serves build-web/ on loopback, opens it in headless Chromium as a
phone (540 x 960 CSS pixels, scale 2, touch; WebGL2 on SwiftShader) and plays through it:

  1. the menu draws (pixels of a real picture, and the Play button is on screen);
  2. a tap on Play (a touch event) starts the battle;
  3. a tap on Forge (a touch event) spends one bolt;
  4. a hidden page is the game going to the background: the battle pauses;
  5. turning the phone to landscape and back: the picture and the interface follow;
  6. a second tab is refused while the first one plays (it would write the same save);
  7. a reload in the same browser profile keeps the progress (the bolt stays spent);
  8. the autoplay driver (?autotest=N&headless&seed=1) prints its summary line on the console.

Any console error or uncaught exception fails the check it happens in. Prints one line per
check and then "N passed, N failed"; exits 1 when anything failed. Chromium is driven over the
DevTools protocol through a pipe (file descriptors 3 and 4), so no port is opened for it; the
page is served from a free loopback port. Only the standard library is used.
"""
import argparse
import base64
import fcntl
import functools
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

PHONE_W, PHONE_H, PHONE_SCALE = 540, 960, 2
# The phone of the screenshots for a person (a 390 x 844 phone at scale 3, with its notch and
# home-bar insets).
SHOT_W, SHOT_H, SHOT_SCALE, SHOT_TOP, SHOT_BOTTOM = 390, 844, 3, 47, 34
# Everything the deployable site holds: the page's files and their compressed forms.
SITE_FILES = ["index.html", "zultanks.js", "zultanks.wasm", "zultanks.data", "manifest.webmanifest", "sw.js",
              "app_icon_192.png", "app_icon.png", "app_icon_maskable.png"]
SITE_COMPRESSED = ["index.html", "zultanks.js", "zultanks.wasm", "zultanks.data", "manifest.webmanifest", "sw.js"]
CANVAS_UNITS_W = 1080.0  # the interface is laid out 1080 units wide in portrait


# ---------------------------------------------------------------------------------------------
# The page server: the project's own (web/serve.py: the site folder only, pre-compressed files
# with their encodings), on loopback, on a port the system picks (or the same one again).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import serve as site_server  # noqa: E402


def serve(directory, port=0):
    server = site_server.make_server(directory, port, cache="no-cache")
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def stop(server):
    server.shutdown()
    server.server_close()


# ---------------------------------------------------------------------------------------------
# Chromium over the DevTools pipe: JSON messages separated by NUL bytes.
class Browser:
    def __init__(self, chromium, profile_dir, log_path):
        to_child_r, to_child_w = os.pipe()
        from_child_r, from_child_w = os.pipe()

        def place_pipes():
            # The child reads commands on fd 3 and writes answers on fd 4. Move both out of the
            # way first so that neither is overwritten while the other is placed.
            a = fcntl.fcntl(to_child_r, fcntl.F_DUPFD, 10)
            b = fcntl.fcntl(from_child_w, fcntl.F_DUPFD, 10)
            os.dup2(a, 3)
            os.dup2(b, 4)
            os.setsid()  # its own process group, so that cleanup reaches every helper process

        args = [chromium, "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--user-data-dir=" + profile_dir, "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-extensions", "--disable-dev-shm-usage", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--window-size=%d,%d" % (PHONE_W, PHONE_H), "--remote-debugging-pipe", "about:blank"]
        self.log = open(log_path, "ab")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     close_fds=False, preexec_fn=place_pipes)
        os.close(to_child_r)
        os.close(from_child_w)
        self._out = to_child_w
        self._in = from_child_r
        self._next_id = 1
        self._lock = threading.Condition()
        self._replies = {}
        self._events = []
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buf = b""
        while True:
            try:
                chunk = os.read(self._in, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._lock:
                    self._closed = True
                    self._lock.notify_all()
                return
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw.decode("utf-8", "replace"))
                with self._lock:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        self._events.append(msg)
                    self._lock.notify_all()

    def send(self, method, params=None, session=None, timeout=60.0):
        with self._lock:
            mid = self._next_id
            self._next_id += 1
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._out, json.dumps(msg).encode("utf-8") + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while mid not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise RuntimeError("no answer from the browser to " + method)
                self._lock.wait(left)
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise RuntimeError(method + ": " + reply["error"].get("message", "error"))
        return reply.get("result", {})

    def take_events(self):
        with self._lock:
            events, self._events = self._events, []
        return events

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            pass
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, 9)
            except ProcessLookupError:
                pass
            self.proc.wait(timeout=15)
        for fd in (self._out, self._in):
            try:
                os.close(fd)
            except OSError:
                pass
        self.log.close()


class Page:
    """One tab, emulating the phone, with its console collected."""

    def __init__(self, browser, context=None):
        self.b = browser
        params = {"url": "about:blank"}
        if context:
            params["browserContextId"] = context
        target = browser.send("Target.createTarget", params)["targetId"]
        self.target = target
        self.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.console = []  # (kind, text)
        for method in ("Runtime.enable", "Page.enable", "Log.enable"):
            self.cmd(method)
        self.cmd("Emulation.setDeviceMetricsOverride",
                 {"width": PHONE_W, "height": PHONE_H, "deviceScaleFactor": PHONE_SCALE, "mobile": True})
        self.cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def cmd(self, method, params=None, timeout=60.0):
        return self.b.send(method, params, session=self.session, timeout=timeout)

    def collect(self):
        for ev in self.b.take_events():
            if ev.get("sessionId") != self.session:
                # Another tab's messages stay for that tab.
                with self.b._lock:
                    self.b._events.append(ev)
                continue
            method = ev.get("method")
            p = ev.get("params", {})
            if method == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
                self.console.append((p.get("type", "log"), text))
            elif method == "Runtime.exceptionThrown":
                d = p.get("exceptionDetails", {})
                text = d.get("exception", {}).get("description") or d.get("text", "exception")
                self.console.append(("exception", text))
            elif method == "Log.entryAdded":
                e = p.get("entry", {})
                if e.get("level") == "error":
                    self.console.append(("error", e.get("text", "") + " " + e.get("url", "")))
        return self.console

    def errors(self):
        self.collect()
        return [t for k, t in self.console if k in ("error", "exception", "assert")]

    def lines(self):
        self.collect()
        return [t for k, t in self.console if k in ("log", "info")]

    def eval(self, expr, timeout=60.0):
        r = self.cmd("Runtime.evaluate", {"expression": expr, "returnByValue": True, "awaitPromise": True},
                     timeout=timeout)
        if "exceptionDetails" in r:
            raise RuntimeError("page script failed: " + json.dumps(r["exceptionDetails"])[:300])
        return r.get("result", {}).get("value")

    def goto(self, url):
        self.console = []
        self.cmd("Page.navigate", {"url": url})

    def wait_for(self, expr, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.collect()
            v = self.eval(expr)
            if v:
                return v
            if self.errors():
                raise RuntimeError("console error while waiting for " + what + ": " + self.errors()[0][:300])
            time.sleep(0.25)
        raise RuntimeError("timed out after %.0f s waiting for %s" % (timeout, what))

    def tap(self, x, y):
        """A real touch: touchStart then touchEnd at (x, y) in CSS pixels."""
        pt = {"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}
        self.cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [pt]})
        time.sleep(0.08)
        self.cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def ui(self):
        """The visible interface, as the game's own snapshot (canvas units)."""
        text = self.eval("Module.zulUiSnapshot ? Module.zulUiSnapshot() : ''")
        return json.loads(text) if text else None

    def screenshot(self):
        data = self.cmd("Page.captureScreenshot", {"format": "png"}, timeout=90)["data"]
        return base64.b64decode(data)

    def close(self):
        try:
            self.b.send("Target.closeTarget", {"targetId": self.target}, timeout=20)
        except Exception:
            pass


# ---------------------------------------------------------------------------------------------
# Pictures: a small PNG reader (8-bit RGB/RGBA, not interlaced: what Chromium writes).
def png_pixels(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError("unsupported PNG layout")
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    bpp = 4 if ctype == 6 else 3
    stride = w * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def picture_facts(png):
    """Size, distinct colours (on a grid of samples) and the share of the commonest colour."""
    w, h, bpp, rows = png_pixels(png)
    counts = {}
    samples = 0
    for y in range(0, h, 6):
        row = rows[y]
        for x in range(0, w, 6):
            px = row[x * bpp:x * bpp + 3]
            counts[px] = counts.get(px, 0) + 1
            samples += 1
    top = max(counts.values()) if counts else 0
    return {"w": w, "h": h, "colours": len(counts), "top_share": top / max(1, samples)}


# ---------------------------------------------------------------------------------------------
# Finding controls in the game's interface snapshot.
def find_control(ui, pred):
    for c in (ui or {}).get("controls", []):
        if pred(c):
            return c
    return None


def centre_css(ui, c):
    """The control's centre in CSS pixels of the page (the canvas fills the page)."""
    cw, ch = ui["canvas"]
    x, y, w, h = c["rect"]
    return (x + w / 2.0) * PHONE_W / cw, (y + h / 2.0) * PHONE_H / ch


def bolts_on_forge(ui):
    c = find_control(ui, lambda c: c.get("name") == "forge" and c.get("class") == "Button")
    if not c:
        return None, None
    digits = re.findall(r"[0-9][0-9.,]*[KMBT]?", c.get("text", ""))
    return c, (digits[-1] if digits else None)


# ---------------------------------------------------------------------------------------------
# The player's folder as the browser keeps it: the file system's IndexedDB copy, read from a
# page of the site that does not run the game (file name -> text).
READ_USER_FOLDER = """new Promise((done, fail) => {
  const open = indexedDB.open('/user');
  open.onerror = () => fail(String(open.error));
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); done({}); return; }
    const out = {};
    const cursor = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').openCursor();
    cursor.onerror = () => fail(String(cursor.error));
    cursor.onsuccess = (e) => {
      const c = e.target.result;
      if (!c) { db.close(); done(out); return; }
      const v = c.value;
      out[c.key] = v.contents ? new TextDecoder('latin1').decode(v.contents) : null;
      c.continue();
    };
  };
})"""


def user_folder(browser, base, context=None):
    probe = Page(browser, context)
    try:
        probe.goto(base + "manifest.webmanifest")
        probe.wait_for("document.readyState === 'complete'", 30, "the probe page")
        return probe.eval(READ_USER_FOLDER)
    finally:
        probe.close()


def record_of(files):
    """The game record of the stored save, or None when it is not a JSON save."""
    text = files.get("/user/save.json")
    try:
        return json.loads(text)["g"] if text else None
    except (ValueError, KeyError, TypeError):
        return None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def notices(page):
    return page.eval("window.zulNotices || []") or []


def wait_notice(page, pattern, timeout, what):
    return page.wait_for("(window.zulNotices || []).find(t => /%s/i.test(t)) || ''" % pattern, timeout, what)


# ---------------------------------------------------------------------------------------------
class Run:
    def __init__(self, shots_dir):
        self.passed = 0
        self.failed = 0
        self.shots_dir = shots_dir

    def check(self, name, fn):
        t0 = time.monotonic()
        try:
            detail = fn()
            self.passed += 1
            print("PASS %-34s %5.1f s  %s" % (name, time.monotonic() - t0, detail or ""), flush=True)
            return True
        except Exception as e:  # every failure is reported, the next checks still run
            self.failed += 1
            print("FAIL %-34s %5.1f s  %s" % (name, time.monotonic() - t0, str(e)[:600]), flush=True)
            return False

    def keep_shot(self, page, name):
        if not self.shots_dir:
            return
        os.makedirs(self.shots_dir, exist_ok=True)
        with open(os.path.join(self.shots_dir, name + ".png"), "wb") as f:
            f.write(page.screenshot())


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        p = shutil.which(name)
        if p:
            return p
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default="build-web", help="the built page's folder")
    ap.add_argument("--shots", default="", help="keep the screenshots here (for a person to look at)")
    ap.add_argument("--timeout", type=float, default=180.0, help="seconds for the page to start")
    ap.add_argument("--autotest", type=int, default=20, help="simulated seconds of the driver run")
    ap.add_argument("--measure", action="store_true", help="also report battle frame times (--stats)")
    opt = ap.parse_args()

    site = os.path.join(opt.dir, "site")
    for f in SITE_FILES:
        if not os.path.isfile(os.path.join(site, f)):
            print("missing %s in %s (run make web)" % (f, site))
            print("0 passed, 1 failed")
            return 1
    chromium = find_chromium()
    if not chromium:
        print("no chromium on PATH (make web-deps installs it)")
        print("0 passed, 1 failed")
        return 1

    work = tempfile.mkdtemp(prefix="zul_web_test_")
    profile = os.path.join(work, "profile")
    # The test serves a copy of the site, which its new-build check changes.
    served = os.path.join(work, "site")
    shutil.copytree(site, served)
    servers = [serve(served)]
    port = servers[0].server_address[1]
    base = "http://127.0.0.1:%d/" % port
    browser = Browser(chromium, profile, os.path.join(work, "chromium.log"))
    run = Run(opt.shots)
    state = {}
    page = None
    try:
        page = Page(browser)
        state["page"] = page

        def page_script(p, source):
            return p.cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})["identifier"]

        def started(p, timeout):
            return p.wait_for("typeof Module !== 'undefined' && Module.zulFirstFrameMs !== undefined && "
                              "!!Module.zulUiSnapshot && Module.zulUiSnapshot().length > 0", timeout, "the first frame")

        def menu_draws():
            t0 = time.monotonic()
            page.goto(base)
            started(page, opt.timeout)
            state["first_frame_ms"] = page.eval("Module.zulFirstFrameMs")
            # The menu is up when its Play button is; give the picture a moment to settle.
            page.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                          "c => c.class === 'Button' && c.rect[2] > 0); })()", 60, "the menu's buttons")
            time.sleep(1.5)
            png = page.screenshot()
            facts = picture_facts(png)
            run.keep_shot(page, "menu")
            errs = page.errors()
            if errs:
                raise RuntimeError("console error: " + errs[0][:300])
            if facts["w"] != PHONE_W * PHONE_SCALE or facts["h"] != PHONE_H * PHONE_SCALE:
                raise RuntimeError("screenshot is %dx%d, not the phone's %dx%d" % (
                    facts["w"], facts["h"], PHONE_W * PHONE_SCALE, PHONE_H * PHONE_SCALE))
            # A drawn menu has a sky, a ground, buttons and text: many colours, none covering the
            # whole picture. A blank or one-colour canvas (no WebGL, nothing drawn) fails here.
            if facts["colours"] < 40 or facts["top_share"] > 0.85:
                raise RuntimeError("the picture looks empty: %d colours, commonest covers %.0f%%" % (
                    facts["colours"], 100 * facts["top_share"]))
            ui = page.ui()
            play = find_control(ui, lambda c: c.get("class") == "Button" and "PLAY" in c.get("text", "").upper())
            if not play:
                raise RuntimeError("no Play button in the menu: " + json.dumps(ui)[:300])
            state["play"] = centre_css(ui, play)
            ratio = page.eval("window.devicePixelRatio")
            size = page.eval("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
            if size != [PHONE_W * PHONE_SCALE, PHONE_H * PHONE_SCALE]:
                raise RuntimeError("canvas drawing buffer is %s at pixel ratio %s" % (size, ratio))
            return "first frame at %.0f ms, %d colours, canvas %dx%d, loaded in %.1f s" % (
                state["first_frame_ms"], facts["colours"], size[0], size[1], time.monotonic() - t0)

        def play_starts_battle():
            x, y = state["play"]
            page.tap(x, y)
            page.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                          "c => c.name === 'forge' && c.class === 'Button'); })()", 60, "the battle's forge button")
            time.sleep(2.0)
            run.keep_shot(page, "battle")
            errs = page.errors()
            if errs:
                raise RuntimeError("console error: " + errs[0][:300])
            ui = page.ui()
            if find_control(ui, lambda c: c.get("class") == "Button" and "PLAY" == c.get("text", "").strip().upper()):
                raise RuntimeError("the menu's Play button is still shown")
            return "battle screen up"

        def forge_spends_bolt():
            ui = page.ui()
            forge, before = bolts_on_forge(ui)
            if not forge or before is None:
                raise RuntimeError("no forge button with a bolt count: " + json.dumps(ui)[:300])
            if forge.get("disabled"):
                raise RuntimeError("the forge button is disabled with %s bolts" % before)
            x, y = centre_css(ui, forge)
            page.tap(x, y)
            deadline = time.monotonic() + 30
            after = before
            while time.monotonic() < deadline and after == before:
                time.sleep(0.25)
                _, after = bolts_on_forge(page.ui())
            if after is None or not before.isdigit() or not after.isdigit() or int(after) != int(before) - 1:
                raise RuntimeError("bolts went from %s to %s after one forge tap" % (before, after))
            state["bolts_after"] = int(after)
            time.sleep(1.0)
            run.keep_shot(page, "forged")
            errs = page.errors()
            if errs:
                raise RuntimeError("console error: " + errs[0][:300])
            return "bolts %s -> %s" % (before, after)

        def hidden_page_pauses():
            # The page as the browser hides it (another tab, the phone's home screen): the
            # game must take its going-to-background turn at once, pausing the battle.
            page.eval("Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});"
                      "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});"
                      "document.dispatchEvent(new Event('visibilitychange')); true")
            try:
                page.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                              "c => c.name === 'popup_pause'); })()", 30, "the pause popup")
            finally:
                page.eval("delete document.hidden; delete document.visibilityState;"
                          "document.dispatchEvent(new Event('visibilitychange')); true")
            time.sleep(1.0)
            run.keep_shot(page, "paused")
            errs = page.errors()
            if errs:
                raise RuntimeError("console error: " + errs[0][:300])
            return "pause popup shown"

        def landscape_follows():
            # The phone turned: the drawing buffer and the interface follow the new shape, and
            # turning back restores them.
            def metrics(w, h, angle, kind):
                page.cmd("Emulation.setDeviceMetricsOverride",
                         {"width": w, "height": h, "deviceScaleFactor": PHONE_SCALE, "mobile": True,
                          "screenOrientation": {"type": kind, "angle": angle}})
            canvas = "[document.getElementById('canvas').width, document.getElementById('canvas').height]"
            metrics(PHONE_H, PHONE_W, 90, "landscapePrimary")
            try:
                page.wait_for("(() => { const c = %s; const t = JSON.parse(Module.zulUiSnapshot());"
                              " return c[0] === %d && c[1] === %d && t.canvas[0] > t.canvas[1]; })()" % (
                                  canvas, PHONE_H * PHONE_SCALE, PHONE_W * PHONE_SCALE), 30, "the landscape layout")
                time.sleep(1.0)
                facts = picture_facts(page.screenshot())
                run.keep_shot(page, "landscape")
                if facts["w"] != PHONE_H * PHONE_SCALE or facts["colours"] < 40 or facts["top_share"] > 0.85:
                    raise RuntimeError("the landscape picture looks wrong: %s" % facts)
            finally:
                metrics(PHONE_W, PHONE_H, 0, "portraitPrimary")
            page.wait_for("(() => { const c = %s; const t = JSON.parse(Module.zulUiSnapshot());"
                          " return c[0] === %d && c[1] === %d && t.canvas[0] < t.canvas[1]; })()" % (
                              canvas, PHONE_W * PHONE_SCALE, PHONE_H * PHONE_SCALE), 30, "the portrait layout again")
            errs = page.errors()
            if errs:
                raise RuntimeError("console error: " + errs[0][:300])
            return "1920x1080 and back, %d colours" % facts["colours"]

        def second_tab_refused():
            other = Page(browser)
            try:
                other.goto(base)
                text = other.wait_for("(() => { const s = document.getElementById('status'); "
                                      "return s && /already open/.test(s.textContent) ? s.textContent : ''; })()",
                                      60, "the second tab's refusal")
                if other.eval("typeof Module !== 'undefined'"):
                    raise RuntimeError("the second tab started the game")
                errs = other.errors()
                if errs:
                    raise RuntimeError("console error in the second tab: " + errs[0][:300])
                return text.strip()[:60]
            finally:
                other.close()

        def reload_keeps_save():
            # The save is written about once a second after a change, and copied to the
            # browser's storage when written; then the page goes away and comes back.
            time.sleep(3.0)
            page.goto(base)
            started(page, opt.timeout)
            page.eval("new Promise(r => setTimeout(r, 1000))")
            ui = page.ui()
            play = find_control(ui, lambda c: c.get("class") == "Button" and "PLAY" in c.get("text", "").upper())
            if play:
                x, y = centre_css(ui, play)
                page.tap(x, y)
            page.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                          "c => c.name === 'forge' && c.class === 'Button'); })()", 60, "the battle after the reload")
            _, bolts = bolts_on_forge(page.ui())
            errs = page.errors()
            if errs:
                raise RuntimeError("console error: " + errs[0][:300])
            if bolts is None or not bolts.isdigit() or int(bolts) != state["bolts_after"]:
                raise RuntimeError("after the reload the forge shows %s bolts, not the %d left before" % (
                    bolts, state["bolts_after"]))
            return "%s bolts kept" % bolts

        def driver_runs():
            page = state["page"]
            t0 = time.monotonic()
            page.goto(base + "?autotest=%d&seed=1&headless" % opt.autotest)
            line = None
            deadline = time.monotonic() + opt.timeout + 240
            while time.monotonic() < deadline and not line:
                for t in page.lines():
                    if t.startswith("AUTOTEST "):
                        line = t
                if page.errors():
                    raise RuntimeError("console error: " + page.errors()[0][:300])
                time.sleep(0.25)
            if not line:
                raise RuntimeError("no AUTOTEST line on the console; last lines: %s" % page.lines()[-3:])
            if not any("headless" in t for t in notices(page)):
                raise RuntimeError("no line on the page about the headless run: %s" % notices(page))
            m = re.search(r"sim_sec=(\d+)", line)
            if not m or int(m.group(1)) < opt.autotest:
                raise RuntimeError("the summary does not cover %d simulated seconds: %s" % (opt.autotest, line))
            return "%.1f s: %s" % (time.monotonic() - t0, line[:120])

        def start_battle(p):
            started(p, opt.timeout)
            p.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                       "c => c.class === 'Button' && c.rect[2] > 0); })()", 60, "the menu's buttons")
            ui = p.ui()
            play = find_control(ui, lambda c: c.get("class") == "Button" and "PLAY" in c.get("text", "").upper())
            if play:
                x, y = centre_css(ui, play)
                p.tap(x, y)
            p.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                       "c => c.name === 'forge' && c.class === 'Button'); })()", 60, "the battle")
            time.sleep(0.5)

        def phone_shot(p, name):
            """A screenshot as the 390 x 844 phone (scale 3, notch and home-bar insets)."""
            if not run.shots_dir:
                return
            p.cmd("Emulation.setDeviceMetricsOverride",
                  {"width": SHOT_W, "height": SHOT_H, "deviceScaleFactor": SHOT_SCALE, "mobile": True})
            p.cmd("Emulation.setSafeAreaInsetsOverride", {"insets": {"top": SHOT_TOP, "bottom": SHOT_BOTTOM}})
            try:
                time.sleep(2.0)
                run.keep_shot(p, name)
            finally:
                p.cmd("Emulation.setSafeAreaInsetsOverride", {"insets": {}})
                p.cmd("Emulation.setDeviceMetricsOverride",
                      {"width": PHONE_W, "height": PHONE_H, "deviceScaleFactor": PHONE_SCALE, "mobile": True})

        def site_holds_only_the_page():
            names = sorted(os.listdir(site))
            expected = set(SITE_FILES) | {n + ".gz" for n in SITE_COMPRESSED}
            if shutil.which("brotli"):
                expected |= {n + ".br" for n in SITE_COMPRESSED}
            extra = sorted(set(names) - expected)
            missing = sorted(expected - set(names))
            if extra or missing:
                raise RuntimeError("site folder: extra %s, missing %s" % (extra, missing))
            # The server gives the compressed form the browser accepts, and nothing outside the site.
            import http.client
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
            sizes = {}
            for name, accept, want in (("zultanks.wasm", "gzip", "gzip"), ("zultanks.data", "gzip, br", "br"),
                                       ("index.html", "", None)):
                if want == "br" and not shutil.which("brotli"):
                    want = "gzip"
                conn.request("GET", "/" + name, headers={"Accept-Encoding": accept})
                r = conn.getresponse()
                body = r.read()
                if r.status != 200 or r.getheader("Content-Encoding") != want:
                    raise RuntimeError("%s with Accept-Encoding '%s': %s, encoding %s" % (
                        name, accept, r.status, r.getheader("Content-Encoding")))
                sizes[name] = len(body)
            for bad in ("/CMakeCache.txt", "/../CMakeCache.txt", "/site/index.html", "/zultanks.data.gz", "/.stamp"):
                conn.request("GET", bad)
                r = conn.getresponse()
                r.read()
                if r.status != 404:
                    raise RuntimeError("%s answered %d" % (bad, r.status))
            conn.close()
            gz = sum(os.path.getsize(os.path.join(site, n + ".gz")) for n in SITE_COMPRESSED)
            raw = sum(os.path.getsize(os.path.join(site, n)) for n in SITE_FILES)
            return "%d files, %.2f MB raw, %.2f MB gzip" % (len(names), raw / 1e6, gz / 1e6)

        def installable():
            man = json.loads(open(os.path.join(site, "manifest.webmanifest"), encoding="utf-8").read())
            for key, want in (("display", ("standalone", "fullscreen")), ("start_url", None), ("scope", None),
                              ("name", None), ("short_name", None), ("theme_color", None), ("background_color", None)):
                if key not in man or (want and man[key] not in want):
                    raise RuntimeError("manifest %s is %r" % (key, man.get(key)))
            sizes = {}
            for icon in man.get("icons", []):
                got = png_size(os.path.join(site, icon["src"]))
                if not got or "%dx%d" % got != icon["sizes"]:
                    raise RuntimeError("icon %s is %s, the manifest says %s" % (icon["src"], got, icon["sizes"]))
                sizes[icon.get("purpose", "any")] = sizes.get(icon.get("purpose", "any"), []) + [got[0]]
            if 192 not in sizes.get("any", []) or 512 not in sizes.get("any", []) or not sizes.get("maskable"):
                raise RuntimeError("icons: %s" % sizes)
            head = page.eval("[!!document.querySelector('link[rel=manifest]'), "
                             "!!document.querySelector('meta[name=theme-color]'), "
                             "!!document.querySelector('link[rel=apple-touch-icon]')]")
            if head != [True, True, True]:
                raise RuntimeError("manifest link, theme colour, apple touch icon: %s" % head)
            errors = page.cmd("Page.getInstallabilityErrors").get("installabilityErrors", [])
            if errors:
                raise RuntimeError("installability errors: %s" % errors)
            if not page.eval("navigator.serviceWorker.ready.then(r => !!r.active)", timeout=60):
                raise RuntimeError("no active service worker")
            return "display %s, icons %s, no installability errors" % (man["display"], sizes)

        def kill_after_forge_keeps_it():
            global_page = state["page"]
            ui = global_page.ui()
            forge, before = bolts_on_forge(ui)
            if not forge or before is None or forge.get("disabled"):
                raise RuntimeError("no usable forge button: %s" % json.dumps(ui)[:300])
            x, y = centre_css(ui, forge)
            # When the finger lifted (the press) and when each copy to storage ended, in page time.
            global_page.eval("window.zulTimes = []; document.addEventListener('touchend', () => "
                             "zulTimes.push(['press', performance.now()]), true); Module.zulSynced = () => "
                             "zulTimes.push(['stored', performance.now()]); true")
            global_page.tap(x, y)
            # The game takes a press in its next frame, which on a software renderer with few
            # cores can be a good part of a second away: the kill lands 0.3 s after the forge
            # shows on its button (the decision made), however long that took.
            deadline = time.monotonic() + 20.0
            while True:
                _, shown = bolts_on_forge(global_page.ui())
                if shown is not None and shown.isdigit() and int(shown) == int(before) - 1:
                    break
                if time.monotonic() > deadline:
                    raise RuntimeError("the forge was not taken within 20 s of the tap")
                time.sleep(0.02)
            time.sleep(0.3)
            times = global_page.eval("JSON.stringify(zulTimes)")
            try:
                global_page.cmd("Page.crash", timeout=5)
            except Exception:
                pass  # a crashed page answers nothing
            global_page.close()
            fresh = Page(browser)
            state["page"] = fresh
            fresh.goto(base)
            start_battle(fresh)
            _, now = bolts_on_forge(fresh.ui())
            marks = json.loads(times or "[]")
            press = next((t for k, t in marks if k == "press"), None)
            stored = [t - press for k, t in marks if k == "stored" and press is not None]
            if now is None or int(now) != int(before) - 1:
                raise RuntimeError("after the kill the forge shows %s bolts, not %d (stored %s ms after the press)" % (
                    now, int(before) - 1, ["%.0f" % t for t in stored]))
            return "bolts %s -> %s kept through a kill 0.3 s after the forge (stored %s ms after the press)" % (
                before, now, "/".join("%.0f" % t for t in stored) or "?")

        def address_cannot_touch_files():
            p = state["page"]
            p.goto("about:blank")
            time.sleep(1.0)
            before = user_folder(browser, base)
            if record_of(before) is None:
                raise RuntimeError("no save stored before: %s" % sorted(before))
            said = []
            for query in ("?menushot=/user/save.json", "?menushot=/user/settings.json&seed=3",
                          "?shots=/user/s&shot-times=1&res=/nowhere&fight=/user/save.json"):
                p.goto(base + query)
                said.append(wait_notice(p, "ignored in the page address", 60, "the refusal line for " + query))
                started(p, opt.timeout)
                time.sleep(2.5)  # a screenshot mode would have written by now
                if p.errors():
                    raise RuntimeError("console error: " + p.errors()[0][:300])
                p.goto("about:blank")
                time.sleep(1.0)
                after = user_folder(browser, base)
                if after.get("/user/settings.json") != before.get("/user/settings.json"):
                    raise RuntimeError(query + " changed the settings")
                rec, old = record_of(after), record_of(before)
                if rec is None or any(rec.get(k) != old.get(k) for k in ("bolts", "equip", "forges", "coins")):
                    raise RuntimeError(query + " changed the save: %s" % (after.get("/user/save.json") or "")[:200])
                if any(k.startswith("/user/s/") or k.endswith(".png") for k in after):
                    raise RuntimeError(query + " wrote files: %s" % sorted(after))
            return said[-1][:90]

        def storage_refused_is_said():
            script = page_script(state["page"], "navigator.storage.persist = () => Promise.resolve(false);"
                                 "navigator.storage.persisted = () => Promise.resolve(false);"
                                 "try { localStorage.removeItem('zul-persist-refused'); } catch (e) {}")
            p = state["page"]
            try:
                p.goto(base)
                line = wait_notice(p, "may clear", 60, "the persistence line")
                start_battle(p)
            finally:
                p.cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})
            return line

        def no_indexeddb_is_said():
            p = state["page"]
            p.goto("about:blank")
            before = user_folder(browser, base)
            script = page_script(p, "Object.defineProperty(window, 'indexedDB', {get: () => undefined, configurable: true});")
            try:
                p.goto(base)
                line = wait_notice(p, "keeps no storage", 60, "the no-storage line")
                start_battle(p)
                ui = p.ui()
                forge, _ = bolts_on_forge(ui)
                x, y = centre_css(ui, forge)
                p.tap(x, y)  # plays on, in memory
                time.sleep(1.5)
                if p.errors():
                    raise RuntimeError("console error: " + p.errors()[0][:300])
            finally:
                p.cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})
            p.goto("about:blank")
            after = user_folder(browser, base)
            if after.get("/user/save.json") != before.get("/user/save.json"):
                raise RuntimeError("the stored save changed")
            return line

        def quota_full_is_said():
            p = state["page"]
            origin = base.rstrip("/")
            p.goto(base)
            start_battle(p)
            p.goto("about:blank")
            before = user_folder(browser, base)
            p.cmd("Storage.overrideQuotaForOrigin", {"origin": origin, "quotaSize": 1})
            try:
                p.goto(base)
                start_battle(p)
                ui = p.ui()
                forge, _ = bolts_on_forge(ui)
                x, y = centre_css(ui, forge)
                p.tap(x, y)
                line = wait_notice(p, "storage for this page is full|could not be stored", 30, "the storage-full line")
                p.wait_for("!Module.zulSyncPending()", 20, "the failed copy to end")
                if not p.ui():
                    raise RuntimeError("the game stopped")
            finally:
                p.cmd("Storage.overrideQuotaForOrigin", {"origin": origin})
            p.goto("about:blank")
            after = user_folder(browser, base)
            if record_of(after) is None or record_of(after).get("equip") != record_of(before).get("equip"):
                raise RuntimeError("what was stored before the quota was lost")
            return line

        def tap_control(p, pred, what, timeout=30):
            c = None
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline and not c:
                ui = p.ui()
                c = find_control(ui, pred)
                if not c:
                    time.sleep(0.25)
            if not c:
                raise RuntimeError("no %s on screen: %s" % (what, json.dumps(p.ui())[:300]))
            x, y = centre_css(ui, c)
            p.tap(x, y)
            return c

        def open_settings(p):
            tap_control(p, lambda c: c.get("class") == "Button" and c.get("text", "").strip().upper() == "SETTINGS",
                        "settings button")
            p.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                       "c => c.name === 'save_import'); })()", 30, "the settings popup")
            time.sleep(0.8)  # the pop-in settles

        def pick_file(p, path):
            tap_control(p, lambda c: c.get("name") == "save_import", "import line")
            p.wait_for("!!Module.zulFilePicker", 20, "the file picker")
            obj = p.cmd("Runtime.evaluate", {"expression": "Module.zulFilePicker"})["result"]["objectId"]
            p.cmd("DOM.setFileInputFiles", {"files": [path], "objectId": obj})
            p.eval("Module.zulFilePicker = null; true")

        def export_then_import():
            p = state["page"]
            downloads = os.path.join(work, "downloads")
            os.makedirs(downloads, exist_ok=True)
            browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
            p.goto(base)
            started(p, opt.timeout)
            open_settings(p)
            phone_shot(p, "settings_export_import")
            tap_control(p, lambda c: c.get("name") == "save_export", "export line")
            exported = None
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not exported:
                names = [n for n in os.listdir(downloads) if re.fullmatch(r"zultanks-save-\d{8}\.json", n)]
                exported = os.path.join(downloads, names[0]) if names else None
                time.sleep(0.25)
            if not exported:
                raise RuntimeError("no zultanks-save-YYYYMMDD.json downloaded: %s" % os.listdir(downloads))
            time.sleep(0.5)
            g = json.load(open(exported, encoding="utf-8"))["g"]
            if not g.get("forges"):
                raise RuntimeError("the exported save is a fresh one: %s" % json.dumps(g)[:200])
            bad = os.path.join(work, "damaged.json")
            with open(bad, "w") as f:
                f.write('{"g": [1, 2, 3]}')
            p.goto("about:blank")  # one game at a time on the machine's processor
            # A fresh profile: a browser context of its own, with empty storage.
            ctx = browser.send("Target.createBrowserContext")["browserContextId"]
            q = Page(browser, ctx)
            try:
                q.cmd("Page.setInterceptFileChooserDialog", {"enabled": True})
                q.goto(base)
                started(q, opt.timeout)
                time.sleep(1.5)  # the fresh save is written
                fresh = user_folder(browser, base, ctx)
                open_settings(q)
                pick_file(q, bad)
                q.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                           "c => /not a readable/i.test(c.text || '')); })()", 20, "the refusal of the damaged file")
                if find_control(q.ui(), lambda c: c.get("name") == "import_replace"):
                    raise RuntimeError("the damaged file was offered for import")
                time.sleep(1.5)
                if record_of(user_folder(browser, base, ctx)) != record_of(fresh):
                    raise RuntimeError("the refused import changed the save")
                pick_file(q, exported)
                q.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                           "c => c.name === 'import_replace'); })()", 20, "the import question")
                phone_shot(q, "import_ask")
                tap_control(q, lambda c: c.get("name") == "import_replace", "replace button")
                deadline = time.monotonic() + 20
                rec = None
                while time.monotonic() < deadline:
                    files = user_folder(browser, base, ctx)
                    rec = record_of(files)
                    if rec and all(rec.get(k) == g.get(k) for k in ("stage", "equip", "bolts", "forges")):
                        break
                    time.sleep(0.5)
                else:
                    raise RuntimeError("after the import the save holds %s; the file %s" % (
                        {k: rec and rec.get(k) for k in ("stage", "equip", "bolts", "forges")},
                        {k: g.get(k) for k in ("stage", "equip", "bolts", "forges")}))
                if "/user/save.json.before-import" not in files:
                    raise RuntimeError("the replaced save was not kept: %s" % sorted(files))
            finally:
                q.close()
                browser.send("Target.disposeBrowserContext", {"browserContextId": ctx})
            return "%s: stage %s, %d equipped, %s bolts, %s forges restored on a fresh profile" % (
                os.path.basename(exported), g.get("stage"), sum(1 for e in g.get("equip", []) if e), g.get("bolts"),
                g.get("forges"))

        def safe_area_applied():
            p = state["page"]
            p.goto(base)
            started(p, opt.timeout)
            p.cmd("Emulation.setSafeAreaInsetsOverride", {"insets": {"top": 47, "bottom": 34, "left": 0, "right": 0}})
            try:
                want_h = PHONE_H - 47 - 34
                got = p.wait_for("(() => { const c = document.getElementById('canvas'); const r = c.getBoundingClientRect();"
                                 " return r.top === 47 && r.height === %d && c.height === %d ? [r.top, r.height, c.height] : null;"
                                 " })()" % (want_h, want_h * PHONE_SCALE), 30, "the canvas inside the insets")
            finally:
                p.cmd("Emulation.setSafeAreaInsetsOverride", {"insets": {}})
            phone_shot(p, "standalone_start")
            return "canvas at top %s, %s CSS px high, buffer %s px" % tuple(got)

        def offline_start():
            p = state["page"]
            if not p.eval("navigator.serviceWorker.ready.then(r => !!r.active && !!navigator.serviceWorker.controller)",
                          timeout=60):
                raise RuntimeError("the page is not controlled by the service worker")
            p.goto("about:blank")
            stop(servers.pop())
            try:
                p.goto(base)
                started(p, opt.timeout)
                p.wait_for("(() => { const t = JSON.parse(Module.zulUiSnapshot()); return t.controls.some("
                           "c => c.class === 'Button' && c.rect[2] > 0); })()", 60, "the menu offline")
                if p.errors():
                    raise RuntimeError("console error: " + p.errors()[0][:300])
                phone_shot(p, "offline_start")
            finally:
                p.goto("about:blank")
                servers.append(serve(served, port))
            return "menu up with the server stopped"

        def new_build_replaces_old():
            old = re.search(r'name="zul-build" content="([0-9a-f]+)"', open(os.path.join(served, "index.html")).read()).group(1)
            new = "feed" + old[4:]
            marker = "\n// another build\n"
            for name in ("index.html", "sw.js"):
                path = os.path.join(served, name)
                text = open(path, encoding="utf-8").read().replace(old, new)
                open(path, "w", encoding="utf-8").write(text)
            with open(os.path.join(served, "zultanks.js"), "a", encoding="utf-8") as f:
                f.write(marker)
            for name in ("index.html", "sw.js", "zultanks.js"):
                for ext in (".gz", ".br"):
                    if os.path.exists(os.path.join(served, name + ext)):
                        os.remove(os.path.join(served, name + ext))
            p = state["page"]
            p.goto(base)  # the old build starts; the new one installs beside it
            started(p, opt.timeout)
            p.wait_for("navigator.serviceWorker.getRegistration().then(r => !!r && !!r.waiting)",
                       90, "the new build to install")
            p.close()
            p = Page(browser)
            state["page"] = p
            p.goto(base)
            started(p, opt.timeout)
            line = wait_notice(p, "updated", 30, "the Updated line")
            build = p.eval("document.querySelector('meta[name=\"zul-build\"]').content")
            names = p.eval("caches.keys()")
            script = p.eval("caches.open('zultanks-%s').then(c => c.match('zultanks.js')).then(r => r ? r.text() : '')" % new)
            if build != new or names != ["zultanks-" + new] or not script.endswith(marker):
                raise RuntimeError("page build %s, caches %s, cached script new: %s" % (build, names, script.endswith(marker)))
            return "%s -> %s, one cache, %s" % (old, new, line)

        ok = run.check("menu draws", menu_draws)
        ok = ok and run.check("tap on Play starts the battle", play_starts_battle)
        ok = ok and run.check("forge tap spends a bolt", forge_spends_bolt)
        if ok:
            run.check("hidden page pauses the battle", hidden_page_pauses)
            run.check("landscape follows the screen", landscape_follows)
            run.check("second tab is refused", second_tab_refused)
            run.check("reload keeps the save", reload_keeps_save)
        else:
            run.failed += 4
            print("FAIL hidden page / landscape / second tab / reload: not run (the battle did not start)")
        run.check("the site holds only the page", site_holds_only_the_page)
        if ok:
            run.check("installable", installable)
            run.check("a kill 0.3 s after a forge keeps it", kill_after_forge_keeps_it)
        run.check("the address cannot touch files", address_cannot_touch_files)
        run.check("refused persistence is said", storage_refused_is_said)
        run.check("no IndexedDB is said", no_indexeddb_is_said)
        run.check("full storage is said", quota_full_is_said)
        run.check("export then import on a fresh profile", export_then_import)
        run.check("safe-area insets are kept clear", safe_area_applied)
        run.check("offline start", offline_start)
        run.check("a new build replaces the old whole", new_build_replaces_old)
        page = state["page"]
        if opt.measure:
            run.check("battle frame times", lambda: measure_battle(page, base, opt))
        run.check("driver prints its summary", driver_runs)
    finally:
        if state.get("page"):
            state["page"].close()
        browser.close()
        for sv in servers:
            stop(sv)
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (run.passed, run.failed))
    return 0 if run.failed == 0 else 1


def measure_battle(page, base, opt):
    """Frame times of a battle at phone size: the game's own STATS lines over some seconds."""
    page.goto(base + "?play&stats")
    page.wait_for("typeof Module !== 'undefined' && Module.zulFirstFrameMs !== undefined", opt.timeout, "the page")
    time.sleep(12.0)
    stats = [t for t in page.lines() if t.startswith("STATS ")]
    if not stats:
        raise RuntimeError("no STATS lines")
    return " | ".join(s[:160] for s in stats[-3:])


if __name__ == "__main__":
    sys.exit(main())
