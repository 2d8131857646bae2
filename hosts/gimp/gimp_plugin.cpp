// The GIMP 2.10 plug-in: plug-in-orbivane under Filters > Render, which loads
// Orbivane.8bf from beside this executable and runs it on the active drawable
// through the shared host; for scripts, plug-in-orbivane-frame, the same with
// an animation frame's turn and cloud drift after the planet's values, and
// plug-in-orbivane-map, the same with the projection of a map mode's map and
// its graticule.
#include <libgimp/gimp.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hosts/common/descriptor.h"
#include "hosts/common/filter_host.h"
#include "hosts/common/host_image.h"
#include "hosts/common/plugin_module.h"
#include "hosts/gimp/gimp_parameters.h"
#include "settings/sixteen_bit_units.h"

namespace {

using namespace orbivane;
using namespace orbivane::host;

constexpr const char* kProcedure = "plug-in-orbivane";
constexpr const char* kFrameProcedure = "plug-in-orbivane-frame";
constexpr const char* kMapProcedure = "plug-in-orbivane-map";
constexpr int kFixedParameters = 3;  // run-mode, image, drawable

// Babl's name for the drawable's pixels in perceptual units at the depth the
// module works in.
const char* FormatName(const HostImage& image) {
    static const char* const names[2][2][3] = {
        {{"Y' u8", "Y' u16", "Y' float"}, {"Y'A u8", "Y'A u16", "Y'A float"}},
        {{"R'G'B' u8", "R'G'B' u16", "R'G'B' float"}, {"R'G'B'A u8", "R'G'B'A u16", "R'G'B'A float"}}};
    const int depth = image.depth == 8 ? 0 : image.depth == 16 ? 1 : 2;
    return names[image.colourChannels == 3 ? 1 : 0][image.hasAlpha ? 1 : 0][depth];
}

// 8 and 16-bit integer images keep their depth; every other precision
// (32-bit integer, half, float, double) is worked on as float.
int DepthOf(gint32 imageId) {
    switch (gimp_image_get_precision(imageId)) {
        case GIMP_PRECISION_U8_LINEAR:
        case GIMP_PRECISION_U8_GAMMA: return 8;
        case GIMP_PRECISION_U16_LINEAR:
        case GIMP_PRECISION_U16_GAMMA: return 16;
        default: return 32;
    }
}

// GIMP's 16-bit samples run to 65535, the module's to 32768: rows top..bottom-1.
void SixteenBitSamples(HostImage& image, bool toModule, std::int32_t top, std::int32_t bottom) {
    if (image.depth != 16) return;
    const std::size_t begin = static_cast<std::size_t>(top) * image.RowBytes() / 2;
    const std::size_t end = static_cast<std::size_t>(bottom) * image.RowBytes() / 2;
    auto* samples = reinterpret_cast<std::uint16_t*>(image.data.data());
    for (std::size_t i = begin; i < end; ++i) samples[i] = toModule ? From65535(samples[i]) : To65535(samples[i]);
}

// GEGL's start-up as this plug-in needs it: buffers and pixel formats only.
// Left alone it reads GIMP's cache of every conversion GIMP ever profiled and
// builds their tables (about a second), and loads every operation module it
// finds (a third of a second), before the editor can open. The conversions
// here are few and simple (mostly none: the image's own format), so the cache
// is skipped unless the user asks for it, and the modules are looked for in
// a new empty folder of this process's own.
void StartGegl() {
    g_setenv("BABL_INHIBIT_CACHE", "1", FALSE);
    std::string folder = std::string(g_get_tmp_dir()) + "/orbivane-gegl-XXXXXX";
    const bool empty = mkdtemp(folder.data()) != nullptr;
    if (empty) g_setenv("GEGL_PATH", folder.c_str(), TRUE);
    gegl_init(nullptr, nullptr);
    if (empty) rmdir(folder.c_str());
}

std::vector<DescriptorItem> LastValues() {
    std::vector<DescriptorItem> items;
    const gint size = gimp_get_data_size(kProcedure);
    if (size <= 0) return items;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    if (gimp_get_data(kProcedure, bytes.data())) items = DecodeDescriptorItems(bytes.data(), bytes.size());
    return items;
}

struct Outcome {
    GimpPDBStatusType status = GIMP_PDB_SUCCESS;
    std::string message;
};

Outcome Failure(GimpPDBStatusType status, const std::string& message) {
    return Outcome{status, "Orbivane: " + message};
}

Outcome RunFilter(gimp::Extras extras, gint nparams, const GimpParam* param) {
    const bool frame = extras == gimp::Extras::Frame;
    if (nparams < kFixedParameters) return Failure(GIMP_PDB_CALLING_ERROR, "run-mode, image and drawable are needed");
    const GimpRunMode runMode = static_cast<GimpRunMode>(param[0].data.d_int32);
    const gint32 imageId = param[1].data.d_image;
    const gint32 drawableId = param[2].data.d_drawable;

    PluginModule module;
    std::string error;
    if (!LoadPluginModule(DefaultModulePath(), module, error)) return Failure(GIMP_PDB_EXECUTION_ERROR, error);
    const std::vector<gimp::ProcedureParameter> parameters = gimp::ProcedureParameters(module.terminology, extras);
    if (frame && runMode != GIMP_RUN_NONINTERACTIVE)
        return Failure(GIMP_PDB_CALLING_ERROR, std::string(kFrameProcedure) + " runs only with its values given");

    // The descriptor the filter plays: the call's values, or the last run's.
    std::vector<DescriptorItem> items;
    std::int16_t playMode = hostapi::kPlaySilent;
    if (runMode == GIMP_RUN_NONINTERACTIVE) {
        if (nparams != kFixedParameters + static_cast<gint>(parameters.size()))
            return Failure(GIMP_PDB_CALLING_ERROR, "expected " + std::to_string(kFixedParameters + parameters.size()) +
                                                       " parameters, got " + std::to_string(nparams));
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const GimpParam& p = param[kFixedParameters + i];
            DescriptorItem item;
            if (!gimp::ItemFromValue(module.terminology, parameters[i], p.data.d_int32, p.data.d_float, item, error))
                return Failure(GIMP_PDB_CALLING_ERROR, error);
            items.push_back(item);
        }
    } else {
        items = LastValues();
        if (runMode == GIMP_RUN_INTERACTIVE) playMode = hostapi::kPlayDisplay;
        // The map procedure's projection and graticule are the call's, over
        // the last planet (the editor's preview draws them).
        if (extras == gimp::Extras::Projection && nparams == kFixedParameters + static_cast<gint>(parameters.size())) {
            for (std::size_t i = gimp::ProcedureParameters(module.terminology).size(); i < parameters.size(); ++i) {
                DescriptorItem item;
                const GimpParam& p = param[kFixedParameters + i];
                if (!gimp::ItemFromValue(module.terminology, parameters[i], p.data.d_int32, p.data.d_float, item,
                                         error))
                    return Failure(GIMP_PDB_CALLING_ERROR, error);
                items.push_back(item);
            }
        }
    }

    // What the filter cannot draw into is refused before any work, with a reason GIMP shows.
    if (gimp_item_is_group(drawableId))
        return Failure(GIMP_PDB_EXECUTION_ERROR, "a layer group cannot be drawn into; choose one of its layers");
    if (gimp_drawable_is_indexed(drawableId))
        return Failure(GIMP_PDB_EXECUTION_ERROR,
                       "an indexed image cannot hold a planet; convert it to RGB or grey first (Image > Mode)");
    if (!gimp_item_is_drawable(drawableId)) return Failure(GIMP_PDB_CALLING_ERROR, "not a drawable");

    gint x = 0, y = 0, w = 0, h = 0;
    if (!gimp_drawable_mask_intersect(drawableId, &x, &y, &w, &h)) return Outcome{};  // nothing selected here

    // Only the selection's bounds are handed over (the filter renders there and
    // reads nothing beyond), and only the rows the filter asks for are read,
    // when it asks: the editor's preview reads the rows it shows, not the whole
    // drawable up front.
    HostImage image;
    image.width = w;
    image.height = h;
    image.colourChannels = gimp_drawable_is_gray(drawableId) ? 1 : 3;
    image.hasAlpha = gimp_drawable_has_alpha(drawableId);
    image.depth = DepthOf(imageId);
    if (!AllocateImage(image, error)) return Failure(GIMP_PDB_EXECUTION_ERROR, error);
    // In the image's own colour space, so that nothing is converted on the way.
    const Babl* format = babl_format_with_space(FormatName(image), gimp_drawable_get_format(drawableId));
    GeglBuffer* buffer = gimp_drawable_get_buffer(drawableId);
    image.readRows = [&image, buffer, format, x, y, w](std::int32_t top, std::int32_t bottom) {
        gegl_buffer_get(buffer, GEGL_RECTANGLE(x, y + top, w, bottom - top), 1.0, format, image.Sample(0, top, 0),
                        static_cast<gint>(image.RowBytes()), GEGL_ABYSS_NONE);
        SixteenBitSamples(image, true, top, bottom);
    };
    struct BufferReference {
        GeglBuffer* buffer;
        ~BufferReference() { g_object_unref(buffer); }
    } held{buffer};

    // The filter renders the selection's bounds; GIMP's merge of the shadow
    // buffer applies the selection channel (feathering included), as for
    // every filter, so the module is not handed the mask a second time.
    HostOptions options;
    options.selection = hostapi::Rect32{0, 0, h, w};
    // The editor belongs to the image window the filter was started from.
    if (playMode == hostapi::kPlayDisplay) {
        const gint32 display = gimp_default_display();
        if (display > 0) options.window = gimp_display_get_window_handle(display);
    }
    options.onProgress = [](std::int32_t done, std::int32_t total) {
        if (total > 0) gimp_progress_update(static_cast<gdouble>(done) / total);
    };
    DescriptorHost descriptors;
    descriptors.SetPlayMode(playMode);
    descriptors.SetDescriptor(items, true);
    options.descriptorParameters = descriptors.Parameters();

    gimp_progress_init(module.pipl.name.c_str());
    FilterHost host(module, image, std::move(options));
    std::string reason;
    if (!ModeEnabled(module.pipl, host.ImageMode(), reason))
        return Failure(GIMP_PDB_EXECUTION_ERROR, "not available: " + reason);
    const hostapi::OSErr result = host.Run();
    if (result == hostapi::kUserCanceledErr) return Outcome{GIMP_PDB_CANCEL, ""};
    if (result != 0) return Failure(GIMP_PDB_EXECUTION_ERROR, "the filter stopped: " + ResultText(result));

    image.EnsureRows(0, h);  // rows the filter neither read nor wrote keep the drawable's pixels
    SixteenBitSamples(image, false, 0, h);
    GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawableId);
    gegl_buffer_set(shadow, GEGL_RECTANGLE(x, y, w, h), 0, format, image.data.data(),
                    static_cast<gint>(image.RowBytes()));
    gegl_buffer_flush(shadow);
    g_object_unref(shadow);
    gimp_drawable_merge_shadow(drawableId, TRUE);  // one undo step
    gimp_drawable_update(drawableId, x, y, w, h);
    gimp_progress_end();

    std::vector<DescriptorItem> returned;
    if (descriptors.Returned(returned)) {
        // The last values are a planet: a frame's angles and a map's projection do not repeat.
        std::erase_if(returned, [](const DescriptorItem& item) { return gimp::IsFrameKey(item.key); });
        const std::vector<char> bytes = EncodeDescriptorItems(returned);
        gimp_set_data(kProcedure, bytes.data(), static_cast<guint32>(bytes.size()));
    }
    if (runMode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
    return Outcome{};
}

void Query() {
    PluginModule module;
    std::string error;
    if (!LoadPluginModule(DefaultModulePath(), module, error)) {
        g_printerr("orbivane: %s\n", error.c_str());
        return;
    }
    std::vector<GimpParamDef> definitions = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
         const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Input drawable")},
    };
    const std::size_t fixed = definitions.size();
    const auto add = [](std::vector<GimpParamDef>& to, const std::vector<gimp::ProcedureParameter>& parameters) {
        for (const gimp::ProcedureParameter& p : parameters)
            to.push_back({p.kind == gimp::ValueKind::Number ? GIMP_PDB_FLOAT : GIMP_PDB_INT32,
                          const_cast<gchar*>(p.name.c_str()), const_cast<gchar*>(p.description.c_str())});
    };
    std::vector<GimpParamDef> mapDefinitions = definitions;
    const std::vector<gimp::ProcedureParameter> parameters =
        gimp::ProcedureParameters(module.terminology, gimp::Extras::Frame);
    add(definitions, parameters);
    const std::vector<gimp::ProcedureParameter> mapParameters =
        gimp::ProcedureParameters(module.terminology, gimp::Extras::Projection);
    add(mapDefinitions, mapParameters);
    // The frame's angles come last; the menu's procedure keeps the planet's values alone.
    const std::size_t planetOnly = fixed + gimp::ProcedureParameters(module.terminology).size();
    const std::string menu = "_" + module.pipl.name;
    gimp_install_procedure(kProcedure, "Render a procedural planet into the selection",
                           "Renders a lit planet, or one of its maps, from about sixty parameters and a seed. "
                           "Interactively the editor opens; otherwise the given values (or the last run's) are "
                           "rendered as they stand.",
                           module.pipl.category.c_str(), module.pipl.category.c_str(), "2026", menu.c_str(),
                           "RGB*, GRAY*", GIMP_PLUGIN, static_cast<gint>(planetOnly), 0, definitions.data(), nullptr);
    gimp_plugin_menu_register(kProcedure, "<Image>/Filters/Render");
    gimp_install_procedure(kFrameProcedure, "Render one frame of a turning planet into the selection",
                           "As plug-in-orbivane run with values, with the planet turned eastward about its axis by "
                           "planet-turn degrees and its clouds drifted further by cloud-drift degrees: a frame of "
                           "an animation. Whole turns give the still planet.",
                           module.pipl.category.c_str(), module.pipl.category.c_str(), "2026", nullptr, "RGB*, GRAY*",
                           GIMP_PLUGIN, static_cast<gint>(definitions.size()), 0, definitions.data(), nullptr);
    gimp_install_procedure(kMapProcedure, "Render a map of the planet in a projection into the selection",
                           "As plug-in-orbivane, with the map modes' map drawn in the projection map-projection "
                           "names (0 the equirectangular map; its description lists them), with lines of longitude "
                           "and latitude every graticule degrees (0: none); pixels outside the projection's map keep "
                           "the layer's pixels, or become transparent where the layer has transparency. "
                           "Interactively the editor opens over the last values, its preview in the projection.",
                           module.pipl.category.c_str(), module.pipl.category.c_str(), "2026", nullptr, "RGB*, GRAY*",
                           GIMP_PLUGIN, static_cast<gint>(mapDefinitions.size()), 0, mapDefinitions.data(), nullptr);
}

void Run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn, GimpParam** returned) {
    static GimpParam values[2];
    static std::string message;
    StartGegl();
    Outcome outcome;
    try {
        const gimp::Extras extras = std::strcmp(name, kFrameProcedure) == 0 ? gimp::Extras::Frame
                                    : std::strcmp(name, kMapProcedure) == 0 ? gimp::Extras::Projection
                                                                            : gimp::Extras::None;
        outcome = RunFilter(extras, nparams, param);
    } catch (const std::bad_alloc&) {
        outcome = Failure(GIMP_PDB_EXECUTION_ERROR, "out of memory");
    }
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = outcome.status;
    *nreturn = 1;
    *returned = values;
    if (!outcome.message.empty()) {
        message = outcome.message;
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = const_cast<gchar*>(message.c_str());
        *nreturn = 2;
        gimp_progress_end();
    }
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, Query, Run};

MAIN()
