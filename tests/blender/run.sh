#!/usr/bin/env bash
# The Blender add-on, end to end: installed as a user installs it, it builds an
# ocean world, a desert world and a city-lit night side from settings files;
# Cycles renders them and the pictures are checked. Skipped (exit 77) without
# Blender.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
if ! command -v blender > /dev/null; then
  echo "Blender is not installed (scripts/setup.sh installs it): the add-on test is skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export BLENDER_USER_SCRIPTS=$work/scripts BLENDER_USER_CONFIG=$work/config
export XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/xdg-config
ORBIVANE_ADDON_NO_ENABLE=1 bash "$source_dir/scripts/install-blender-addon.sh" > /dev/null
test -f "$work/scripts/addons/orbivane_planet/__init__.py"
mkdir -p "$work/presets"
save() { "$program" preset save "$work/presets/$1.q1q" "${@:2}" > /dev/null; }
save ocean --set "sea level=95" --set "cloud coverage=20" --set "ice=0"
save desert --set "sea level=0" --set "desert=100" --set "cloud coverage=20" --set "ice=0"
save cities --set "sea level=30" --set "cities=100" --set "cloud coverage=0"
save dark --set "sea level=30" --set "cities=0" --set "cloud coverage=0"
blender -b --factory-startup --python-exit-code 1 --python "$source_dir/tests/blender/render_planets.py" -- \
  "$program" "$work" > "$work/blender.log" 2>&1 || { tail -40 "$work/blender.log"; exit 1; }
/usr/bin/python3 - "$work/results.json" "${ORBIVANE_BLENDER_KEEP:-}" <<'PY'
import json, shutil, sys
r = json.load(open(sys.argv[1]))
failures = []
def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)
for name, case in r.items():
    share = case["coverage"] / case["expectedCoverage"]
    check(0.9 <= share <= 1.25, f"{name}: the planet covers {case['coverage']:.3f} of the frame, "
                                f"{share:.2f} x a unit sphere's disc")
red, green, blue = r["ocean"]["mean"]
check(blue > 1.3 * red and blue > green, f"ocean world: lit disc mean {red:.3f} {green:.3f} {blue:.3f} is blue")
red, green, blue = r["ocean-cube"]["mean"]
check(blue > 1.3 * red and blue > green, f"ocean world as a cube: {red:.3f} {green:.3f} {blue:.3f} is blue")
red, green, blue = r["desert"]["mean"]
check(red > blue, f"desert world: lit disc mean {red:.3f} {green:.3f} {blue:.3f} is not blue")
lights, dark = sum(r["night-lights"]["mean"]), sum(r["night-dark"]["mean"])
check(lights > 3 * dark and lights > 0.02, f"night side: {lights:.4f} with city lights, {dark:.4f} without")
if sys.argv[2]:
    for case in r.values():
        shutil.copy(case["file"], sys.argv[2])
sys.exit(1 if failures else 0)
PY
