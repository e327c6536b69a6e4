#!/usr/bin/env bash
# Speed of the headless fast autoplay: stages per second of real time for a fresh run, split into
# the campaign's worlds 5 to 10 and the end-game loop, and the battle simulator's share of the
# time (instruction counts from callgrind, which are repeatable on a busy machine, unlike timings).
# Worlds 5 to 10 are a few hundred stages, a few hundredths of a second: one run times them
# poorly, so the whole run is repeated RUNS times (each from a fresh save) and the median of each
# figure is printed after the single runs.
#   bench/autoplay_rate.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
build=${1:-build}
secs=${2:-10}
runs=${3:-5}
bin="$build/zultanks"
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT

# Every progress line is timed as it arrives (the game flushes each line), so the run splits into
# the campaign's worlds 5 to 10 (from the first line with the best stage in world 5 to the first
# with the last stage beaten) and the end-game loop after it.
python3 - "$bin" "$secs" "$user" "$runs" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time
binary, secs, user, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def one_run():
    shutil.rmtree(user, ignore_errors=True)
    os.makedirs(user)
    env = dict(os.environ, ZUL_USER_DIR=user)
    t0 = time.monotonic()
    proc = subprocess.Popen([binary, "--headless", f"--autotest={secs}", "--seed=1"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, env=env)
    marks = []  # (seconds, stages, best world, best stage label)
    summary = None
    for line in proc.stdout:
        now = time.monotonic() - t0
        m = re.match(r"\s+stage (\d+): at \S+ best=(\d+)-(\d+) ", line)
        if m:
            marks.append((now, int(m.group(1)), int(m.group(2)), m.group(2) + "-" + m.group(3)))
        if line.startswith("AUTOTEST"):
            summary = (now, int(re.search(r" stages=(\d+) ", line).group(1)))
    proc.wait()
    t1 = time.monotonic() - t0
    if summary is None:
        sys.exit("no AUTOTEST line")
    out = {"all": (summary[1], t1)}
    last = max((m[3] for m in marks), key=lambda b: tuple(map(int, b.split("-"))), default=None)
    w5 = next((m for m in marks if m[2] >= 5), None)
    end = next((m for m in marks if m[3] == last), None)
    if w5 and end and end[0] > w5[0]:
        out["w5"] = (end[1] - w5[1], end[0] - w5[0])
        if summary[0] > end[0]:
            out["end"] = (summary[1] - end[1], summary[0] - end[0], last)
    return out

results = []
for r in range(runs):
    res = one_run()
    results.append(res)
    n, t = res["all"]
    line = f"run {r + 1}: {n} stages in {t:.2f} s = {n / t:,.0f} stages/s"
    if "w5" in res:
        line += f"; worlds 5-10: {res['w5'][0]} in {res['w5'][1]:.3f} s = {res['w5'][0] / res['w5'][1]:,.0f}/s"
    if "end" in res:
        line += f"; end-game loop at {res['end'][2]}: {res['end'][0] / res['end'][1]:,.0f}/s"
    print(line)

def median_rate(key):
    rates = [res[key][0] / res[key][1] for res in results if key in res]
    return statistics.median(rates) if rates else None

print(f"fast autoplay (median of {runs} runs, one core): {median_rate('all'):,.0f} stages/s")
w5 = median_rate("w5")
print(f"  worlds 5-10: {w5:,.0f} stages/s" if w5 else "  worlds 5-10: not reached in these runs (give more seconds)")
end = median_rate("end")
print(f"  end-game loop: {end:,.0f} stages/s" if end else "  end-game loop: not reached in these runs (give more seconds)")
PY

if command -v valgrind >/dev/null 2>&1 && command -v callgrind_annotate >/dev/null 2>&1; then
  rm -rf "$user"/*
  out="$user/callgrind.out"
  ZUL_USER_DIR="$user" valgrind --tool=callgrind --callgrind-out-file="$out" "$bin" --headless --autotest=3 --seed=1 \
    >/dev/null 2>&1 || true
  callgrind_annotate --inclusive=yes "$out" 2>/dev/null | python3 -c '
import re, sys
total = None; sim = 0
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+)\s+\(.*?\)\s+(PROGRAM TOTALS)", line) or re.match(r"\s*([\d,]+)\s+(PROGRAM TOTALS)", line)
    if m and total is None:
        total = int(m.group(1).replace(",", "")); continue
    m = re.match(r"\s*([\d,]+)\s.*BattleSim::simulate\(", line)
    if m: sim = max(sim, int(m.group(1).replace(",", "")))
if total:
    print(f"battle simulator share of the instructions: {100.0 * sim / total:.1f} %")
'
fi
