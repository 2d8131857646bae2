#!/usr/bin/env bash
# The Blender add-on, end to end: installed as a user installs it, it builds an
# ocean world, a desert world, a city-lit night side and a displaced relief from
# settings files, a cloudy and a clear planet from the panel's parameters, and
# a half-lit planet before and after its sun moves; Cycles renders them and the
# pictures and the built objects are checked. Skipped (exit 77) without Blender.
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
save mountains --set "sea level=20" --set "cloud coverage=0" --set "ice=0"
began=$(date +%s)
blender -b --factory-startup --python-exit-code 1 --python "$source_dir/tests/blender/render_planets.py" -- \
  "$program" "$work" > "$work/blender.log" 2>&1 || { tail -40 "$work/blender.log"; exit 1; }
echo "Blender built and rendered the planets in $(( $(date +%s) - began )) s"
/usr/bin/python3 - "$work/results.json" "${ORBIVANE_BLENDER_KEEP:-}" <<'PY'
import json, shutil, sys
results = json.load(open(sys.argv[1]))
r = results["renders"]
failures = []
def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)
def brightness(name):
    return sum(r[name]["mean"]) / 3
for name, case in r.items():
    share = case["coverage"] / case["expectedCoverage"]
    check(0.9 <= share <= 1.25, f"{name}: the planet covers {case['coverage']:.3f} of the frame, "
                                f"{share:.2f} x a unit sphere's disc")
displaced, round_ = r["relief-mesh"]["coverage"], r["relief-none"]["coverage"]
check(displaced > 1.02 * round_, f"the displaced relief (5 % of the radius) widens the disc: {displaced:.4f} of the "
                                 f"frame against {round_:.4f} with the bump alone")

# The built objects: every polygon of a shell shows that shell's material; the sphere is one piece, smooth.
for projection, s in results["structure"].items():
    check(s["shells"] == {"planet": ["surface"], "clouds": ["clouds"], "air": ["air"]},
          f"{projection}: the globe, the cloud shell and the air each show their own material: {s['shells']}")
    check(s["misplaced"] == 0, f"{projection}: every polygon of the globe and the clouds shows the maps of the "
                               f"place it is at ({s['misplaced']} the maps of another cube face)")
    check(s["places"] == s["vertices"], f"{projection}: {s['vertices']} vertices at {s['places']} places "
                                        "(the date line, the poles and the cube's edges joined)")
    check(s["worstNormalDegrees"] < 1.0,
          f"{projection}: every vertex normal within {s['worstNormalDegrees']:.2f} degrees of the way out")

panel = results["panel"]
check(panel["values"] == {"seed": 21, "sea_level": 30, "cloud_coverage": 0, "cities": 100} and not panel["problem"],
      f"the panel shows the settings file's parameters: {panel['values']}")
check("not-a-settings-file.q1q" in panel["missingFileProblem"],
      f"a missing settings file is said in the panel: {panel['missingFileProblem']!r}")
job = results["job"]
fractions = job["fractions"]
check(job["error"] is None and job["maps"] and fractions[-1] == 1.0
      and all(a <= b for a, b in zip(fractions, fractions[1:])) and len(set(fractions)) >= 4,
      f"the background export's progress rises to the end: {sorted(set(round(f, 2) for f in fractions))}")
check(job["failure"] is not None and "sea level" in job["failure"],
      f"a failed export says why: {job['failure']!r}")

red, green, blue = r["ocean"]["mean"]
check(blue > 1.3 * red and blue > green, f"ocean world: lit disc mean {red:.3f} {green:.3f} {blue:.3f} is blue")
red, green, blue = r["ocean-cube"]["mean"]
check(blue > 1.3 * red and blue > green, f"ocean world as a cube: {red:.3f} {green:.3f} {blue:.3f} is blue")
red, green, blue = r["desert"]["mean"]
check(red > blue, f"desert world: lit disc mean {red:.3f} {green:.3f} {blue:.3f} is not blue")
cloudy, clear = brightness("cloudy"), brightness("clear")
check(cloudy > 1.3 * clear, f"clouds: the disc under 75 % cloud cover {cloudy:.3f}, under a clear sky {clear:.3f}")

# Lit from the right, night on the left; then the sun moved to the left after the planet was made.
for name, day, night in [("half-lit", "right", "left"), ("sun-moved", "left", "right")]:
    lights, dark = r[name + "-cities"], r[name + "-dark"]
    check(lights[night] < 0.1 * lights[day] and dark[night] < 0.1 * dark[day],
          f"{name}: the night half's interior {lights[night]:.4f} ({dark[night]:.4f} without cities) against "
          f"the day half's {lights[day]:.4f}")
    check(lights[night] > 3 * dark[night],
          f"{name}: city lights on the {night} (night) half: {lights[night]:.4f}, {dark[night]:.4f} without cities")
lights, dark = sum(r["night-lights"]["mean"]), sum(r["night-dark"]["mean"])
check(lights > 3 * dark and lights > 0.02, f"night side: {lights:.4f} with city lights, {dark:.4f} without")
if sys.argv[2]:
    for case in r.values():
        shutil.copy(case["file"], sys.argv[2])
print(f"{len(failures) and 'FAIL' or 'ok'}: Blender add-on")
sys.exit(1 if failures else 0)
PY
