#!/usr/bin/env bash
# Rewrites tests/golden/render_hashes.txt from the current build's renders.
# Only for an intended change of pixels: say which cases changed and why in the commit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
ORBIVANE_UPDATE_GOLDEN=1 build/tests/orbivane_cli_tests --gtest_filter='GoldenRenders.*'
ORBIVANE_UPDATE_GOLDEN=1 build/tests/orbivane_frame_tests --gtest_filter='GoldenRenders.*'
git --no-pager diff --stat -- tests/golden/render_hashes.txt || true
