#!/usr/bin/env bash
# Runs COMMAND on a virtual display of its own, waits for the editor window, does
# ACTIONS in it and exits with the command's status.
#   press_in_editor.sh ACTIONS COMMAND...
# The command is stopped when it has not ended 300 s after the last action
# (a dialog the actions did not expect keeps the editor open).
# ACTIONS is one word or several separated by spaces, done in order:
#   KEY             a key press (xdotool key name: Return, Escape, ...)
#   click:X,Y       a left click at window position X, Y
#   sclick:X,Y      a left click at screen position X, Y (another window of the editor's, a dialog)
#   move:X,Y        the mouse moved to window position X, Y (a hover)
#   sleep:S         waits S seconds (a tool tip's delay)
#   wheel:X,Y,N     N notches of the mouse wheel at X, Y (up; down when N is negative)
#   drag:X,Y,X2,Y2  a left-button drag from X, Y to X2, Y2
#   window:NAME     waits (up to 300 s) for a window whose title starts with NAME and focuses it
#   type:TEXT       TEXT typed into whatever has the focus (a file dialog's name field)
#   await:PATH      waits (up to 300 s) until the file PATH exists, then refocuses the editor
#   shot:PATH       a screenshot of the whole display as PNG (needs xwd and netpbm)
set -u
actions=$1
shift
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
actions=$1
shift
"$@" &
pid=$!
wid=
for i in $(seq 1 150); do
  wid=$(xdotool search --onlyvisible --name '^Orbivane$' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.2
done
# Focus, once the window can take it: a window just mapped refuses it (BadMatch)
# on a slow run (the sanitizers'), and the keys would then go nowhere.
focus() {
  for i in $(seq 1 50); do
    xdotool windowfocus "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}
if [ -n "$wid" ]; then
  sleep 0.5
  focus "$wid"
  sleep 0.3
  for action in $actions; do
    case $action in
      click:*)
        IFS=, read -r x y <<<"${action#click:}"
        xdotool mousemove --window "$wid" "$x" "$y" click 1 ;;
      sclick:*)
        IFS=, read -r x y <<<"${action#sclick:}"
        xdotool mousemove "$x" "$y" click 1 ;;
      move:*)
        IFS=, read -r x y <<<"${action#move:}"
        xdotool mousemove --window "$wid" "$x" "$y" ;;
      sleep:*) sleep "${action#sleep:}" ;;
      wheel:*)
        IFS=, read -r x y n <<<"${action#wheel:}"
        button=4
        [ "$n" -lt 0 ] && button=5 && n=$(( -n ))
        xdotool mousemove --window "$wid" "$x" "$y" click --repeat "$n" --delay 80 "$button" ;;
      drag:*)
        IFS=, read -r x y x2 y2 <<<"${action#drag:}"
        xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
        sleep 0.1
        xdotool mousemove --window "$wid" $(( (x + x2) / 2 )) $(( (y + y2) / 2 ))
        sleep 0.1
        xdotool mousemove --window "$wid" "$x2" "$y2"
        sleep 0.1
        xdotool mouseup 1 ;;
      window:*)
        other=
        for i in $(seq 1 1500); do
          other=$(xdotool search --onlyvisible --name "^${action#window:}" 2>/dev/null | head -1)
          [ -n "$other" ] && break
          sleep 0.2
        done
        sleep 0.5
        [ -n "$other" ] && focus "$other"
        sleep 0.3 ;;
      type:*) xdotool type --delay 20 "${action#type:}" ;;
      shot:*) xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "${action#shot:}" ;;
      await:*)
        for i in $(seq 1 1500); do [ -e "${action#await:}" ] && break; sleep 0.2; done
        sleep 0.5
        focus "$wid" ;;
      *) xdotool key "$action" ;;
    esac
    sleep 0.4
  done
fi
( sleep 300; kill $pid 2>/dev/null ) &
watchdog=$!
wait $pid
status=$?
kill $watchdog 2>/dev/null
exit $status
INNER
exec "$(dirname "$0")/../../scripts/on-virtual-display.sh" 1024x700 bash "$inner" "$actions" "$@"
