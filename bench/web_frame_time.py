#!/usr/bin/env python3
"""Battle frame time of the browser build in headless Chromium (SwiftShader) as a phone.

The page runs a battle (?play&stats&frame-report&seed=1) in a 360x640 CSS viewport at device
scale 3 (a 1080x1920 drawing buffer) for each graphics setting, each in a fresh browser profile
whose settings.json is written first. An injected script records every animation-frame tick and
whether the page drew (WebGL draw calls) since the previous tick; after a warm-up the intervals
between drawn frames over the measured stretch give the median, p90 and the number drawn.

  python3 bench/web_frame_time.py --dir build-web [--configs auto,high,low,saver]
      [--seconds 25] [--warmup 5] [--shots DIR] [--label NAME]

--dir is a built page: its site/ folder (served by web/serve.py) or, for an older build without
one, the folder holding index.html (served as plain files). --configs default is the new build's
graphics choices and the battery saver; "default" leaves the settings untouched (an older build).
"""
import argparse
import functools
import http.server
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import web_test  # noqa: E402  (Browser, Page, serve, find_chromium)

CSS_W, CSS_H, SCALE = 360, 640, 3

# Records (timestamp, draw calls since the previous tick) per animation frame.
PROBE = r"""
(() => {
  window.__zulTicks = [];
  window.__zulDraws = 0;
  const names = ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced', 'drawRangeElements'];
  const get = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attrs) {
    const c = get.call(this, type, attrs);
    if (c && /webgl/.test(String(type)) && !c.__zulCounted) {
      c.__zulCounted = true;
      for (const n of names) {
        const f = c[n];
        if (typeof f === 'function') c[n] = function () { window.__zulDraws++; return f.apply(this, arguments); };
      }
    }
    return c;
  };
  const tick = (t) => {
    window.__zulTicks.push([t, window.__zulDraws]);
    window.__zulDraws = 0;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
})();
"""

CONFIGS = {
    "default": None,
    "auto": {"graphics": "auto"},
    "high": {"graphics": "high"},
    "low": {"graphics": "low"},
    "saver": {"graphics": "auto", "battery_saver": True},
}


def serve_dir(directory):
    if os.path.isfile(os.path.join(directory, "site", "index.html")):
        return web_test.serve(os.path.join(directory, "site"))
    handler = functools.partial(_Quiet, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def percentile(values, p):
    s = sorted(values)
    if not s:
        return float("nan")
    k = (len(s) - 1) * p
    lo = int(k)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)


def measure(browser, base, name, opt):
    context = browser.send("Target.createBrowserContext")["browserContextId"]
    page = web_test.Page(browser, context)
    try:
        page.cmd("Emulation.setDeviceMetricsOverride",
                 {"width": CSS_W, "height": CSS_H, "deviceScaleFactor": SCALE, "mobile": True})
        ready = "typeof Module !== 'undefined' && Module.zulFirstFrameMs !== undefined"
        settings = CONFIGS[name]
        if settings is not None:
            # A first load makes the user folder; the settings file is written into it and copied
            # to the browser's storage, so that the next load starts with it.
            page.goto(base)
            page.wait_for(ready, opt.timeout, "the first page")
            page.eval("new Promise(r => { FS.writeFile('/user/settings.json', %s); "
                      "FS.syncfs(false, e => r(String(e || 'ok'))); })" % json.dumps(json.dumps(settings)))
        page.cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
        page.goto(base + "?play&stats&frame-report&seed=1")
        page.wait_for(ready, opt.timeout, "the battle page")
        size = page.eval("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        time.sleep(opt.warmup)
        t0 = page.eval("performance.now()")
        time.sleep(opt.seconds)
        t1 = page.eval("performance.now()")
        ticks = page.eval("window.__zulTicks")
        shot = page.screenshot() if opt.shots else None
        stats = [t for t in page.lines() if t.startswith("STATS ")]
        errors = page.errors()
    finally:
        page.close()
        try:
            browser.send("Target.disposeBrowserContext", {"browserContextId": context})
        except Exception:
            pass
    inside = [(t, d) for t, d in ticks if t0 <= t <= t1]
    drawn = [t for t, d in inside if d > 0]
    intervals = [b - a for a, b in zip(drawn, drawn[1:])]
    ticks_in = [t for t, _ in inside]
    tick_intervals = [b - a for a, b in zip(ticks_in, ticks_in[1:])]
    if shot:
        os.makedirs(opt.shots, exist_ok=True)
        with open(os.path.join(opt.shots, "%s%s.png" % (opt.label + "-" if opt.label else "", name)), "wb") as f:
            f.write(shot)
    return {
        "config": (opt.label + ":" if opt.label else "") + name,
        "buffer": "%dx%d" % tuple(size) if size else "?",
        "seconds": (t1 - t0) / 1000.0,
        "drawn": len(drawn),
        "ticks": len(inside),
        "median_ms": statistics.median(intervals) if intervals else float("nan"),
        "p90_ms": percentile(intervals, 0.9),
        "tick_median_ms": statistics.median(tick_intervals) if tick_intervals else float("nan"),
        "stats": stats[-1] if stats else "",
        "errors": errors[:2],
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default="build-web")
    ap.add_argument("--configs", default="auto,high,low,saver")
    ap.add_argument("--seconds", type=float, default=25.0)
    ap.add_argument("--warmup", type=float, default=5.0)
    ap.add_argument("--timeout", type=float, default=180.0)
    ap.add_argument("--shots", default="")
    ap.add_argument("--label", default="")
    opt = ap.parse_args()
    names = [n for n in opt.configs.split(",") if n]
    for n in names:
        if n not in CONFIGS:
            print("unknown configuration %r (known: %s)" % (n, ", ".join(CONFIGS)))
            return 2
    chromium = web_test.find_chromium()
    if not chromium:
        print("no chromium on PATH")
        return 1
    work = tempfile.mkdtemp(prefix="zul_web_frames_")
    server = serve_dir(opt.dir)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    browser = web_test.Browser(chromium, os.path.join(work, "profile"), os.path.join(work, "chromium.log"))
    try:
        for n in names:
            r = measure(browser, base, n, opt)
            print("WEBFRAMES config=%s buffer=%s seconds=%.1f drawn=%d ticks=%d median_ms=%.1f p90_ms=%.1f "
                  "tick_median_ms=%.1f" % (r["config"], r["buffer"], r["seconds"], r["drawn"], r["ticks"],
                                           r["median_ms"], r["p90_ms"], r["tick_median_ms"]), flush=True)
            if r["stats"]:
                print("  last " + r["stats"], flush=True)
            for e in r["errors"]:
                print("  console error: " + e[:200], flush=True)
    finally:
        browser.close()
        web_test.stop(server)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
