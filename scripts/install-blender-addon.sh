#!/usr/bin/env bash
# Installs the Orbivane add-on into the current user's Blender add-on folder
# (the one Blender itself reports, so $BLENDER_USER_SCRIPTS is honoured) and
# enables it. The add-on runs `orbivane`: from $PATH, or set it in the
# add-on's preferences (Edit > Preferences > Add-ons > Orbivane planet).
set -euo pipefail
cd "$(dirname "$0")/.."
blender=${BLENDER:-blender}
command -v "$blender" > /dev/null || { echo "install-blender-addon: Blender is not installed (apt-get install blender)" >&2; exit 1; }
folder=$("$blender" -b --factory-startup --python-expr \
  "import bpy; print('ADDONS=' + bpy.utils.user_resource('SCRIPTS', path='addons', create=True))" 2>/dev/null |
  sed -n 's/^ADDONS=//p')
[ -n "$folder" ] || { echo "install-blender-addon: Blender did not say where its add-ons go" >&2; exit 1; }
mkdir -p "$folder"
rm -rf "$folder/orbivane_planet.new"
cp -r blender/orbivane_planet "$folder/orbivane_planet.new"
rm -rf "$folder/orbivane_planet"
mv "$folder/orbivane_planet.new" "$folder/orbivane_planet"
# Enabled in the user's saved preferences, unless a test asks otherwise; when
# orbivane is not on $PATH, the add-on is pointed at this checkout's build.
if [ "${ORBIVANE_ADDON_NO_ENABLE:-}" = "" ]; then
  program=$(command -v orbivane || true)
  [ -n "$program" ] || program=$(pwd)/build/orbivane
  ORBIVANE_PROGRAM=$program "$blender" -b --python-expr "
import addon_utils, bpy, os
addon_utils.enable('orbivane_planet', default_set=True)
bpy.context.preferences.addons['orbivane_planet'].preferences.program = os.environ['ORBIVANE_PROGRAM']
bpy.ops.wm.save_userpref()" > /dev/null 2>&1 ||
    echo "install-blender-addon: installed, but enable it in Blender's preferences" >&2
  echo "The add-on runs $program"
fi
echo "Orbivane add-on installed in $folder/orbivane_planet"
