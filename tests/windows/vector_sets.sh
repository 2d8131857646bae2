#!/usr/bin/env bash
# The vector instruction sets of the Windows builds (procgen/vector_targets_windows.cpp)
# against those Debian's Highway library finds on Linux, through one check
# program built for both (tests/windows/platform_check.cpp --vector-sets). On
# each system the sets the processor has must be the ones the library lists,
# and the set the batched noise runs on must be, with ORBIVANE_SIMD unset or
# naming a set, the set named when the build compiled it and the processor has
# it, otherwise the best set that is both. The i686 builds compile fewer sets.
#   vector_sets.sh SOURCE_DIR WORK_DIR LINUX_PLATFORM_CHECK
# Exit 77 (skipped) when no Windows build or no Wine can run one.
set -euo pipefail
source_dir=$1
work=$2
linux=$3
mkdir -p "$work"
cd "$work"
source "$source_dir/tests/windows/wine_env.sh"

# ORBIVANE_SIMD values: unset, each x86 set, a set no build compiles, a name no set has.
wanted=("" SSSE3 SSE4 AVX2 AVX3 AVX3_DL SCALAR EMU128 NEON none-such)
runs() {
    local system=$1
    shift
    for name in "${wanted[@]}"; do
        # Into a file first: a pipe would wait for the Wine server, which keeps it open.
        ORBIVANE_SIMD=$name "$@" --vector-sets >output.txt 2>&1
        tr -d '\r' <output.txt | grep -v '^wine: ' >"$system-${name:-unset}.txt"
    done
}
runs linux "$linux"
systems=(linux)
for arch in x86_64 i686; do
    exe=$source_dir/build-windows-$arch/platform-check.exe
    loader=$(runnable_build "$source_dir" $arch platform-check.exe) || continue
    runs "$arch" "$loader" "$exe"
    systems+=("$arch")
done
[ ${#systems[@]} -gt 1 ] || exit 77

python3 - "${systems[@]}" -- "${wanted[@]}" <<'PY'
import sys
split = sys.argv.index("--")
systems, wanted = sys.argv[1:split], sys.argv[split + 1:]

def read(system, name):
    lines = {}
    for line in open(f"{system}-{name or 'unset'}.txt"):
        key, _, value = line.strip().partition(": ")
        lines[key] = value
    return lines

failed = False
linux_processor = read("linux", "")["processor"]
for system in systems:
    problems = []
    chosen_by_default = None
    for name in wanted:
        run = read(system, name)
        if run.get("processor") != linux_processor:
            problems.append(f"ORBIVANE_SIMD={name}: the processor has '{run.get('processor')}', "
                            f"the Linux library says '{linux_processor}'")
            continue
        processor = run["processor"].split()
        usable = [s for s in run["compiled"].split() if s in processor]
        expected = name if name in usable else usable[0]
        chosen = run.get("chosen", "").split(" ")[0]
        if name == "":
            chosen_by_default = chosen
        if chosen != expected:
            problems.append(f"ORBIVANE_SIMD={name}: runs on {chosen or '(nothing)'}, not {expected}")
    if problems:
        failed = True
        print(f"{system}: FAILED")
        for p in problems:
            print(f"  {p}")
    else:
        print(f"{system}: the processor has {linux_processor}; runs on {chosen_by_default} "
              f"and on each set ORBIVANE_SIMD names that it compiled ({read(system, '')['compiled']})")
sys.exit(1 if failed else 0)
PY
