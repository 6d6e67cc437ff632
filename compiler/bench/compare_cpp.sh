#!/usr/bin/env bash
# Times `belvane-cli compile` against `cpp -P` on the same definitions and uses:
# a 256 KiB profile with about 16,000 uses of 600 macros whose bodies are about
# five tags, a third of them using another macro. Two profiles: plain, and with
# a counter in every macro body (C_autoincr_ here, __COUNTER__ for cpp).
#
# The editor compiles in its own process, so what counts is the work: each tool
# also runs on an empty input, and its median there (the start-up) is taken off
# its medians. All runs of one round follow each other, so a busy machine slows
# every tool alike. The CPU time (user + system) of each is printed as well.
#
#   compiler/bench/compare_cpp.sh [BELVANE_CLI] [RUNS]
set -euo pipefail

cli=${1:-$(dirname "$0")/../../build/bin/belvane-cli}
runs=${2:-15}
if [ ! -x "$cli" ]; then
  echo "error: no belvane-cli at $cli (build it, or pass its path)" >&2
  exit 2
fi
command -v cpp >/dev/null || { echo "error: cpp is not installed" >&2; exit 2; }

dir=$(mktemp -d)
trap '[ -n "${KEEP_BENCH_DIR:-}" ] || rm -rf "$dir"' EXIT

# The definitions in both syntaxes, then the same lines of uses in both files;
# the counted definitions end every body with a counter.
awk -v dir="$dir" 'BEGIN {
  srand(9)
  ops[0] = "+"; ops[1] = "-"; ops[2] = "*"; ops[3] = "&"; ops[4] = "|"
  print "C_autoincr_ {0}" > (dir "/counted_defs.ev")
  for (i = 0; i < 600; ++i) {
    a = int(rand() * 300); b = int(rand() * 65536)
    o = ops[i % 5]
    # Macros 400..599 use one of the plain ones, so expansions nest.
    if (i >= 400) body = "PARAM_" int(rand() * 400) " " o " " a " ( " b " )"
    else body = a " " o " " b " ( " i " )"
    printf "PARAM_%d { %s }\n", i, body > (dir "/plain_defs.ev")
    printf "#define PARAM_%d %s\n", i, body > (dir "/plain_defs.h")
    printf "PARAM_%d { %s C_autoincr_ }\n", i, body > (dir "/counted_defs.ev")
    printf "#define PARAM_%d %s __COUNTER__\n", i, body > (dir "/counted_defs.h")
  }
  n = 0
  while (n < 16000) {
    line = ""
    for (k = 0; k < 8 && n < 16000; ++k) {
      ++n
      line = line "PARAM_" int(rand() * 600) " " ops[int(rand() * 5)] " " int(rand() * 100) " "
    }
    print line > (dir "/uses")
  }
}'
for p in plain counted; do
  cat "$dir/${p}_defs.ev" "$dir/uses" > "$dir/$p.ev"
  cat "$dir/${p}_defs.h" "$dir/uses" > "$dir/$p.c"
done
: > "$dir/empty.ev"
: > "$dir/empty.c"

# All must succeed before they are timed.
for p in plain counted empty; do
  "$cli" compile "$dir/$p.ev" >/dev/null 2>"$dir/cli.err" || {
    echo "error: belvane-cli failed on the $p profile:" >&2
    cat "$dir/cli.err" >&2
    exit 1
  }
  cpp -P "$dir/$p.c" >/dev/null
done

# CPU time (user + system) of this shell's finished children so far, in
# microseconds, into CHILDREN_US; no process is started for it.
seconds_us() {  # 1m2.345s
  local m=${1%%m*} s=${1#*m}
  s=${s%s}
  local frac=${s#*.}000000
  REPLY=$(( (10#$m * 60 + 10#${s%.*}) * 1000000 + 10#${frac:0:6} ))
}
children_cpu() {
  local user system
  times > "$dir/times"
  { read -r _ _; read -r user system; } < "$dir/times"
  seconds_us "$user"
  CHILDREN_US=$REPLY
  seconds_us "$system"
  CHILDREN_US=$(( CHILDREN_US + REPLY ))
}
# Each run's wall time, all tools taking turns so that a busy machine slows each alike.
declare -A times cpu
for ((r = 0; r < runs; ++r)); do
  for p in plain counted empty; do
    t0=${EPOCHREALTIME/[.,]/}
    "$cli" compile "$dir/$p.ev" >/dev/null 2>&1
    t1=${EPOCHREALTIME/[.,]/}
    cpp -P "$dir/$p.c" >/dev/null 2>&1
    t2=${EPOCHREALTIME/[.,]/}
    times[cli_$p]+="$(( 10#$t1 - 10#$t0 )) "
    times[cpp_$p]+="$(( 10#$t2 - 10#$t1 )) "
  done
done
# The CPU time of each, steadier than the wall time when other work shares the
# machine: blocks of runs, taking turns, so that the clock ticks it is counted in
# (10 ms) fall on many runs.
block=$(( (runs + 4) / 5 ))
for ((r = 0; r < 5; ++r)); do
  for p in plain counted empty; do
    for tool in cli cpp; do
      children_cpu
      c0=$CHILDREN_US
      for ((k = 0; k < block; ++k)); do
        if [ $tool = cli ]; then
          "$cli" compile "$dir/$p.ev" >/dev/null 2>&1
        else
          cpp -P "$dir/$p.c" >/dev/null 2>&1
        fi
      done
      children_cpu
      cpu[${tool}_$p]=$(( ${cpu[${tool}_$p]:-0} + CHILDREN_US - c0 ))
    done
  done
done

median() { printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A med
for key in "${!times[@]}"; do
  med[$key]=$(median "${times[$key]}")
  cpu[$key]=$(( cpu[$key] / (5 * block) ))
done

ms() { awk -v t="$1" 'BEGIN { printf "%8.2f", t / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
work() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a - b : 0) }'; }

size=$(wc -c < "$dir/plain.ev")
echo "profile: $size bytes, 600 macros, 16000 uses; $runs runs each; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'start-up (empty input): belvane-cli %s ms, cpp %s ms\n' \
  "$(ms "${med[cli_empty]}")" "$(ms "${med[cpp_empty]}")"
printf '%-8s %14s %14s %14s %14s %7s %7s\n' profile "belvane-cli" "cpp -P" "cli work" "cpp work" ratio "work"
for p in plain counted; do
  cw=$(work "${med[cli_$p]}" "${med[cli_empty]}")
  pw=$(work "${med[cpp_$p]}" "${med[cpp_empty]}")
  printf '%-8s %11s ms %11s ms %11s ms %11s ms %7s %7s\n' "$p" "$(ms "${med[cli_$p]}")" \
    "$(ms "${med[cpp_$p]}")" "$(ms "$cw")" "$(ms "$pw")" "$(ratio "${med[cli_$p]}" "${med[cpp_$p]}")" \
    "$(ratio "$cw" "$pw")"
done
echo "CPU time per run (user + system; $(( 5 * block )) runs each), start-up taken off the same way:"
for p in plain counted; do
  cw=$(work "${cpu[cli_$p]}" "${cpu[cli_empty]}")
  pw=$(work "${cpu[cpp_$p]}" "${cpu[cpp_empty]}")
  printf '%-8s belvane-cli %s ms (work %s), cpp %s ms (work %s), work ratio %s\n' "$p" \
    "$(ms "${cpu[cli_$p]}")" "$(ms "$cw")" "$(ms "${cpu[cpp_$p]}")" "$(ms "$pw")" "$(ratio "$cw" "$pw")"
done
echo "goal: work ratio <= 0.50 for both profiles"
