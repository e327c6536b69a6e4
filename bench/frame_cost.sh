#!/usr/bin/env bash
# What the windowed game costs the machine: it runs off-screen (a real GL context, no screen)
# for a fixed number of seconds of battle with the autoplay driver, in normal mode and with the
# battery saver, and reports processor seconds per minute of play, frames run and drawn, the
# quality the run ended at, processor seconds per minute of an idle menu (the game left on its
# menu, stopped by a signal), and the time from start to the first menu frame (a --menushot
# run); start-up's processor time is taken off both. Side by side, one run; the last line is
# the battery saver's share of normal's battle cost.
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
  ZUL_USER_DIR="$user" "$bin" --frame-report "$@" 2>/dev/null | grep '^FRAMES' || true
}

# The same for a run stopped after $2 seconds (the idle menu: no mode ends it by itself).
run_for() {
  local mode=$1 t=$2
  shift 2
  local user="$root/$mode-$RANDOM"
  mkdir -p "$user"
  if [ "$mode" = saver ]; then echo '{"battery_saver": true}' >"$user/settings.json"; fi
  ZUL_USER_DIR="$user" timeout -s TERM "$t" "$bin" --frame-report "$@" 2>/dev/null | grep '^FRAMES' || true
}

field() { sed -E "s/.* $1=([^ ]+).*/\1/" <<<"$2"; }

printf '%-8s %14s %8s %8s %8s %12s %14s %14s\n' mode "battle_cpu/min" frames drawn fps quality "menu_cpu/min" "first_menu_ms"
results=()
for mode in normal saver; do
  menu=$(run "$mode" --menushot="$root/menu-$mode.png")
  battle=$(run "$mode" --autotest="$secs" --seed=1)
  idle=$(run_for "$mode" "$secs")
  line=$(python3 - "$mode" "$battle" "$menu" "$idle" "$secs" <<'PY'
import re, sys
mode, battle, menu, idle, secs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5])
def f(line, k, d="0"):
    m = re.search(r"(?:^| )" + k + r"=([^ ]+)", line)
    return m.group(1) if m else d
start = float(f(menu, "cpu_s"))
battle_min = (float(f(battle, "cpu_s")) - start) * 60.0 / secs
menu_min = (float(f(idle, "cpu_s")) - start) * 60.0 / secs
frames, drawn = int(f(battle, "run")), int(f(battle, "drawn"))
print(f"{mode:<8} {battle_min:14.1f} {frames:8d} {drawn:8d} {frames / secs:8.1f} {f(battle, 'quality', '?'):>12} "
      f"{menu_min:14.1f} {f(menu, 'first_frame_ms', '?'):>14}")
PY
)
  echo "$line"
  results+=("$(awk '{print $2}' <<<"$line")")
done
python3 -c "import sys; n, s = float(sys.argv[1]), float(sys.argv[2]); print(f'battery saver / normal (battle): {s / n:.2f}' if n > 0 else 'n/a')" "${results[0]}" "${results[1]}"
