/*
 * Turns command-line options into the descriptor items of a filter run, and runs the filter with
 * them. BuildRunAction stacks the layers: a preset or dice roll becomes items through
 * ItemsFromSettings, a played action replaces items with the same key, and the --set values go on
 * top through ApplySets and SetItem. RunSilently then hands the items to the module and turns a
 * nonzero result into text. Most steps that can fail return false and fill an error string, which
 * a command can pass to Fail for its exit status. StepProgress keeps its own state between calls
 * to show how far long work has come.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "hosts/cli/commands.h"
#include "hosts/common/filter_host.h"
#include "hosts/common/silent_run.h"
#include "procgen/random15.h"
#include "procgen/settings_dice.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"
#include "settings/script_values.h"

namespace orbivane::cli {

// The whole text has to match, so "1024x" or "1024x768 " is refused, and width and height are then
// left as they were. The pattern is static because building a regex is costly.
bool ParseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    std::smatch m;
    static const std::regex pattern(R"((\d{1,6})[xX](\d{1,6}))");
    if (!std::regex_match(text, m, pattern)) return false;
    // At most six digits reach stoi, so the largest value is 999999 and the conversion cannot
    // overflow.
    width = std::stoi(m[1]);
    height = std::stoi(m[2]);
    return true;
}

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall under the 0x20
        // test; as unsigned bytes they pass through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Room for the backslash, the x, two hex digits and the closing null: a line feed
            // becomes \x0A.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "orbivane: %s\n", Printable(message).c_str());
    return 1;
}

std::vector<DescriptorItem> ItemsFromSettings(const PlanetSettings& settings) {
    std::vector<DescriptorItem> items;
    for (const ParameterSpec& spec : kParameters) {
        const ScriptValue v = ScriptValueOf(settings, spec);
        DescriptorItem item;
        item.key = KeyCode(spec.key);
        // Booleans share the integer field with whole numbers, and an enumerated value puts its
        // code there beside its type; only floats use the number field. SettingsFromItems reads
        // the fields back the same way.
        switch (v.type) {
            case ScriptValue::Type::Integer: item.type = hostapi::kTypeInteger, item.integer = v.integer; break;
            case ScriptValue::Type::Boolean: item.type = hostapi::kTypeBoolean, item.integer = v.integer; break;
            case ScriptValue::Type::Float: item.type = hostapi::kTypeFloat, item.number = v.number; break;
            case ScriptValue::Type::Enumerated:
                item.type = hostapi::kTypeEnumerated;
                item.enumType = v.enumType;
                item.integer = v.enumValue;
                break;
        }
        items.push_back(item);
    }
    // The colours' low bytes, as the filter returns them.
    for (const FullColourKey& full : FullColourKeys()) {
        std::int32_t value = 0;
        if (FullColourValue(settings, full, value)) {
            DescriptorItem item;
            item.key = KeyCode(full.key.c_str());
            item.type = hostapi::kTypeInteger;
            item.integer = value;
            items.push_back(item);
        }
    }
    return items;
}

PlanetSettings SettingsFromItems(const std::vector<DescriptorItem>& items) {
    PlanetSettings settings{};
    // Keys that are absent from the items keep these defaults, so a partial list still gives a
    // complete record.
    ResetSettings(settings);
    ScriptReading reading(settings);
    for (const DescriptorItem& item : items) {
        ScriptValue v;
        v.integer = static_cast<std::int32_t>(item.integer);
        if (item.type == hostapi::kTypeBoolean) v.type = ScriptValue::Type::Boolean;
        if (item.type == hostapi::kTypeFloat) v.type = ScriptValue::Type::Float, v.number = item.number;
        if (item.type == hostapi::kTypeEnumerated) {
            v.type = ScriptValue::Type::Enumerated;
            v.enumType = item.enumType;
            v.enumValue = static_cast<std::uint32_t>(item.integer);
        }
        reading.Item(item.key, v);
    }
    // Finish comes after the last item and before the settings are returned, since the reading
    // works on this same record.
    reading.Finish();
    return settings;
}

bool ReadPreset(const std::string& path, PlanetSettings& settings, bool wantThumbnail, SettingsThumbnail* thumbnail,
                std::string& error) {
    // The reset comes before the file is opened, so after a failure the caller's settings hold no
    // earlier values.
    ResetSettings(settings);
    const SettingsReadResult r = ReadSettingsFile(path, settings, false, wantThumbnail, thumbnail);
    switch (r.status) {
        case kFileOk: return true;
        case kFileOpenError: error = path + ": cannot open the settings file"; return false;
        case kNotSettingsFile: error = path + ": not an Orbivane settings file"; return false;
        default: error = path + ": cannot read the settings file"; return false;
    }
}

namespace {

// Replaces instead of appending, so a key that is set twice is in the list once, with the last
// value.
void SetItem(std::vector<DescriptorItem>& items, const DescriptorItem& item) {
    // A colour set by its 8-bit key is that value alone: its full key, which
    // would keep the old low byte, goes. A colour set by its full key takes
    // its 8-bit key along, so that the two agree.
    std::uint32_t twin = 0;
    DescriptorItem eightBit;
    // The twin is the other key of the same colour: the 8-bit key when a full key is set, the full
    // key when an 8-bit one is. It stays 0 for a key that is no colour.
    if (const FullColourKey* full = FindFullColourKey(item.key)) {
        twin = KeyCode(full->channel->key);
        if (item.type == hostapi::kTypeInteger && item.integer >= 0 && item.integer <= 65535) {
            eightBit.key = twin;
            eightBit.type = hostapi::kTypeInteger;
            // The high byte is the 8-bit value: 4660 (0x1234) gives 18 (0x12), and 65535 gives
            // 255.
            eightBit.integer = item.integer >> 8;
        }
    } else {
        for (const FullColourKey& other : FullColourKeys())
            if (KeyCode(other.channel->key) == item.key) twin = KeyCode(other.key.c_str());
    }
    // Both keys go before anything is added, so no old value of the colour is left beside the new
    // one.
    std::erase_if(items, [&](const DescriptorItem& other) { return other.key == item.key || other.key == twin; });
    if (eightBit.key != 0) items.push_back(eightBit);
    items.push_back(item);
}

// Sets are applied in order, so a later one wins over an earlier one with the same key. The first
// that cannot be parsed stops the loop, with those before it already in the action. haveDescriptor
// is only ever raised here, so the caller must give it a starting value.
bool ApplySets(const PluginModule& module, const std::vector<std::string>& sets, Action& action, bool& haveDescriptor,
               std::string& error) {
    for (const std::string& text : sets) {
        DescriptorItem item;
        if (!ParseSetting(text, module.terminology, item, error)) return false;
        SetItem(action.items, item);
        haveDescriptor = true;
    }
    return true;
}

}  // namespace

bool BuildAction(const PluginModule& module, const std::string& play, const std::vector<std::string>& sets,
                 Action& action, bool& haveDescriptor, std::string& error) {
    haveDescriptor = false;
    if (!play.empty()) {
        if (!ReadAction(play, module.terminology, action, error)) return false;
        haveDescriptor = true;
    }
    return ApplySets(module, sets, action, haveDescriptor, error);
}

namespace {
// A steady clock, so that a change of the system's time does not upset the time left.
double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
}  // namespace

StepProgress::StepProgress(bool shown, std::string what, int steps, bool lines)
    : shown_(shown), lines_(lines), what_(std::move(what)), steps_(steps), begin_(Seconds()) {}

void StepProgress::Step(int done, const std::string& now) {
    if (!shown_ || steps_ <= 0) return;
    // Steps may be reported out of order; a late, smaller count shows the highest one reached so
    // far.
    done = std::max(done, reached_);  // a count never goes back
    reached_ = done;
    std::string line = "orbivane: " + what_ + " " + std::to_string(done) + " of " + std::to_string(steps_);
    // No estimate before the first step, which would divide by zero, or after the last. With 3 of
    // 10 steps done in 30 seconds, 30 / 3 * 7 gives 70, shown as "1 min 10 s left".
    if (done > 0 && done < steps_) {
        const long left = std::lround((Seconds() - begin_) / done * (steps_ - done));
        line += ", " + (left >= 60 ? std::to_string(left / 60) + " min " : std::string()) + std::to_string(left % 60) +
                " s left";
    }
    if (!now.empty() && done < steps_) line += " (" + now + ")";
    // On a terminal the line is rewritten in place, and padding to 78 columns wipes the end of a
    // longer line before it.
    if (lines_)
        std::fprintf(stderr, "%s\n", Printable(line).c_str());
    else
        std::fprintf(stderr, "\r%-78s%s", Printable(line).c_str(), done >= steps_ ? "\n" : "");
    std::fflush(stderr);
}

bool RunSilently(PluginModule& module, const std::vector<DescriptorItem>& items, HostImage& image, std::string& error,
                 std::vector<DescriptorItem>* returned) {
    // One image is a list of one group, so both overloads run through the same code.
    return RunSilently(module, items, std::vector<HostImage*>{&image}, error, returned);
}

bool RunSilently(PluginModule& module, const std::vector<DescriptorItem>& items, const std::vector<HostImage*>& groups,
                 std::string& error, std::vector<DescriptorItem>* returned) {
    const hostapi::OSErr result = PlaySilently(module, items, PlaneGroups(groups), returned);
    if (result != 0) return error = "the filter stopped: " + ResultText(result), false;
    return true;
}

bool BuildRunAction(const PluginModule& module, const RenderArgs& a, Action& action, bool& haveDescriptor,
                    std::string& error) {
    // Starts from an empty action, so nothing the caller left in it reaches the filter.
    action = Action{};
    if (!a.preset.empty() || a.dice) {
        // A preset and the dice give a complete descriptor for the filter to start from.
        PlanetSettings base{};
        ResetSettings(base);
        if (!a.preset.empty() && !ReadPreset(a.preset, base, false, nullptr, error)) return false;
        // With both a preset and the dice, the preset is read first and the roll then works on
        // those settings, not on the plain defaults.
        if (a.dice) {
            std::uint32_t seed = 0;
            if (!a.diceSeed.empty()) {
                char* end = nullptr;
                // strtoull sets errno on overflow but does not clear it on success, so an old
                // error would look like a bad number.
                errno = 0;
                const unsigned long long given = std::strtoull(a.diceSeed.c_str(), &end, 10);
                // strtoull accepts a minus sign and wraps, so "-18446744073709551615" would come
                // out as 1; hence the test of the first character. "12a" fails because the end
                // pointer stops at the a, and 4294967296 because it is over 32 bits.
                if (!end || *end != '\0' || a.diceSeed[0] == '-' || errno != 0 || given > UINT32_MAX)
                    return error = "--dice " + a.diceSeed + ": expected a whole number from 0 to 4294967295", false;
                seed = static_cast<std::uint32_t>(given);
            } else {
                // A new roll every run, two in the same second too; the number that repeats it is printed.
                const auto ticks =
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
                // Only the low 32 bits become the seed, while the process id goes in above them;
                // the shifts and the multiplication carry its bits down.
                std::uint64_t mixed = ticks ^ (static_cast<std::uint64_t>(getpid()) << 32);
                mixed ^= mixed >> 33;
                mixed *= 0xFF51AFD7ED558CCDull;
                mixed ^= mixed >> 33;
                seed = static_cast<std::uint32_t>(mixed);
                std::fprintf(stderr, "dice %u\n", seed);
            }
            // Seeding has to come just before the roll, so that the same number over the same base
            // repeats it.
            Srand15(seed);
            RandomizeSettings(base);
        }
        action.items = ItemsFromSettings(base);
    }
    Action played;
    // The sets are left out here because they must go on after the played items have been merged
    // over the preset or dice.
    if (!BuildAction(module, a.play, {}, played, haveDescriptor, error)) return false;
    for (const DescriptorItem& item : played.items) {
        std::erase_if(action.items, [&](const DescriptorItem& other) { return other.key == item.key; });
        action.items.push_back(item);
    }
    // Without a played action, the play mode of the fresh Action stands.
    if (!a.play.empty()) action.playMode = played.playMode;
    bool set = false;
    if (!ApplySets(module, a.sets, action, set, error)) return false;
    haveDescriptor = haveDescriptor || set;
    // A new transparent canvas is for a sprite: the planet laid over the
    // transparency (composite) rather than on black space (normal), unless
    // --set names the mode.
    const std::uint32_t modeKey = KeyCode("LGky");
    // Each text is parsed again to compare its key instead of its spelling. ApplySets has already
    // accepted them all, so the error text can be dropped.
    const bool modeSet = std::any_of(a.sets.begin(), a.sets.end(), [&](const std::string& text) {
        DescriptorItem item;
        std::string unused;
        return ParseSetting(text, module.terminology, item, unused) && item.key == modeKey;
    });
    if (a.transparent && a.input.empty() && !a.repeat && !modeSet) {
        auto mode = std::find_if(action.items.begin(), action.items.end(),
                                 [modeKey](const DescriptorItem& item) { return item.key == modeKey; });
        const OutputModeInfo &normal = *FindOutputMode(1), &composite = *FindOutputMode(2);
        // Normal mode gives way to composite even when a preset or played action named it; any
        // other mode they chose is kept.
        if (mode == action.items.end() || mode->integer == KeyCode(normal.code)) {
            // Inserting can move the vector's storage, so the iterator is taken anew from insert
            // before the fields are written.
            if (mode == action.items.end()) mode = action.items.insert(action.items.end(), DescriptorItem{});
            mode->key = modeKey;
            mode->type = hostapi::kTypeEnumerated;
            mode->enumType = OutputModeEnumType();
            mode->integer = KeyCode(composite.code);
        }
    }
    return true;
}

}  // namespace orbivane::cli
