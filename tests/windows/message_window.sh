# Sourced by the Windows tests that drive the module's message windows on a
# virtual display (DISPLAY set), with xdotool.
#   answer_message_window LOADER PROBE TITLE SHOT REPORT [KEYS]
# waits for the visible window TITLE, writes what window_probe.exe says of it
# (its owner, client area and controls) and of its closing into the file REPORT, takes a
# screenshot of the display as SHOT (PNG), presses KEYS in the window (xdotool
# key names, one after another; Return when none are given) and waits until it
# has closed. Fails when the window does not show within 60 s or is still there
# 30 s after the keys.
# Wine's programs write into files here, never into pipes: a Wine program can
# start the prefix's server and services, which keep what it writes to open,
# and a pipe would then stay open as long as they run.

# The display as PNG. A window Wine shows over another of its windows is drawn
# into a picture of its own that a capture of the screen misses; each window
# named by id is pasted over the capture from its own picture.
display_shot() {
    local out=$1
    shift
    local work
    work=$(mktemp -d)
    xwd -root -silent | xwdtopnm >"$work/shot.pnm" 2>/dev/null
    for window in "$@"; do
        local X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xwd -id "$window" -silent | xwdtopnm >"$work/window.pnm" 2>/dev/null &&
            pnmpaste "$work/window.pnm" "$X" "$Y" "$work/shot.pnm" >"$work/next.pnm" 2>/dev/null &&
            mv "$work/next.pnm" "$work/shot.pnm"
    done
    pnmtopng "$work/shot.pnm" >"$out" 2>/dev/null
    rm -rf "$work"
}

answer_message_window() {
    local loader=$1 probe=$2 title=$3 shot=$4 report=$5 keys=${6:-Return}
    local found=0
    "$loader" "$probe" "$title" 60 >"$report.raw" 2>&1 || found=1
    tr -d '\r' <"$report.raw" | grep -v '^wine: ' >"$report"
    rm -f "$report.raw"
    [ "$found" -eq 0 ] || return 1
    local window
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$window" ] || { echo "no X window titled \"$title\"" >>"$report"; return 1; }
    display_shot "$shot" "$window"
    xdotool windowfocus "$window" 2>/dev/null
    for key in $keys; do
        sleep 0.3
        xdotool key "$key"
    done
    for i in $(seq 1 150); do
        if ! xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
            echo "closed by $keys" >>"$report"
            return 0
        fi
        sleep 0.2
    done
    echo "\"$title\" is still open 30 s after $keys" >>"$report"
    return 1
}

# A Wine program's output file as text: no carriage returns, no loader notes.
wine_output() { tr -d '\r' <"$1" | grep -v '^wine: \|fixme:' || true; }
