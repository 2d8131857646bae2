# The Windows build: the filter module Orbivane.8bf (the frame, settings,
# renderer, real clouds, exports and the editor's Win32 view, with Windows
# platform pieces) and a small test host built from hosts/common. The generators run on
# the build machine: ORBIVANE_HOST_TOOLS names a Linux build folder that made them.
enable_language(RC)
set(ORBIVANE_HOST_TOOLS "" CACHE PATH "A build folder for this machine whose tools/ made the generators")
foreach(tool gen_resources gen_builtin_maps gen_artwork)
  if(NOT EXISTS "${ORBIVANE_HOST_TOOLS}/tools/${tool}")
    message(FATAL_ERROR "ORBIVANE_HOST_TOOLS must name a build folder for this machine with tools/gen_resources, "
                        "tools/gen_builtin_maps and tools/gen_artwork (scripts/build-windows.sh makes one); "
                        "'${ORBIVANE_HOST_TOOLS}' has no tools/${tool}")
  endif()
endforeach()
find_package(Threads REQUIRED)

# Highway's headers alone (only the highway folder is put on the path): the vector code
# is compiled for every x86 instruction set and procgen/vector_target_library.cpp
# chooses one at run time, in place of the library Debian has for Linux only.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/highway-include)
file(CREATE_LINK /usr/include/hwy ${PROJECT_BINARY_DIR}/highway-include/hwy SYMBOLIC)
include_directories(SYSTEM ${PROJECT_BINARY_DIR}/highway-include)
# _POSIX_THREAD_SAFE_FUNCTIONS: the C library's gmtime_r and localtime_r.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0601
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# Everything the module needs is linked into it: it runs beside no mingw libraries.
add_link_options(-static)
# The vector code and the stack. On 64-bit Windows GCC keeps the stack pointer
# 16-byte aligned only (the system's unwinding rules keep it from realigning it)
# yet may keep AVX and AVX-512 registers in slots it takes for 32 or 64-byte
# aligned, with aligned moves that fault when they are not: the assembler writes
# every aligned vector move as an unaligned one, as quick on aligned data (at the
# link too, where link-time optimisation assembles). A 32-bit Windows caller
# aligns the stack to 4 bytes only: every function that keeps SSE values on it
# realigns it to 16 (what this GCC does unasked).
if(ORBIVANE_WINDOWS_ARCH STREQUAL "i686")
  add_compile_options(-mstackrealign)
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -Wa,-muse-unaligned-vector-move)
check_cxx_source_compiles("int main() { return 0; }" ORBIVANE_ASSEMBLER_UNALIGNED_MOVES)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT ORBIVANE_ASSEMBLER_UNALIGNED_MOVES)
  message(FATAL_ERROR "the assembler does not take -muse-unaligned-vector-move (binutils 2.38 or later does)")
endif()
add_compile_options(-Wa,-muse-unaligned-vector-move)
add_link_options(-Wa,-muse-unaligned-vector-move)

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
# the check of the platform pieces (tests/windows/platform_pieces.sh), the probe that
# describes the module's message windows (tests/windows/message_windows.sh), the check of
# the editor's artwork (tests/windows/artwork.sh), and the checks of the test host's display
# service (tests/windows/display_pixels.sh) and colour dialog (tests/windows/editor_windows.sh).
add_executable(pspi-driver tests/windows/pspi_driver.cpp)
target_link_libraries(pspi-driver PRIVATE comdlg32)
add_executable(platform-check tests/windows/platform_check.cpp)
target_link_libraries(platform-check PRIVATE orbivane_clouds orbivane_export)
add_executable(window-probe tests/windows/window_probe.cpp)
add_executable(artwork-check tests/windows/artwork_check.cpp)
target_link_libraries(artwork-check PRIVATE orbivane_editor_windows)
# The Win32 cloud chooser over fakes of the module's services (tests/windows/cloud_chooser.sh).
add_executable(cloud-chooser-check tests/windows/cloud_chooser_check.cpp)
target_link_libraries(cloud-chooser-check PRIVATE orbivane_editor_windows orbivane_frame)
# The editor's dialogs over a window of the program's own (tests/windows/editor_dialogs.sh).
add_executable(editor-dialogs-check tests/windows/editor_dialogs_check.cpp)
target_link_libraries(editor-dialogs-check PRIVATE orbivane_editor_windows)
add_executable(display-pixels-check tests/hostapi/display_pixels_check.cpp)
target_link_libraries(display-pixels-check PRIVATE orbivane_host_common)
add_executable(colour-pick-check tests/windows/colour_pick_check.cpp)
target_link_libraries(colour-pick-check PRIVATE orbivane_host_common)
set_target_properties(pspi-driver platform-check window-probe artwork-check cloud-chooser-check editor-dialogs-check
  display-pixels-check colour-pick-check PROPERTIES RUNTIME_OUTPUT_DIRECTORY
  ${PROJECT_BINARY_DIR})
message(STATUS "Orbivane ${PROJECT_VERSION}: Windows ${CMAKE_SYSTEM_PROCESSOR} module, ${CMAKE_BUILD_TYPE} build")
