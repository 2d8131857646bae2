// Clearing a secret from memory in a way the compiler does not drop.
#pragma once

#include <cstddef>
#include <cstring>

namespace orbivane {

inline void WipeSecret(void* data, std::size_t size) {
#if defined(_WIN32)
    // Volatile stores, as the system's SecureZeroMemory makes them.
    for (volatile auto* p = static_cast<volatile unsigned char*>(data); size > 0; --size) *p++ = 0;
#else
    explicit_bzero(data, size);
#endif
}

}  // namespace orbivane
