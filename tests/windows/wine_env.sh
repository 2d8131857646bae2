# Sourced by the Windows tests: the Wine loaders, a prefix of the tests' own,
# and whether this machine can run each architecture's programs.
#   wine_for ARCH   prints the loader for x86_64 or i686, or nothing when it cannot run here
export WINEDEBUG=-all
export WINEPREFIX=${ORBIVANE_WINE_PREFIX:-$PWD/wine-prefix}
wine_for() {
    local loader
    case $1 in
        x86_64) loader=$(command -v wine64 || echo /usr/lib/wine/wine64) ;;
        i686) loader=$(command -v wine || echo /usr/lib/wine/wine) ;;
    esac
    [ -x "$loader" ] || return 0
    # A kernel without 32-bit support cannot start the 32-bit loader at all.
    if [ "$1" = i686 ] && ! "$loader" --version >/dev/null 2>&1; then return 0; fi
    echo "$loader"
}
# Why wine_for printed nothing.
wine_missing_reason() {
    case $1 in
        x86_64) echo "wine64 is not installed" ;;
        i686)
            local loader
            loader=$(command -v wine || echo /usr/lib/wine/wine)
            if [ -x "$loader" ]; then
                echo "this kernel cannot run 32-bit programs ($("$loader" --version 2>&1 | tail -1))"
            else
                echo "wine32 is not installed"
            fi
            ;;
    esac
}
# Waits until every program of the prefix has ended and its server with them,
# so that the next program starts a session of its own (with the display it
# is given, or none).
wine_end_session() {
    local server
    server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    [ -x "$server" ] && "$server" -w
    return 0
}
# Has Wine draw its windows' frames and titles itself, as on a desktop without
# a window manager (a virtual display) nothing else does.
wine_frames_of_its_own() {
    "$1" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine_end_session
}
# The loader for an architecture whose build has every file named (paths in
# build-windows-ARCH), or nothing, after a line saying why it does not run.
#   loader=$(runnable_build SOURCE_DIR ARCH FILE...) || continue
runnable_build() {
    local source_dir=$1 arch=$2 file loader
    shift 2
    for file in "$@"; do
        if [ ! -f "$source_dir/build-windows-$arch/$file" ]; then
            echo "$arch: not run (no build-windows-$arch; scripts/build-windows.sh makes it)" >&2
            return 1
        fi
    done
    loader=$(wine_for "$arch")
    if [ -z "$loader" ]; then
        echo "$arch: not run ($(wine_missing_reason "$arch"))" >&2
        return 1
    fi
    echo "$loader"
}
