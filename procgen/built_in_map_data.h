// The raw 8-bit grey bytes of the built-in maps, compiled into the module
// (generated at build time by tools/gen_builtin_maps.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbivane {

// Resource 151 (512 x 512 moon) and 146, 148, 149, 150 (384 x 384 crater
// relief); nullptr and size 0 for any other id.
const std::uint8_t* BuiltInMapData(int id, std::size_t* size);

}  // namespace orbivane
