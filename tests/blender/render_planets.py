# Run by Blender (blender -b --factory-startup --python render_planets.py --
# ORBIVANE WORK): enables the Orbivane add-on as a user installs it, builds
# planets from settings files and from the panel's parameters with it, renders
# them with Cycles on the CPU and writes what the pictures and the built
# objects show to WORK/results.json.
import json
import math
import os
import sys
import time

import addon_utils
import bpy
from mathutils import Vector

program, work = sys.argv[sys.argv.index("--") + 1:]
addon_utils.enable("orbivane_planet", default_set=True, handle_error=None)
prefs = bpy.context.preferences.addons["orbivane_planet"].preferences
prefs.program = program
prefs.maps_folder = os.path.join(work, "maps")
presets = os.path.join(work, "presets")
results = {"renders": {}}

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

# Choosing a settings file in the panel shows its parameters.
panel = bpy.context.scene.orbivane_planet
panel.settings_file = os.path.join(presets, "cities.q1q")
results["panel"] = {"problem": panel.file_problem,
                    "values": {prop: getattr(panel, prop) for prop, *_ in orbivane_planet.PLANET_PARAMETERS}}
panel.settings_file = os.path.join(work, "not-a-settings-file.q1q")
results["panel"]["missingFileProblem"] = panel.file_problem

# The export in the background: the job's progress as the main thread sees it, polling. A cube's
# six faces, each rendered and then written, so that the steps come apart (the maps of one
# face all come at once, as the one pass that draws them ends).
request = orbivane_planet.MapsRequest(program, os.path.join(work, "maps"), "progress", ["--set", "random seed=3"],
                                      "cube", 256)
job, seen = request.start(), []
while not job.finished():
    seen.append(job.fraction())
    time.sleep(0.005)
seen.append(job.fraction())
results["job"] = {"fractions": seen, "error": job.error(), "maps": os.path.isfile(os.path.join(request.folder,
                                                                                              "maps.json"))}
failing = orbivane_planet.MapsRequest(program, os.path.join(work, "maps"), "failing", ["--set", "sea level=900"],
                                      "equirectangular", 256).start()
failing.wait()
results["job"]["failure"] = failing.error()

SIZE = 256
DISTANCE = 4.0


def sun_rotation(toward):
    # A sun light shines along its -Z: turn +Z toward the sun.
    return Vector(toward).to_track_quat("Z", "Y").to_euler()


def empty_scene(sun_toward):
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.feature_set = "SUPPORTED"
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
    sun.rotation_euler = sun_rotation(sun_toward)
    scene.collection.objects.link(sun)
    return scene, sun


def add_planet(**options):
    options.setdefault("size", 512)
    if "settings_file" in options:
        options["settings_file"] = os.path.join(presets, options["settings_file"] + ".q1q")
    result = bpy.ops.mesh.orbivane_planet_add(**options)
    assert result == {"FINISHED"}, result
    return bpy.context.view_layer.objects.active


def render(name):
    """Renders the scene to WORK/NAME.png: how much of the frame the planet
    covers, its mean colour, and the mean brightness of its left and right
    halves' interiors (inside 85 % of the disc's radius, away from the middle
    column where a terminator from the side runs)."""
    scene = bpy.context.scene
    scene.render.filepath = os.path.join(work, name + ".png")
    bpy.ops.render.render(write_still=True)
    image = bpy.data.images.load(scene.render.filepath)
    pixels = list(image.pixels)
    bpy.data.images.remove(image)
    camera = scene.camera.data
    # The disc a unit sphere makes at this distance, as a share of the frame.
    half_field = math.atan(camera.sensor_width / 2 / camera.lens)
    disc = math.tan(math.asin(1.0 / DISTANCE)) / math.tan(half_field)
    radius = disc * SIZE / 2
    covered, lit = 0, [0.0, 0.0, 0.0]
    halves = {"left": [0.0, 0], "right": [0.0, 0]}
    for i in range(0, len(pixels), 4):
        if pixels[i + 3] > 0.5:
            covered += 1
            for c in range(3):
                lit[c] += pixels[i + c]
        y, x = divmod(i // 4, SIZE)
        dx, dy = (x + 0.5 - SIZE / 2) / radius, (y + 0.5 - SIZE / 2) / radius
        if dx * dx + dy * dy < 0.85 ** 2 and abs(dx) > 0.15:
            half = halves["left" if dx < 0 else "right"]
            half[0] += (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3
            half[1] += 1
    results["renders"][name] = {
        "file": scene.render.filepath,
        "coverage": covered / (SIZE * SIZE),
        "expectedCoverage": math.pi * disc * disc / 4,
        "mean": [v / max(covered, 1) for v in lit],
        "left": halves["left"][0] / halves["left"][1],
        "right": halves["right"][0] / halves["right"][1],
    }


def structure(planet):
    """What the built objects are: each shell's polygons and the materials
    their slots give them, and the sphere's vertices, joined and smooth."""
    def kind(material):
        """What a material draws, by what it is made of."""
        if material is None:
            return "nothing"
        images = [n.image.name for n in material.node_tree.nodes if n.type == "TEX_IMAGE"]
        if any(name.startswith("clouds") for name in images):
            return "clouds"
        if any(name.startswith("albedo") for name in images):
            return "surface"
        return "air" if any(n.type == "EMISSION" for n in material.node_tree.nodes) else "other"

    def face_of(material):
        """The cube face a material's maps are, "" for a map of the whole planet."""
        for node in material.node_tree.nodes:
            if node.type == "TEX_IMAGE":
                stem = os.path.splitext(node.image.name)[0]
                return stem[-2:] if stem[-3:-2] == "-" else ""
        return ""

    def face_under(polygon):
        """The cube face a polygon lies on: its centre's major axis in the maps' frame."""
        x, y, z = polygon.center
        d = (x, z, -y)
        axis = max(range(3), key=lambda k: abs(d[k]))
        return "pn"[d[axis] < 0] + "xyz"[axis]

    shells, misplaced = {}, 0
    for obj in [planet, *planet.children]:
        role = "clouds" if " clouds" in obj.name else "air" if " air" in obj.name else "planet"
        materials = [obj.material_slots[p.material_index].material for p in obj.data.polygons]
        shells[role] = sorted({kind(material) for material in materials})
        if role != "air":
            faced = [face_of(material) for material in materials]
            misplaced += sum(face != "" and face != face_under(p) for face, p in zip(faced, obj.data.polygons))
            misplaced += sum(face == "" for face in faced) if len(obj.material_slots) == 6 else 0
    mesh = planet.data
    places = {tuple(round(c, 5) for c in v.co) for v in mesh.vertices}
    worst = max(math.degrees(v.normal.angle(v.co)) for v in mesh.vertices)
    return {"shells": shells, "misplaced": misplaced, "vertices": len(mesh.vertices), "places": len(places),
            "worstNormalDegrees": worst}


scene, sun = empty_scene((0, -1, 0.3))
results["structure"] = {"equirectangular": structure(add_planet(settings_file="ocean")),
                        "cube": structure(add_planet(settings_file="ocean", projection="cube"))}

for name, preset, projection in [("ocean", "ocean", "equirectangular"), ("desert", "desert", "equirectangular"),
                                 ("ocean-cube", "ocean", "cube")]:
    empty_scene((0, -1, 0.3))
    add_planet(settings_file=preset, projection=projection)
    render(name)

# One planet made from the panel's parameters, under a cloudy sky and a clear one.
for name, cover in [("cloudy", 75), ("clear", 0)]:
    empty_scene((0, -1, 0.3))
    add_planet(seed=7, sea_level=60, cloud_coverage=cover, cities=0)
    render(name)

# Lit from the right, then the sun moved after the planet was made to light it from the left.
for preset in ("cities", "dark"):
    scene, sun = empty_scene((1, 0, 0))
    add_planet(settings_file=preset)
    render("half-lit-" + preset)
    sun.rotation_euler = sun_rotation((-1, 0, 0))
    render("sun-moved-" + preset)

for name, preset in [("night-lights", "cities"), ("night-dark", "dark")]:
    empty_scene((0, 1, 0))
    add_planet(settings_file=preset, atmosphere=False)
    render(name)

# The relief displaced, exaggerated: mountains stand out at the limb.
for name, relief in [("relief-none", "NONE"), ("relief-mesh", "MESH")]:
    empty_scene((0, -1, 0.3))
    add_planet(settings_file="mountains", relief=relief, relief_height=5.0, clouds=False, atmosphere=False,
               city_lights=False)
    render(name)

with open(os.path.join(work, "results.json"), "w", encoding="utf-8") as f:
    json.dump(results, f, indent=2)
