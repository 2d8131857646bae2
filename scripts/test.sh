#!/usr/bin/env bash
# Installs what is missing, builds (the Windows module too, with the generators
# of this build), and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build -DORBIVANE_REQUIRE_GIMP=ON
ORBIVANE_HOST_TOOLS=$PWD/build bash scripts/build-windows.sh
ctest --test-dir build --output-on-failure -j2
