#!/usr/bin/env bash
# Cross-builds the Windows module Orbivane.8bf and the test host with Debian's
# mingw-w64 (posix threads), for x86_64 and i686 (or the architectures named).
# The generators are built for this machine first (in build-tools/ unless
# ORBIVANE_HOST_TOOLS names a build folder that has them).
#   bash scripts/build-windows.sh [x86_64] [i686]
# Writes build-windows-x86_64/Orbivane.8bf and build-windows-i686/Orbivane.8bf.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
architectures=("$@")
[ ${#architectures[@]} -eq 0 ] && architectures=(x86_64 i686)

if [ -n "${ORBIVANE_HOST_TOOLS:-}" ]; then
  tools=$ORBIVANE_HOST_TOOLS
  for tool in gen_resources gen_builtin_maps gen_artwork; do
    if [ ! -x "$tools/tools/$tool" ]; then
      echo "build-windows.sh: ORBIVANE_HOST_TOOLS=$tools has no tools/$tool (it needs gen_resources," \
        "gen_builtin_maps and gen_artwork)" >&2
      exit 1
    fi
  done
else
  tools=$PWD/build-tools
  cmake -S . -B "$tools" -G Ninja -DORBIVANE_BENCH=OFF >/dev/null
  cmake --build "$tools" --target gen_resources gen_builtin_maps gen_artwork
fi
for arch in "${architectures[@]}"; do
  case $arch in
    x86_64 | i686) ;;
    *) echo "build-windows.sh: unknown architecture '$arch' (x86_64 or i686)" >&2; exit 2 ;;
  esac
  dir=build-windows-$arch
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-$arch.cmake" \
    -DORBIVANE_HOST_TOOLS="$tools" >/dev/null
  cmake --build "$dir"
  echo "$dir/Orbivane.8bf"
done
