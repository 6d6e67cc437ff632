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
ms() { awk -v a="$1" -v b="$2" -v n="${3:-1}" 'BEGIN { printf "%.2f", (b - a) / 1e6 / n }'; }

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

# The largest compiled profiles: as many one-instruction lines as a file can hold (the number
# 7 is two bytes of text and two of code), up to the bound on profile files (16 MiB).
for mb in 2 4 8 16; do
    pairs=$((mb * 1024 * 1024 / 2 - 8))
    head -c $((pairs * 2)) /dev/zero | tr '\0' '7' | sed 's/../7 /g' > "$work/big$mb.ev"
    "$bin/belvane-cli" compile "$work/big$mb.ev" > /dev/null 2>&1 || { echo "big$mb.ev does not compile"; continue; }
    size=$(wc -c < "$work/big$mb.evc")
    t0=$(now)
    lines=$("$bin/belvane-cli" dump --events 0 --width 2 "$work/big$mb.evc" | wc -l)
    t1=$(now)
    echo "dump of $size bytes ($lines lines): $(ms "$t0" "$t1") ms"
done
