# Run by Blender (blender -b --factory-startup --python render_planets.py --
# ORBIVANE WORK): enables the Orbivane add-on as a user installs it, builds
# planets from settings files with it, renders them with Cycles on the CPU and
# writes what the pictures show to WORK/results.json.
import json
import math
import os
import sys

import addon_utils
import bpy
from mathutils import Vector

program, work = sys.argv[sys.argv.index("--") + 1:]
addon_utils.enable("orbivane_planet", default_set=True, handle_error=None)
prefs = bpy.context.preferences.addons["orbivane_planet"].preferences
prefs.program = program
prefs.maps_folder = os.path.join(work, "maps")

# On the Add > Mesh menu.
import orbivane_planet  # noqa: E402  (the enabled add-on's module)

assert orbivane_planet.menu_entry in bpy.types.VIEW3D_MT_mesh_add._dyn_ui_initialize()

# Without the program, the operator stops with a message naming where it looked.
prefs.program = os.path.join(work, "no-such-orbivane")
try:
    bpy.ops.mesh.orbivane_planet_add(seed=1, size=64)
    raise AssertionError("a missing orbivane was not reported")
except RuntimeError as e:
    assert "no-such-orbivane" in str(e), e
prefs.program = program

SIZE = 256
DISTANCE = 4.0


def empty_scene(sun_toward):
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = 8
    scene.cycles.use_denoising = False
    scene.render.resolution_x = scene.render.resolution_y = SIZE
    scene.render.film_transparent = True
    scene.world = bpy.data.worlds.new("black")
    scene.world.color = (0, 0, 0)
    camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
    camera.location = (0, -DISTANCE, 0)
    camera.rotation_euler = (math.pi / 2, 0, 0)  # looking along +Y
    scene.collection.objects.link(camera)
    scene.camera = camera
    sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", "SUN"))
    sun.data.energy = 4.0
    # A sun light shines along its -Z: turn +Z toward the sun.
    sun.rotation_euler = Vector(sun_toward).to_track_quat("Z", "Y").to_euler()
    scene.collection.objects.link(sun)
    return scene


def render(name, settings_file, sun_toward, projection="equirectangular", **options):
    scene = empty_scene(sun_toward)
    result = bpy.ops.mesh.orbivane_planet_add(settings_file=settings_file, size=512, projection=projection,
                                              **options)
    assert result == {"FINISHED"}, result
    scene.render.filepath = os.path.join(work, name + ".png")
    bpy.ops.render.render(write_still=True)
    image = bpy.data.images.load(scene.render.filepath)
    pixels = list(image.pixels)
    covered, lit = 0, [0.0, 0.0, 0.0]
    for i in range(0, len(pixels), 4):
        if pixels[i + 3] > 0.5:
            covered += 1
            for c in range(3):
                lit[c] += pixels[i + c]
    camera = scene.camera.data
    # The disc a unit sphere makes at this distance, as a share of the frame.
    half_field = math.atan(camera.sensor_width / 2 / camera.lens)
    disc = math.tan(math.asin(1.0 / DISTANCE)) / math.tan(half_field)
    return {
        "file": scene.render.filepath,
        "coverage": covered / (SIZE * SIZE),
        "expectedCoverage": math.pi * disc * disc / 4,
        "mean": [v / max(covered, 1) for v in lit],
    }


presets = os.path.join(work, "presets")
results = {
    "ocean": render("ocean", os.path.join(presets, "ocean.q1q"), (0, -1, 0.3)),
    "desert": render("desert", os.path.join(presets, "desert.q1q"), (0, -1, 0.3)),
    "ocean-cube": render("ocean-cube", os.path.join(presets, "ocean.q1q"), (0, -1, 0.3), projection="cube"),
    "night-lights": render("night-lights", os.path.join(presets, "cities.q1q"), (0, 1, 0), atmosphere=False),
    "night-dark": render("night-dark", os.path.join(presets, "dark.q1q"), (0, 1, 0), atmosphere=False),
}
with open(os.path.join(work, "results.json"), "w", encoding="utf-8") as f:
    json.dump(results, f, indent=2)
