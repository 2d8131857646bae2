#!/usr/bin/env bash
# Runs COMMAND on a virtual X display of its own and exits with its status.
# The server picks a free display number itself (-displayfd), so runs side by
# side never share or race for one, and it is gone when this script returns.
# -noreset: by default the server starts over whenever its last client leaves and
# refuses connections meanwhile, so a program that checks the display and then
# connects again (the editor does) could find no display.
#   on-virtual-display.sh WIDTHxHEIGHT COMMAND...
set -u
size=$1
shift
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/server.log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for i in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
number=$(tr -dc '0-9' <"$work/display")
if [ -z "$number" ]; then
  echo "on-virtual-display.sh: Xvfb did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
