#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
suite_install_packages
suite_build build

# Compile the bundled example profile with the command-line compiler.
build/compiler/belvane-cli compile examples/profile/device.ev
