#!/usr/bin/env bash
# A host nobody here wrote: the pspiHost engine (tests/windows/pspihost)
# under Wine lists the Windows module from its resources, loads it, runs About,
# and runs Execute on an RGB image. With no editor in the Windows build,
# Execute ends with the module's error and the image stays as it was.
#   pspi_host.sh SOURCE_DIR WORK_DIR PSPIHOST_DIR
# Exit 77 (skipped) when no Windows build or no Wine can run one.
set -euo pipefail
source_dir=$1
work=$2
pspihost=$3
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
declare -A folder=([x86_64]=win64 [i686]=win32)
ran=0
for arch in x86_64 i686; do
    build=$source_dir/build-windows-$arch
    if [ ! -f "$build/Orbivane.8bf" ] || [ ! -f "$build/pspi-driver.exe" ]; then
        echo "$arch: not run (no build-windows-$arch; scripts/build-windows.sh makes it)"
        continue
    fi
    loader=$(wine_for $arch)
    if [ -z "$loader" ]; then
        echo "$arch: not run ($(wine_missing_reason $arch))"
        continue
    fi
    if [ ! -f "$pspihost/${folder[$arch]}/pspiHost.dll" ]; then
        echo "$arch: not run (no $pspihost/${folder[$arch]}/pspiHost.dll)"
        continue
    fi
    rm -rf "filters-$arch" && mkdir "filters-$arch"
    cp "$build/Orbivane.8bf" "filters-$arch/"
    set +e
    output=$(timeout 300 "$loader" "$build/pspi-driver.exe" "$pspihost/${folder[$arch]}/pspiHost.dll" \
        "$PWD/filters-$arch" "$PWD/filters-$arch/Orbivane.8bf" 2>&1 | tr -d '\r')
    status=$?
    set -e
    echo "$output" | sed "s/^/$arch: /"
    expect() {
        if ! grep -qF -- "$1" <<<"$output"; then
            echo "$arch: FAILED: expected \"$1\""
            exit 1
        fi
    }
    [ "$status" -eq 0 ] || { echo "$arch: FAILED: the driver ended with $status (a crash or a hang)"; exit 1; }
    expect 'listed: category "Tarnwick", name "Orbivane...", entry "PluginMain"'
    expect "load: 0"
    expect "set image: 0"
    expect "about: 0"
    expect "Orbivane: the editor is not available in this build"
    # pspiHost's code for a filter that ended with an error of its own (not 6, a crash it caught).
    expect "execute: 5"
    expect "image: untouched"
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
