#!/usr/bin/env bash
# Converting one minute of 44.1 kHz 16-bit stereo into 8-bit mono at 16000
# per second: harlune-cli convert beside sox doing the same work (remix to
# mono, high-quality rate change, 8-bit unsigned with dither), normalised and
# not. Prints the median of RUNS runs for each.
#
#   packer/bench/convert-vs-sox.sh [BUILD_DIR] [RUNS]
set -euo pipefail

build=${1:-build}
runs=${2:-7}
cli=$build/bin/harlune-cli
[ -x "$cli" ] || { echo "no $cli: build harlune-cli first" >&2; exit 2; }
command -v sox >/dev/null || { echo "sox is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Two tones and a little noise, different on each channel.
sox -q -n -r 44100 -b 16 -c 2 "$work/minute.wav" synth 60 sine 440 sine 660 synth 60 pinknoise mix gain -6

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

ours_norm=$(median_seconds "$cli" convert "$work/minute.wav" "$work/ours.wav" --rate 16000)
sox_norm=$(median_seconds sox --norm=-0.14 "$work/minute.wav" -r 16000 -c 1 -b 8 -e unsigned-integer "$work/sox.wav")
ours_plain=$(median_seconds "$cli" convert "$work/minute.wav" "$work/ours.wav" --rate 16000 --no-normalize)
sox_plain=$(median_seconds sox "$work/minute.wav" -r 16000 -c 1 -b 8 -e unsigned-integer "$work/sox.wav")

echo "1 min of 44.1 kHz 16-bit stereo to 8-bit mono 16000/s; median of $runs runs, seconds wall/processor"
printf '%-16s %14s %14s\n' "" "harlune-cli" "sox"
printf '%-16s %14s %14s\n' "normalised" "$ours_norm" "$sox_norm"
printf '%-16s %14s %14s\n' "not normalised" "$ours_plain" "$sox_plain"
echo "output sizes: harlune $(stat -c %s "$work/ours.wav") bytes, sox $(stat -c %s "$work/sox.wav") bytes"
