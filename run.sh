#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
suite_install_packages
suite_build build

# With a display, open the bundled example profile in the Belvane window. Without
# one, compile it with the command-line compiler, then show the compiled profile it
# wrote: the title, a zero byte, the event table and code.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/bin/belvane examples/profile/device.ev
else
  build/bin/belvane-cli compile examples/profile/device.ev
  od -A d -t x1 examples/profile/device.evc
fi
