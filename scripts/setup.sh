#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# Runs apt-get only when something is missing, so repeated calls are quick.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev libgd-dev
  libcurl4-openssl-dev nlohmann-json3-dev libcli11-dev libssl-dev libhwy-dev
  python3-psd-tools tidy
  libgimp2.0-dev gimp
  qt6-base-dev qt6-qpa-plugins fonts-liberation xvfb xauth xdotool
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
