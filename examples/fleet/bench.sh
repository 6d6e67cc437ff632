#!/usr/bin/env bash
# Figures for the command-line path: belvane-cli set --compile beside compile alone (whole
# processes, the example profile), 100 rows of the fleet recipe without transfers, and dump
# of compiled profiles up to the largest the compiler writes (linear: time per MB).
#   bench.sh [BIN_DIR]
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=${1:-$here/../../build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s%N; }
ms() { echo "scale=2; ($2 - $1) / 1000000 / ${3:-1}" | bc; }

cp -R "$here/../profile" "$work/p"
runs=50
t0=$(now)
for i in $(seq $runs); do "$bin/belvane-cli" compile "$work/p/device.ev" 2>/dev/null; done
t1=$(now)
for i in $(seq $runs); do "$bin/belvane-cli" set "$work/p/device.ev" --compile VOLUME=$((i % 8)) LOCK_TIME=$((2000 + i)) 2>/dev/null; done
t2=$(now)
echo "compile alone:        $(ms "$t0" "$t1" $runs) ms per process (goal for set --compile: 20)"
echo "set --compile:        $(ms "$t1" "$t2" $runs) ms per process"

{
    echo "site,VOLUME,NIGHT_VOLUME,LOCK_TIME,NIGHT_MODE,addresses"
    for i in $(seq 100); do echo "site-$i,$((i % 8)),$((i % 3)),$((1000 + i)),$((i % 2)),$i"; done
} > "$work/sites.csv"
t0=$(now)
SUITE_BIN=$bin "$here/fleet.sh" --no-program --out "$work/out" "$work/sites.csv" > /dev/null
t1=$(now)
echo "100 rows, no transfers: $(ms "$t0" "$t1") ms (goal: 3000)"

# The largest compiled profile: strings of one shared macro body up to the code image's bound.
for mb in 4 8 15; do
    {
        printf 'BIG {"'
        head -c $((1024 * 1024)) /dev/zero | tr '\0' 'x'
        printf '"}\r\n'
        for i in $(seq $mb); do printf 'BIG\r\n'; done
    } > "$work/big$mb.ev"
    "$bin/belvane-cli" compile "$work/big$mb.ev" 2>/dev/null
    size=$(wc -c < "$work/big$mb.evc")
    t0=$(now)
    "$bin/belvane-cli" dump "$work/big$mb.evc" > /dev/null
    t1=$(now)
    echo "dump of $size bytes:   $(ms "$t0" "$t1") ms"
done
# The most instructions a file of that size holds: two-byte numbers.
{
    printf 'N {'
    for i in $(seq 4096); do printf '7 '; done
    printf '}\r\n'
    for i in $(seq 1900); do printf 'N\r\n'; done
} > "$work/many.ev"
"$bin/belvane-cli" compile "$work/many.ev" 2>/dev/null || true
if [ -f "$work/many.evc" ]; then
    size=$(wc -c < "$work/many.evc")
    t0=$(now)
    lines=$("$bin/belvane-cli" dump --events 0 --width 2 "$work/many.evc" | wc -l)
    t1=$(now)
    echo "dump of $size bytes, $lines lines: $(ms "$t0" "$t1") ms"
fi
