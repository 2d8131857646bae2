#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address, undefined-behaviour and
# float-cast-overflow sanitizers) and runs one or all of them.
#   bash scripts/fuzz.sh [TARGET|all] [SECONDS]   (default: all, 600 each)
# Targets: settings_file image_reader action_file cloud_list cloud_cache cloud_picture
# Not part of the test suite; findings land in build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
seconds=${2:-600}
source scripts/ensure_packages.sh
ensure_packages clang libclang-rt-14-dev
bash scripts/setup.sh
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DORBIVANE_FUZZ=ON -DORBIVANE_BENCH=OFF >/dev/null
targets=(settings_file image_reader action_file cloud_list cloud_cache cloud_picture)
[ "$which" = all ] || targets=("$which")
for target in "${targets[@]}"; do
  cmake --build build-fuzz --target "${target}_fuzzer"
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus" "build-fuzz/findings/$target"
  if [ "$target" = settings_file ]; then
    # A file of every version header.
    for v in 1 7 14 22 31 40; do printf "\\x00\\x00\\x00\\x$(printf %02x $v)" > "$corpus/seed-$v"; done
  else
    cp tests/fuzz/seeds/"$target"/* "$corpus"/
  fi
  echo "== $target: $seconds s"
  UBSAN_OPTIONS=halt_on_error=1 build-fuzz/tests/"${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target/" "$corpus"
done
