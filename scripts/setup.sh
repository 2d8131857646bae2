#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# Runs apt-get only when something is missing, so repeated calls are quick.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev libgd-dev libopenexr-dev openimageio-tools
  libcurl4-openssl-dev nlohmann-json3-dev libcli11-dev libssl-dev libhwy-dev
  libwebp-dev libavcodec-dev libavformat-dev libswscale-dev libavutil-dev ffmpeg webp libgif-dev libimagequant-dev
  python3-psd-tools tidy blender
  libgimp2.0-dev gimp
  qt6-base-dev qt6-qpa-plugins fonts-liberation xvfb xdotool x11-apps netpbm
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine32:i386 icoutils
)
# The 32-bit Wine for the i686 Windows build comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  [ "$(id -u)" -eq 0 ] && dpkg --add-architecture i386 || sudo dpkg --add-architecture i386
fi
source "$(dirname "$0")/ensure_packages.sh"
ensure_packages "${packages[@]}"
