#!/usr/bin/env bash
# How fast the game starts: medians of several launches of each binary named (side by side when
# there are two, e.g. a build before and after a change).
#   headless    --headless --autotest=0: launch to the first frame, and the whole process
#   window      --menushot: launch to the first picture (the sky-coloured frame the window shows
#               before anything loads) and to the first full menu frame, with a warm shader
#               cache of the GL driver (a private cache folder, filled by one launch first)
#   cold        the same with the GL driver's shader cache off
# The window runs use $DISPLAY when it is set (e.g. an Xvfb display), else SDL's off-screen
# driver. The STARTUP line of --frame-report gives the step times (kit, data, save, display,
# renderer, scene) printed as medians too.
#   bench/startup.sh [RUNS] BINARY [BINARY...]      (default: 7 runs of build/zultanks)
set -euo pipefail
runs=7
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  runs=$1
  shift
fi
bins=("$@")
[ ${#bins[@]} -gt 0 ] || bins=(build/zultanks)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export SDL_AUDIODRIVER=dummy
[ -n "${DISPLAY:-}" ] || export SDL_VIDEODRIVER=offscreen

# The value of one key=value field of a line ("-" when absent).
field() {
  local v
  v=$(grep -oE "(^| )$1=[^ ]+" <<<"$2" | head -1 | sed -E 's/.*=//') || true
  echo "${v:--}"
}

median() { python3 -c 'import sys,statistics as s; v=[float(x) for x in sys.argv[1:] if x not in ("-","-1")]; print(f"{s.median(v):.0f}" if v else "-")' "$@"; }

# One launch with the environment of the array `envs`; prints the STARTUP and FRAMES lines and,
# last, the process's wall time in ms.
launch() {
  local user=$1
  shift
  local t0 t1 out
  t0=$(date +%s%N)
  out=$(env "${envs[@]}" ZUL_USER_DIR="$user" "$@" --frame-report 2>/dev/null | grep -E '^(STARTUP|FRAMES)' || true)
  t1=$(date +%s%N)
  printf '%s\nWALL ms=%d\n' "$out" $(((t1 - t0) / 1000000))
}

report() {
  local bin=$1 mode=$2
  local user="$root/user-$RANDOM"
  local cache="$root/cache-$RANDOM"
  mkdir -p "$user" "$cache"
  local -a first=() wall=() shown=() menu=() data=() scene=() renderer=()
  local args=(--headless --autotest=0)
  local -a envs=()
  case $mode in
    window) envs=(MESA_SHADER_CACHE_DIR="$cache") ;;
    cold) envs=(MESA_SHADER_CACHE_DISABLE=true) ;;
  esac
  [ "$mode" = headless ] || args=(--menushot="$root/menu.png")
  # One launch fills the shader cache (and the system's file cache) before the measured ones.
  launch "$user" "$bin" "${args[@]}" >/dev/null
  for ((i = 0; i < runs; i++)); do
    local out
    out=$(launch "$user" "$bin" "${args[@]}")
    local st fr
    st=$(grep '^STARTUP' <<<"$out" || true)
    fr=$(grep '^FRAMES' <<<"$out" || true)
    wall+=("$(field ms "$(grep '^WALL' <<<"$out")")")
    first+=("$(field first_run_ms "$st")")
    shown+=("$(field display_ms "$st")")
    menu+=("$(field first_frame_ms "$fr")")
    data+=("$(field data_ms "$st")")
    scene+=("$(field scene_ms "$st")")
    renderer+=("$(field renderer_ms "$st")")
  done
  if [ "$mode" = headless ]; then
    printf '%-28s %-9s first_frame_ms=%-6s process_ms=%-6s data_ms=%-5s scene_ms=%s\n' "$bin" "$mode" \
      "$(median "${first[@]}")" "$(median "${wall[@]}")" "$(median "${data[@]}")" "$(median "${scene[@]}")"
  else
    printf '%-28s %-9s first_picture_ms=%-6s menu_drawn_ms=%-6s renderer_ms=%-5s scene_ms=%s\n' "$bin" "$mode" \
      "$(median "${shown[@]}")" "$(median "${menu[@]}")" "$(median "${renderer[@]}")" "$(median "${scene[@]}")"
  fi
}

echo "medians of $runs launches; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for mode in headless window cold; do
  for bin in "${bins[@]}"; do report "$bin" "$mode"; done
done
