#!/usr/bin/env bash
# The Windows platform pieces against the Linux ones, through the same check
# program (tests/windows/platform_check.cpp) built for both: satellite pictures
# into cloud masks (libgd and libjpeg here, the Windows Imaging Component
# there), downloads from a local server (libcurl here, WinINet there), atomic
# replacement of a file, the per-user folders, and the exports: GIF and JPEG
# pictures (libgd here, the Windows Imaging Component there) and layered
# documents. Every line must match. Then each side decodes the other's
# pictures, again with the same lines, and the documents must be the same bytes.
#   platform_pieces.sh SOURCE_DIR WORK_DIR LINUX_PLATFORM_CHECK
# Exit 77 (skipped) when no Windows build or no Wine can run one.
set -euo pipefail
source_dir=$1
work=$2
linux=$3
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
"$linux" --make-fixtures "$PWD"

# The fixture server runs while its standard input stays open.
coproc server { python3 "$source_dir/tests/clouds/http_fixture.py" "$PWD"; }
read -r port <&"${server[0]}"
server_input=${server[1]}
server_pid=$server_PID
trap 'exec {server_input}>&-; wait "$server_pid" || true' EXIT
url=http://127.0.0.1:$port

# checks SIDE PROGRAM...: SIDE names the exports it writes.
checks() {
    local side=$1
    shift
    local program=("$@")
    for picture in satellite.gif satellite.jpg; do "${program[@]}" --picture "$picture"; done
    for route in files/satellite.gif ok redirect missing short huge login; do
        rm -f "download-$route"
        echo -n "$route: "
        "${program[@]}" --download "$url/$route" "download-${route//\//-}" || true
    done
    "${program[@]}" --replace replaced.txt
    "${program[@]}" --folders
    rm -rf "exports-$side" "exports-$side".* "exports-$side"-*
    "${program[@]}" --encode-exports "exports-$side"
    "${program[@]}" --check-exports "exports-$side"
    "${program[@]}" --write-page "page-$side"
}

checks linux "$linux" >linux.txt
cat linux.txt
ran=0
for arch in x86_64 i686; do
    exe=$source_dir/build-windows-$arch/platform-check.exe
    loader=$(runnable_build "$source_dir" $arch platform-check.exe) || continue
    checks "$arch" "$loader" "$exe" 2>&1 | tr -d '\r' | grep -v '^wine: ' >"$arch.txt"
    if ! diff linux.txt "$arch.txt"; then
        echo "$arch: FAILED: the Windows pieces differ from the Linux ones (above)"
        exit 1
    fi
    # Each side's pictures decoded by the other's decoders, as they decode their own.
    "$linux" --check-exports "exports-$arch" >"$arch-on-linux.txt"
    "$loader" "$exe" --check-exports exports-linux 2>&1 | tr -d '\r' | grep -v '^wine: ' >"linux-on-$arch.txt"
    grep -A5 '^gif: ' linux.txt >linux-decoded.txt
    for crossed in "$arch-on-linux.txt" "linux-on-$arch.txt"; do
        if ! diff linux-decoded.txt "$crossed"; then
            echo "$arch: FAILED: $crossed: pictures decode differently on the other system (above)"
            exit 1
        fi
    done
    for depth in 8 16 32; do
        if ! cmp "exports-linux-$depth.psd" "exports-$arch-$depth.psd"; then
            echo "$arch: FAILED: the $depth-bit layered document differs from the one written on Linux"
            exit 1
        fi
    done
    echo "$arch: every check as on Linux, each side decodes the other's pictures alike, the documents are the same bytes"
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
