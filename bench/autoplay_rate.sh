#!/usr/bin/env bash
# Speed of the headless fast autoplay: stages per second of real time for a fresh run, and the
# battle simulator's share of that time (instruction counts from callgrind, which are repeatable
# on a busy machine, unlike timings).
#   bench/autoplay_rate.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
secs=${2:-10}
bin="$build/zultanks"
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT

start=$(date +%s.%N)
line=$(ZUL_USER_DIR="$user" "$bin" --headless --autotest="$secs" --seed=1 2>/dev/null | grep '^AUTOTEST')
end=$(date +%s.%N)
stages=$(sed -E 's/.* stages=([0-9]+) .*/\1/' <<<"$line")
python3 - "$stages" "$start" "$end" <<'PY'
import sys
stages, t0, t1 = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
print(f"fast autoplay: {stages} stages in {t1 - t0:.2f} s of real time = {stages / (t1 - t0):,.0f} stages/s (one core)")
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
