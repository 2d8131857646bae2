#!/usr/bin/env bash
# A host nobody here wrote: the pspiHost engine (tests/windows/pspihost)
# under Wine lists the Windows module from its resources, loads it, runs About,
# and runs Execute on an RGB image, which shows the editor.
# Each architecture runs twice:
#  - without a desktop (no display): the module can show no window, so About's
#    text and the editor's absence go to standard error, Execute ends with the
#    module's error and the image stays as it was;
#  - on the virtual display the test runs on (DISPLAY): the driver gives its
#    own window as the host's, About is a window owned by it (xdotool presses
#    Return), and so is the editor, which Escape cancels: Execute ends with
#    the cancel, the image untouched; nothing of theirs goes to standard error.
#    Screenshots: WORK_DIR/ARCH-about.png and WORK_DIR/ARCH-editor.png.
#   pspi_host.sh SOURCE_DIR WORK_DIR PSPIHOST_DIR
# Exit 77 (skipped) when no Windows build or no Wine can run one.
set -euo pipefail
source_dir=$1
work=$2
pspihost=$3
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
source "$source_dir/tests/windows/message_window.sh"
declare -A folder=([x86_64]=win64 [i686]=win32)
version=$(sed -n 's/^project(Orbivane VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
ran=0
for arch in x86_64 i686; do
    build=$source_dir/build-windows-$arch
    loader=$(runnable_build "$source_dir" $arch Orbivane.8bf pspi-driver.exe window-probe.exe) || continue
    if [ ! -f "$pspihost/${folder[$arch]}/pspiHost.dll" ]; then
        echo "$arch: not run (no $pspihost/${folder[$arch]}/pspiHost.dll)"
        continue
    fi
    rm -rf "filters-$arch" && mkdir "filters-$arch"
    cp "$build/Orbivane.8bf" "filters-$arch/"
    driver=("$loader" "$build/pspi-driver.exe" "$pspihost/${folder[$arch]}/pspiHost.dll" "$PWD/filters-$arch"
        "$PWD/filters-$arch/Orbivane.8bf")
    expect() {
        if ! grep -qF -- "$2" <<<"$1"; then
            echo "$arch: FAILED: expected \"$2\""
            exit 1
        fi
    }
    refuse() {
        if grep -qF -- "$2" <<<"$1"; then
            echo "$arch: FAILED: did not expect \"$2\""
            exit 1
        fi
    }
    common() {
        expect "$1" 'listed: category "Tarnwick", name "Orbivane...", entry "PluginMain"'
        expect "$1" "load: 0"
        expect "$1" "set image: 0"
        expect "$1" "about: 0"
    }

    echo "$arch: without a desktop"
    wine_end_session
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "${driver[@]}" >"driver-$arch-no-desktop.out" 2>&1
    status=$?
    set -e
    output=$(wine_output "driver-$arch-no-desktop.out")
    echo "$output" | sed "s/^/$arch: /"
    [ "$status" -eq 0 ] || { echo "$arch: FAILED: the driver ended with $status (a crash or a hang)"; exit 1; }
    common "$output"
    # pspiHost's code for a filter that ended with an error of its own (not 6, a crash it caught).
    expect "$output" "execute: 5"
    expect "$output" "image: untouched"
    expect "$output" "host window: none"
    expect "$output" "About: Orbivane renders procedural planets"
    expect "$output" "Orbivane: no desktop: the editor's window cannot be shown in this session"
    wine_end_session

    if [ -z "${DISPLAY:-}" ]; then
        echo "$arch: the windows not driven (no DISPLAY: ctest runs this on a virtual display)"
        ran=$((ran + 1))
        continue
    fi
    echo "$arch: on the display"
    wine_frames_of_its_own "$loader"
    timeout 300 "${driver[@]}" >"driver-$arch.out" 2>&1 &
    driver_pid=$!
    set +e
    answer_message_window "$loader" "$build/window-probe.exe" About "$PWD/$arch-about.png" "$arch-about.txt"
    about_status=$?
    answer_message_window "$loader" "$build/window-probe.exe" Orbivane "$PWD/$arch-editor.png" "$arch-editor.txt" \
        Escape
    editor_status=$?
    # A window that never showed or never closed would keep the driver waiting: it ends now.
    [ "$about_status" -eq 0 ] && [ "$editor_status" -eq 0 ] || kill $driver_pid 2>/dev/null
    wait $driver_pid
    status=$?
    set -e
    about=$(cat "$arch-about.txt")
    editor=$(cat "$arch-editor.txt")
    output=$(wine_output "driver-$arch.out")
    echo "$about" | sed "s/^/$arch: /"
    echo "$editor" | sed "s/^/$arch: /"
    echo "$output" | sed "s/^/$arch: /"
    [ "$about_status" -eq 0 ] || { echo "$arch: FAILED: About showed no window that Return closes"; exit 1; }
    [ "$editor_status" -eq 0 ] || { echo "$arch: FAILED: the editor showed no window that Escape closes"; exit 1; }
    [ "$status" -eq 0 ] || { echo "$arch: FAILED: the driver ended with $status (a crash or a hang)"; exit 1; }
    expect "$about" 'window "About": owned by "pspiHost driver", which it disables'
    expect "$about" "text: \"Orbivane $version\""
    expect "$about" 'text: "Orbivane renders procedural planets'
    expect "$about" "button: \"Visit Tarnwick's website...\""
    refuse "$about" 'button: "OK"'
    expect "$editor" 'window "Orbivane": owned by "pspiHost driver", which it disables'
    expect "$editor" 'button: "OK" (default)'
    expect "$editor" 'button: "Cancel"'
    common "$output"
    expect "$output" "execute: 5"
    expect "$output" "image: untouched"
    expect "$output" "host window: shown"
    refuse "$output" "About: Orbivane renders"
    refuse "$output" "Orbivane: no desktop"
    wine_end_session
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
