#!/usr/bin/env bash
# The module's windows over our own test host (hosts/test_host), case by case:
#  refusal  a host without advanceState (--no-advance-state): the module
#           refuses to run and says why, in a window with its one button,
#           Cancel, which Return presses; the run ends with the module's error
#           and no image;
#  website  About, from a host that gives no window but has one active: Tab and
#           Space press the web-site button, which closes the box and opens
#           the maker's page (Wine's browser is, here, a script that writes
#           down the address it is given).
# For each architecture each case runs twice: without a desktop (no display),
# where the message goes to standard error and the run ends on its own; and on
# the virtual display the test runs on (DISPLAY), where it is a window owned by
# the host's window and nothing of it goes to standard error. The refusal's
# host gives its window in the platform data and does not activate it
# (--window); About's host gives none and activates it (--active-window).
# Screenshots: WORK_DIR/ARCH-CASE.png.
#   test_host_windows.sh SOURCE_DIR WORK_DIR
# Exit 77 (skipped) when no Windows build or no Wine can run one.
set -euo pipefail
source_dir=$1
work=$2
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"
source "$source_dir/tests/windows/message_window.sh"
refusal="The filter cannot run because your paint program does not support enough of the Photoshop 3.0 plug-in standard."
about="Orbivane renders procedural planets: a lit globe, or one of thirteen maps of the same planet, from about sixty parameters and a seed."
website=https://tarnwick.example/orbivane/
printf '#!/bin/sh\necho "$1" >>"%s/opened.txt"\n' "$PWD" >browser.sh
chmod +x browser.sh
ran=0
for arch in x86_64 i686; do
    build=$source_dir/build-windows-$arch
    loader=$(runnable_build "$source_dir" $arch Orbivane.8bf orbivane-test-host.exe window-probe.exe) || continue
    host=("$loader" "$build/orbivane-test-host.exe" "$build/Orbivane.8bf")
    expect() {
        if ! grep -qF -- "$2" <<<"$1"; then
            echo "$arch: $case: FAILED: expected \"$2\""
            exit 1
        fi
    }
    refuse() {
        if grep -qF -- "$2" <<<"$1"; then
            echo "$arch: $case: FAILED: did not expect \"$2\""
            exit 1
        fi
    }
    # Runs the case's host without a desktop, then on the display with its window.
    #   run_case EXPECTED_STATUS TITLE KEYS WINDOW_OPTION HOST_ARGUMENTS...
    run_case() {
        local expected=$1 title=$2 keys=$3 window_option=$4
        shift 4
        no_desktop= on_display= window=
        rm -f "$arch-$case.raw" opened.txt
        wine_end_session
        set +e
        env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "${host[@]}" "$@" >"$arch-$case-no-desktop.out" 2>&1
        status=$?
        set -e
        no_desktop=$(wine_output "$arch-$case-no-desktop.out")
        echo "$no_desktop" | sed "s/^/$arch: $case: without a desktop: /"
        [ "$status" -eq "$expected" ] || { echo "$arch: $case: FAILED: ended with $status, not $expected"; exit 1; }
        wine_end_session
        [ -n "${DISPLAY:-}" ] || return 0
        rm -f opened.txt
        timeout 300 "${host[@]}" "$@" "$window_option" >"$arch-$case.out" 2>&1 &
        local pid=$!
        set +e
        answer_message_window "$loader" "$build/window-probe.exe" "$title" "$PWD/$arch-$case.png" \
            "$arch-$case.txt" "$keys"
        local window_status=$?
        [ "$window_status" -eq 0 ] || kill $pid 2>/dev/null  # it would wait for the window's answer
        wait $pid
        status=$?
        set -e
        window=$(cat "$arch-$case.txt")
        on_display=$(wine_output "$arch-$case.out")
        echo "$window" | sed "s/^/$arch: $case: /"
        echo "$on_display" | sed "s/^/$arch: $case: on the display: /"
        [ "$window_status" -eq 0 ] || { echo "$arch: $case: FAILED: no window \"$title\" that $keys closes"; exit 1; }
        [ "$status" -eq "$expected" ] || { echo "$arch: $case: FAILED: ended with $status, not $expected"; exit 1; }
        expect "$window" "window \"$title\": owned by \"Orbivane test host\", which it disables"
    }

    if [ -n "${DISPLAY:-}" ]; then
        wine_frames_of_its_own "$loader"
        "$loader" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$PWD/browser.sh" /f >/dev/null 2>&1
        wine_end_session
    else
        echo "$arch: the windows not driven (no DISPLAY: ctest runs this on a virtual display)"
    fi

    case=refusal
    run_case 1 "Plug-in error" Return --window --render "$PWD/$arch-$case.raw" 64x48 --no-advance-state
    for output in "$no_desktop" "$on_display"; do
        [ -n "$output" ] || continue
        expect "$output" "orbivane-test-host: the filter stopped: the filter reported an error"
    done
    [ ! -e "$arch-$case.raw" ] || { echo "$arch: $case: FAILED: an image was written"; exit 1; }
    expect "$no_desktop" "Plug-in error: $refusal"
    if [ -n "${DISPLAY:-}" ]; then
        expect "$window" "text: \"$refusal\""
        expect "$window" 'button: "Cancel" (default)'
        refuse "$on_display" "Plug-in error:"
    fi

    # Return closes the About box without visiting the web site (its one button is not the default).
    case=about-return
    rm -f opened.txt
    run_case 0 About Return --active-window --about
    if [ -n "${DISPLAY:-}" ]; then
        expect "$on_display" "about: 0"
        sleep 1
        [ ! -s opened.txt ] || { echo "$arch: $case: FAILED: Return visited the web site"; exit 1; }
    fi

    case=website
    rm -f opened.txt
    run_case 0 About "Tab space" --active-window --about
    expect "$no_desktop" "About: $about"
    expect "$no_desktop" "about: 0"
    if [ -n "${DISPLAY:-}" ]; then
        expect "$window" "button: \"Visit Tarnwick's website...\""
        refuse "$window" 'button: "OK"'
        expect "$on_display" "about: 0"
        refuse "$on_display" "About: "
        for i in $(seq 1 50); do [ -s opened.txt ] && break; sleep 0.2; done
        [ "$(cat opened.txt 2>/dev/null)" = "$website" ] ||
            { echo "$arch: $case: FAILED: the browser was given \"$(cat opened.txt 2>/dev/null)\", not $website"; exit 1; }
        echo "$arch: $case: the browser was given $website"
    fi
    wine_end_session
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || exit 77
