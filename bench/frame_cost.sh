#!/usr/bin/env bash
# What the windowed game costs the machine: it runs off-screen (a real GL context, no screen)
# for a fixed number of seconds of battle with the autoplay driver, in normal mode and with the
# battery saver, and reports processor seconds per minute of play, frames run and drawn, and
# the time from start to the first menu frame (a --menushot run). Side by side, one run.
#   bench/frame_cost.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
secs=${2:-30}
bin="$build/zultanks"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# Prints the FRAMES line of one run in its own user folder; $1 is the mode, the rest arguments.
run() {
  local mode=$1
  shift
  local user="$root/$mode-$RANDOM"
  mkdir -p "$user"
  if [ "$mode" = saver ]; then echo '{"battery_saver": true}' >"$user/settings.json"; fi
  ZUL_USER_DIR="$user" "$bin" --frame-report "$@" 2>/dev/null | grep '^FRAMES'
}

field() { sed -E "s/.* $1=([^ ]+).*/\1/" <<<"$2"; }

printf '%-14s %14s %10s %10s %10s %16s\n' mode "cpu_s/min" frames drawn fps "first_menu_ms"
for mode in normal saver; do
  battle=$(run "$mode" --autotest="$secs" --seed=1)
  menu=$(run "$mode" --menushot="$root/menu-$mode.png")
  cpu=$(field cpu_s "$battle")
  frames=$(field run "$battle")
  drawn=$(field drawn "$battle")
  first=$(field first_frame_ms "$menu")
  python3 - "$mode" "$cpu" "$frames" "$drawn" "$first" "$secs" <<'PY'
import sys
mode, cpu, frames, drawn, first, secs = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], float(sys.argv[6])
print(f"{mode:<14} {cpu * 60.0 / secs:14.1f} {frames:10d} {drawn:10d} {frames / secs:10.1f} {first:>16}")
PY
done
