#!/usr/bin/env bash
# Runs the fleet recipe against kestova-devsim with a device per address of sites.csv and
# checks each device's image against a compile of its row's values made apart from the
# recipe (values written with sed, then belvane-cli compile). A row with a refused value
# must program nothing.
#   test_fleet.sh BIN_DIR
set -u
bin=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d) || exit 1
sim=
cleanup() { [ -n "$sim" ] && kill "$sim" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

devices=()
for a in 1 2 3 5 7 9 11; do devices+=(--device "address=$a,name=Dev$a"); done
mkdir -p "$work/images"
"$bin/kestova-devsim" --link "$work/port" --output-dir "$work/images" --seconds 120 "${devices[@]}" &
sim=$!
for _ in $(seq 500); do [ -e "$work/port" ] && break; sleep 0.01; done
[ -e "$work/port" ] || fail "the simulator made no link"

export SUITE_BIN=$bin
"$here/fleet.sh" --port "$work/port" --out "$work/out" "$here/sites.csv" > "$work/summary.tsv" 2> "$work/stderr" \
    || fail "the recipe failed: $(cat "$work/summary.tsv" "$work/stderr")"
[ "$(head -1 "$work/summary.tsv")" = $'site\taddress\tname\tstatus\tresult\tbytes\tseconds' ] \
    || fail "summary header: $(head -1 "$work/summary.tsv")"
[ "$(tail -n +2 "$work/summary.tsv" | cut -f4 | sort | uniq -c | tr -s ' ')" = " 6 ok" ] \
    || fail "not six devices programmed: $(cat "$work/summary.tsv")"

# Each row compiled apart and compared with what its devices received.
IFS=, read -r -a header < "$here/sites.csv"
tail -n +2 "$here/sites.csv" | while IFS=, read -r -a fields; do
    site=${fields[0]}
    check=$work/check/$site
    mkdir -p "$check" && cp -R "$here/../profile/." "$check/"
    addresses=
    for i in "${!header[@]}"; do
        name=${header[$i]}
        case $name in
            site) ;;
            addresses) addresses=${fields[$i]} ;;
            *) sed -i "s/^$name {[^}]*}/$name {${fields[$i]}}/" "$check/device.ev" ;;
        esac
    done
    grep -q "^VOLUME {${fields[1]}}" "$check/device.ev" || fail "$site: the separate edit did not take"
    "$bin/belvane-cli" compile "$check/device.ev" 2>/dev/null || fail "$site: the separate compile failed"
    for a in $addresses; do
        image=$work/images/device-$a.img
        for _ in $(seq 500); do [ -e "$image" ] && break; sleep 0.01; done
        cmp "$image" "$check/device.evc" || fail "$site: device $a holds another image"
    done
    cmp -s "$work/out/$site/device.evc" "$check/device.evc" || fail "$site: the recipe's own compile differs"
done || exit 1

# A refused value programs nothing and fails the run, naming the site.
printf 'site,VOLUME,addresses\nBad,5/6,11\n' > "$work/bad.csv"
"$here/fleet.sh" --port "$work/port" --out "$work/out" "$work/bad.csv" > "$work/bad.tsv" 2> "$work/bad.err" \
    && fail "a refused value passed"
grep -q $'^Bad\t-\t-\tfailed\tset --compile failed' "$work/bad.tsv" || fail "bad row: $(cat "$work/bad.tsv")"
grep -q "VOLUME: the value holds characters" "$work/bad.err" || fail "no reason given: $(cat "$work/bad.err")"
[ ! -e "$work/images/device-11.img" ] || fail "device 11 was programmed"
echo "fleet recipe: ok"
