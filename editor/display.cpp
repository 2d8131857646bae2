#include "editor/display.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace orbivane::editor {
namespace {

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Whether the X server DISPLAY names answers. Qt's X platform ends the
// process when it cannot connect, so the connection is tried here first,
// through the X client library Qt itself loads (no link-time dependency).
bool XServerAnswers(const char* display) {
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr) return false;  // Qt's X platform could not load either
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        void* connection = connect(display, nullptr);
        answers = connection != nullptr && hasError(connection) == 0;
        if (connection != nullptr) disconnect(connection);
    }
    dlclose(xcb);
    return answers;
}

}  // namespace

bool DisplayAvailable() {
    const char* platform = Env("QT_QPA_PLATFORM");
    if (platform != nullptr && std::strncmp(platform, "xcb", 3) != 0) return true;
    if (const char* display = Env("DISPLAY")) return XServerAnswers(display);
    return platform == nullptr && Env("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace orbivane::editor
