#!/usr/bin/env bash
# The editor's artwork in the Windows module against Qt's on Linux: every
# picture at scale 1 and 2 as the Windows view decodes it
# (tests/windows/artwork_check.cpp) must be the bytes tools/gen_artwork draws
# here, and the two must list the same pictures at the same sizes.
#   artwork.sh SOURCE_DIR WORK_DIR GEN_ARTWORK
# Exit 77 (skipped) when no Windows build or no Wine can run one.
set -euo pipefail
source_dir=$1
work=$2
gen_artwork=$3
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
# The prefix (over a gigabyte) is made for this run and removed after it, unless it is one the
# caller named; so are the pictures when every one matched.
if [ -z "${ORBIVANE_WINE_PREFIX:-}" ]; then trap 'wine_end_session; rm -rf "$WINEPREFIX"' EXIT; fi
rm -rf linux && mkdir linux
"$gen_artwork" --pictures linux >linux.txt
echo "$(wc -l <linux.txt) pictures drawn here"
ran=0
for arch in x86_64 i686; do
    loader=$(runnable_build "$source_dir" $arch artwork-check.exe) || continue
    rm -rf "$arch" && mkdir "$arch"
    "$loader" "$source_dir/build-windows-$arch/artwork-check.exe" "$arch" 2>&1 | tr -d '\r' | grep -v '^wine: ' \
        >"$arch.txt" || true
    if grep -q '^FAILED' "$arch.txt" || ! diff linux.txt "$arch.txt"; then
        echo "$arch: FAILED: the Windows module's artwork is not the list drawn here (above, or:)"
        grep '^FAILED' "$arch.txt" || true
        exit 1
    fi
    if ! diff -r --brief linux "$arch"; then
        echo "$arch: FAILED: pictures above differ from the ones drawn here"
        exit 1
    fi
    echo "$arch: every picture at both scales is the bytes drawn here"
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
rm -rf linux x86_64 i686
