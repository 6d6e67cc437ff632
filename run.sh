#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
suite_install_packages
suite_build build

# Compile the bundled example profile with the command-line compiler, then show
# the compiled profile it wrote: the title, a zero byte, the event table and code.
build/compiler/belvane-cli compile examples/profile/device.ev
od -A d -t x1 examples/profile/device.evc
