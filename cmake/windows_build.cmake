# The Windows build: the filter module Orbivane.8bf (the frame, settings,
# renderer, real clouds and exports, with Windows platform pieces) and a small
# test host built from hosts/common. The editor's Windows view does not exist
# yet: a run that needs the editor ends with a clear error in a message window. The generators run on
# the build machine: ORBIVANE_HOST_TOOLS names a Linux build folder that made them.
enable_language(RC)
set(ORBIVANE_HOST_TOOLS "" CACHE PATH "A build folder for this machine whose tools/ made the generators")
if(NOT EXISTS "${ORBIVANE_HOST_TOOLS}/tools/gen_resources" OR NOT EXISTS "${ORBIVANE_HOST_TOOLS}/tools/gen_builtin_maps")
  message(FATAL_ERROR "ORBIVANE_HOST_TOOLS must name a build folder for this machine with tools/gen_resources "
                      "and tools/gen_builtin_maps (scripts/build-windows.sh makes one)")
endif()
find_package(Threads REQUIRED)

# Highway's headers, used at one instruction set fixed at compile time (no run-time
# dispatch library for Windows here); only the highway folder is put on the path.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/highway-include)
file(CREATE_LINK /usr/include/hwy ${PROJECT_BINARY_DIR}/highway-include/hwy SYMBOLIC)
include_directories(SYSTEM ${PROJECT_BINARY_DIR}/highway-include)
# _POSIX_THREAD_SAFE_FUNCTIONS: the C library's gmtime_r and localtime_r.
add_compile_definitions(HWY_COMPILE_ONLY_STATIC WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0601
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# Everything the module needs is linked into it: it runs beside no mingw libraries.
add_link_options(-static)

set(BUILTIN_MAPS_SOURCE ${PROJECT_BINARY_DIR}/generated/built_in_map_data.cpp)
set(RESOURCES_SCRIPT ${PROJECT_BINARY_DIR}/generated/module_resources.rc)

add_subdirectory(base)
add_subdirectory(settings)
add_subdirectory(tools)
add_subdirectory(procgen)
add_subdirectory(parallel)
add_subdirectory(render)
add_subdirectory(clouds)
add_subdirectory(export)
add_subdirectory(editor)
add_subdirectory(frame)
add_subdirectory(hosts)
# The tests' programs: the driver of the third-party host engine (tests/windows/pspi_host.sh),
# the check of the platform pieces (tests/windows/platform_pieces.sh) and the probe that
# describes the module's message windows (tests/windows/message_windows.sh).
add_executable(pspi-driver tests/windows/pspi_driver.cpp)
add_executable(platform-check tests/windows/platform_check.cpp)
target_link_libraries(platform-check PRIVATE orbivane_clouds orbivane_export)
add_executable(window-probe tests/windows/window_probe.cpp)
set_target_properties(pspi-driver platform-check window-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY
  ${PROJECT_BINARY_DIR})
message(STATUS "Orbivane ${PROJECT_VERSION}: Windows ${CMAKE_SYSTEM_PROCESSOR} module, ${CMAKE_BUILD_TYPE} build")
