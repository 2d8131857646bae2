#!/usr/bin/env bash
# The Win32 editor's dialogs over a window of a test program's own
# (tests/windows/editor_dialogs_check.cpp), driven with xdotool on the virtual
# display the test runs on (DISPLAY), for each architecture:
#  save      a name that exists is asked about before it is replaced (No keeps
#            the file and the dialog); a new name gets the extension, and the
#            file is written in the folder with a name that is not ASCII;
#  open      selecting a settings file shows its thumbnail beside the list
#            (one taken from a surface, then none, then an old raw one), and
#            Return opens the selected file;
#  colour    a drag across the spectrum is followed colour by colour; Escape
#            puts the colour back, OK keeps it;
#  progress  Cancel stops the job;
#  problem   the message belongs to the owner, which it disables.
# The program checks what it can itself (its report's "ok:" and "FAILED:" lines);
# this script checks what the user's actions decide. Screenshots:
# WORK_DIR/ARCH-STEP.png.
#   editor_dialogs.sh SOURCE_DIR WORK_DIR
# Exit 77 (skipped) without a display, a Windows build or a Wine that runs it.
set -euo pipefail
source_dir=$1
work=$2
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
source "$source_dir/tests/windows/message_window.sh"
if [ -z "${DISPLAY:-}" ]; then
    echo "not run: no DISPLAY (ctest runs this on a virtual display)"
    exit 77
fi
folder="plan$(printf '\xc3\xa8')tes $(printf '\xe2\x98\xbe')"
ran=0
for arch in x86_64 i686; do
    build=$source_dir/build-windows-$arch
    loader=$(runnable_build "$source_dir" $arch editor-dialogs-check.exe window-probe.exe) || continue
    wine_frames_of_its_own "$loader"
    rm -rf "$arch" "$arch"-*.png
    mkdir "$arch"
    report=$arch/report.txt
    windows_dir="Z:$(pwd -P | tr / '\\')\\$arch"
    timeout 150 "$loader" "$build/editor-dialogs-check.exe" "$windows_dir" "$windows_dir\\report.txt" \
        >"$arch/run.out" 2>&1 &
    pid=$!

    fail() {
        echo "$arch: FAILED: $*"
        [ -f "$report" ] && tr -d '\r' <"$report" | sed "s/^/$arch: report: /"
        kill $pid 2>/dev/null || true
        wine_end_session
        exit 1
    }
    # Sets line to the COUNT-th line of the report matching the extended regex
    # PATTERN, waiting up to 60 s for it.
    wait_line() {
        local pattern=$1 count=${2:-1} i
        for i in $(seq 1 600); do
            line=$({ tr -d '\r' <"$report"; } 2>/dev/null | grep -E -- "$pattern" | sed -n "${count}p") || true
            [ -n "$line" ] && return 0
            kill -0 $pid 2>/dev/null || break
            sleep 0.1
        done
        fail "no line \"$pattern\" (#$count) in the report"
    }
    window_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
    titled_count() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
    focus_type() {
        xdotool windowfocus "$1" 2>/dev/null
        sleep 0.3
        shift
        xdotool "$@"
    }

    # Save: first a name that exists, then a new one.
    wait_line "a second file dialog is refused"
    dialog=$(window_titled "Save a settings file")
    [ -n "$dialog" ] || fail "no save dialog on the display"
    display_shot "$arch-save.png" "$dialog"
    focus_type "$dialog" type --delay 20 "a red planet"
    xdotool key Return
    wait_line "^question: "
    grep -q "exists" <<<"$line" || fail "the replace question says: $line"
    echo "$arch: save: $line"
    display_shot "$arch-save-question.png" "$dialog" $(xdotool search --onlyvisible --name "^Save a settings file\$")
    xdotool key n
    for i in $(seq 1 50); do [ "$(titled_count "Save a settings file")" -eq 1 ] && break; sleep 0.1; done
    [ "$(titled_count "Save a settings file")" -eq 1 ] || fail "No did not leave the save dialog alone"
    focus_type "$dialog" key ctrl+a
    xdotool type --delay 20 "chosen"
    xdotool key Return
    wait_line "^save: "
    echo "$arch: $line"
    [ "$line" = "save: chosen $windows_dir\\$folder\\chosen.q1q" ] || fail "saved as: $line"
    [ -s "$arch/$folder/chosen.q1q" ] || fail "no $arch/$folder/chosen.q1q"

    # Open: the list's first file, the two after it, and Return.
    wait_line "^open dialog shown; the list at [0-9]+ [0-9]+"
    read -r left top <<<"$(sed -E 's/.*the list at ([0-9]+) ([0-9]+).*/\1 \2/' <<<"$line")"
    xdotool mousemove $((left + 40)) $((top + 10)) click 1
    wait_line "^picture: red over green"
    dialog=$(window_titled "Open a settings file")
    display_shot "$arch-open.png" "$dialog"
    xdotool key Down
    wait_line "^picture: none over none" 2
    xdotool key Down
    wait_line "^picture: yellow over blue"
    display_shot "$arch-open-old.png" "$dialog"
    xdotool key Return
    wait_line "^open: "
    echo "$arch: $line"
    [ "$line" = "open: chosen $windows_dir\\$folder\\c old planet.q1q" ] || fail "opened: $line"
    echo "$arch: open: the thumbnails shown: $(tr -d '\r' <"$report" | grep '^picture: ' | sed 's/ (.*//; s/picture: //' |
        paste -sd ';' | sed 's/;/; /g')"

    # Colour: a drag, Escape; then a click, Return.
    wait_line "^rainbow: "
    read -r x y w h <<<"${line#rainbow: }"
    dialog=$(window_titled "Ocean colour")
    display_shot "$arch-colour.png" "$dialog"
    xdotool mousemove $((x + 10)) $((y + 10)) mousedown 1
    for step in 1 2 3 4 5 6; do
        xdotool mousemove $((x + 10 + (w - 20) * step / 6)) $((y + 10 + (h - 20) * step / 6))
        sleep 0.15
    done
    xdotool mouseup 1
    wait_line "^follow: " 3
    display_shot "$arch-colour-dragged.png" "$dialog"
    focus_type "$dialog" key Escape
    wait_line "^colour 1: "
    echo "$arch: $line"
    wait_line "^rainbow: " 2
    read -r x y w h <<<"${line#rainbow: }"
    xdotool mousemove $((x + w / 2)) $((y + h / 3)) click 1
    sleep 0.5
    focus_type "$(window_titled "Ocean colour")" key Return
    wait_line "^colour 2: "
    echo "$arch: $line"

    # Progress: Cancel once the job is under way.
    wait_line "^cancel button: "
    read -r x y w h <<<"${line#cancel button: }"
    wait_line "^told 10%"
    display_shot "$arch-progress.png" "$(window_titled "PSD file progress")"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    wait_line "^progress: "
    echo "$arch: $line"
    grep -q "^progress: stopped .* cancelled: 1" <<<"$line" || fail "Cancel did not stop the job"

    # The problem message.
    answer_message_window "$loader" "$build/window-probe.exe" "Save a PSD file" "$PWD/$arch-problem.png" \
        "$arch/problem.txt" Return || fail "no problem message that Return closes: $(cat "$arch/problem.txt")"
    sed "s/^/$arch: problem: /" "$arch/problem.txt"
    grep -q 'owned by "Dialogs owner", which it disables' "$arch/problem.txt" || fail "the message's owner"

    set +e
    wait $pid
    status=$?
    set -e
    tr -d '\r' <"$report" | grep -E '^(ok|FAILED):' | sed "s/^/$arch: /"
    [ "$status" -eq 0 ] || fail "the program ended with $status"
    wine_end_session
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
