/*
 * Derives a 16-bit companion for each colour channel row of the parameter table. The list is built
 * once, on first use, and the lookups share it; FullColourIndex subtracts addresses, so it needs a
 * reference into that list, not a copy.
 */
#include "settings/full_colour_keys.h"

#include "base/four_char_code.h"

namespace orbivane {

const std::array<FullColourKey, kColourChannelCount>& FullColourKeys() {
    static const std::array<FullColourKey, kColourChannelCount> keys = [] {
        std::array<FullColourKey, kColourChannelCount> k{};
        std::size_t n = 0;
        for (const ParameterSpec& spec : kParameters) {
            if (spec.kind != ParamKind::ColourChannel) continue;
            // The table must hold exactly kColourChannelCount such rows, since `n` is the only
            // index into `k`.
            FullColourKey& full = k[n++];
            full.channel = &spec;
            // Replaces the key's first two characters: "0001" becomes "1601".
            full.key = std::string("16") + (spec.key + 2);
            full.name = std::string(spec.name) + " 16-bit";
            full.meaning = std::string(spec.meaning) +
                           ", all 16 bits (0 to 65535); used when its high byte is the value of " + spec.name;
        }
        return k;
    }();
    return keys;
}

const FullColourKey* FindFullColourKey(std::uint32_t key) {
    for (const FullColourKey& full : FullColourKeys())
        if (KeyCode(full.key.c_str()) == key) return &full;
    return nullptr;
}

int FullColourIndex(const FullColourKey& full) { return static_cast<int>(&full - FullColourKeys().data()); }

// Sets `value` even when returning false: 0x8000 gives false, 0x8001 true.
bool FullColourValue(const PlanetSettings& settings, const FullColourKey& full, std::int32_t& value) {
    const std::uint16_t channel = GetChannelField(settings, *full.channel);
    value = channel;
    return (channel & 0xFFu) != 0;
}

}  // namespace orbivane
