#!/usr/bin/env bash
# Start-up time of the three programs, side by side, in seconds from starting the process:
#  - until its first window is mapped on the display;
#  - for Belvane with the example profile also until the profile's form page is shown (the view
#    chooses its first editor 500 ms after it is created), seen as the line that Belvane writes to
#    stderr when BELVANE_REPORT_FORM_SHOWN is set: the form page has loaded and been filled.
# Goals: Belvane to the first page shown <= 1.0 s, kestova and harlune to their window <= 0.3 s.
# The times come from startup_probe (build target startup_probe), which waits for the X server's
# map events and the program's stderr instead of polling, so it takes no CPU from the program.
# Usage: shell/bench/startup.sh [BUILD_DIR] [RUNS]   (runs itself under Xvfb when no display is set)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-7}"
probe="$build/shell/startup_probe"
if [ ! -x "$probe" ]; then
  echo "missing $probe: cmake --build $build --target startup_probe belvane kestova harlune" >&2
  exit 1
fi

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

# The median and the spread of the numbers on stdin ("timeout" counts as missing).
summary() {
  sort -n | awk '$1 != "timeout" { v[n++] = $1 } END {
    if (n == 0) { printf "all timed out"; exit }
    m = (n % 2) ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2
    printf "median %6.3f s  min %6.3f  max %6.3f  (%d runs)", m, v[0], v[n - 1], n }'
}

# row LABEL GOAL WHAT PROBE-ARGS...: WHAT is "window" or "line" of the probe's answer.
row() {
  local label="$1" goal="$2" what="$3"; shift 3
  local times=()
  for _ in $(seq 1 "$runs"); do
    times+=("$(cd "$work" && "$probe" "$@" | awk -v w="$what" '$1 == w { print $2 }')")
  done
  printf "%-34s %s  goal %s s\n" "$label" "$(printf "%s\n" "${times[@]}" | summary)" "$goal"
  printf "%-34s runs: %s\n" "" "${times[*]}"
}

echo "start-up, $runs runs each; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
row "belvane (empty): window" 1.0 window Belvane "$build/bin/belvane"
row "belvane device.ev: window" 1.0 window Belvane "$build/bin/belvane" "$work/profile/device.ev"
BELVANE_REPORT_FORM_SHOWN=1 row "belvane device.ev: form shown" 1.0 line --line "belvane: form shown" \
  Belvane "$build/bin/belvane" "$work/profile/device.ev"
row "kestova: window" 0.3 window DE-Davozuvova "$build/bin/kestova"
row "harlune: window" 0.3 window harlune "$build/bin/harlune"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
