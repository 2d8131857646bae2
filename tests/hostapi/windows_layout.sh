#!/usr/bin/env bash
# The record layout on Windows: tests/hostapi/record_layout_check.cpp compiled
# by mingw-w64 for x86_64 and i686 (the compile itself checks every row) and
# run under Wine where this machine can run it.
#   windows_layout.sh SOURCE_DIR WORK_DIR
# Exit 77 (skipped) without the mingw-w64 compilers.
set -euo pipefail
source_dir=$1
work=$2
mkdir -p "$work"
for arch in x86_64 i686; do
    if ! command -v "$arch-w64-mingw32-g++-posix" >/dev/null; then
        echo "skipped: $arch-w64-mingw32-g++-posix is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

export WINEDEBUG=-all WINEPREFIX="$work/wine-prefix"
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wine32=$(command -v wine || echo /usr/lib/wine/wine)
for arch in x86_64 i686; do
    exe="$work/record_layout_check-$arch.exe"
    flags=(-std=c++20 -O1 -static -I"$source_dir")
    [ "$arch" = i686 ] && flags+=(-msse2 -mfpmath=sse)
    "$arch-w64-mingw32-g++-posix" "${flags[@]}" -o "$exe" "$source_dir/tests/hostapi/record_layout_check.cpp"
    echo "$arch: compiled, every row holds"
    runner=$wine64
    [ "$arch" = i686 ] && runner=$wine32
    if [ ! -x "$runner" ]; then
        echo "$arch: not run ($runner is not installed)"
        continue
    fi
    # A kernel without 32-bit support cannot start the 32-bit Wine loader at all.
    set +e
    output=$("$runner" "$exe" 2>&1)
    status=$?
    set -e
    if [ "$status" -eq 126 ] && [ "$arch" = i686 ]; then
        echo "$arch: not run (this kernel cannot run 32-bit programs: $output)"
        continue
    fi
    echo "$output" | tr -d '\r'
    [ "$status" -eq 0 ] || { echo "$arch: the layout check failed under Wine (exit $status)"; exit 1; }
done
