#!/usr/bin/env bash
# The Win32 cloud chooser under Wine, driven with xdotool on the virtual
# display the test runs on (DISPLAY): cloud-chooser-check.exe runs its sessions
# (see tests/windows/cloud_chooser_check.cpp) over fakes of the module, and
# this script does what a user would in each, reading where the controls are
# from the program's report of its windows:
#   cancel       the chooser's texts and states; Cancel
#   login        source 2, OK; the status window's progress; the login window's
#                user and hidden password typed, OK
#   failure      Try cache first; the reason in a message box, OK
#   cancel-wins  OK; Cancel in the status window while the download runs
#   update       Update this list; the new source checked; Import picture...,
#                a picture typed into the file dialog
# Screenshots: WORK_DIR/ARCH-chooser.png, -login.png, -failure.png,
# -status.png, -updated.png, -import.png.
#   cloud_chooser.sh SOURCE_DIR WORK_DIR
# Exit 77 (skipped) without a display, xdotool, a Windows build or Wine.
set -euo pipefail
source_dir=$1
work=$2
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
source "$source_dir/tests/windows/message_window.sh"
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "not run: no DISPLAY or no xdotool (ctest runs this on a virtual display)"
    exit 77
fi
printf 'GIF89a' >sat.gif
picture="Z:$(pwd | sed 's|/|\\|g')\\sat.gif"

# Says what failed (on standard error: it may run inside a command substitution) and stops.
fail() {
    {
        echo "$arch: $step: FAILED: $*"
        echo "--- the windows as last reported:"
        tail -40 "$report" 2>/dev/null || true
        echo "--- the program's output:"
        wine_output "$arch.out"
    } >&2
    kill "$pid" 2>/dev/null || true
    exit 1
}

# The last report of the window TITLE in the current session.
block() {
    awk -v title="window \"$1\"" '
        /^session / { text = ""; inside = 0; next }
        /^window / { inside = index($0, title) == 1; if (inside) text = $0 "\n"; next }
        inside { text = text $0 "\n" }
        END { printf "%s", text }' "$report"
}

# Waits (30 s at most) until the report says the session began.
session() {
    step=$1
    for i in $(seq 1 300); do
        grep -qx "session $step" "$report" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the session did not begin"
}

# Waits (30 s at most) until window TITLE reports a line with TEXT; prints that line.
await() {
    local line
    for i in $(seq 1 300); do
        line=$(block "$1" | grep -F -- "$2" | head -1 || true)
        [ -n "$line" ] && { echo "$line"; return 0; }
        sleep 0.1
    done
    fail "no \"$2\" in window \"$1\""
}

# Clicks the control of window TITLE whose line starts with TEXT.
click() {
    local line
    line=$(await "$1" "  $2")
    local at=${line##* at }
    xdotool mousemove "${at%,*}" "${at#*,}" click 1
    sleep 0.3
}

refuse() { ! block "$1" | grep -qF -- "$2" || fail "did not expect \"$2\" in window \"$1\""; }

# The display with the windows of these titles pasted over it.
shot() {
    local name=$1 title windows=()
    shift
    for title in "$@"; do
        windows+=($(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true))
    done
    display_shot "$arch-$name.png" "${windows[@]}"
}

ran=0
for arch in x86_64 i686; do
    loader=$(runnable_build "$source_dir" $arch cloud-chooser-check.exe) || continue
    wine_end_session
    wine_frames_of_its_own "$loader"
    report=$PWD/$arch-report.txt
    rm -f "$report"
    step=start
    timeout 120 "$loader" "$source_dir/build-windows-$arch/cloud-chooser-check.exe" "$report" >"$arch.out" 2>&1 &
    pid=$!

    session cancel
    await "Choose clouds" 'button "Cancel"' >/dev/null
    sleep 0.3
    for line in 'owned by "Cloud chooser check", which it disables' 'text "Please choose a weather satellite image to download."' \
        'text "v. 06"' 'radio "Test source 0" checked' 'radio "Test source 8" at' 'radio "Sun && Moon 4 km" at' \
        'radio "(none)" disabled' 'button "OK" default' 'button "Try cache first"'; do
        await "Choose clouds" "$line" >/dev/null
    done
    refuse "Choose clouds" "Update this list"
    refuse "Choose clouds" "Import picture..."
    shot chooser "Choose clouds"
    click "Choose clouds" 'button "Cancel"'

    session login
    click "Choose clouds" 'radio "Test source 2"'
    await "Choose clouds" 'radio "Test source 2" checked' >/dev/null
    click "Choose clouds" 'button "OK"'
    await "Login" 'edit password' >/dev/null
    await "Login" 'owned by "Download Status", which it disables' >/dev/null
    await "Download Status" 'text "39% of 512K"' >/dev/null
    await "Download Status" 'owned by "Cloud chooser check", which it disables' >/dev/null
    click "Login" 'edit at'
    xdotool type --delay 20 ada
    click "Login" 'edit password'
    xdotool type --delay 20 s3cret
    sleep 0.3
    shot login "Download Status" "Login"
    click "Login" 'button "OK"'

    session failure
    await "Choose clouds" 'radio "Test source 2" checked' >/dev/null
    click "Choose clouds" 'button "Try cache first"'
    await "Choose clouds" 'text "the server refused the picture (code 97)"' >/dev/null
    shot failure "Choose clouds"
    click "Choose clouds" 'button "OK"'

    session cancel-wins
    click "Choose clouds" 'button "OK"'
    await "Download Status" '% of 100K' >/dev/null
    shot status "Download Status"
    click "Download Status" 'button "Cancel"'

    session update
    click "Choose clouds" 'button "Update this list"'
    await "Choose clouds" 'text "v. 07"' >/dev/null
    await "Choose clouds" 'radio "Test source ten" at' >/dev/null
    click "Choose clouds" 'radio "Test source ten"'
    await "Choose clouds" 'radio "Test source ten" checked' >/dev/null
    shot updated "Choose clouds"
    click "Choose clouds" 'button "Import picture..."'
    click "Import a satellite picture" 'edit at'
    xdotool type --delay 10 "$picture"
    shot import "Choose clouds" "Import a satellite picture"
    xdotool key Return

    step=end
    set +e
    wait "$pid"
    status=$?
    set -e
    wine_output "$arch.out" | grep -v 'FS volume label' | sed "s/^/$arch: /"
    [ "$status" -eq 0 ] || fail "the check ended with $status"
    [ "$(wine_output "$arch.out" | grep -c '^[a-z-]*: \(true\|false\), ')" -eq 5 ] || fail "not every session ended"
    wine_end_session
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
