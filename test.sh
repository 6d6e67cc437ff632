#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build (with
# the windowed tests under Xvfb), the libraries under ASan+UBSan, and the fuzzers
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
suite_install_packages

jobs=$(nproc)
export NO_AT_BRIDGE=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 SDL_AUDIODRIVER=dummy

echo "== build"
suite_build build
echo "== tests"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (ASan + UBSan)"
suite_build build-san -DSUITE_GUI=OFF -DSUITE_BENCH=OFF -DSUITE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j "$jobs"

echo "== fuzzing (bounded)"
CXX=clang++ suite_build build-fuzz -DSUITE_GUI=OFF -DSUITE_BENCH=OFF -DSUITE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build-fuzz --output-on-failure

echo "== all tests passed"
