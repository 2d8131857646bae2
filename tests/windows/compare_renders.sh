#!/usr/bin/env bash
# The golden cases, and cases with an input image, a selection, a mask, real
# clouds and map projections, rendered silently by the Windows modules through the test host
# (hosts/common built for Windows) under Wine, against the Linux build's
# render of the same descriptor through the same host. Every render must be
# byte for byte the Linux one: the pixel path's maths is our own. Each
# Windows build also renders every case on each other vector instruction set it has and this processor runs
# (ORBIVANE_SIMD, the sets its check program lists): those must give its own
# pixels exactly.
#   compare_renders.sh SOURCE_DIR BUILD_DIR
# Exit 77 (skipped) when no Windows build or no Wine can run one.
set -euo pipefail
trap 'echo "compare_renders.sh: line $LINENO: exit $? from: $BASH_COMMAND" >&2' ERR
source_dir=$1
build=$2
work=$build/tests/windows_renders
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"

# Every run keeps its state and caches here, the Windows ones in the Wine prefix.
export XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_STATE_HOME" "$XDG_CACHE_HOME"

# Inputs: an 8-bit and a 16-bit picture to filter, a selection mask, and a
# satellite picture (a cloud-mask render) imported as source 0's clouds.
python3 - <<'PY'
import struct
w, h = 300, 200
def write(name, channels, depth, sample):
    with open(name, "wb") as f:
        f.write(f"orbivane-raw {w} {h} {channels} 0 {depth}\n".encode())
        values = [sample(x, y, c) for y in range(h) for x in range(w) for c in range(channels)]
        f.write(bytes(values) if depth == 8 else struct.pack(f"<{len(values)}H", *values))
write("photo8.raw", 3, 8, lambda x, y, c: (x * 7 + y * 3 + c * 50) % 256)
write("photo16.raw", 3, 16, lambda x, y, c: (x * 109 + y * 37 + c * 9000) % 32769)
write("mask.raw", 1, 8, lambda x, y, c: max(0, 255 - int(((x - 150) ** 2 + (y - 100) ** 2) ** 0.5 * 2.5)))
PY
"$build/orbivane" render --quiet --size 480x470 --set 'glue=cloud mask' --set 'planet size=95' -o satellite.png
ffmpeg -loglevel error -y -i satellite.png -pix_fmt gray satellite.gif
"$build/orbivane" clouds import satellite.gif --source 0 >/dev/null

# name | canvas (both hosts) | the test host's own inputs | what the command line sets
cases=(
    "mode1-8bit|||--set glue=normal"
    "mode2-8bit|||--set glue=composite"
    "mode3-8bit|||--set 'glue=lit map'"
    "mode4-8bit|||--set 'glue=map color'"
    "mode5-8bit|||--set 'glue=land color'"
    "mode6-8bit|||--set 'glue=land bump'"
    "mode7-8bit|||--set 'glue=ocean mask'"
    "mode8-8bit|||--set 'glue=air color'"
    "mode9-8bit|||--set 'glue=cloud mask'"
    "mode10-8bit|||--set 'glue=cloud bump'"
    "mode11-8bit|||--set glue=cities"
    "mode12-8bit|||--set glue=mural"
    "mode13-8bit|||--set glue=hypsometric"
    "mode14-8bit|||--set 'glue=bump w/o ocean'"
    "mode1-16bit|--depth 16||--set glue=normal"
    "mode3-16bit|--depth 16||--set 'glue=lit map'"
    "mode12-16bit|--depth 16||--set glue=mural"
    "mode13-16bit|--depth 16||--set glue=hypsometric"
    "mode1-32bit|--depth 32||--set glue=normal"
    "mode3-32bit|--depth 32||--set 'glue=lit map'"
    "mode12-32bit|--depth 32||--set glue=mural"
    "mode13-32bit|--depth 32||--set glue=hypsometric"
    "grey-image|--grey||--set 'sea level=60'"
    "composite-transparent|--transparent||--set glue=composite"
    "dice-1|||--dice 1"
    "dice-7|||--dice 7"
    "dice-4242|||--dice 4242"
    "dice-7-lit-map|||--dice 7 --set 'glue=lit map'"
    "real-luna|||--set 'real luna=1' --set 'crater count=80'"
    "lunar-climate|||--set 'lunar climate=1' --set 'sea level=20'"
    "backlighting|||--set backlighting=1 --set 'light z=-0.6' --set 'light x=0.5'"
    "storms-and-craters|||--set 'storm count=100' --set 'storm size=70' --set 'crater count=100' --set 'crater size=80'"
    "grey-16bit|--grey --depth 16||--set 'sea level=60'"
    "grey-16bit-composite|--grey --depth 16||--set glue=composite"
    "photo-8bit||--input photo8.raw|--set glue=composite"
    "photo-16bit|--depth 16|--input photo16.raw|--set glue=composite"
    "selection|--depth 16|--input photo16.raw --selection 40,30,200,150|--set 'sea level=60'"
    "mask|--depth 16|--input photo16.raw --mask mask.raw|--set glue=composite"
    "real-clouds||--input photo8.raw|--set 'real clouds=1' --set 'downloaded clouds=0' --set 'cloud coverage=70'"
    "real-clouds-lit-map|--depth 32||--set 'real clouds=1' --set 'downloaded clouds=0' --set 'glue=lit map'"
    "mollweide|||--set 'glue=map color' --set 'map projection=mollweide'"
    "icosahedral-lit-graticule|--depth 16||--set 'glue=lit map' --set 'map projection=icosahedral' --set graticule=15"
    "conical-transparent|--transparent||--set glue=hypsometric --set 'map projection=conical'"
    "azimuthal-over-photo||--input photo8.raw|--set glue=mural --set 'map projection=azimuthal'"
    "stereographic-float|--depth 32||--set 'glue=land bump' --set 'map projection=stereographic'"
    "mercator-16bit|--depth 16||--set 'glue=cloud mask' --set 'map projection=mercator'"
)

ran=()
for arch in x86_64 i686; do
    if [ ! -f "$source_dir/build-windows-$arch/Orbivane.8bf" ]; then
        echo "$arch: not run (no build-windows-$arch; scripts/build-windows.sh makes it)"
    elif [ -z "$(wine_for $arch)" ]; then
        echo "$arch: not run ($(wine_missing_reason $arch))"
    else
        ran+=("$arch")
    fi
done
[ ${#ran[@]} -gt 0 ] || exit 77
# The cloud cache where the Windows module looks for it: the user's local application data.
for arch in "${ran[@]}"; do
    "$(wine_for $arch)" cmd /c echo >/dev/null 2>&1 || true  # makes the prefix when it is new
done
windows_cache="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Orbivane/Cache"
mkdir -p "$windows_cache"
cp "$XDG_CACHE_HOME/orbivane/Orbivane cached clouds 00" "$windows_cache/"

# The vector sets each build can run here besides the one it chooses.
declare -A other_sets
for arch in "${ran[@]}"; do
    # Into a file first: a pipe would wait for the Wine server, which keeps it open.
    "$(wine_for $arch)" "$source_dir/build-windows-$arch/platform-check.exe" --vector-sets >"vector-sets-$arch.txt"
    other_sets[$arch]=$(tr -d '\r' <"vector-sets-$arch.txt" | awk '
            $1 == "processor:" { for (i = 2; i <= NF; ++i) has[$i] = 1 }
            $1 == "compiled:" { for (i = 2; i <= NF; ++i) if (has[$i]) usable = usable " " $i }
            $1 == "chosen:" { chosen = $2 }
            END { n = split(usable, u, " "); for (i = 1; i <= n; ++i) if (u[i] != chosen) printf "%s ", u[i] }')
    echo "$arch: also rendered on ${other_sets[$arch]:-no other set}"
done
set_failures=()

for entry in "${cases[@]}"; do
    IFS='|' read -r name canvas inputs args <<<"$entry"
    # The command line resolves the settings and records the descriptor the filter returns.
    eval "'$build/orbivane' render -o '$name.tif' --quiet --size 300x200 --set cities=60 $canvas $args --record '$name.json'"
    python3 - "$name.json" "$name.items" <<'PY'
import json, sys
action = json.load(open(sys.argv[1]))
with open(sys.argv[2], "w") as out:
    for item in action["descriptor"]:
        value = item["value"]
        if item["type"] == "enum":
            out.write(f'{item["key"]} enum {value} {item["enumType"]}\n')
        elif item["type"] == "bool":
            out.write(f'{item["key"]} bool {1 if value else 0}\n')
        else:
            out.write(f'{item["key"]} {item["type"]} {value!r}\n')
PY
    "$build/orbivane-test-host" "$build/Orbivane.8bf" --render "$name-linux.raw" 300x200 $canvas $inputs \
        --items "$name.items"
    for arch in "${ran[@]}"; do
        "$(wine_for $arch)" "$source_dir/build-windows-$arch/orbivane-test-host.exe" \
            "$source_dir/build-windows-$arch/Orbivane.8bf" --render "$name-$arch.raw" 300x200 $canvas $inputs \
            --items "$name.items"
        for set in ${other_sets[$arch]}; do
            ORBIVANE_SIMD=$set "$(wine_for $arch)" "$source_dir/build-windows-$arch/orbivane-test-host.exe" \
                "$source_dir/build-windows-$arch/Orbivane.8bf" --render "$name-$arch-$set.raw" 300x200 $canvas \
                $inputs --items "$name.items"
            cmp -s "$name-$arch.raw" "$name-$arch-$set.raw" || set_failures+=("$name: $arch on $set")
        done
    done
done
for failure in "${set_failures[@]}"; do echo "$failure: not the pixels of the set the build chose"; done

python3 - "${ran[@]}" <<'PY' "${cases[@]}"
import struct, sys
archs = [a for a in sys.argv[1:] if a in ("x86_64", "i686")]
names = [c.split("|")[0] for c in sys.argv[1 + len(archs):]]

def load(path):
    data = open(path, "rb").read()
    end = data.index(b"\n")
    w, h, c, a, d = map(int, data[:end].split()[1:])
    return (w, h, c, a, d), data[end + 1:]

def samples(header, data):
    depth = header[4]
    if depth == 8: return list(data)
    if depth == 16: return list(struct.unpack(f"<{len(data)//2}H", data))
    return list(struct.unpack(f"<{len(data)//4}f", data))

failed = False
identical = 0
for name in names:
    header, linux = load(f"{name}-linux.raw")
    line = f"{name:24s}"
    for arch in archs:
        wheader, win = load(f"{name}-{arch}.raw")
        if wheader == header and win == linux:
            line += f" | {arch} identical"
            identical += 1
            continue
        if wheader != header:
            line += f" | {arch} a different image ({wheader})"
            failed = True
            continue
        a, b = samples(header, linux), samples(wheader, win)
        planes = header[2] + header[3]
        differ = {i // planes for i in range(min(len(a), len(b))) if a[i] != b[i]}
        most = max((abs(a[i] - b[i]) for i in range(min(len(a), len(b)))), default=0)
        levels = most * {8: 1, 16: 255 / 32768, 32: 255}[header[4]]
        line += f" | {arch} {len(differ)} pixels differ, by at most {most:g} ({levels:.1f} of 255)"
        failed = True
    print(line)
print(f"{identical} of {len(names) * len(archs)} renders identical")
sys.exit(1 if failed else 0)
PY
[ ${#set_failures[@]} -eq 0 ]
