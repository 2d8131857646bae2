#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build -DORBIVANE_REQUIRE_GIMP=ON
ctest --test-dir build --output-on-failure -j2
