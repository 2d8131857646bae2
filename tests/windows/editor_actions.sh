# Sourced by tests/windows/editor_windows.sh: the editor window driven under
# Wine on a virtual display (DISPLAY set) with xdotool, in the words of
# tests/editor/press_in_editor.sh. A window is found through window_probe.exe,
# which says where its client area lies on the screen; positions are client
# positions, X,Y or @NAME for the centre of a control the control table
# places (control-place's names; _ stands for a space in a parameter's name).
# Needs LOADER (the Wine loader), PROBE (window_probe.exe) and CONTROL_PLACE.
#
#   find_window TITLE REPORT [SECONDS]   waits for the visible window, writes the probe's report, and sets
#                                        CLIENT_X CLIENT_Y (its client area's top left on the screen)
#   do_actions ACTION...                 done in order in the window last found:
#     KEY             a key press (xdotool key name: Return, Escape, ctrl+a, ...)
#     click:P         a left click at P (X,Y or @NAME)
#     move:P          the pointer moved to P (a hover)
#     drag:P,DX,DY    a left-button drag from P by DX, DY
#     wheel:P,N       N notches of the wheel at P (up; down when N is negative)
#     type:TEXT       TEXT typed into whatever has the focus
#     sleep:S         waits S seconds
#     rest            the pointer moved off every control, tool tips gone
#   enlarge_window TITLE WIDTH HEIGHT    the window moved by its title bar to the screen's top left, then
#                                        its frame's bottom-right corner dragged until the client area is
#                                        WIDTH x HEIGHT (as the window reported it when last found)
#   screen_shot OUT                      the display as PNG, every window Wine draws apart pasted in
#   settled_shot OUT [NAME]              a screenshot once control NAME (the preview) stops changing
#   crop SHOT NAME OUT                   control NAME's rectangle of a screenshot (PNM)
#   same_region A B NAME                 whether two screenshots agree, pixel for pixel, on control NAME

# place NAME: "X,Y LEFT,TOP,RIGHT,BOTTOM" of the control.
place() { "$CONTROL_PLACE" "${1//_/ }" | cut -d' ' -f1,2; }

# point P: P on the screen, "X Y".
point() {
    local p=$1 x y
    if [ "${p:0:1}" = @ ]; then
        read -r p _ <<<"$(place "${p:1}")"
    fi
    IFS=, read -r x y <<<"$p"
    echo "$((CLIENT_X + x)) $((CLIENT_Y + y))"
}

find_window() {
    local title=$1 report=$2 seconds=${3:-60} found=0
    "$LOADER" "$PROBE" "$title" "$seconds" >"$report.raw" 2>&1 || found=1
    tr -d '\r' <"$report.raw" | grep -v '^wine: \|fixme:' >"$report"
    rm -f "$report.raw"
    [ "$found" -eq 0 ] || return 1
    local client
    client=$(sed -n 's/^  client: [0-9]* x [0-9]* at \(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\)$/\1 \2/p' "$report")
    [ -n "$client" ] || return 1
    read -r CLIENT_X CLIENT_Y <<<"$client"
    REPORT_OF_WINDOW=$report
    # The window takes the keys from here on.
    local window
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null
    return 0
}

do_actions() {
    local action x y dx dy n button
    for action in "$@"; do
        case $action in
            click:*)
                read -r x y <<<"$(point "${action#click:}")"
                xdotool mousemove "$x" "$y" click 1 ;;
            move:*)
                read -r x y <<<"$(point "${action#move:}")"
                xdotool mousemove "$x" "$y" ;;
            drag:*)
                local rest=${action#drag:}
                dy=${rest##*,}
                rest=${rest%,*}
                dx=${rest##*,}
                read -r x y <<<"$(point "${rest%,*}")"
                xdotool mousemove "$x" "$y" mousedown 1
                for step in 1 2 3 4; do
                    sleep 0.1
                    xdotool mousemove "$((x + dx * step / 4))" "$((y + dy * step / 4))"
                done
                sleep 0.1
                xdotool mouseup 1 ;;
            wheel:*)
                local target=${action#wheel:}
                n=${target##*,}
                read -r x y <<<"$(point "${target%,*}")"
                button=4
                [ "$n" -lt 0 ] && button=5 && n=$((-n))
                xdotool mousemove "$x" "$y" click --repeat "$n" --delay 80 "$button" ;;
            type:*) xdotool type --delay 20 "${action#type:}" ;;
            sleep:*) sleep "${action#sleep:}" ;;
            rest)
                # Below the last row of controls, between Cancel and the dots: no tool there.
                xdotool mousemove "$((CLIENT_X + 440))" "$((CLIENT_Y + 636))"
                sleep 0.6 ;;
            *) xdotool key "$action" ;;
        esac
        sleep 0.3
    done
}

# Wine draws the frame itself (a display without a window manager), so the
# window is moved and sized with the mouse on it, as a user does.
enlarge_window() {
    local title=$1 width=$2 height=$3 window client_w client_h step
    local X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$window" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The title bar, from a point left of its buttons, to the screen's top left.
    local grab_x=$((X + 60)) grab_y=$((CLIENT_Y - 8))
    xdotool mousemove "$grab_x" "$grab_y" mousedown 1
    for step in 1 2 3 4; do
        sleep 0.1
        xdotool mousemove "$((grab_x - (X * step / 4)))" "$((grab_y - (Y * step / 4)))"
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    read -r client_w client_h <<<"$(sed -n 's/^  client: \([0-9]*\) x \([0-9]*\) at .*$/\1 \2/p' "$REPORT_OF_WINDOW")"
    local corner_x=$((X + WIDTH - 2)) corner_y=$((Y + HEIGHT - 2))
    local dx=$((width - client_w)) dy=$((height - client_h))
    xdotool mousemove "$corner_x" "$corner_y" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        sleep 0.1
        xdotool mousemove "$((corner_x + dx * step / 8))" "$((corner_y + dy * step / 8))"
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
}

# A window Wine shows over another of its windows is drawn into a picture of
# its own that a capture of the screen misses: every viewable top-level window
# is pasted over the capture from its own picture, the lowest first.
screen_shot() {
    local out=$1 work window
    work=$(mktemp -d)
    xwd -root -silent | xwdtopnm >"$work/shot.pnm" 2>/dev/null
    for window in $(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }' | tac); do
        xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        local X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
        eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
        [ "$WIDTH" -gt 1 ] && [ "$HEIGHT" -gt 1 ] || continue
        xwd -id "$window" -silent 2>/dev/null | xwdtopnm >"$work/window.pnm" 2>/dev/null &&
            pnmpaste "$work/window.pnm" "$X" "$Y" "$work/shot.pnm" >"$work/next.pnm" 2>/dev/null &&
            mv "$work/next.pnm" "$work/shot.pnm"
    done
    pnmtopng "$work/shot.pnm" >"$out" 2>/dev/null
    rm -rf "$work"
}

crop() {
    local shot=$1 name=$2 out=$3 left top right bottom
    read -r _ rectangle <<<"$(place "$name")"
    IFS=, read -r left top right bottom <<<"$rectangle"
    pngtopnm "$shot" | pamcut "$((CLIENT_X + left))" "$((CLIENT_Y + top))" "$((right - left))" "$((bottom - top))" >"$out"
}

same_region() {
    local a b
    a=$(mktemp) b=$(mktemp)
    crop "$1" "$3" "$a"
    crop "$2" "$3" "$b"
    local same=1
    cmp -s "$a" "$b" && same=0
    rm -f "$a" "$b"
    return $same
}

settled_shot() {
    local out=$1 name=${2:-preview} i
    screen_shot "$out"
    for i in $(seq 1 60); do
        sleep 0.4
        screen_shot "$out.next.png"
        if same_region "$out" "$out.next.png" "$name"; then
            rm -f "$out.next.png"
            return 0
        fi
        mv "$out.next.png" "$out"
    done
    return 1
}
