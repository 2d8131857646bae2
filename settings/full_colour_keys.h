// The colour channels at their full 16 bits, as optional scripted parameters
// declared after the frame's: the planet's 21 colour keys carry only each
// channel's high byte, so a descriptor that is to give the same render again
// carries the whole channel beside it. The full key of colour key "00NN" is
// "16NN", named after it with " 16-bit".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/parameter_table.h"

namespace orbivane {

constexpr int kColourChannelCount = 21;

struct FullColourKey {
    const ParameterSpec* channel;  // the 8-bit key's row
    std::string key;               // "1601"
    std::string name;              // "land red 16-bit"
    std::string meaning;
};

// Every colour channel's full key, in the planet table's order.
const std::array<FullColourKey, kColourChannelCount>& FullColourKeys();
// The full key of a four-character code, nullptr when it is none; its index in FullColourKeys.
const FullColourKey* FindFullColourKey(std::uint32_t key);
int FullColourIndex(const FullColourKey& full);

// The channel's 16-bit value when its low byte is not 0 (what the 8-bit key
// drops); false when the 8-bit key alone says it all.
bool FullColourValue(const PlanetSettings& settings, const FullColourKey& full, std::int32_t& value);

}  // namespace orbivane
