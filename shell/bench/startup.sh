#!/usr/bin/env bash
# Start-up time of the three programs, side by side: from starting the process until its first
# window is mapped on the display. Goals: Belvane <= 1.0 s, kestova and harlune <= 0.3 s.
# Usage: shell/bench/startup.sh [BUILD_DIR] [RUNS]   (runs itself under Xvfb when no display is set)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$build" "$runs"
fi
export NO_AT_BRIDGE=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 SDL_AUDIODRIVER=dummy

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Settings and recent files of these runs stay in the temporary folder.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cp -r "$root/examples/profile" "$work/profile"

# Seconds from start until a mapped window whose name begins with $1; the rest is the command.
measure() {
  local name="$1"; shift
  local start end pid
  start=$(date +%s.%N)
  ( cd "$work" && exec "$@" ) >/dev/null 2>&1 &
  pid=$!
  local id
  for _ in $(seq 1 2000); do
    for id in $(xwininfo -root -tree 2>/dev/null | grep "\"$name[^\"]*\": (" | awk '{print $1}'); do
      if xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
        end=$(date +%s.%N)
        break 2
      fi
    done
    sleep 0.005
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -z "${end:-}" ]; then echo "timeout"; return; fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

row() {
  local label="$1" goal="$2"; shift 2
  local times=() t
  for _ in $(seq 1 "$runs"); do
    t=$(measure "$@")
    times+=("$t")
  done
  local sorted median
  sorted=$(printf "%s\n" "${times[@]}" | sort -n)
  median=$(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")
  printf "%-28s median %6s s  goal %s s  runs: %s\n" "$label" "$median" "$goal" "${times[*]}"
}

echo "start to first window, $runs runs each"
row "belvane (empty)" 1.0 "Belvane" "$build/bin/belvane"
row "belvane device.ev" 1.0 "Belvane" "$build/bin/belvane" "$work/profile/device.ev"
row "kestova" 0.3 "DE-Davozuvova" "$build/bin/kestova"
row "harlune" 0.3 "harlune" "$build/bin/harlune"
