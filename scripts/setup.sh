#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the suite.
# Sourced by run.sh and test.sh; needs nothing but bash and apt.
set -euo pipefail

SUITE_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-dev libsdl2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core fonts-urw-base35 openbox xdotool x11-xkb-utils
  desktop-file-utils shared-mime-info libglib2.0-bin dpkg-dev file lintian jq
  clang libclang-rt-14-dev
  libsndfile1-dev libsoxr-dev sox
  neovim
)

suite_install_packages() {
  local missing=()
  local p
  for p in "${SUITE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "error: not root and no sudo; install these packages first: ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# suite_build DIR [cmake options...]: configure once, then build.
suite_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir"
}
