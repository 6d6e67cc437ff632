#!/usr/bin/env bash
# Configures and programs a whole fleet from a CSV of sites: for each row, a copy of the
# template profile folder gets the row's values (belvane-cli set --compile) and its
# compiled profile goes to the row's devices (kestova-cli program). One summary at the end.
#
#   fleet.sh --port PORT [--template DIR] [--profile NAME.ev] [--out DIR] [--no-program] SITES.csv
#
# SITES.csv: a header line, then one site a line; fields hold no commas. The column "site"
# names the site (and its folder under --out), "addresses" lists its device addresses
# separated by blanks; every other column is a macro of the profile and its value.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=${SUITE_BIN:-$here/../../build/bin}
belvane=${BELVANE_CLI:-$bin/belvane-cli}
kestova=${KESTOVA_CLI:-$bin/kestova-cli}
template=$here/../profile
profile=device.ev
out=./fleet-out
port=
program=1

usage() { echo "usage: fleet.sh --port PORT [--template DIR] [--profile NAME.ev] [--out DIR] [--no-program] SITES.csv" >&2; exit 2; }
while [ $# -gt 0 ]; do
    case $1 in
        --port) port=${2-}; shift 2 || usage ;;
        --template) template=${2-}; shift 2 || usage ;;
        --profile) profile=${2-}; shift 2 || usage ;;
        --out) out=${2-}; shift 2 || usage ;;
        --no-program) program=0; shift ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -eq 1 ] || usage
sites=$1
[ $program -eq 0 ] || [ -n "$port" ] || usage
[ -f "$template/$profile" ] || { echo "fleet.sh: no template profile $template/$profile" >&2; exit 2; }
mkdir -p "$out" || exit 2

summary=$(mktemp) || exit 2
trap 'rm -f "$summary"' EXIT
failed=0
header=
line_no=0
while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    line_no=$((line_no + 1))
    [ -n "$line" ] || continue
    IFS=, read -r -a fields <<< "$line"
    if [ -z "$header" ]; then
        header=("${fields[@]}")
        continue
    fi
    site= addresses= values=()
    for i in "${!header[@]}"; do
        case ${header[$i]} in
            site) site=${fields[$i]-} ;;
            addresses) addresses=${fields[$i]-} ;;
            *) values+=("${header[$i]}=${fields[$i]-}") ;;
        esac
    done
    if [ -z "$site" ] || [[ $site == */* ]] || [[ $site == .* ]]; then
        echo "fleet.sh: line $line_no: a site name is needed (no '/', not starting with '.')" >&2
        failed=1
        continue
    fi
    folder=$out/$site
    if [ -e "$folder" ]; then rm -rf "$folder" || { failed=1; continue; }; fi
    cp -R "$template" "$folder" || { failed=1; continue; }
    if ! "$belvane" set "$folder/$profile" --compile "${values[@]}" 2> "$folder/set.log"; then
        cat "$folder/set.log" >&2
        printf '%s\t-\t-\tfailed\tset --compile failed\t0\t0.00\n' "$site" >> "$summary"
        failed=1
        continue
    fi
    compiled=$folder/${profile%.*}.evc
    if [ $program -eq 0 ]; then
        printf '%s\t%s\t-\tcompiled\t%s\t-\t0.00\n' "$site" "${addresses// /,}" "${compiled##*/}" >> "$summary"
        continue
    fi
    # One table per site; its rows go to the summary under the site's name.
    "$kestova" program --port "$port" --address "${addresses// /,}" --summary "$compiled" > "$folder/program.tsv"
    status=$?
    [ $status -eq 0 ] || failed=1
    if [ $status -eq 2 ] || [ ! -s "$folder/program.tsv" ]; then
        printf '%s\t%s\t-\tfailed\tkestova-cli exit %d\t0\t0.00\n' "$site" "${addresses// /,}" $status >> "$summary"
        continue
    fi
    tail -n +2 "$folder/program.tsv" | sed "s/^/$(printf '%s' "$site" | sed 's/[&\\/]/\\&/g')\t/" >> "$summary"
done < "$sites"

printf 'site\taddress\tname\tstatus\tresult\tbytes\tseconds\n'
cat "$summary"
exit $failed
