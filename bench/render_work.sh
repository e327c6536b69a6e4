#!/usr/bin/env bash
# The pixel work of a battle frame: the windowed game runs off-screen (a real GL context, no
# screen) for a fixed stretch of battle (the autoplay driver, seed 1) at each quality level and
# frame size, and prints the driver's counts per drawn frame (fragment-shader invocations,
# samples written; n/a where the driver cannot count them), what the frame was drawn with, and
# the processor milliseconds per drawn frame (the run's processor time less a start-up run's).
#   bench/render_work.sh [BUILD_DIR] [SECONDS] [SIZES] [QUALITIES]
#   SIZES default "540x960 1080x1920", QUALITIES default "high auto low"
set -euo pipefail
build=${1:-build}
secs=${2:-20}
sizes=${3:-540x960 1080x1920}
qualities=${4:-high auto low}
bin="$build/zultanks"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true

# The FRAMES line of one run with the quality $1 in its own user folder; the rest are arguments.
run() {
  local quality=$1
  shift
  local user="$root/$quality-$RANDOM"
  mkdir -p "$user"
  echo "{\"graphics\": \"$quality\"}" >"$user/settings.json"
  ZUL_USER_DIR="$user" "$bin" --frame-report "$@" 2>/dev/null | grep '^FRAMES'
}

field() { sed -E "s/.* $1=([^ ]+).*/\1/" <<<"$2"; }

printf '%-10s %-7s %8s %6s %14s %14s %7s %6s %5s %12s\n' size quality quality_end drawn \
  fragments/frm samples/frm shadow scale msaa cpu_ms/frm
for size in $sizes; do
  for q in $qualities; do
    start=$(run "$q" --capture-size="$size" --menushot="$root/menu.png")
    battle=$(run "$q" --capture-size="$size" --autotest="$secs" --seed=1)
    python3 - "$size" "$q" "$battle" "$start" <<'PY'
import sys, re
size, q, battle, start = sys.argv[1:5]
def f(line, k):
    m = re.search(r"(?:^| )" + k + r"=([^ ]+)", line)
    return m.group(1) if m else "?"
def num(v):
    try:
        x = float(v)
        return f"{x / 1e6:.3f}M"
    except ValueError:
        return v
drawn = int(f(battle, "drawn"))
cpu = float(f(battle, "cpu_s")) - float(f(start, "cpu_s"))
ms = cpu * 1000.0 / drawn if drawn else float("nan")
print(f"{size:<10} {q:<7} {f(battle, 'quality'):>8} {drawn:6d} {num(f(battle, 'fragments_per_frame')):>14} "
      f"{num(f(battle, 'samples_per_frame')):>14} {f(battle, 'shadow_map'):>7} {f(battle, 'render_scale'):>6} "
      f"{f(battle, 'msaa'):>5} {ms:12.1f}")
PY
  done
done
