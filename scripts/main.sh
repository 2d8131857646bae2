#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
build/orbivane render -o planet.png
build/orbivane animate -o planet-spin.webp --frames 36 --size 160x160 --fps 18 --cloud-turns 1 --quality 80
