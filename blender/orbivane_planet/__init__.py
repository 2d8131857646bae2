# Orbivane planets in Blender: "Add > Mesh > Orbivane planet" runs
# `orbivane export maps` and builds a textured globe from its maps, with a
# cloud shell and an atmosphere shell.
import json
import math
import os
import shutil
import subprocess

import bpy
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty, StringProperty

bl_info = {
    "name": "Orbivane planet",
    "description": "Procedural planets from Orbivane's maps: textured globe, cloud shell and atmosphere",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "Add > Mesh > Orbivane planet; View3D > Sidebar > Orbivane",
    "category": "Add Mesh",
}

CUBE_FACES = ["px", "nx", "py", "ny", "pz", "nz"]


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
    and north, the frame of the normal map."""
    vertices, polygons, map_uv, lonlat_uv, material = [], [], [], [], []
    if projection == "cube":
        n = segments
        for face in range(6):
            base = len(vertices)
            for j in range(n + 1):
                for i in range(n + 1):
                    vertices.append(to_blender(unit(cube_face_axes(face, i / n, j / n))))
            for j in range(n):
                for i in range(n):
                    a = base + j * (n + 1) + i
                    # Counter-clockwise seen from outside.
                    quad = [a, a + n + 1, a + n + 2, a + 1]
                    polygons.append(quad)
                    material.append(face)
                    corners = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]
                    map_uv.append([(ci / n, 1 - cj / n) for ci, cj in corners])
    else:
        columns, rows = 2 * segments, segments
        for j in range(rows + 1):
            latitude = math.pi / 2 - math.pi * j / rows
            for i in range(columns + 1):
                longitude = -math.pi + 2 * math.pi * i / columns
                d = (math.sin(longitude) * math.cos(latitude), math.sin(latitude),
                     math.cos(longitude) * math.cos(latitude))
                vertices.append(to_blender(d))
        for j in range(rows):
            for i in range(columns):
                a = j * (columns + 1) + i
                polygons.append([a, a + columns + 1, a + columns + 2, a + 1])
                material.append(0)
                corners = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]
                map_uv.append([(ci / columns, 1 - cj / rows) for ci, cj in corners])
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
    mesh.update()
    map_layer = mesh.uv_layers.new(name="map")
    lonlat_layer = mesh.uv_layers.new(name="lonlat")
    for p, polygon in enumerate(mesh.polygons):
        polygon.material_index = material[p]
        polygon.use_smooth = True
        first = None
        for k, loop in enumerate(polygon.loop_indices):
            map_layer.data[loop].uv = map_uv[p][k]
            v = mesh.vertices[mesh.loops[loop].vertex_index].co
            d = (v.x, v.z, -v.y)  # back to the map frame
            longitude, latitude = longitude_latitude(d)
            u = longitude / (2 * math.pi) + 0.5
            if first is None:
                first = u
            # Keep a polygon's corners on one side of the date line.
            u += round(first - u)
            lonlat_layer.data[loop].uv = (u, latitude / math.pi + 0.5)
    mesh.uv_layers.active = map_layer
    return mesh


def image(folder, name, colour):
    img = bpy.data.images.load(os.path.join(folder, name), check_existing=True)
    img.colorspace_settings.name = "sRGB" if colour else "Non-Color"
    return img


def texture(nodes, links, img, uv, x, y, alpha=False):
    node = nodes.new("ShaderNodeTexImage")
    node.image = img
    node.interpolation = "Cubic" if not alpha else "Linear"
    node.extension = "EXTEND"
    node.location = (x, y)
    links.new(uv.outputs["UV"], node.inputs["Vector"])
    return node


def colour_of(settings, stem):
    values = {item["name"]: item["value"] for item in settings}
    return tuple(values.get(f"{stem} {c}", 255) / 255.0 for c in ("red", "green", "blue"))


def sun_side(nodes, links, sun_direction, low, high, most):
    """most where the surface faces the sun, 0 on the far side: a smooth step
    of the cosine toward the sun from low to high (high < low for the night side)."""
    geometry = nodes.new("ShaderNodeNewGeometry")
    sun = nodes.new("ShaderNodeCombineXYZ")
    for axis, value in zip("XYZ", sun_direction):
        sun.inputs[axis].default_value = value
    dot = nodes.new("ShaderNodeVectorMath")
    dot.operation = "DOT_PRODUCT"
    links.new(geometry.outputs["Normal"], dot.inputs[0])
    links.new(sun.outputs["Vector"], dot.inputs[1])
    step = nodes.new("ShaderNodeMapRange")
    step.inputs["From Min"].default_value = low
    step.inputs["From Max"].default_value = high
    step.inputs["To Max"].default_value = most
    step.interpolation_type = "SMOOTHSTEP"
    links.new(dot.outputs["Value"], step.inputs["Value"])
    return step.outputs["Result"]


def surface_material(name, folder, suffix, listing, emission, night_only, sun_direction):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes, links = material.node_tree.nodes, material.node_tree.links
    bsdf = nodes["Principled BSDF"]
    uv = nodes.new("ShaderNodeUVMap")
    uv.uv_map = "map"
    uv.location = (-1200, 0)
    albedo = texture(nodes, links, image(folder, "surface" + suffix + ".png", True), uv, -800, 400)
    links.new(albedo.outputs["Color"], bsdf.inputs["Base Color"])
    rough = texture(nodes, links, image(folder, "roughness" + suffix + ".png", False), uv, -800, 100)
    links.new(rough.outputs["Color"], bsdf.inputs["Roughness"])
    normal_image = texture(nodes, links, image(folder, "normal" + suffix + ".png", False), uv, -800, -200)
    normal_map = nodes.new("ShaderNodeNormalMap")
    normal_map.space = "TANGENT"
    normal_map.uv_map = "lonlat"
    normal_map.location = (-500, -200)
    links.new(normal_image.outputs["Color"], normal_map.inputs["Color"])
    height = texture(nodes, links, image(folder, "height-land" + suffix + ".png", False), uv, -800, -500)
    bump = nodes.new("ShaderNodeBump")
    bump.inputs["Strength"].default_value = 0.3
    bump.inputs["Distance"].default_value = 0.02
    bump.location = (-300, -400)
    links.new(height.outputs["Color"], bump.inputs["Height"])
    links.new(normal_map.outputs["Normal"], bump.inputs["Normal"])
    links.new(bump.outputs["Normal"], bsdf.inputs["Normal"])
    if emission:
        lights = texture(nodes, links, image(folder, "city-lights" + suffix + ".png", True), uv, -800, -800)
        links.new(lights.outputs["Color"], bsdf.inputs["Emission"])
        strength = bsdf.inputs["Emission Strength"]
        if night_only:
            # Lit only where the sun is below the horizon.
            links.new(sun_side(nodes, links, sun_direction, 0.1, -0.1, 3.0), strength)
        else:
            strength.default_value = 3.0
    return material


def cloud_material(name, folder, suffix):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    material.blend_method = "BLEND"
    material.shadow_method = "HASHED"
    nodes, links = material.node_tree.nodes, material.node_tree.links
    bsdf = nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = 1.0
    uv = nodes.new("ShaderNodeUVMap")
    uv.uv_map = "map"
    uv.location = (-900, 0)
    clouds = texture(nodes, links, image(folder, "clouds" + suffix + ".png", True), uv, -600, 0, alpha=True)
    links.new(clouds.outputs["Color"], bsdf.inputs["Base Color"])
    links.new(clouds.outputs["Alpha"], bsdf.inputs["Alpha"])
    return material


def atmosphere_material(name, colour, density, sun_direction):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    material.blend_method = "BLEND"
    material.shadow_method = "NONE"
    nodes, links = material.node_tree.nodes, material.node_tree.links
    nodes.remove(nodes["Principled BSDF"])
    output = nodes["Material Output"]
    glow = nodes.new("ShaderNodeEmission")
    glow.inputs["Color"].default_value = (*colour, 1.0)
    # The air glows on the day side and fades past the terminator.
    links.new(sun_side(nodes, links, sun_direction, -0.3, 0.3, 1.5 * density), glow.inputs["Strength"])
    clear = nodes.new("ShaderNodeBsdfTransparent")
    # Thin where the view meets the shell head on, thick at the limb.
    weight = nodes.new("ShaderNodeLayerWeight")
    weight.inputs["Blend"].default_value = 0.5
    limb = nodes.new("ShaderNodeMath")
    limb.operation = "POWER"
    limb.inputs[1].default_value = 3.0
    links.new(weight.outputs["Facing"], limb.inputs[0])
    mix = nodes.new("ShaderNodeMixShader")
    links.new(limb.outputs["Value"], mix.inputs["Fac"])
    links.new(clear.outputs["BSDF"], mix.inputs[1])
    links.new(glow.outputs["Emission"], mix.inputs[2])
    links.new(mix.outputs["Shader"], output.inputs["Surface"])
    return material


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError((result.stderr or result.stdout).strip() or f"{command[0]} stopped ({result.returncode})")


def export_maps(program, folder, planet, projection, size):
    """The maps of the planet (planet: the options that make it) into folder,
    and the surface colour without clouds beside them (the clouds go on their own shell)."""
    if projection == "cube":
        shape = ["--projection", "cube", "--face", str(size // 4)]
    else:
        shape = ["--size", f"{size}x{size // 2}"]
    run([program, "export", "maps", "--quiet", "-o", folder, *shape, *planet])
    clear = [*planet, "--set", "glue=map color", "--set", "cloud coverage=0"]
    if projection == "cube":
        for k, face in enumerate(CUBE_FACES):
            run([program, "render", "--quiet", "--depth", "16", "--size", f"{size // 4}x{size // 4}", *clear,
                 "--set", f"cube face={k + 1}", "-o", os.path.join(folder, f"surface-{face}.png")])
    else:
        run([program, "render", "--quiet", "--depth", "16", "--size", f"{size}x{size // 2}", *clear,
             "-o", os.path.join(folder, "surface.png")])
    with open(os.path.join(folder, "maps.json"), encoding="utf-8") as f:
        return json.load(f)


def sphere_object(context, name, mesh, scale, materials):
    obj = bpy.data.objects.new(name, mesh)
    for material in materials:
        obj.data.materials.append(material)
    obj.scale = (scale, scale, scale)
    return obj


def sun_direction(context):
    for obj in context.scene.objects:
        if obj.type == "LIGHT" and obj.data.type == "SUN":
            d = obj.matrix_world.to_3x3() @ __import__("mathutils").Vector((0, 0, 1))
            return tuple(d)
    return (0.0, -1.0, 0.0)


class OrbivanePlanetProperties(bpy.types.PropertyGroup):
    settings_file: StringProperty(name="Settings file", description="A settings file (.q1q); empty: the seed",
                                  subtype="FILE_PATH", default="")
    seed: IntProperty(name="Seed", description="The random seed of a planet made from the defaults", default=1,
                      min=0)
    size: EnumProperty(name="Texture size", description="Width of the equirectangular maps (a cube face: a quarter)",
                       items=[("1024", "1024", ""), ("2048", "2048", ""), ("4096", "4096", ""),
                              ("8192", "8192", "")], default="2048")
    projection: EnumProperty(name="Projection", items=[
        ("equirectangular", "Equirectangular", "One map per texture, a UV sphere"),
        ("cube", "Cube", "Six faces per texture, a cube sphere: no pinching at the poles")],
        default="equirectangular")
    clouds: BoolProperty(name="Cloud shell", default=True)
    atmosphere: BoolProperty(name="Atmosphere", default=True)
    city_lights: BoolProperty(name="City lights", default=True)
    night_only: BoolProperty(name="Lights on the night side only", default=True)
    radius: FloatProperty(name="Radius", default=1.0, min=0.001)


class MESH_OT_orbivane_planet_add(bpy.types.Operator):
    """Render an Orbivane planet's maps and build it: globe, clouds and air"""
    bl_idname = "mesh.orbivane_planet_add"
    bl_label = "Orbivane planet"
    bl_options = {"REGISTER", "UNDO"}

    settings_file: StringProperty(name="Settings file", subtype="FILE_PATH", default="")
    seed: IntProperty(name="Seed", default=1, min=0)
    size: IntProperty(name="Texture size", default=2048, min=64, max=16384)
    projection: EnumProperty(name="Projection", items=[("equirectangular", "Equirectangular", ""),
                                                      ("cube", "Cube", "")], default="equirectangular")
    clouds: BoolProperty(name="Cloud shell", default=True)
    atmosphere: BoolProperty(name="Atmosphere", default=True)
    city_lights: BoolProperty(name="City lights", default=True)
    night_only: BoolProperty(name="Lights on the night side only", default=True)
    radius: FloatProperty(name="Radius", default=1.0, min=0.001)

    def invoke(self, context, event):
        props = context.scene.orbivane_planet
        for key in ("settings_file", "seed", "projection", "clouds", "atmosphere", "city_lights", "night_only",
                    "radius"):
            setattr(self, key, getattr(props, key))
        self.size = int(props.size)
        return self.execute(context)

    def execute(self, context):
        program, maps_root = preferences(context)
        if not program or not os.path.isfile(bpy.path.abspath(program)):
            self.report({"ERROR"}, f"orbivane not found at \"{program}\": set it in the add-on's preferences")
            return {"CANCELLED"}
        program = bpy.path.abspath(program)
        if self.settings_file:
            path = bpy.path.abspath(self.settings_file)
            if not os.path.isfile(path):
                self.report({"ERROR"}, f"{path}: no such settings file")
                return {"CANCELLED"}
            planet = ["--preset", path]
            name = os.path.splitext(os.path.basename(path))[0]
        else:
            planet = ["--set", f"random seed={self.seed}"]
            name = f"seed-{self.seed}"
        folder = os.path.join(bpy.path.abspath(maps_root), f"{name}-{self.projection}-{self.size}")
        os.makedirs(os.path.dirname(folder), exist_ok=True)
        self.report({"INFO"}, f"Rendering the maps into {folder}")
        try:
            listing = export_maps(program, folder, planet, self.projection, self.size)
        except (OSError, RuntimeError) as e:
            self.report({"ERROR"}, f"orbivane: {e}")
            return {"CANCELLED"}
        cube = self.projection == "cube"
        suffixes = [f"-{face}" for face in CUBE_FACES] if cube else [""]
        settings = listing.get("settings", [])
        sun = sun_direction(context)
        mesh = build_mesh(f"Orbivane {name}", self.projection, 48 if cube else 96)
        surface = [surface_material(f"Orbivane {name}{s}", folder, s, listing, self.city_lights, self.night_only,
                                    sun) for s in suffixes]
        planet_obj = sphere_object(context, f"Orbivane {name}", mesh, self.radius, surface)
        context.collection.objects.link(planet_obj)
        planet_obj.location = context.scene.cursor.location
        if self.clouds:
            shell = [cloud_material(f"Orbivane {name} clouds{s}", folder, s) for s in suffixes]
            clouds = sphere_object(context, f"Orbivane {name} clouds", mesh.copy(), 1.01, shell)
            context.collection.objects.link(clouds)
            clouds.parent = planet_obj
        if self.atmosphere:
            values = {item["name"]: item["value"] for item in settings}
            air = atmosphere_material(f"Orbivane {name} air", colour_of(settings, "air"),
                                      max(0.2, values.get("air depth", 50) / 50.0), sun)
            shell = sphere_object(context, f"Orbivane {name} air", mesh.copy(), 1.025, [air])
            for i in range(len(shell.data.materials)):
                shell.data.materials[i] = air
            shell.data.polygons.foreach_set("material_index", [0] * len(shell.data.polygons))
            context.collection.objects.link(shell)
            shell.parent = planet_obj
        for obj in context.selected_objects:
            obj.select_set(False)
        planet_obj.select_set(True)
        context.view_layer.objects.active = planet_obj
        return {"FINISHED"}


class VIEW3D_PT_orbivane_planet(bpy.types.Panel):
    bl_label = "Orbivane planet"
    bl_space_type = "VIEW_3D"
    bl_region_type = "UI"
    bl_category = "Orbivane"

    def draw(self, context):
        props = context.scene.orbivane_planet
        layout = self.layout
        layout.prop(props, "settings_file")
        row = layout.row()
        row.enabled = not props.settings_file
        row.prop(props, "seed")
        layout.prop(props, "size")
        layout.prop(props, "projection")
        layout.prop(props, "radius")
        layout.prop(props, "clouds")
        layout.prop(props, "atmosphere")
        layout.prop(props, "city_lights")
        row = layout.row()
        row.enabled = props.city_lights
        row.prop(props, "night_only")
        layout.operator(MESH_OT_orbivane_planet_add.bl_idname, text="Add planet", icon="WORLD")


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
