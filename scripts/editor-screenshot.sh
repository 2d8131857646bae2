#!/usr/bin/env bash
# Opens the editor through `orbivane render --dialog` on a virtual display
# (Xvfb) and saves a screenshot of it, then presses Escape.
#   bash scripts/editor-screenshot.sh [OUT.png] [orbivane render options...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-editor.png}
shift || true
source scripts/ensure_packages.sh
ensure_packages xvfb xdotool x11-apps netpbm
[ -x build/orbivane ] || { bash scripts/setup.sh; cmake -S . -B build -G Ninja >/dev/null; cmake --build build; }
# The options reach the host as given, each one word ("--set" "sea level=70").
options=""
[ $# -gt 0 ] && options=$(printf ' %q' "$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/shoot.sh" <<SHOT
#!/usr/bin/env bash
build/orbivane render --quiet --dialog --size 800x600 -o "$work/planet.png"$options &
for i in \$(seq 1 100); do
  xdotool search --name '^Orbivane\$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out"
wid=\$(xdotool search --name '^Orbivane\$' | head -1)
xdotool windowfocus "\$wid"; sleep 0.3
xdotool key Escape
wait || true
SHOT
bash scripts/on-virtual-display.sh 1000x680 bash "$work/shoot.sh"
echo "wrote $out"
