# Orbivane planets in Blender: "Add > Mesh > Orbivane planet" runs
# `orbivane export maps` in the background and builds a textured globe from
# its maps, with a cloud shell and an atmosphere shell whose day and night
# sides follow the scene's sun at render time.
import hashlib
import json
import math
import os
import re
import shutil
import subprocess
import threading
import time

import bpy
from mathutils import Vector
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty, PointerProperty, StringProperty

bl_info = {
    "name": "Orbivane planet",
    "description": "Procedural planets from Orbivane's maps: textured globe, cloud shell and atmosphere",
    "version": (1, 1, 0),
    "blender": (3, 4, 0),
    "location": "Add > Mesh > Orbivane planet; View3D > Sidebar > Orbivane",
    "category": "Add Mesh",
}

CUBE_FACES = ["px", "nx", "py", "ny", "pz", "nz"]
CLOUD_SHELL = 1.01  # the cloud shell's radius, the planet's 1
AIR_SHELL = 1.025  # the atmosphere shell's radius


def default_program():
    return shutil.which("orbivane") or os.path.expanduser("~/.local/bin/orbivane")


class OrbivanePreferences(bpy.types.AddonPreferences):
    bl_idname = __name__

    program: StringProperty(
        name="orbivane program",
        description="The orbivane command-line program that renders the maps",
        subtype="FILE_PATH",
        default=default_program(),
    )
    maps_folder: StringProperty(
        name="Maps folder",
        description="Where each planet's maps are written, one folder per planet",
        subtype="DIR_PATH",
        default=os.path.join(os.path.expanduser("~"), "Orbivane maps"),
    )

    def draw(self, context):
        self.layout.prop(self, "program")
        self.layout.prop(self, "maps_folder")


def preferences(context):
    addon = context.preferences.addons.get(__name__)
    if addon is not None:
        return addon.preferences.program, addon.preferences.maps_folder
    return default_program(), os.path.join(os.path.expanduser("~"), "Orbivane maps")


def program_path(context):
    """The orbivane program the preferences name, or None when there is none."""
    program = bpy.path.abspath(preferences(context)[0])
    return program if program and os.path.isfile(program) else None


# The planet's parameters the panel offers: property, orbivane's name, label, description, range, default (the
# module's own defaults).
PLANET_PARAMETERS = [
    ("seed", "random seed", "Seed", "The seed of the planet's terrain, craters and storms", 0, 2047, 21),
    ("sea_level", "sea level", "Sea level", "How much of the planet the sea covers", 0, 100, 50),
    ("cloud_coverage", "cloud coverage", "Cloud cover", "How much of the sky is cloudy", 0, 100, 50),
    ("cities", "cities", "Cities", "How many city lights shine on the night side", 0, 100, 0),
]


def planet_parameter_properties():
    return {prop: IntProperty(name=label, description=description, min=low, max=high, default=default)
            for prop, _, label, description, low, high, default in PLANET_PARAMETERS}


# ---------------------------------------------------------------------------
# The mesh

# Map frame (+y north, +z longitude 0, +x longitude 90 east) to Blender's
# (+Z up, the front view looking along +Y at longitude 0).
def to_blender(d):
    return (d[0], -d[2], d[1])


def cube_face_axes(face, s, t):
    sc, tc = 2 * s - 1, 2 * t - 1
    return [(1, -tc, -sc), (-1, -tc, sc), (sc, 1, tc), (sc, -1, -tc), (sc, -tc, 1), (-sc, -tc, -1)][face]


def unit(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def longitude_latitude(d):
    return math.atan2(d[0], d[2]), math.asin(max(-1.0, min(1.0, d[1])))


def build_mesh(name, projection, segments):
    """A unit sphere with a "map" UV layer addressing the maps (per face
    material slot for a cube) and a "lonlat" UV layer whose tangents run east
    and north, the frame of the normal map. Every point of the sphere is one
    vertex: the date line, the poles and the cube's edges join, so smooth
    normals run across them without a step (the UVs part there, per corner)."""
    vertices, index_of = [], {}

    def vertex(d):
        point = to_blender(d)
        key = tuple(round(c, 6) for c in point)
        if key not in index_of:
            index_of[key] = len(vertices)
            vertices.append(point)
        return index_of[key]

    polygons, map_uv, material = [], [], []
    if projection == "cube":
        n = segments
        for face in range(6):
            grid = [[vertex(unit(cube_face_axes(face, i / n, j / n))) for i in range(n + 1)] for j in range(n + 1)]
            for j in range(n):
                for i in range(n):
                    corners = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]
                    polygons.append([grid[cj][ci] for ci, cj in corners])
                    map_uv.append([(ci / n, 1 - cj / n) for ci, cj in corners])
                    material.append(face)
    else:
        columns, rows = 2 * segments, segments

        def ring_vertex(i, j):
            latitude = math.pi / 2 - math.pi * j / rows
            longitude = -math.pi + 2 * math.pi * (i % columns) / columns
            return vertex((math.sin(longitude) * math.cos(latitude), math.sin(latitude),
                           math.cos(longitude) * math.cos(latitude)))

        for j in range(rows):
            for i in range(columns):
                corners = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]
                uv = [(ci / columns, 1 - cj / rows) for ci, cj in corners]
                # At a pole two corners are the pole itself: a triangle, the
                # pole's texture coordinate in the middle of its column.
                if j == 0:
                    corners, uv = corners[:3], [((i + 0.5) / columns, 1.0)] + uv[1:3]
                elif j == rows - 1:
                    corners, uv = [corners[0], corners[1], corners[3]], [uv[0], ((i + 0.5) / columns, 0.0), uv[3]]
                polygons.append([ring_vertex(ci, cj) for ci, cj in corners])
                map_uv.append(uv)
                material.append(0)
    # Every polygon wound counter-clockwise seen from outside (Newell's normal
    # along the polygon's centre).
    for p, polygon in enumerate(polygons):
        corners = [vertices[v] for v in polygon]
        normal = [0.0, 0.0, 0.0]
        for k, a in enumerate(corners):
            b = corners[(k + 1) % len(corners)]
            normal[0] += (a[1] - b[1]) * (a[2] + b[2])
            normal[1] += (a[2] - b[2]) * (a[0] + b[0])
            normal[2] += (a[0] - b[0]) * (a[1] + b[1])
        centre = [sum(c[i] for c in corners) for i in range(3)]
        if sum(n * c for n, c in zip(normal, centre)) < 0:
            polygons[p] = polygon[::-1]
            map_uv[p] = map_uv[p][::-1]
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(vertices, [], polygons)
    # from_pydata keeps the polygons and their corners in order: the loops' UVs follow them.
    lonlat = []
    for p, polygon in enumerate(polygons):
        if projection != "cube":
            lonlat.extend(map_uv[p])  # the map is longitude and latitude already
            continue
        first = None
        for v in polygon:
            x, y, z = vertices[v]
            longitude, latitude = longitude_latitude((x, z, -y))  # back to the map frame
            u = longitude / (2 * math.pi) + 0.5
            if first is None:
                first = u
            # Keep a polygon's corners on one side of the date line.
            u += round(first - u)
            lonlat.append((u, latitude / math.pi + 0.5))
    map_layer = mesh.uv_layers.new(name="map")
    lonlat_layer = mesh.uv_layers.new(name="lonlat")
    map_layer.data.foreach_set("uv", [c for uv in map_uv for corner in uv for c in corner])
    lonlat_layer.data.foreach_set("uv", [c for corner in lonlat for c in corner])
    mesh.polygons.foreach_set("material_index", material)
    mesh.polygons.foreach_set("use_smooth", [True] * len(polygons))
    mesh.uv_layers.active = map_layer
    mesh.update()
    return mesh


# ---------------------------------------------------------------------------
# The materials

def image(folder, name, colour):
    img = bpy.data.images.load(os.path.join(folder, name), check_existing=True)
    img.colorspace_settings.name = "sRGB" if colour else "Non-Color"
    return img


def texture(nodes, links, img, uv, x, y, wrap, alpha=False):
    """An image texture through the UV node; `wrap`: repeat across the map's
    left and right edges (the date line of an equirectangular map)."""
    node = nodes.new("ShaderNodeTexImage")
    node.image = img
    node.interpolation = "Cubic" if not alpha else "Linear"
    node.extension = "REPEAT" if wrap else "EXTEND"
    node.location = (x, y)
    links.new(uv.outputs["UV"], node.inputs["Vector"])
    return node


def settings_values(settings):
    return {item["name"]: item["value"] for item in settings}


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def colour_of(settings, stem):
    """A colour setting as linear red, green, blue: its full 16 bits where the
    listing has them, else its 8-bit value."""
    values = settings_values(settings)

    def channel(c):
        if f"{stem} {c} 16-bit" in values:
            return values[f"{stem} {c} 16-bit"] / 65535.0
        return values.get(f"{stem} {c}", 255) / 255.0

    return tuple(srgb_to_linear(channel(c)) for c in ("red", "green", "blue"))


def sun_group(name, sun):
    """A node group whose "Sunward" is the cosine between the way out of the
    planet at the shading point and the way to the sun: 1 under the sun, 0 on
    the terminator, -1 at midnight. The sun's direction is driven by the sun
    object's world matrix, so it follows the sun when it moves; the centre is
    the shaded object's origin (the planet's, for its shells)."""
    group = bpy.data.node_groups.new(name, "ShaderNodeTree")
    group.outputs.new("NodeSocketFloat", "Sunward")
    nodes, links = group.nodes, group.links
    geometry = nodes.new("ShaderNodeNewGeometry")
    geometry.location = (-600, 100)
    centre = nodes.new("ShaderNodeObjectInfo")
    centre.location = (-600, -150)
    outward = nodes.new("ShaderNodeVectorMath")
    outward.operation = "SUBTRACT"
    outward.location = (-400, 50)
    links.new(geometry.outputs["Position"], outward.inputs[0])
    links.new(centre.outputs["Location"], outward.inputs[1])
    outward_unit = nodes.new("ShaderNodeVectorMath")
    outward_unit.operation = "NORMALIZE"
    outward_unit.location = (-200, 50)
    links.new(outward.outputs["Vector"], outward_unit.inputs[0])
    toward = nodes.new("ShaderNodeCombineXYZ")
    toward.name = toward.label = "Toward the sun"
    toward.location = (-400, -300)
    # A sun light shines along its -Z: its +Z, the matrix's third column, points at the sun.
    for k in range(3):
        driver = toward.inputs[k].driver_add("default_value").driver
        driver.type = "SCRIPTED"
        variable = driver.variables.new()
        variable.name = "axis"
        variable.type = "SINGLE_PROP"
        variable.targets[0].id_type = "OBJECT"
        variable.targets[0].id = sun
        variable.targets[0].data_path = f"matrix_world[2][{k}]"
        driver.expression = "axis"  # a simple expression: no Python, nothing to trust
    toward_unit = nodes.new("ShaderNodeVectorMath")
    toward_unit.operation = "NORMALIZE"
    toward_unit.location = (-200, -300)
    links.new(toward.outputs["Vector"], toward_unit.inputs[0])
    cosine = nodes.new("ShaderNodeVectorMath")
    cosine.operation = "DOT_PRODUCT"
    cosine.location = (0, 0)
    links.new(outward_unit.outputs["Vector"], cosine.inputs[0])
    links.new(toward_unit.outputs["Vector"], cosine.inputs[1])
    output = nodes.new("NodeGroupOutput")
    output.location = (200, 0)
    links.new(cosine.outputs["Value"], output.inputs["Sunward"])
    return group


def sun_side(nodes, links, group, low, high, most, location):
    """`most` where the cosine toward the sun is past `high`, 0 before `low`,
    a smooth step between (high < low for the night side)."""
    sunward = nodes.new("ShaderNodeGroup")
    sunward.node_tree = group
    sunward.location = location
    step = nodes.new("ShaderNodeMapRange")
    step.inputs["From Min"].default_value = low
    step.inputs["From Max"].default_value = high
    step.inputs["To Max"].default_value = most
    step.interpolation_type = "SMOOTHSTEP"
    step.location = (location[0] + 200, location[1])
    links.new(sunward.outputs["Sunward"], step.inputs["Value"])
    return step.outputs["Result"]


def surface_material(name, folder, suffix, wrap, options, group, relief_scale):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes, links = material.node_tree.nodes, material.node_tree.links
    bsdf = nodes["Principled BSDF"]
    uv = nodes.new("ShaderNodeUVMap")
    uv.uv_map = "map"
    uv.location = (-1200, 0)
    albedo = texture(nodes, links, image(folder, "albedo" + suffix + ".png", True), uv, -800, 400, wrap)
    links.new(albedo.outputs["Color"], bsdf.inputs["Base Color"])
    rough = texture(nodes, links, image(folder, "roughness" + suffix + ".png", False), uv, -800, 100, wrap)
    links.new(rough.outputs["Color"], bsdf.inputs["Roughness"])
    normal_image = texture(nodes, links, image(folder, "normal" + suffix + ".png", False), uv, -800, -200, wrap)
    normal_map = nodes.new("ShaderNodeNormalMap")
    normal_map.space = "TANGENT"
    normal_map.uv_map = "lonlat"
    normal_map.location = (-500, -200)
    links.new(normal_image.outputs["Color"], normal_map.inputs["Color"])
    height = texture(nodes, links, image(folder, "height-land" + suffix + ".png", False), uv, -800, -500, wrap)
    bump = nodes.new("ShaderNodeBump")
    bump.inputs["Strength"].default_value = 0.3
    bump.inputs["Distance"].default_value = 0.02
    bump.location = (-300, -400)
    links.new(height.outputs["Color"], bump.inputs["Height"])
    links.new(normal_map.outputs["Normal"], bump.inputs["Normal"])
    links.new(bump.outputs["Normal"], bsdf.inputs["Normal"])
    if relief_scale > 0:
        # True displacement: the sea (grey 0.5) stays on the sphere, the land rises.
        displacement = nodes.new("ShaderNodeDisplacement")
        displacement.space = "OBJECT"
        displacement.inputs["Midlevel"].default_value = 0.5
        displacement.inputs["Scale"].default_value = relief_scale
        displacement.location = (-300, -700)
        links.new(height.outputs["Color"], displacement.inputs["Height"])
        links.new(displacement.outputs["Displacement"], nodes["Material Output"].inputs["Displacement"])
        material.cycles.displacement_method = "DISPLACEMENT"
    if options["city_lights"]:
        lights = texture(nodes, links, image(folder, "city-lights" + suffix + ".png", True), uv, -800, -800, wrap)
        links.new(lights.outputs["Color"], bsdf.inputs["Emission"])
        strength = bsdf.inputs["Emission Strength"]
        if options["night_only"]:
            # Lit only where the sun is below the horizon.
            links.new(sun_side(nodes, links, group, 0.1, -0.1, options["lights_strength"], (-600, -1000)), strength)
        else:
            strength.default_value = options["lights_strength"]
    return material


def cloud_material(name, folder, suffix, wrap):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    material.blend_method = "BLEND"
    material.shadow_method = "HASHED"
    nodes, links = material.node_tree.nodes, material.node_tree.links
    bsdf = nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = 1.0
    bsdf.inputs["Specular"].default_value = 0.0
    uv = nodes.new("ShaderNodeUVMap")
    uv.uv_map = "map"
    uv.location = (-900, 0)
    clouds = texture(nodes, links, image(folder, "clouds" + suffix + ".png", True), uv, -600, 0, wrap, alpha=True)
    links.new(clouds.outputs["Color"], bsdf.inputs["Base Color"])
    # The cloud density is the shell's opacity.
    links.new(clouds.outputs["Alpha"], bsdf.inputs["Alpha"])
    return material


def atmosphere_material(name, colour, density, group):
    """Air that glows in its colour toward the limb where the sun shines on
    it and fades to nothing across the terminator: clear on the night side."""
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    material.blend_method = "BLEND"
    material.shadow_method = "NONE"
    material.cycles.sample_as_light = False
    nodes, links = material.node_tree.nodes, material.node_tree.links
    nodes.remove(nodes["Principled BSDF"])
    output = nodes["Material Output"]
    glow = nodes.new("ShaderNodeEmission")
    glow.inputs["Color"].default_value = (*colour, 1.0)
    glow.inputs["Strength"].default_value = 1.5
    glow.location = (0, -150)
    clear = nodes.new("ShaderNodeBsdfTransparent")
    clear.location = (0, 50)
    # Thin where the view meets the shell head on, thick at the limb ...
    weight = nodes.new("ShaderNodeLayerWeight")
    weight.inputs["Blend"].default_value = 0.5
    weight.location = (-600, 250)
    limb = nodes.new("ShaderNodeMath")
    limb.operation = "POWER"
    limb.inputs[1].default_value = 3.0
    limb.location = (-400, 250)
    links.new(weight.outputs["Facing"], limb.inputs[0])
    # ... and only where the sun shines on the air.
    day = sun_side(nodes, links, group, -0.25, 0.35, min(1.0, density), (-600, 0))
    haze = nodes.new("ShaderNodeMath")
    haze.operation = "MULTIPLY"
    haze.use_clamp = True
    haze.location = (-200, 200)
    links.new(limb.outputs["Value"], haze.inputs[0])
    links.new(day, haze.inputs[1])
    mix = nodes.new("ShaderNodeMixShader")
    mix.location = (200, 100)
    links.new(haze.outputs["Value"], mix.inputs["Fac"])
    links.new(clear.outputs["BSDF"], mix.inputs[1])
    links.new(glow.outputs["Emission"], mix.inputs[2])
    links.new(mix.outputs["Shader"], output.inputs["Surface"])
    return material


# ---------------------------------------------------------------------------
# The maps

PROGRESS = re.compile(r" map (\d+) of (\d+)(?:, [^()]*)?(?: \((.*)\))?$")


class MapsJob:
    """`orbivane export maps` in a process of its own: a thread reads its
    progress lines as they come; nothing of Blender's is touched off the main
    thread."""

    def __init__(self, command):
        self.done, self.steps, self.now = 0, 0, ""
        self.messages = []
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True, errors="replace")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            line = line.rstrip("\n")
            match = PROGRESS.search(line)
            if match:
                self.done, self.steps, self.now = int(match.group(1)), int(match.group(2)), match.group(3) or ""
            elif line.strip():
                self.messages.append(line.strip())

    def fraction(self):
        return self.done / self.steps if self.steps else 0.0

    def finished(self):
        return self.process.poll() is not None and not self.reader.is_alive()

    def error(self):
        """None when the maps are there, else what went wrong."""
        if self.process.returncode == 0:
            return None
        text = "\n".join(self.messages) or f"orbivane stopped ({self.process.returncode})"
        return text.replace("orbivane: ", "")

    def wait(self):
        self.process.wait()
        self.reader.join()

    def cancel(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.reader.join()


class MapsRequest:
    """What a planet's maps are made from, and where they go: a folder per
    request (its name, projection, size and a digest of the planet's
    options), so two planets never share maps, and a request already made is
    not rendered again."""

    def __init__(self, program, maps_root, name, planet, projection, size, settings_file=""):
        self.program, self.name, self.projection, self.size = program, name, projection, size
        if projection == "cube":
            shape = ["--projection", "cube", "--face", str(size // 4)]
        else:
            shape = ["--size", f"{size}x{size // 2}"]
        self.arguments = [*shape, *planet]
        made_from = {"arguments": self.arguments}
        if settings_file:
            stat = os.stat(settings_file)
            made_from["settingsFile"] = [settings_file, stat.st_size, stat.st_mtime_ns]
        self.made_from = made_from
        digest = hashlib.sha1(json.dumps(made_from, sort_keys=True).encode()).hexdigest()[:8]
        self.folder = os.path.join(maps_root, f"{name}-{projection}-{size}-{digest}")

    def record(self):
        return os.path.join(self.folder, "orbivane-planet.json")

    def ready(self):
        """The maps of this very request are in the folder already."""
        try:
            with open(self.record(), encoding="utf-8") as f:
                return json.load(f) == self.made_from and os.path.isfile(os.path.join(self.folder, "maps.json"))
        except (OSError, ValueError):
            return False

    def start(self):
        os.makedirs(os.path.dirname(self.folder), exist_ok=True)
        return MapsJob([self.program, "export", "maps", "--progress-lines", "-o", self.folder, *self.arguments])

    def finish(self):
        """The listing of the maps just made, remembered as this request's."""
        with open(self.record(), "w", encoding="utf-8") as f:
            json.dump(self.made_from, f)
        return self.listing()

    def listing(self):
        with open(os.path.join(self.folder, "maps.json"), encoding="utf-8") as f:
            return json.load(f)


def preset_values(program, path):
    """A settings file's values of the planet parameters, by property name."""
    result = subprocess.run([program, "preset", "show", path], capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        raise RuntimeError((result.stderr or result.stdout).strip().replace("orbivane: ", ""))
    values = {item["name"]: item["value"] for item in json.loads(result.stdout)["descriptor"]}
    return {prop: int(values[name]) for prop, name, *_ in PLANET_PARAMETERS if name in values}


# ---------------------------------------------------------------------------
# The planet

def suns(scene):
    return [obj for obj in scene.objects if obj.type == "LIGHT" and obj.data.type == "SUN"]


def scene_sun(context, chosen):
    """The sun the planet's day and night follow: the chosen one, the scene's
    first sun light, or a new one shining from the front left."""
    if chosen is not None and chosen.name in context.scene.objects:
        return chosen
    found = suns(context.scene)
    if found:
        return found[0]
    sun = bpy.data.objects.new("Orbivane sun", bpy.data.lights.new("Orbivane sun", "SUN"))
    sun.data.energy = 4.0
    sun.rotation_euler = Vector((-0.6, -0.7, 0.4)).to_track_quat("Z", "Y").to_euler()
    context.collection.objects.link(sun)
    return sun


def shell_object(name, mesh, scale, materials):
    """An object of its own mesh whose slots hold `materials` and nothing else:
    a polygon's material index (its cube face) picks among them."""
    indices = [0] * len(mesh.polygons)
    mesh.polygons.foreach_get("material_index", indices)
    mesh.materials.clear()  # which sets every index to 0
    for material in materials:
        mesh.materials.append(material)
    mesh.polygons.foreach_set("material_index", indices)
    obj = bpy.data.objects.new(name, mesh)
    obj.scale = (scale, scale, scale)
    return obj


def subdivision_levels(projection, size, segments):
    """Levels of subdivision that bring the mesh near one polygon edge per
    two texels of the maps, four at most."""
    edges = 4 * segments if projection == "cube" else 2 * segments  # around the equator
    texels_per_edge = size / edges
    return max(1, min(4, math.ceil(math.log2(max(1.0, texels_per_edge / 2)))))


def build_planet(context, listing, request, options, location):
    """The planet of `listing` (the maps of `request`): the globe, its cloud
    shell and its atmosphere, the shells its children; returns the globe."""
    folder, name = request.folder, request.name
    cube = request.projection == "cube"
    suffixes = [f"-{face}" for face in CUBE_FACES] if cube else [""]
    wrap = not cube
    settings = listing.get("settings", [])
    values = settings_values(settings)
    sun = scene_sun(context, options.get("sun"))
    group = sun_group(f"Orbivane {name} sun", sun)
    segments = 48 if cube else 96
    relief = options["relief"]
    relief_scale = 2 * options["relief_height"] / 100.0 if relief != "NONE" else 0.0
    mesh = build_mesh(f"Orbivane {name}", request.projection, segments)
    surface = [surface_material(f"Orbivane {name}{s}", folder, s, wrap, options, group, relief_scale)
               for s in suffixes]
    planet = shell_object(f"Orbivane {name}", mesh, options["radius"], surface)
    context.collection.objects.link(planet)
    planet.location = location
    planet["orbivane_maps"] = folder
    if relief != "NONE":
        # Smooth subdivision keeps the normals smooth (a simple one would flatten every polygon of the sphere);
        # the texture coordinates stay linear, as the maps are laid on the sphere.
        subdivision = planet.modifiers.new("Relief", "SUBSURF")
        subdivision.subdivision_type = "CATMULL_CLARK"
        subdivision.uv_smooth = "NONE"
        subdivision.levels = 0
        subdivision.render_levels = subdivision_levels(request.projection, request.size, segments)
    made = [planet]
    if options["clouds"]:
        shell = [cloud_material(f"Orbivane {name} clouds{s}", folder, s, wrap) for s in suffixes]
        clouds = shell_object(f"Orbivane {name} clouds", mesh.copy(), CLOUD_SHELL, shell)
        clouds.visible_shadow = options["cloud_shadows"]
        made.append(clouds)
    if options["atmosphere"]:
        air = atmosphere_material(f"Orbivane {name} air", colour_of(settings, "air"),
                                  max(0.2, values.get("air depth", 50) / 50.0), group)
        shell = shell_object(f"Orbivane {name} air", mesh.copy(), AIR_SHELL, [air])
        shell.data.polygons.foreach_set("material_index", [0] * len(shell.data.polygons))
        # The air is seen, not a lamp: it lights nothing and shadows nothing.
        for ray in ("diffuse", "glossy", "transmission", "volume_scatter", "shadow"):
            setattr(shell, "visible_" + ray, False)
        made.append(shell)
    for obj in made[1:]:
        context.collection.objects.link(obj)
        obj.parent = planet
    for obj in context.selected_objects:
        obj.select_set(False)
    planet.select_set(True)
    context.view_layer.objects.active = planet
    return planet


# ---------------------------------------------------------------------------
# The operator and the panel

def load_settings_file(props, context):
    """The planet parameters take the chosen settings file's values."""
    props.file_problem = ""
    path = bpy.path.abspath(props.settings_file)
    if not props.settings_file:
        props.loaded_file = ""
        return
    program = program_path(context)
    if program is None:
        props.file_problem = "orbivane not found: set it in the add-on's preferences"
        return
    try:
        loaded = preset_values(program, path)
    except (OSError, RuntimeError, ValueError, KeyError, subprocess.TimeoutExpired) as e:
        props.file_problem = str(e).splitlines()[0] if str(e) else "not a settings file"
        props.loaded_file = ""
        return
    for prop, value in loaded.items():
        setattr(props, prop, value)
    props.loaded_file = props.settings_file


def is_sun(self, obj):
    return obj.type == "LIGHT" and obj.data.type == "SUN"


def build_option_properties():
    """How the planet is built, each option declared once: the panel's and the operator's."""
    return dict(
        radius=FloatProperty(name="Size", description="The planet's radius", default=1.0, min=0.001,
                             subtype="DISTANCE", unit="LENGTH"),
        projection=EnumProperty(name="Projection", items=[
            ("equirectangular", "Equirectangular maps", "One map per texture, on a UV sphere"),
            ("cube", "Cube maps", "Six faces per texture, on a cube sphere: no pinching at the poles")],
            default="equirectangular"),
        clouds=BoolProperty(name="Cloud shell", description="The clouds on a shell of their own", default=True),
        cloud_shadows=BoolProperty(name="Cloud shadows", default=True,
                                   description="The clouds cast their shadows on the surface (Cycles)"),
        atmosphere=BoolProperty(name="Atmosphere", description="A shell of air glowing at the lit limb", default=True),
        city_lights=BoolProperty(name="City lights", description="The city-lights map as emission", default=True),
        night_only=BoolProperty(name="Night side only", description="City lights only where the sun has set",
                                default=True),
        lights_strength=FloatProperty(name="Lights strength", description="The city lights' emission strength",
                                      default=5.0, min=0.0, soft_max=50.0),
        relief=EnumProperty(name="Relief", description="How the relief shapes the surface", items=[
            ("NONE", "Bump only", "The normal and bump maps shade the relief; the sphere stays round"),
            ("MESH", "Displaced", "The sphere subdivided at render time, about a polygon per two texels, and "
             "displaced by the relief (Cycles)")], default="NONE"),
        relief_height=FloatProperty(name="Relief height", description="The highest land above the sea, in percent "
                                    "of the radius (the clouds float at 1 %)", default=0.5, min=0.0, max=5.0,
                                    precision=2, subtype="PERCENTAGE"),
    )


class OrbivanePlanetProperties(bpy.types.PropertyGroup):
    """The panel's choices, kept with the scene."""
    __annotations__ = dict(
        planet_parameter_properties(),
        **build_option_properties(),
        settings_file=StringProperty(name="Settings file", description="A settings file (.q1q) the planet starts "
                                     "from; the planet's parameters below take its values", subtype="FILE_PATH",
                                     default="", update=load_settings_file),
        loaded_file=StringProperty(name="Loaded settings file", options={"HIDDEN", "SKIP_SAVE"}),
        file_problem=StringProperty(name="Settings file problem", options={"HIDDEN", "SKIP_SAVE"}),
        size=EnumProperty(name="Texture size", description="Width of the equirectangular maps (a cube face: a "
                          "quarter)", items=[(size, size, "") for size in ("1024", "2048", "4096", "8192")],
                          default="2048"),
        sun=PointerProperty(name="Sun", type=bpy.types.Object, poll=is_sun,
                            description="The sun light the day and night sides follow; empty: the scene's first sun "
                            "(one is added when there is none)"),
    )


BUILD_OPTIONS = ("radius", "clouds", "cloud_shadows", "atmosphere", "city_lights", "night_only", "lights_strength",
                 "relief", "relief_height")
ACTIVE = {}  # the job the panel shows: "job", "name"


def redraw_panels(context):
    for window in context.window_manager.windows:
        for area in window.screen.areas:
            if area.type == "VIEW_3D":
                area.tag_redraw()


class MESH_OT_orbivane_planet_add(bpy.types.Operator):
    """Render an Orbivane planet's maps and build it: globe, clouds and air"""
    bl_idname = "mesh.orbivane_planet_add"
    bl_label = "Orbivane planet"
    bl_options = {"REGISTER", "UNDO"}

    __annotations__ = dict(
        planet_parameter_properties(),
        **build_option_properties(),
        settings_file=StringProperty(name="Settings file", subtype="FILE_PATH", default=""),
        size=IntProperty(name="Texture size", default=2048, min=64, max=16384),
    )

    def maps_request(self, context):
        """The maps request of these options, or a message why there is none."""
        program = program_path(context)
        if program is None:
            return None, f"orbivane not found at \"{preferences(context)[0]}\": set it in the add-on's preferences"
        maps_root = bpy.path.abspath(preferences(context)[1])
        # Parameters given override the settings file; without one, every parameter is the planet's.
        parameters = [(name, getattr(self, prop)) for prop, name, *_ in PLANET_PARAMETERS
                      if not self.settings_file or self.properties.is_property_set(prop)]
        planet = [arg for name, value in parameters for arg in ("--set", f"{name}={value}")]
        path = ""
        if self.settings_file:
            path = bpy.path.abspath(self.settings_file)
            if not os.path.isfile(path):
                return None, f"{path}: no such settings file"
            planet = ["--preset", path, *planet]
            name = os.path.splitext(os.path.basename(path))[0]
        else:
            name = f"seed-{self.seed}"
        return MapsRequest(program, maps_root, name, planet, self.projection, self.size, path), None

    def build_options(self, context):
        options = {key: getattr(self, key) for key in BUILD_OPTIONS}
        options["sun"] = context.scene.orbivane_planet.sun
        return options

    def build(self, context, request, location):
        try:
            listing = request.finish() if not request.ready() else request.listing()
        except (OSError, ValueError) as e:
            self.report({"ERROR"}, f"{request.folder}: {e}")
            return {"CANCELLED"}
        build_planet(context, listing, request, self.build_options(context), location)
        return {"FINISHED"}

    def execute(self, context):
        # Scripts and the redo panel: the maps are made here and now (a request already made is reused).
        request, problem = self.maps_request(context)
        if request is None:
            self.report({"ERROR"}, problem)
            return {"CANCELLED"}
        if not request.ready():
            job = request.start()
            job.wait()
            if job.error():
                self.report({"ERROR"}, f"orbivane: {job.error()}")
                return {"CANCELLED"}
        return self.build(context, request, context.scene.cursor.location.copy())

    def invoke(self, context, event):
        props = context.scene.orbivane_planet
        self.settings_file = props.settings_file
        if props.settings_file and props.loaded_file != props.settings_file:
            load_settings_file(props, context)
        # The panel's parameters are the file's when it loaded, else the file alone speaks.
        if not props.settings_file or props.loaded_file == props.settings_file:
            for prop, *_ in PLANET_PARAMETERS:
                setattr(self, prop, getattr(props, prop))
        for key in BUILD_OPTIONS + ("projection",):
            setattr(self, key, getattr(props, key))
        self.size = int(props.size)
        if ACTIVE:
            self.report({"WARNING"}, "Orbivane is still rendering the maps of another planet")
            return {"CANCELLED"}
        self.request_, problem = self.maps_request(context)
        if self.request_ is None:
            self.report({"ERROR"}, problem)
            return {"CANCELLED"}
        self.location = context.scene.cursor.location.copy()
        if self.request_.ready():
            return self.build(context, self.request_, self.location)
        try:
            self.job = self.request_.start()
        except OSError as e:
            self.report({"ERROR"}, f"orbivane: {e}")
            return {"CANCELLED"}
        ACTIVE.update(job=self.job, name=self.request_.name)
        self.started = time.monotonic()
        self.timer = context.window_manager.event_timer_add(0.2, window=context.window)
        context.window_manager.modal_handler_add(self)
        self.show_progress(context)
        return {"RUNNING_MODAL"}

    def show_progress(self, context):
        job = self.job
        percent = round(100 * job.fraction())
        step = f" ({job.now})" if job.now else ""
        bar = "\u25a0" * (percent // 10) + "\u25a1" * (10 - percent // 10)
        context.workspace.status_text_set(
            f"Orbivane: the maps of {self.request_.name}  {bar}  {percent} %, map {job.done} of "
            f"{job.steps or '...'}{step}  \u2013  Esc cancels")
        redraw_panels(context)

    def end(self, context):
        context.window_manager.event_timer_remove(self.timer)
        context.workspace.status_text_set(None)
        ACTIVE.clear()
        redraw_panels(context)

    def modal(self, context, event):
        if event.type == "ESC" and event.value == "PRESS":
            self.job.cancel()
            self.end(context)
            self.report({"INFO"}, "Orbivane: the planet was cancelled")
            return {"CANCELLED"}
        if event.type != "TIMER":
            return {"PASS_THROUGH"}
        if not self.job.finished():
            self.show_progress(context)
            return {"PASS_THROUGH"}
        self.end(context)
        if self.job.error():
            self.report({"ERROR"}, f"orbivane: {self.job.error()}")
            return {"CANCELLED"}
        result = self.build(context, self.request_, self.location)
        if result == {"FINISHED"}:
            self.report({"INFO"}, f"Orbivane: {self.request_.name} added "
                                  f"(maps in {time.monotonic() - self.started:.1f} s)")
        return result

    def cancel(self, context):
        # Blender ends the operator (the file closes, Blender quits): the export goes with it.
        if getattr(self, "job", None) is not None:
            self.job.cancel()
            self.end(context)


def can_denoise():
    """Whether this Blender's Cycles has a denoiser (Debian's is built without OpenImageDenoise)."""
    try:
        import _cycles
    except ImportError:
        return True
    return getattr(_cycles, "with_openimagedenoise", True)


def indented(layout, enabled):
    """A row set in under the option it belongs to, greyed out while that is off."""
    row = layout.row()
    row.separator(factor=2.0)
    row.enabled = enabled
    return row


class VIEW3D_PT_orbivane_planet(bpy.types.Panel):
    bl_label = "Orbivane planet"
    bl_space_type = "VIEW_3D"
    bl_region_type = "UI"
    bl_category = "Orbivane"

    def draw(self, context):
        props = context.scene.orbivane_planet
        layout = self.layout
        # Labels above their fields and names inside them: nothing is cut at the sidebar's default width.
        column = layout.column(align=True)
        column.label(text="Settings file")
        column.prop(props, "settings_file", text="")
        if props.file_problem:
            layout.label(text=props.file_problem, icon="ERROR")
        box = layout.box()
        box.label(text="Planet", icon="WORLD")
        column = box.column(align=True)
        for prop, *_ in PLANET_PARAMETERS:
            column.prop(props, prop, slider=prop != "seed")
        box.prop(props, "radius")
        box = layout.box()
        box.label(text="Shells and light", icon="LIGHT_SUN")
        column = box.column()
        column.prop(props, "clouds")
        indented(column, props.clouds).prop(props, "cloud_shadows")
        column.prop(props, "atmosphere")
        column.prop(props, "city_lights")
        indented(column, props.city_lights).prop(props, "night_only")
        indented(column, props.city_lights).prop(props, "lights_strength", text="Strength")
        box.prop(props, "sun")
        box = layout.box()
        box.label(text="Maps and relief", icon="IMAGE_DATA")
        box.prop(props, "projection", text="")
        for prop, label in (("size", "Texture"), ("relief", "Relief")):
            split = box.split(factor=0.38)
            split.label(text=label)
            split.prop(props, prop, text="")
        if props.relief != "NONE":
            box.prop(props, "relief_height")
        scene = context.scene
        if scene.render.engine == "CYCLES" and scene.cycles.use_denoising and not can_denoise():
            # A Cycles render with Denoise on stops at once here ("Build without OpenImageDenoiser").
            column = layout.column(align=True)
            column.label(text="No denoiser here:", icon="ERROR")
            column.label(text="turn Sampling > Denoise off")
        if ACTIVE:
            job = ACTIVE["job"]
            layout.label(text=f"Maps of {ACTIVE['name']}: {round(100 * job.fraction())} %", icon="TIME")
        row = layout.row()
        row.scale_y = 1.4
        row.enabled = not ACTIVE
        row.operator(MESH_OT_orbivane_planet_add.bl_idname, text="Add planet", icon="WORLD")


def menu_entry(self, context):
    self.layout.operator_context = "INVOKE_DEFAULT"
    self.layout.operator(MESH_OT_orbivane_planet_add.bl_idname, text="Orbivane planet", icon="WORLD")


CLASSES = (OrbivanePreferences, OrbivanePlanetProperties, MESH_OT_orbivane_planet_add, VIEW3D_PT_orbivane_planet)


def register():
    for cls in CLASSES:
        bpy.utils.register_class(cls)
    bpy.types.Scene.orbivane_planet = bpy.props.PointerProperty(type=OrbivanePlanetProperties)
    bpy.types.VIEW3D_MT_mesh_add.append(menu_entry)


def unregister():
    bpy.types.VIEW3D_MT_mesh_add.remove(menu_entry)
    del bpy.types.Scene.orbivane_planet
    for cls in reversed(CLASSES):
        bpy.utils.unregister_class(cls)
