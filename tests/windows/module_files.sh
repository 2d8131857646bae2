#!/usr/bin/env bash
# The Windows modules as files: PE DLLs of their architecture that export
# PluginMain alone, import only system libraries, and carry PiPL and AETE
# resources of id 16000 in the public Windows form, read back by an
# independent resource reader (icoutils' wrestool).
#   module_files.sh SOURCE_DIR WORK_DIR
# Exit 77 (skipped) when there is no Windows build.
set -euo pipefail
source_dir=$1
work=$2
mkdir -p "$work"
declare -A magic=([x86_64]=020b [i686]=010b) entry=([x86_64]=8664 [i686]=wx86) other=([x86_64]=wx86 [i686]=8664)
checked=0
fail() {
    echo "$arch: FAILED: $*"
    exit 1
}
for arch in x86_64 i686; do
    module=$source_dir/build-windows-$arch/Orbivane.8bf
    if [ ! -f "$module" ]; then
        echo "$arch: not checked (no build-windows-$arch; scripts/build-windows.sh makes it)"
        continue
    fi
    headers=$("$arch-w64-mingw32-objdump" -p "$module")
    grep -qE "^Magic[[:space:]]+${magic[$arch]}" <<<"$headers" || fail "not a PE image of this architecture"
    exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | grep -oE '^\s+\[ *[0-9]+\] \S+' |
        awk '{print $NF}')
    [ "$exports" = PluginMain ] || fail "exports '$exports', not PluginMain alone"
    imports=$(grep -oE "DLL Name: .*" <<<"$headers" | cut -d' ' -f3 | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
    for dll in $imports; do
        case $dll in
            COMCTL32.DLL | COMDLG32.DLL | GDI32.DLL | KERNEL32.DLL | MSVCRT.DLL | OLE32.DLL | OLEAUT32.DLL | SHELL32.DLL | \
                USER32.DLL | WININET.DLL) ;;
            *) fail "imports $dll, which a Windows machine does not have" ;;
        esac
    done
    listing=$(wrestool -l "$module")
    for type in PIPL AETE; do
        grep -q -- "--type='$type' --name=16000" <<<"$listing" || fail "no $type resource of id 16000 ($listing)"
        wrestool -x -R --type="$type" --name=16000 "$module" >"$work/$type-$arch.bin"
    done
    cmp -s "$work/PIPL-$arch.bin" "$source_dir/build-windows-$arch/generated/PiPL_16000.bin" ||
        fail "the PiPL resource is not the generated one"
    cmp -s "$work/AETE-$arch.bin" "$source_dir/build-windows-$arch/generated/AETE_16000.bin" ||
        fail "the AETE resource is not the generated one"
    # The public header: int16 1, int32 version 0, int32 ten properties; the terminology's reserved int16 1.
    [ "$(head -c 10 "$work/PIPL-$arch.bin" | od -An -tx1 | tr -d ' \n')" = 0100000000000a000000 ] ||
        fail "the PiPL header is not int16 1, int32 0, int32 10"
    [ "$(head -c 2 "$work/AETE-$arch.bin" | od -An -tx1 | tr -d ' \n')" = 0100 ] ||
        fail "the AETE lacks its reserved prefix"
    # Codes are stored byte-reversed: the key 8664 appears as 4668.
    reversed() { echo "${1:3:1}${1:2:1}${1:1:1}${1:0:1}"; }
    grep -qaF "$(reversed "${entry[$arch]}")" "$work/PIPL-$arch.bin" || fail "no ${entry[$arch]} entry point property"
    ! grep -qaF "$(reversed "${other[$arch]}")" "$work/PIPL-$arch.bin" || fail "a ${other[$arch]} property too"
    echo "$arch: PE$([ "$arch" = x86_64 ] && echo 32+ || echo 32) DLL exporting PluginMain, importing $imports;" \
        "PiPL 16000 ($(stat -c %s "$work/PIPL-$arch.bin") bytes, ${entry[$arch]}) and AETE 16000" \
        "($(stat -c %s "$work/AETE-$arch.bin") bytes) as generated"
    checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || exit 77
