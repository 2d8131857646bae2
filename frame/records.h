// The two host-owned records: the parameter handle (PlanetSettings) and the
// instance handle in the host's data slot.
#pragma once

#include <cstdint>

namespace orbivane {

// Locks both handles (parameters first) and sets Settings and Instance.
// Returns 0, -108 when a lock yields nothing, -30100 when a handle is missing
// or, by the host's size procedure, shorter than its record.
std::int16_t LockRecords();

// Creates missing handles, then locks them and initialises the instance.
std::int16_t AllocateRecords();

// Unlocks whatever handles exist (after every selector but about).
void UnlockRecords();

}  // namespace orbivane
