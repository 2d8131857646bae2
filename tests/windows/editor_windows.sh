#!/usr/bin/env bash
# The Windows module's editor window under 64-bit and 32-bit Wine, on the
# virtual display the test runs on, driven by xdotool with the control table's
# coordinates (tests/windows/editor_actions.sh). For each architecture:
#  colour   the test host's colour dialog on its own (tests/windows/colour_pick_check.cpp):
#           titled with the prompt, owned by the plug-in's window over the host's
#           (else by the host's), the colour typed in it chosen, Escape cancelling;
#  accept   the test host runs the filter with the editor shown (--dialog): the
#           window "Orbivane" with its 963 x 641 client area, owned by the host's
#           window; a tool tip on hover; a drag of the sea level's slider changes
#           the preview; Dice changes it and Undo brings the dragged planet back;
#           a memory dot stores it and gives it back after another Dice; Save and
#           Open through the file dialogs give it back too; a colour chip opens a
#           colour dialog owned by the editor, and the red typed in it comes back
#           in the returned settings; About shows its window, owned by the
#           editor, and Return closes it, the host's window still disabled
#           under the editor; the window enlarged by its frame's corner
#           has the larger client area and the preview drawn again in it, a
#           memory dot clicked at its grown place keeps the planet; OK,
#           at its grown place, renders into the host's
#           image exactly what a silent run of the settings it returned renders;
#  cancel   Cancel ends the run with the host's cancel (-128), the image as it was;
#  no desktop  the same run without a display ends on its own with the module's
#           own report (not a hang, not out of memory), the image as it was;
#  pspiHost a host nobody here wrote, with its window shown: Execute shows the
#           editor, owned by that window; Return (OK) draws a planet into its
#           image; Escape (Cancel) leaves the image untouched and the engine
#           reports the cancel.
# Screenshots of every step: WORK_DIR/ARCH-*.png.
#   editor_windows.sh SOURCE_DIR WORK_DIR CONTROL_PLACE PSPIHOST_DIR
# Exit 77 (skipped) when no Windows build or no Wine can run one, without a
# display, or when the Windows module has no editor window yet (the module
# says so in its window): then every step up to the editor's opening has run.
set -euo pipefail
source_dir=$1
work=$2
CONTROL_PLACE=$3
pspihost=$4
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
source "$source_dir/tests/windows/message_window.sh"
source "$source_dir/tests/windows/editor_actions.sh"
if [ -z "${DISPLAY:-}" ]; then
    echo "not run (no DISPLAY: ctest runs this on a virtual display)"
    exit 77
fi

fail() {
    echo "$arch: $case: FAILED: $*"
    exit 1
}
expect() { grep -qF -- "$2" <<<"$1" || fail "expected \"$2\""; }
refuse() { ! grep -qF -- "$2" <<<"$1" || fail "did not expect \"$2\""; }
# Waits up to SECONDS for the program PID, sets status to its exit status; ends it after that.
await_exit() {
    local pid=$1 seconds=$2 i
    for i in $(seq 1 $((seconds * 5))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
        fail "still running $seconds s after the last step"
    fi
    status=0
    wait "$pid" || status=$?
}
# Waits for a window of CLASS among the editor's other windows; prints its title.
await_popup() {
    local class=$1 i line
    for i in $(seq 1 60); do
        "$LOADER" "$PROBE" --popups Orbivane >popups.raw 2>&1 || true
        line=$(tr -d '\r' <popups.raw | grep -F "popup: class \"$class\"" | head -1 || true)
        if [ -n "$line" ]; then
            sed 's/^popup: class "[^"]*", text "\(.*\)", at .*$/\1/' <<<"$line"
            return 0
        fi
        sleep 0.3
    done
    return 1
}
windows_path() { echo "Z:${1//\//\\}"; }
# The editor's client area, found again after a window of its own was found.
back_to_editor() {
    CLIENT_X=$editor_x CLIENT_Y=$editor_y
    local window
    window=$(xdotool search --onlyvisible --name '^Orbivane$' 2>/dev/null | head -1)
    [ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null
    sleep 0.3
}
# Saves the planet as a settings file through the Save dialog, or opens one through Open.
through_file_dialog() {
    local button=$1 file=$2 shot=$3 title window
    do_actions "click:@$button"
    title=$(await_popup "#32770") || fail "$button showed no file dialog"
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null
    sleep 0.5
    screen_shot "$shot"
    echo "$arch: $case: $button: the dialog \"$title\""
    do_actions "type:$(windows_path "$file")" Return
    for i in $(seq 1 50); do
        xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 || break
        sleep 0.2
    done
    back_to_editor
}

# The picture the hosts filter: a pattern, so that an untouched image is told from a rendered one.
python3 - <<'PY'
w, h = 240, 160
with open("photo.raw", "wb") as f:
    f.write(f"orbivane-raw {w} {h} 3 0 8\n".encode())
    f.write(bytes((x * 5 + y * 3 + c * 70) % 256 for y in range(h) for x in range(w) for c in range(3)))
PY

declare -A folder=([x86_64]=win64 [i686]=win32)
ran=0
missing=0
for arch in x86_64 i686; do
    build=$source_dir/build-windows-$arch
    LOADER=$(runnable_build "$source_dir" $arch Orbivane.8bf orbivane-test-host.exe window-probe.exe \
        colour-pick-check.exe pspi-driver.exe) || continue
    PROBE=$build/window-probe.exe
    host=("$LOADER" "$build/orbivane-test-host.exe" "$build/Orbivane.8bf")
    wine_end_session
    wine_frames_of_its_own "$LOADER"
    # No memory dots, last settings or remembered folders from an earlier run.
    rm -rf "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Orbivane"
    rm -f "$arch"-*

    case=colour
    "$LOADER" "$build/colour-pick-check.exe" "Sea colour" 10,100,200 --over >"$arch-colour-over.out" 2>&1 &
    pid=$!
    find_window "Sea colour" "$arch-colour-over.txt" || { kill $pid; fail "no colour dialog over the plug-in's window"; }
    screen_shot "$arch-colour-over.png"
    report=$(cat "$arch-colour-over.txt")
    head -2 <<<"$report" | sed "s/^/$arch: $case: /"
    expect "$report" 'window "Sea colour": owned by "Colour check plug-in", which it disables'
    # The dialog opens with the red field's text selected: typed over, it is the colour's red.
    do_actions type:200 Return
    await_exit $pid 30
    output=$(wine_output "$arch-colour-over.out")
    expect "$output" "chosen: 200,100,200"
    expect "$output" "host window disabled"
    "$LOADER" "$build/colour-pick-check.exe" "Sea colour" 10,100,200 >"$arch-colour-host.out" 2>&1 &
    pid=$!
    find_window "Sea colour" "$arch-colour-host.txt" || { kill $pid; fail "no colour dialog over the host's window"; }
    expect "$(cat "$arch-colour-host.txt")" 'window "Sea colour": owned by "Colour check host", which it disables'
    do_actions Escape
    await_exit $pid 30
    output=$(wine_output "$arch-colour-host.out")
    expect "$output" "cancelled"
    expect "$output" "host window enabled"
    wine_end_session

    case=accept
    rm -f "$arch-accepted.raw" "$arch-returned.items"
    "${host[@]}" --render "$PWD/$arch-accepted.raw" 240x160 --input photo.raw --dialog \
        --returned "$PWD/$arch-returned.items" >"$arch-accept.out" 2>&1 &
    pid=$!
    find_window Orbivane "$arch-editor.txt" || { kill $pid; fail "no window \"Orbivane\""; }
    report=$(cat "$arch-editor.txt")
    if grep -qF "the editor is not available" <<<"$report"; then
        screen_shot "$arch-editor-missing.png"
        echo "$arch: the editor window: not in this build ($(grep -F 'text:' <<<"$report" | head -1 | sed 's/^ *//'))"
        expect "$report" 'window "Orbivane": owned by "Orbivane test host", which it disables'
        do_actions Return
        await_exit $pid 60
        output=$(wine_output "$arch-accept.out")
        [ "$status" -eq 1 ] || fail "ended with $status, not 1"
        expect "$output" "the image is as it was"
        missing=1
    else
        editor_x=$CLIENT_X editor_y=$CLIENT_Y
        echo "$report" | grep -v '^  button: ""$' | sed "s/^/$arch: $case: /"
        expect "$report" 'window "Orbivane": owned by "Orbivane test host", which it disables'
        expect "$report" "client: 963 x 641 at"
        do_actions rest
        settled_shot "$arch-1-opened.png" || fail "the preview never settled"

        do_actions move:@sea_level sleep:1.5
        "$LOADER" "$PROBE" --popups Orbivane >tips.raw 2>&1 || true
        sleep 0.5  # a window Wine has just shown is drawn a moment later
        screen_shot "$arch-2-tool-tip.png"
        tips=$(wine_output tips.raw)
        echo "$tips" | grep -F tooltips | sed "s/^/$arch: $case: /" || true
        expect "$tips" 'popup: class "tooltips_class32", text "Sea level: '

        do_actions rest drag:@sea_level,40,0 rest
        settled_shot "$arch-3-dragged.png" || fail "the preview never settled"
        ! same_region "$arch-1-opened.png" "$arch-3-dragged.png" preview || fail "the drag left the preview as it was"

        do_actions click:@dice rest
        settled_shot "$arch-4-diced.png" || fail "the preview never settled"
        ! same_region "$arch-3-dragged.png" "$arch-4-diced.png" preview || fail "Dice left the preview as it was"
        do_actions click:@undo rest
        settled_shot "$arch-5-undone.png" || fail "the preview never settled"
        same_region "$arch-3-dragged.png" "$arch-5-undone.png" preview || fail "Undo did not bring the dragged planet back"

        do_actions click:@dot:2 rest click:@dice rest
        settled_shot "$arch-6-diced-again.png" || fail "the preview never settled"
        ! same_region "$arch-3-dragged.png" "$arch-6-diced-again.png" preview || fail "Dice left the preview as it was"
        do_actions click:@dot:2 rest
        settled_shot "$arch-7-recalled.png" || fail "the preview never settled"
        same_region "$arch-3-dragged.png" "$arch-7-recalled.png" preview || fail "the memory dot did not give the planet back"

        settings=$PWD/$arch-planet.q1q
        rm -f "$settings"
        through_file_dialog save "$settings" "$arch-8-save-dialog.png"
        [ -s "$settings" ] || fail "Save wrote no $settings"
        do_actions click:@dice rest
        through_file_dialog open "$settings" "$arch-9-open-dialog.png"
        do_actions rest
        settled_shot "$arch-10-opened-file.png" || fail "the preview never settled"
        same_region "$arch-3-dragged.png" "$arch-10-opened-file.png" preview || fail "the opened file is not the saved planet"

        do_actions click:@sea_red
        title=$(await_popup "#32770") || fail "the sea's chip showed no colour dialog"
        find_window "$title" "$arch-colour-chip.txt" 30 || fail "no colour dialog \"$title\""
        sleep 0.5
        screen_shot "$arch-11-colour-chip.png"
        expect "$(cat "$arch-colour-chip.txt")" "window \"$title\": owned by \"Orbivane\", which it disables"
        echo "$arch: $case: the sea's chip: the colour dialog \"$title\""
        # The dialog opens with the red field's text selected.
        do_actions type:201 Return
        back_to_editor

        do_actions click:@about
        find_window About "$arch-about.txt" 30 || fail "About showed no window"
        sleep 0.5
        screen_shot "$arch-12-about.png"
        expect "$(cat "$arch-about.txt")" 'window "About": owned by "Orbivane", which it disables'
        do_actions Return
        for i in $(seq 1 50); do
            xdotool search --onlyvisible --name '^About$' >/dev/null 2>&1 || break
            sleep 0.2
        done
        ! xdotool search --onlyvisible --name '^About$' >/dev/null 2>&1 || fail "Return left About open"
        xdotool search --onlyvisible --name '^Orbivane$' >/dev/null 2>&1 || fail "Return in About closed the editor too"
        # The editor is still modal: its owner, the host's window, stays disabled.
        find_window Orbivane "$arch-after-about.txt" 10 || fail "the editor is gone after About"
        expect "$(cat "$arch-after-about.txt")" 'window "Orbivane": owned by "Orbivane test host", which it disables'
        back_to_editor

        # Enlarged by its frame's corner: the client area grows, the preview with it
        # (the view drawn again, centred in the larger preview), and OK lies at its grown place.
        do_actions rest
        settled_shot "$arch-13-before-enlarging.png" || fail "the preview never settled"
        before_x=$CLIENT_X before_y=$CLIENT_Y
        enlarge_window Orbivane 1200 820
        find_window Orbivane "$arch-enlarged.txt" 10 || fail "the editor is gone after enlarging it"
        expect "$(cat "$arch-enlarged.txt")" "client: 1200 x 820 at"
        editor_x=$CLIENT_X editor_y=$CLIENT_Y
        do_actions rest
        settled_shot "$arch-14-enlarged.png" || fail "the preview never settled"
        # The shots' client areas lie at different places on the screen: each cut at its own.
        CLIENT_X=$before_x CLIENT_Y=$before_y crop "$arch-13-before-enlarging.png" preview before.pnm
        crop "$arch-14-enlarged.png" preview after.pnm
        ! cmp -s before.pnm after.pnm || fail "enlarging the window left the preview's region as it was"
        rm -f before.pnm after.pnm
        echo "$arch: $case: enlarged: $(grep -F 'client:' "$arch-enlarged.txt" | sed 's/^ *//'), the preview drawn again"
        # A drawn control below the preview takes the mouse and is painted at its grown
        # place: the empty third memory dot, clicked there, keeps the planet and shows it.
        across=$((1200 - 963)) down=$((820 - 641))
        read -r dot_x dot_y <<<"$(place dot:3 | cut -d' ' -f1 | tr , ' ')"
        grown_dot() {
            pngtopnm "$1" | pamcut "$((CLIENT_X + dot_x + across - 8))" "$((CLIENT_Y + dot_y + down - 8))" 16 16 >"$2"
        }
        do_actions "click:$((dot_x + across)),$((dot_y + down))" rest
        screen_shot "$arch-15-enlarged-dot.png"
        grown_dot "$arch-14-enlarged.png" before.pnm
        grown_dot "$arch-15-enlarged-dot.png" after.pnm
        ! cmp -s before.pnm after.pnm || fail "the memory dot at its grown place did not take the click"
        rm -f before.pnm after.pnm
        read -r ok_x ok_y <<<"$(place ok | cut -d' ' -f1 | tr , ' ')"
        do_actions "click:$((ok_x + across)),$((ok_y + down))"
        await_exit $pid 120
        output=$(wine_output "$arch-accept.out")
        [ "$status" -eq 0 ] || fail "OK ended the run with $status: $output"
        [ -s "$arch-accepted.raw" ] && [ -s "$arch-returned.items" ] || fail "no image or no returned settings"
        ! cmp -s photo.raw "$arch-accepted.raw" || fail "OK left the image as it was"
        ! grep -qx "0022 long 50" "$arch-returned.items" || fail "the sea level came back as it was before the drag"
        grep -qx "0007 long 201" "$arch-returned.items" || fail "the sea's red chosen in the colour dialog did not come back"
        "${host[@]}" --render "$PWD/$arch-silent.raw" 240x160 --input photo.raw --items "$PWD/$arch-returned.items" \
            >"$arch-silent.out" 2>&1 || fail "the silent run failed: $(wine_output "$arch-silent.out")"
        cmp -s "$arch-accepted.raw" "$arch-silent.raw" ||
            fail "OK's render is not the silent render of the settings it returned"
        echo "$arch: $case: OK rendered what the returned settings ($(grep '^0022 ' "$arch-returned.items")," \
            "the sea level) render silently, byte for byte"

        case=cancel
        rm -f "$arch-cancelled.raw"
        "${host[@]}" --render "$PWD/$arch-cancelled.raw" 240x160 --input photo.raw --dialog >"$arch-cancel.out" 2>&1 &
        pid=$!
        find_window Orbivane "$arch-cancel.txt" || { kill $pid; fail "no window \"Orbivane\""; }
        do_actions rest drag:@sea_level,-40,0 rest click:@cancel
        await_exit $pid 60
        output=$(wine_output "$arch-cancel.out")
        [ "$status" -eq 1 ] || fail "Cancel ended the run with $status, not 1"
        expect "$output" "the filter stopped: cancelled (-128)"
        expect "$output" "the image is as it was"
        [ ! -e "$arch-cancelled.raw" ] || fail "an image was written"
        echo "$arch: $case: $(grep -F 'cancelled (' <<<"$output"), $(grep -F 'the image' <<<"$output" | sed 's/^orbivane-test-host: //')"
    fi
    wine_end_session

    case="no desktop"
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "${host[@]}" --render "$PWD/$arch-no-desktop.raw" 240x160 \
        --input photo.raw --dialog >"$arch-no-desktop.out" 2>&1
    status=$?
    set -e
    output=$(wine_output "$arch-no-desktop.out")
    echo "$output" | sed "s/^/$arch: $case: /"
    [ "$status" -eq 1 ] || fail "ended with $status, not 1"
    expect "$output" "the filter stopped: the filter reported an error"
    expect "$output" "the image is as it was"
    grep -q '^Orbivane: ' <<<"$output" || fail "the module did not say why it shows no editor"
    wine_end_session

    case=pspiHost
    if [ ! -f "$pspihost/${folder[$arch]}/pspiHost.dll" ]; then
        echo "$arch: $case: not run (no $pspihost/${folder[$arch]}/pspiHost.dll)"
    else
        rm -rf "filters-$arch" && mkdir "filters-$arch"
        cp "$build/Orbivane.8bf" "filters-$arch/"
        # Larger than one of the module's tiles: the engine hands back a region it handed
        # over before without looking at the planes asked for.
        driver=("$LOADER" "$build/pspi-driver.exe" "$pspihost/${folder[$arch]}/pspiHost.dll" "$PWD/filters-$arch"
            "$PWD/filters-$arch/Orbivane.8bf" --execute-only --size 160x120)
        for key in Return Escape; do
            "${driver[@]}" --image "$PWD/$arch-pspi-$key.raw" >"$arch-pspi-$key.out" 2>&1 &
            pid=$!
            find_window Orbivane "$arch-pspi-$key.txt" || { kill $pid; fail "Execute showed no window \"Orbivane\""; }
            report=$(cat "$arch-pspi-$key.txt")
            expect "$report" 'window "Orbivane": owned by "pspiHost driver", which it disables'
            if grep -qF "the editor is not available" <<<"$report"; then
                do_actions Return
                await_exit $pid 60
                expect "$(wine_output "$arch-pspi-$key.out")" "image: untouched"
                missing=1
                break
            fi
            expect "$report" "client: 963 x 641 at"
            do_actions rest
            settled_shot "$arch-pspi-editor-$key.png" || fail "the preview never settled"
            do_actions "$key"
            await_exit $pid 60
            output=$(wine_output "$arch-pspi-$key.out")
            [ "$status" -eq 0 ] || fail "the driver ended with $status (a crash or a hang)"
            if [ "$key" = Return ]; then
                expect "$output" "execute: 0"
                expect "$output" "image: changed"
                # A planet on the dark of space: a black corner, a lit centre.
                python3 - "$arch-pspi-$key.raw" <<'PY' || fail "the image holds no planet"
import sys
data = open(sys.argv[1], "rb").read()
end = data.index(b"\n")
w, h = map(int, data[:end].split()[1:3])
pixels = data[end + 1:]
at = lambda x, y: pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]
sys.exit(0 if at(0, 0) == b"\0\0\0" and sum(at(w // 2, h // 2)) > 60 else 1)
PY
            else
                # The engine's code for a filter that ended with a result of its own: here the cancel.
                expect "$output" "execute: 5"
                expect "$output" "image: untouched"
            fi
            echo "$output" | grep -e "^execute:" -e "^image:" | sed "s/^/$arch: $case: $key: /"
        done
    fi
    wine_end_session
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
if [ "$missing" -eq 1 ]; then
    echo "the Windows module has no editor window yet: the steps after its opening were not run"
    exit 77
fi
