#!/usr/bin/env bash
# Builds the settings-file fuzzer with clang's libFuzzer and runs it.
#   bash scripts/fuzz.sh [SECONDS]     (default 600)
# Not part of the test suite; findings land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
bash scripts/setup.sh
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORBIVANE_FUZZ=ON -DORBIVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target settings_file_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/findings
# Seed the corpus with a file of every version header.
for v in 1 7 14 22 31 40; do printf "\\x00\\x00\\x00\\x$(printf %02x $v)" > build-fuzz/corpus/seed-$v; done
build-fuzz/tests/settings_file_fuzzer -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus
