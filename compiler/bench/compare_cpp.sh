#!/usr/bin/env bash
# Times `belvane-cli compile` against `cpp -P` on the same definitions and uses:
# a 256 KiB profile with about 16,000 uses of 600 macros whose bodies are about
# five tags, a third of them using another macro. Both run RUNS times, one after
# the other in each round, so a busy machine slows both alike; the medians and
# their ratio are printed, then the CPU time of each.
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

# The definitions in both syntaxes, then the same lines of uses in both files.
awk -v defs_ev="$dir/defs.ev" -v defs_h="$dir/defs.h" -v uses="$dir/uses" 'BEGIN {
  srand(9)
  ops[0] = "+"; ops[1] = "-"; ops[2] = "*"; ops[3] = "&"; ops[4] = "|"
  for (i = 0; i < 600; ++i) {
    a = int(rand() * 300); b = int(rand() * 65536)
    o = ops[i % 5]
    # Macros 400..599 use one of the plain ones, so expansions nest.
    if (i >= 400) body = "PARAM_" int(rand() * 400) " " o " " a " ( " b " )"
    else body = a " " o " " b " ( " i " )"
    printf "PARAM_%d { %s }\n", i, body > defs_ev
    printf "#define PARAM_%d %s\n", i, body > defs_h
  }
  n = 0
  while (n < 16000) {
    line = ""
    for (k = 0; k < 8 && n < 16000; ++k) {
      ++n
      line = line "PARAM_" int(rand() * 600) " " ops[int(rand() * 5)] " " int(rand() * 100) " "
    }
    print line > uses
  }
}'
cat "$dir/defs.ev" "$dir/uses" > "$dir/profile.ev"
cat "$dir/defs.h" "$dir/uses" > "$dir/profile.c"

# Both must succeed before they are timed.
"$cli" compile "$dir/profile.ev" >/dev/null 2>"$dir/cli.err" || {
  echo "error: belvane-cli failed:" >&2
  cat "$dir/cli.err" >&2
  exit 1
}
cpp -P "$dir/profile.c" >/dev/null

now() { date +%s%N; }
cli_times=()
cpp_times=()
for ((r = 0; r < runs; ++r)); do
  t0=$(now)
  "$cli" compile "$dir/profile.ev" >/dev/null 2>&1
  t1=$(now)
  cpp -P "$dir/profile.c" >/dev/null
  t2=$(now)
  cli_times+=($(( (t1 - t0) / 1000 )))
  cpp_times+=($(( (t2 - t1) / 1000 )))
done

# CPU time (user + system) of RUNS runs of a command, in ms per run: steadier
# than the wall time when other work shares the machine.
cpu_ms() {
  local line
  line=$( (for ((r = 0; r < runs; ++r)); do "$@" >/dev/null 2>&1; done; times) | tail -1)
  awk -v l="$line" -v n="$runs" 'BEGIN {
    split(l, t, " "); total = 0
    for (i = 1; i <= 2; ++i) { split(t[i], p, "m"); sub("s", "", p[2]); total += p[1] * 60 + p[2] }
    printf "%.2f", total * 1000 / n
  }'
}
cli_cpu=$(cpu_ms "$cli" compile "$dir/profile.ev")
cpp_cpu=$(cpu_ms cpp -P "$dir/profile.c")

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cli_us=$(median "${cli_times[@]}")
cpp_us=$(median "${cpp_times[@]}")
size=$(wc -c < "$dir/profile.ev")
echo "profile: $size bytes, 600 macros, 16000 uses; $runs runs each"
printf 'belvane-cli compile  median %8.2f ms\n' "$(awk -v t="$cli_us" 'BEGIN { print t / 1000 }')"
printf 'cpp -P               median %8.2f ms\n' "$(awk -v t="$cpp_us" 'BEGIN { print t / 1000 }')"
printf 'ratio                       %8.2f (goal <= 0.50)\n' "$(awk -v a="$cli_us" -v b="$cpp_us" 'BEGIN { print a / b }')"
printf 'CPU time per run: belvane-cli %s ms, cpp %s ms, ratio %s\n' "$cli_cpu" "$cpp_cpu" \
  "$(awk -v a="$cli_cpu" -v b="$cpp_cpu" 'BEGIN { printf "%.2f", a / b }')"
