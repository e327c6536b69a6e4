#!/usr/bin/env bash
# Regenerates every model, sound, interface symbol and the studio badge from our own
# generators, then checks every output listed in tools/assets/manifest.txt.
# Needs the tools that `make assets-deps` installs (Blender, oggenc/oggdec, rsvg-convert)
# plus g++ and assimp's headers (part of the normal build dependencies) for the model check.
# Running it twice gives the same files.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
HERE=tools/assets

# Debian's python3 has the packages the generators rely on; fall back to the one on PATH.
PY=/usr/bin/python3
[ -x "$PY" ] || PY="$(command -v python3)"

missing=()
for tool in blender oggenc oggdec rsvg-convert g++ pkg-config; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "make_all.sh: missing tools: ${missing[*]} (run: make assets-deps)" >&2
  exit 1
fi
if ! pkg-config --exists assimp; then
  echo "make_all.sh: assimp's headers are missing (run: make deps)" >&2
  exit 1
fi

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Runs one Blender model script, passing on only its progress lines; a Python error fails.
blender_run() {
  local script="$1" out="$2" log="$TMP/blender.log"
  if ! blender -b --factory-startup --python-exit-code 1 -P "$HERE/blender/$script" -- "$out" >"$log" 2>&1; then
    cat "$log" >&2
    echo "make_all.sh: $script failed" >&2
    exit 1
  fi
  grep '^model ' "$log" || true
}

echo "== sounds"
"$PY" "$HERE/make_sfx.py" assets/sfx
echo "== interface symbols and badge"
"$PY" "$HERE/make_symbols.py" assets/ui addons/vemo_core/brand/korveth_512.png
echo "== models"
blender_run build_tanks.py assets/models/q_tanks
blender_run build_nature.py assets/models/q_nature
blender_run build_props.py assets/models/q_props
blender_run build_icons.py assets/models/q_icons

echo "== checks"
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -o "$TMP/check_models" "$HERE/check_models.cpp" $(pkg-config --cflags --libs assimp)
"$PY" "$HERE/check_outputs.py" "$TMP/check_models" "$ROOT"
