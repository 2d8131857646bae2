#!/usr/bin/env bash
# Runs COMMAND on a virtual display of its own, waits for the editor window, presses KEY
# in it and exits with the command's status.
#   press_in_editor.sh KEY COMMAND...
set -u
key=$1
shift
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
key=$1
shift
"$@" &
pid=$!
wid=
for i in $(seq 1 150); do
  wid=$(xdotool search --name '^Orbivane$' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.2
done
if [ -n "$wid" ]; then
  sleep 0.5
  xdotool windowfocus "$wid"
  sleep 0.3
  xdotool key "$key"
fi
wait $pid
INNER
exec "$(dirname "$0")/../../scripts/on-virtual-display.sh" 1024x700 bash "$inner" "$key" "$@"
