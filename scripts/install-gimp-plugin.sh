#!/usr/bin/env bash
# Builds and installs the GIMP 2.10 plug-in and the filter module into the
# user's GIMP plug-ins folder ($GIMP2_DIRECTORY/plug-ins/orbivane, by default
# ~/.config/GIMP/2.10/plug-ins/orbivane). GIMP shows Filters > Render > Orbivane...
# at its next start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target orbivane-gimp Orbivane OrbivaneEditor
folder="${GIMP2_DIRECTORY:-$HOME/.config/GIMP/2.10}/plug-ins/orbivane"
mkdir -p "$folder"
# GIMP runs plug-in folder/NAME/NAME; the module and its editor live beside it.
install -m 0755 build/orbivane-gimp "$folder/orbivane.new" && mv -f "$folder/orbivane.new" "$folder/orbivane"
for file in Orbivane.8bf OrbivaneEditor.so; do
  install -m 0644 "build/$file" "$folder/$file.new" && mv -f "$folder/$file.new" "$folder/$file"
done
echo "installed into $folder"
