// The editor library's entry point. The editor (and Qt with it) is a library
// of its own, OrbivaneEditor.so beside the module, loaded only when a run shows
// the window: renders without it never map Qt. Plain C types cross here and
// no exception does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/display_surface.h"
#include "settings/planet_settings.h"

extern "C" {

struct OrbivaneEditorHost {
    // sizeof(OrbivaneEditorHost) as the module was built: fields that end past
    // it are absent (an older module), and the editor does without them.
    std::uint32_t size;
    std::int32_t floatImage;  // 32-bit float host image
    void* context;            // handed back to the callbacks
    std::int32_t (*cloudImageAvailable)(void* context);
    // The host's colour picker (8-bit components in and out), or null when the host has none.
    std::int32_t (*pickColour)(void* context, const char* prompt, std::uint8_t rgb[3]);
    // The preview: whether the host offers it, the selection's size, and the
    // view drawn through the host's display service into the platform context
    // (on Windows the window's device context, elsewhere a
    // hostapi::DisplaySurface); 0 when done.
    std::int32_t previewPossible;
    std::int32_t selectionWidth, selectionHeight;
    std::int32_t (*showPreview)(void* context, void* platformContext, std::int32_t width, std::int32_t height,
                                std::int32_t withPlanet);
    std::int32_t* memoryDots;  // the 25 memory-dot state words kept across runs, or null
    // Exports: the host image's bits per channel (8, 16, or 32 for float), and
    // the current settings rendered in outputMode into width x height RGBA
    // samples at bitsPerChannel, in the host's units (255, 32768 or 1.0 for
    // full). progress (may be null) is told the fraction done; 0 from it stops
    // the render. 0 when done, else the module's error code.
    std::int32_t bitsPerChannel;
    std::int32_t (*renderImage)(void* context, std::int32_t outputMode, std::int32_t width, std::int32_t height,
                                std::int32_t bitsPerChannel, std::uint8_t* pixels,
                                std::int32_t (*progress)(void* progressContext, double fraction),
                                void* progressContext);
    // Real clouds: source `index`'s satellite picture into the cloud cache
    // (with tryCache, the cached picture when there is one), downloaded and
    // converted by the module. progress (may be null) is told the bytes
    // received and announced; 0 from it cancels. login (may be null) is asked
    // for a user and password (NUL-terminated, capacity bytes each) when the
    // server wants one; 0 gives up. 0 when the cache holds a picture for the
    // source, else a download code with the reason in error (NUL-terminated,
    // errorCapacity bytes).
    std::int32_t (*fetchClouds)(void* context, std::int32_t index, std::int32_t tryCache,
                                std::int32_t (*progress)(void* told, std::uint64_t received, std::uint64_t expected),
                                std::int32_t (*login)(void* told, char* user, char* password, std::int32_t capacity),
                                void* told, char* error, std::int32_t errorCapacity);
    // A satellite picture on disk (GIF or JPEG, a NUL-terminated path)
    // converted as source `index`'s into the cloud cache. 0 when done, else a
    // code with the reason in error as above.
    std::int32_t (*importClouds)(void* context, std::int32_t index, const char* path, char* error,
                                 std::int32_t errorCapacity);
    // The satellite sources the chooser offers, one at a time: source
    // `index`'s name as its button reads (NUL-terminated UTF-8, cut to
    // nameCapacity bytes; empty when the list has none there), whether it can
    // be fetched now (*available 1, else 0) and the list's version
    // (*listVersion). Returns how many sources the list has, whatever the index.
    std::int32_t (*describeCloudSource)(void* context, std::int32_t index, char* name, std::int32_t nameCapacity,
                                        std::int32_t* available, std::int32_t* listVersion);
    // The source list replaced by the maker's current one, downloaded with
    // progress and login as for fetchClouds. 0 when done (describeCloudSource
    // tells the new list from then on), else a download code with the reason
    // in error, and the list stays as it was.
    std::int32_t (*updateCloudList)(
        void* context, std::int32_t (*progress)(void* told, std::uint64_t received, std::uint64_t expected),
        std::int32_t (*login)(void* told, char* user, char* password, std::int32_t capacity), void* told, char* error,
        std::int32_t errorCapacity);
    // The host's window the editor belongs to (the platform data's: on
    // Windows an HWND, on X11 a window id), 0 when the host gives none.
    std::intptr_t ownerWindow;
};

enum OrbivaneEditorOutcome : std::int32_t {
    kEditorAccepted = 0,
    kEditorCancelled = 1,
    kEditorNoDisplay = 2,
    kEditorFailed = 3,  // out of memory or another failure inside the editor
};

// Runs the editor modally over the settings.
typedef std::int32_t (*OrbivaneShowEditorProc)(orbivane::PlanetSettings* settings, const OrbivaneEditorHost* host);
// Shows one of the module's messages modally (about: the About box, with its
// web-site button); kEditorAccepted once shown.
typedef std::int32_t (*OrbivaneShowMessageProc)(const char* title, const char* text, const char* button,
                                                std::int32_t about);
}

// Whether the module that filled the host record knows the cloud fetch.
inline bool HostFetchesClouds(const OrbivaneEditorHost& host) {
    return host.size >= offsetof(OrbivaneEditorHost, fetchClouds) + sizeof host.fetchClouds &&
           host.fetchClouds != nullptr;
}

// Whether the module that filled the host record imports cloud pictures.
inline bool HostImportsClouds(const OrbivaneEditorHost& host) {
    return host.size >= offsetof(OrbivaneEditorHost, importClouds) + sizeof host.importClouds &&
           host.importClouds != nullptr;
}

// Whether the module that filled the host record lists its satellite sources.
inline bool HostDescribesCloudSources(const OrbivaneEditorHost& host) {
    return host.size >= offsetof(OrbivaneEditorHost, describeCloudSource) + sizeof host.describeCloudSource &&
           host.describeCloudSource != nullptr;
}

// Whether the module that filled the host record updates the source list.
inline bool HostUpdatesCloudList(const OrbivaneEditorHost& host) {
    return host.size >= offsetof(OrbivaneEditorHost, updateCloudList) + sizeof host.updateCloudList &&
           host.updateCloudList != nullptr;
}

// The host's window, when the module that filled the host record gives it (0: none).
inline std::intptr_t HostOwnerWindow(const OrbivaneEditorHost& host) {
    return host.size >= offsetof(OrbivaneEditorHost, ownerWindow) + sizeof host.ownerWindow ? host.ownerWindow : 0;
}

constexpr const char* kEditorLibraryName = "OrbivaneEditor.so";
constexpr const char* kEditorEntryName = "OrbivaneShowEditor";
constexpr const char* kMessageEntryName = "OrbivaneShowMessage";
