#!/usr/bin/env bash
# package-test.sh BUILD: builds the Debian package of BUILD with cpack, unpacks it and checks its
# files, its desktop entries and its Depends, and that lintian finds no errors in it.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/belvane-suite_*.deb)
dpkg-deb -x "$deb" "$work/root"

for program in belvane belvane-cli kestova kestova-cli kestova-devsim harlune harlune-cli; do
  [ -x "$work/root/usr/bin/$program" ] || fail "usr/bin/$program is missing"
done
for program in belvane kestova harlune; do
  desktop=$work/root/usr/share/applications/$program.desktop
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  [[ "$exec_line" == "/usr/bin/$program"* ]] || fail "$program.desktop runs '$exec_line', not /usr/bin/$program"
  desktop-file-validate "$desktop" || fail "$program.desktop does not validate"
  for icon in scalable/apps/$program.svg 16x16/apps/$program.png 256x256/apps/$program.png; do
    [ -e "$work/root/usr/share/icons/hicolor/$icon" ] || fail "icon $icon is missing"
  done
done
[ -e "$work/root/usr/share/mime/packages/belvane-suite.xml" ] || fail "the MIME types are missing"
[ -e "$work/root/usr/share/doc/belvane-suite/copyright" ] || fail "the copyright file is missing"

# Worked out from the binaries: the toolkit, the web engine, SDL, libsndfile and soxr.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libwxgtk3.2-1 libwxgtk-webview3.2-1 libwebkit2gtk-4.0-37 libsdl2-2.0-0 \
               libsndfile1 libsoxr0; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = belvane-suite ] || fail "the package is not named belvane-suite"

if ! command -v lintian > /dev/null; then
  fail "lintian is not installed (scripts/setup.sh installs it)"
elif ! lintian --fail-on error "$deb" > "$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  fail "lintian reports errors"
fi

[ $failed -eq 0 ] && echo "packaged and checked: $(basename "$deb")"
exit $failed
