#!/usr/bin/env bash
# Builds and installs the GIMP 2.10 plug-in and the filter module into the
# user's GIMP plug-ins folder ($GIMP2_DIRECTORY/plug-ins/orbivane, by default
# ~/.config/GIMP/2.10/plug-ins/orbivane). GIMP shows Filters > Render > Orbivane...
# at its next start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target orbivane-gimp Orbivane
folder="${GIMP2_DIRECTORY:-$HOME/.config/GIMP/2.10}/plug-ins/orbivane"
mkdir -p "$folder"
# GIMP runs plug-in folder/NAME/NAME; the module lives beside it.
install -m 0755 build/orbivane-gimp "$folder/orbivane.new" && mv -f "$folder/orbivane.new" "$folder/orbivane"
install -m 0644 build/Orbivane.8bf "$folder/Orbivane.8bf.new" && mv -f "$folder/Orbivane.8bf.new" "$folder/Orbivane.8bf"
echo "installed into $folder"
