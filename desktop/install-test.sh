#!/usr/bin/env bash
# install-test.sh BUILD "PROGRAMS" "WINDOWED": installs BUILD into a temp prefix
# and checks that every file lands where the desktop looks for it.
set -euo pipefail
build=$1
read -r -a programs <<< "${2//;/ }"
read -r -a windowed <<< "${3//;/ }"
# A prefix with a blank, which the desktop files' Exec= must quote.
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix="$top/my apps"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
expect() { [ -e "$prefix/$1" ] || fail "missing $1"; }

cmake --install "$build" --prefix "$prefix" > "$top/install.log" 2>&1 || { cat "$top/install.log"; exit 1; }

# The programs share one folder, so Belvane and harlune find kestova beside themselves.
for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not an installed program"
done

for program in "${windowed[@]}"; do
  desktop=share/applications/$program.desktop
  if [ -e "$prefix/$desktop" ]; then
    desktop-file-validate "$prefix/$desktop" || fail "$desktop does not validate"
    # The installed program by its full path: the prefix's bin need not be on PATH.
    exec_line=$(sed -n 's/^Exec=//p' "$prefix/$desktop")
    [[ "$exec_line" == "\"$prefix/bin/$program\""* ]] || fail "$desktop runs '$exec_line', not $prefix/bin/$program"
  else
    fail "missing $desktop"
  fi
  expect "share/icons/hicolor/scalable/apps/$program.svg"
  for size in 16 32 48 64 128 256; do
    png=share/icons/hicolor/${size}x${size}/apps/$program.png
    expect "$png"
    if [ -e "$prefix/$png" ]; then
      # PNG header: width and height big-endian at offsets 16 and 20.
      dims=$(od -A n -t u1 -j 16 -N 8 "$prefix/$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
      [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
    fi
  done
done

if [ ${#windowed[@]} -gt 0 ]; then
  expect share/mime/packages/belvane-suite.xml
  # The MIME database the install refreshed: a profile opens in Belvane, a
  # compiled profile and a sound container in kestova.
  if command -v update-mime-database > /dev/null; then
    for glob in "application/x-belvane-profile:\*.ev" "application/x-belvane-compiled:\*.evc" \
                "application/x-harlune-sounds:\*.psnd"; do
      grep -q ":$glob\$" "$prefix/share/mime/globs2" || fail "globs2 lacks $glob"
    done
  fi
  # What a file manager sees with the prefix on its search paths.
  if command -v gio > /dev/null && [ ${#windowed[@]} -eq 3 ]; then
    mkdir "$prefix/files"
    printf 'A {1}\r\n' > "$prefix/files/dev.ev"
    printf 'title\0\x81\x05\xff' > "$prefix/files/dev.evc"
    printf 'psnd\0\x01\x02' > "$prefix/files/sounds.psnd"
    for pair in "dev.ev application/x-belvane-profile belvane.desktop" \
                "dev.evc application/x-belvane-compiled kestova.desktop" \
                "sounds.psnd application/x-harlune-sounds kestova.desktop"; do
      read -r file type app <<< "$pair"
      found=$(XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$prefix/home" \
              gio info -a standard::content-type "$prefix/files/$file" | sed -n 's/.*content-type: //p')
      [ "$found" = "$type" ] || fail "$file is seen as '$found', not $type"
      # PATH without the prefix's bin, as in the session after an install into ~/.local.
      default=$(PATH=/usr/bin:/bin XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$prefix/home" \
                gio mime "$type" | sed -n 1p)
      [[ "$default" == *": $app" ]] || fail "$type opens with '$default', not $app"
    done
  fi
  if [[ " ${windowed[*]} " == *" belvane "* ]]; then
    grep -qx "MimeType=application/x-belvane-profile;" "$prefix/share/applications/belvane.desktop" ||
      fail "belvane.desktop does not open profiles"
  fi
  if [[ " ${windowed[*]} " == *" kestova "* ]]; then
    grep -qx "MimeType=application/x-belvane-compiled;application/x-harlune-sounds;" \
      "$prefix/share/applications/kestova.desktop" || fail "kestova.desktop does not open .evc and .psnd"
  fi
fi

[ $failed -eq 0 ] && echo "installed and checked under $prefix"
exit $failed
