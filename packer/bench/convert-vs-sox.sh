#!/usr/bin/env bash
# Converting 44.1 kHz 16-bit stereo into 8-bit mono at 16000 per second:
# harlune-cli convert beside sox doing the same work (remix to mono,
# high-quality rate change, 8-bit unsigned with dither), normalised and not.
# Prints the median time of RUNS runs on one minute of sound, with the ratio
# harlune/sox for each, then the peak resident memory of one run on 1 minute
# and on MINUTES minutes of sound, with its time (the converter streams: its
# memory must not grow with the length).
#
#   packer/bench/convert-vs-sox.sh [BUILD_DIR] [RUNS] [MINUTES]
set -euo pipefail

build=${1:-build}
runs=${2:-7}
minutes=${3:-60}
cli=$build/bin/harlune-cli
[ -x "$cli" ] || { echo "no $cli: build harlune-cli first" >&2; exit 2; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Two tones and a little noise, different on each channel.
make_input() { # SECONDS FILE
  sox -q -n -r 44100 -b 16 -c 2 "$2" synth "$1" sine 440 sine 660 synth "$1" pinknoise mix gain -6
}
make_input 60 "$work/minute.wav"

# ours|theirs INPUT [OPTIONS]: prints the command line of one conversion.
ours() { printf '%s\0' "$cli" convert "$1" "$work/ours.wav" --rate 16000 "${@:2}"; }
theirs() { printf '%s\0' sox "${@:2}" "$1" -r 16000 -c 1 -b 8 -e unsigned-integer "$work/sox.wav"; }
# run ours|theirs INPUT [OPTIONS]: runs that conversion.
run() { local cmd; mapfile -d '' cmd < <("$@"); "${cmd[@]}"; }

# median_seconds CMD...: runs CMD $runs times; prints the median wall-clock
# time and the median processor time (user + system), in seconds.
median_seconds() {
  local wall=() cpu=() line
  local TIMEFORMAT='%R %U %S'
  for _ in $(seq "$runs"); do
    line=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    wall+=("${line%% *}")
    cpu+=("$(awk '{ print $2 + $3 }' <<<"$line")")
  done
  local median='{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
  printf '%s/%s' "$(printf '%s\n' "${wall[@]}" | sort -g | awk "$median")" \
    "$(printf '%s\n' "${cpu[@]}" | sort -g | awk "$median")"
}

# ratio A B: the ratio of the wall-clock parts of two "wall/processor" times.
ratio() { awk -v a="${1%%/*}" -v b="${2%%/*}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# peak ours|theirs INPUT [OPTIONS]: peak resident memory of one run in MB, and
# its wall-clock time in seconds.
peak() {
  local cmd
  mapfile -d '' cmd < <("$@")
  /usr/bin/time -f '%M %e' -o "$work/peak" "${cmd[@]}" >/dev/null 2>&1
  awk '{ printf "%.1f MB %6.2f s", $1 / 1024, $2 }' "$work/peak"
}

ours_norm=$(median_seconds run ours "$work/minute.wav")
sox_norm=$(median_seconds run theirs "$work/minute.wav" --norm=-0.14)
ours_plain=$(median_seconds run ours "$work/minute.wav" --no-normalize)
sox_plain=$(median_seconds run theirs "$work/minute.wav")

echo "1 min of 44.1 kHz 16-bit stereo to 8-bit mono 16000/s; median of $runs runs, seconds wall/processor"
printf '%-16s %14s %14s %16s\n' "" "harlune-cli" "sox" "harlune/sox"
printf '%-16s %14s %14s %16s\n' "normalised" "$ours_norm" "$sox_norm" "$(ratio "$ours_norm" "$sox_norm")"
printf '%-16s %14s %14s %16s\n' "not normalised" "$ours_plain" "$sox_plain" "$(ratio "$ours_plain" "$sox_plain")"
echo "output sizes: harlune $(stat -c %s "$work/ours.wav") bytes, sox $(stat -c %s "$work/sox.wav") bytes"

echo
make_input $((minutes * 60)) "$work/long.wav"
echo "peak resident memory and wall-clock time of one run each"
printf '%-24s %20s %20s\n' "" "harlune-cli" "sox"
for input in minute long; do
  label=$([ "$input" = minute ] && echo "1 min" || echo "$minutes min")
  printf '%-24s %20s %20s\n' "$label, normalised" \
    "$(peak ours "$work/$input.wav")" "$(peak theirs "$work/$input.wav" --norm=-0.14)"
  printf '%-24s %20s %20s\n' "$label, not normalised" \
    "$(peak ours "$work/$input.wav" --no-normalize)" "$(peak theirs "$work/$input.wav")"
done
