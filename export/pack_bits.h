// PackBits, the run-length compression of layered documents' channel rows:
// runs of 2 to 128 equal bytes as (1 - n, byte), everything else as literals
// of up to 128 bytes (n - 1, the bytes). A run of two inside literals stays
// literal; a row's last two equal bytes are a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbivane {

// Appends the compressed form of n bytes to out.
void PackBits(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& out);

}  // namespace orbivane
