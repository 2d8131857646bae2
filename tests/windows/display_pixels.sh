#!/usr/bin/env bash
# The test host's display-pixels service on Windows, where the platform context
# is a device context: the check program (tests/hostapi/display_pixels_check.cpp)
# built for each architecture draws its cases into a memory device context
# under Wine. Every case must come out as on Linux, and the clip case besides.
#   display_pixels.sh SOURCE_DIR WORK_DIR
# Exit 77 (skipped) when no Windows build or no Wine can run one.
set -euo pipefail
source_dir=$1
work=$2
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
ran=0
for arch in x86_64 i686; do
    loader=$(runnable_build "$source_dir" $arch display-pixels-check.exe) || continue
    status=0
    # Into a file first: a pipe would wait for the Wine server, which keeps it open.
    "$loader" "$source_dir/build-windows-$arch/display-pixels-check.exe" >"$arch.out" 2>&1 || status=$?
    output=$(tr -d '\r' <"$arch.out" | grep -v "^wine: \|fixme:" || true)
    echo "$output" | sed "s/^/$arch: /"
    [ "$status" -eq 0 ] || { echo "$arch: FAILED: the check ended with $status"; exit 1; }
    grep -q "^the context's clip: ok" <<<"$output" || { echo "$arch: FAILED: no clip case"; exit 1; }
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
