/*
 * Turns actions, each a play mode and a list of descriptor items, into JSON and back, and builds
 * single items from NAME=VALUE text. Both ways in look parameters up in a Terminology and pass
 * numbers through ValueFits, which refuses what cannot be held; they part at the parameter's
 * range, where ParseSetting refuses and ReadAction only warns. ReadAction bounds the text's size
 * and nesting before parsing, and its helpers report trouble by throwing, which it catches and
 * turns into false with a message. ActionJson writes the same four type names that ReadAction
 * accepts.
 */
#include "hosts/cli/action_file.h"

#include "base/atomic_file.h"
#include "base/four_char_code.h"
#include "hosts/cli/parameter_help.h"
#include "settings/frame_parameters.h"
#include "settings/parameter_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace orbivane::cli {
namespace {

using nlohmann::json;
using namespace hostapi;

// The result points into t.parameters, so it is good only while the terminology lives and its list
// is unchanged. The first match wins, and null means none.
const TerminologyParameter* ByKey(const Terminology& t, const std::string& key) {
    for (const TerminologyParameter& p : t.parameters)
        if (p.key == key) return &p;
    return nullptr;
}
// The same lookup by readable name; the comparison is exact, case included.
const TerminologyParameter* ByName(const Terminology& t, const std::string& name) {
    for (const TerminologyParameter& p : t.parameters)
        if (p.name == name) return &p;
    return nullptr;
}

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an old error has to be
    // wiped first.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // All of the text must be consumed: 12 passes, while 12px stops at the p and fails. strtod
    // itself accepts inf and nan, which the finite test turns away. On failure value may already
    // have been overwritten.
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

// An enumeration value by name, code or number.
bool EnumValue(const Terminology& t, const std::string& text, std::string& code) {
    // Names and codes are tried before numbers, so a value whose name looks like a number is found
    // by that name.
    for (const TerminologyEnumValue& v : t.enumValues) {
        if (v.name == text || v.code == text) {
            code = v.code;
            return true;
        }
    }
    double n = 0;
    // Numbers count from 1: with five values, 2 gives enumValues[1], while 0, 6 and 2.5 are
    // refused. The range test precedes the cast, which would be undefined for a number too large
    // for size_t.
    if (ParseNumber(text, n) && n == std::floor(n) && n >= 1 && n <= static_cast<double>(t.enumValues.size())) {
        code = t.enumValues[static_cast<std::size_t>(n) - 1].code;
        return true;
    }
    return false;
}

// User text for a message, cut short.
std::string Shortened(const std::string& s, std::size_t most = 60) {
    // The result, dots included, is never longer than most: at 60, a text of 61 bytes keeps 57 and
    // gains three. most must be at least 3, or most - 3 wraps round.
    if (s.size() <= most) return s;
    std::string cut;
    cut.reserve(most);
    cut.append(s, 0, most - 3);
    cut.append("...");
    return cut;
}

// A number for a message: 1e+300, not three hundred digits.
std::string Shown(double v) {
    char text[32];
    // Six significant digits, so 1234567 shows as 1.23457e+06.
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// Whether a value fits its parameter before the filter converts it: a whole-number
// parameter's value within 32 bits, a frame's value within its range.
bool ValueFits(const TerminologyParameter& p, const DescriptorItem& item, std::string& error) {
    const double v = item.type == kTypeFloat ? item.number : static_cast<double>(item.integer);
    // Boolean and enumerated items carry no magnitude to check, so they pass.
    if (item.type != kTypeFloat && item.type != kTypeInteger) return true;
    for (const FrameParameterSpec& frame : kFrameParameters) {
        if (p.key != frame.key) continue;
        // Written as a negated "inside" test so that a NaN fails it as well. The comma expression
        // fills error and then yields false as the return value; the same form recurs below.
        if (!(v >= frame.minimum && v <= frame.maximum))
            return error = "\"" + p.name + "\" = " + Shown(v) + " is outside " + Shown(frame.minimum) + ".." +
                           Shown(frame.maximum),
                   false;
        // A frame parameter's own range settles the matter, and the tests below do not apply to
        // it.
        return true;
    }
    // The light, the axis and the centre are floats, though declared as whole numbers.
    const ParameterSpec* spec = FindParameterByKey(p.key.c_str());
    if (spec != nullptr && spec->kind == ParamKind::Float) {
        // A double such as 1e39 is finite but cannot be narrowed to a float, whose largest value
        // is about 3.4e38.
        if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
            return error = "\"" + p.name + "\" = " + Shown(v) + " is beyond a 32-bit float's range", false;
        return true;
    }
    // Both bounds are exclusive and lie one outside the 32-bit range, so 2147483647.5 passes: with
    // its fraction cut off it is 2147483647, which still fits.
    if (p.type == "long" && !(v > -2147483649.0 && v < 2147483648.0))
        return error = "\"" + p.name + "\" = " + Shown(v) + " is out of range for a 32-bit whole number", false;
    return true;
}

std::string Trim(const std::string& s) {
    // Only spaces and tabs are removed. For "  sea " a is 2 and b is 4, giving three characters; a
    // blank text has no a and comes back empty.
    const std::size_t a = s.find_first_not_of(" \t");
    const std::size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

// The names are case-sensitive. An unknown one leaves mode as the caller set it.
bool PlayModeFromName(const std::string& name, std::int16_t& mode) {
    if (name == "silent")
        mode = kPlaySilent;
    else if (name == "dontDisplay")
        mode = kPlayDontDisplay;
    else if (name == "display")
        mode = kPlayDisplay;
    else
        return false;
    return true;
}

// A mode outside the three known ones is also named silent, so PlayModeFromName can read back
// whatever this returns.
const char* PlayModeName(std::int16_t mode) {
    switch (mode) {
        case kPlayDontDisplay: return "dontDisplay";
        case kPlayDisplay: return "display";
        default: return "silent";
    }
}

bool ParseSetting(const std::string& text, const Terminology& terminology, DescriptorItem& item, std::string& error) {
    // The first equals sign splits the text, so later ones belong to the value.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
        error = "--set " + Shortened(text) + ": expected NAME=VALUE";
        return false;
    }
    const std::string name = Trim(text.substr(0, eq));
    const std::string value = Trim(text.substr(eq + 1));
    // The readable name is tried before the four-character key, so if one parameter's name equals
    // another's key, the name wins.
    const TerminologyParameter* p = ByName(terminology, name);
    if (!p) p = ByKey(terminology, name);
    if (!p) {
        error = "--set " + Shortened(text) + ": no parameter named \"" + Shortened(name) +
                "\" (orbivane describe lists them)";
        return false;
    }
    // Up to here item is untouched. A later failure can leave it partly filled, so it is
    // meaningful only when the result is true.
    item = DescriptorItem{};
    item.key = FourCharCode(p->key);
    if (p->type == "long" || p->type == "doub") {
        double number = 0;
        MapProjection projection{};
        // Projection names are accepted for this one key only. A value that is no such name falls
        // through the chain, so the projection's number works as well.
        if (p->key == FrameParameterOf(kMapProjectionRow).key && MapProjectionFromName(value, projection))
            number = static_cast<double>(projection);  // a projection by its name
        else if (value == "true" || value == "on")
            number = 1;
        else if (value == "false" || value == "off")
            number = 0;
        else if (!ParseNumber(value, number)) {
            error = "--set " + Shortened(text) + ": \"" + Shortened(value) + "\" is not a number";
            return false;
        }
        const ParameterSpec* spec = FindParameterByKey(p->key.c_str());
        // A parameter may be declared long yet held as a float. For such a one the whole-number
        // handling is skipped and the item goes out as a float, even for 3.
        const bool real = spec != nullptr && spec->kind == ParamKind::Float;
        // A number like 1e300 must be stopped before the integer cast below, which would be
        // undefined for it.
        if (p->type == "long" && !real && !(number >= -2147483648.0 && number <= 2147483647.0)) {
            error = "--set " + Shortened(text) + ": " + Shortened(value) + " is out of range for a 32-bit whole number";
            return false;
        }
        // A fraction given to a long parameter, say 2.5, is not rounded: it becomes a float item
        // and the checks below judge it.
        if (p->type == "long" && !real && number == std::floor(number)) {
            item.type = kTypeInteger;
            item.integer = static_cast<std::int64_t>(number);
        } else {
            item.type = kTypeFloat;
            item.number = number;
        }
        std::string why, range;
        // ValueFits asks whether the number can be held, InRange whether it lies in the
        // parameter's own range; here both must pass.
        if (!ValueFits(*p, item, why)) return error = "--set " + Shortened(text) + ": " + why, false;
        if (!InRange(*p, number, range))
            return error = "--set " + Shortened(text) + ": " + Shown(number) + " is outside " + p->name + "'s range " +
                           range + " (orbivane describe lists them)",
                   false;
        return true;
    }
    if (p->type == terminology.enumerationId) {
        std::string code;
        if (!EnumValue(terminology, value, code)) {
            std::string names;
            for (const auto& v : terminology.enumValues) names += (names.empty() ? "" : ", ") + v.name;
            error = "--set " + Shortened(text) + ": \"" + Shortened(value) + "\" is not one of the " + p->name +
                    " values: " + names + " (or their numbers 1.." + std::to_string(terminology.enumValues.size()) +
                    ")";
            return false;
        }
        item.type = kTypeEnumerated;
        item.enumType = FourCharCode(p->type);
        // An enumerated item keeps its value's code in integer, which is where ActionJson takes it
        // from.
        item.integer = FourCharCode(code);
        return true;
    }
    error = "--set " + Shortened(text) + ": parameter type " + p->type + " cannot be set";
    return false;
}

std::string ActionJson(const Action& action, const Terminology& terminology) {
    json items = json::array();
    for (const DescriptorItem& item : action.items) {
        json j;
        const std::string key = KeyText(item.key);
        j["key"] = key;
        // The name helps whoever reads the file. It is left out for a key the terminology lacks,
        // and ReadAction goes by the key when both are present.
        if (const TerminologyParameter* p = ByKey(terminology, key)) j["name"] = p->name;
        if (item.type == kTypeInteger) {
            j["type"] = "long";
            j["value"] = item.integer;
        } else if (item.type == kTypeFloat) {
            j["type"] = "doub";
            j["value"] = item.number;
        } else if (item.type == kTypeBoolean) {
            j["type"] = "bool";
            j["value"] = item.integer != 0;
        } else {
            // Whatever is not a long, a doub or a bool is written as an enumeration, both codes as
            // text.
            j["type"] = "enum";
            j["enumType"] = KeyText(item.enumType);
            j["value"] = KeyText(static_cast<std::uint32_t>(item.integer));
        }
        items.push_back(j);
    }
    json root;
    root["playMode"] = PlayModeName(action.playMode);
    root["descriptor"] = items;
    // nlohmann's json sorts object members by name, so descriptor comes out before playMode
    // whatever the order of assignment.
    return root.dump(2) + "\n";
}

namespace {

constexpr std::size_t kMostActionBytes = 1 << 20;  // a recorded action is a few kilobytes
constexpr int kMostNesting = 16;                   // an action is three levels deep

// How deep arrays and objects nest, strings skipped; found before the parser
// builds anything, so no depth of input reaches a recursive walk.
int NestingDepth(const std::string& text) {
    // The text {"a":[1]} gives 2. Malformed text is not detected here: a surplus closing bracket
    // just takes depth below 0, and refusing it is left to the parser.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string, which would make brackets inside it count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// A JSON value for a message: its text cut short.
std::string Quoted(const json& value) {
    // A string is shown by its bare contents, any other value by its JSON text.
    return "\"" + Shortened(value.is_string() ? value.get<std::string>() : value.dump()) + "\"";
}

std::int32_t LongValue(const json& value) {
    double number = 0;
    if (value.is_number_integer()) {
        // The parser stores non-negative whole numbers as unsigned, and they are compared as such:
        // 18446744073709551615 read as int64 would turn into -1 and pass.
        const bool inRange = value.is_number_unsigned() ? value.get<std::uint64_t>() <= 2147483647u
                                                        : value.get<std::int64_t>() >= -2147483648LL &&
                                                              value.get<std::int64_t>() <= 2147483647LL;
        if (!inRange)
            throw std::runtime_error("long value " + Quoted(value) + " is out of range for a 32-bit whole number");
        return static_cast<std::int32_t>(value.get<std::int64_t>());
    }
    if (!value.is_number_float()) throw std::runtime_error("long value " + Quoted(value) + " is not a number");
    // A whole number written as 3.0 is accepted, 3.5 is not. Integers too long for 64 bits also
    // arrive here, since the parser stores them as doubles, and they fail the range test.
    number = value.get<double>();
    if (!(number >= -2147483648.0 && number <= 2147483647.0) || number != std::floor(number))
        throw std::runtime_error("long value " + Quoted(value) + " is not a 32-bit whole number");
    return static_cast<std::int32_t>(number);
}

std::string TextOf(const json& j, const char* member) {
    // at throws when the member is missing, so callers need no test of their own for a required
    // member; ReadAction catches that exception like the others.
    const json& value = j.at(member);
    if (!value.is_string()) throw std::runtime_error(std::string(member) + " " + Quoted(value) + " is not a string");
    return value.get<std::string>();
}

// Unknown members only cause a warning on stderr, so a file with extra data still loads.
void WarnUnknownMembers(const std::string& path, const json& object, std::initializer_list<const char*> known) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find_if(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }) == known.end())
            std::fprintf(stderr, "orbivane: %s: warning: unknown member %s ignored\n", path.c_str(),
                         Quoted(json(it.key())).c_str());
    }
}

}  // namespace

bool ReadAction(const std::string& path, const Terminology& terminology, Action& action, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
    }
    // Size is checked before nesting and nesting before parsing, so each step works on text the
    // one before has bounded.
    if (in.bad() || text.size() > kMostActionBytes) {
        error = path + ": not a valid action file (" +
                (in.bad() ? std::string("read error") : "larger than " + std::to_string(kMostActionBytes) + " bytes") +
                ")";
        return false;
    }
    if (NestingDepth(text) > kMostNesting) {
        error = path + ": not a valid action file (nested deeper than " + std::to_string(kMostNesting) + " levels)";
        return false;
    }
    try {
        const json root = json::parse(text);
        if (!root.is_object()) throw std::runtime_error("not a JSON object");
        // preset show adds the settings file's name and thumbnail to the action it prints.
        WarnUnknownMembers(path, root, {"playMode", "descriptor", "name", "thumbnail"});
        // The caller's action is replaced only once the text has parsed as an object, but an error
        // in a later item leaves it partly filled.
        action = Action{};
        // playMode is optional: without it a new Action's default stands.
        if (root.contains("playMode") && !PlayModeFromName(TextOf(root, "playMode"), action.playMode))
            throw std::runtime_error("unknown playMode " + Quoted(root.at("playMode")));
        // descriptor is required, as at throws without it, but it may be an empty array.
        const json& descriptor = root.at("descriptor");
        if (!descriptor.is_array()) throw std::runtime_error("descriptor is not an array");
        for (const json& j : descriptor) {
            if (!j.is_object()) throw std::runtime_error("descriptor item " + Quoted(j) + " is not an object");
            WarnUnknownMembers(path, j, {"key", "name", "type", "value", "enumType"});
            DescriptorItem item;
            std::string key = j.contains("key") ? TextOf(j, "key") : "";
            // The name is consulted only when the key is missing or empty; otherwise the key
            // decides.
            if (key.empty() && j.contains("name")) {
                const TerminologyParameter* p = ByName(terminology, TextOf(j, "name"));
                if (!p) throw std::runtime_error("unknown parameter " + Quoted(j.at("name")));
                key = p->key;
            }
            if (key.size() != 4) throw std::runtime_error("key " + Quoted(json(key)) + " is not four characters");
            // An unknown key stays in the action. The value checks further down are skipped for
            // it, as there is no parameter to compare with.
            if (!ByKey(terminology, key))
                std::fprintf(stderr, "orbivane: %s: warning: key %s is no parameter of the filter\n", path.c_str(),
                             Quoted(json(key)).c_str());
            item.key = FourCharCode(key);
            const std::string type = TextOf(j, "type");
            const json& value = j.at("value");
            if (type == "long") {
                item.type = kTypeInteger;
                item.integer = LongValue(value);
            } else if (type == "doub") {
                // Both 5 and 5.0 are taken, and either ends up as a double.
                if (!value.is_number()) throw std::runtime_error("doub value " + Quoted(value) + " is not a number");
                item.type = kTypeFloat;
                item.number = value.get<double>();
            } else if (type == "bool") {
                if (!value.is_boolean())
                    throw std::runtime_error("bool value " + Quoted(value) + " is not true or false");
                item.type = kTypeBoolean;
                item.integer = value.get<bool>() ? 1 : 0;
            } else if (type == "enum") {
                item.type = kTypeEnumerated;
                const std::string enumType = TextOf(j, "enumType");
                const std::string code = TextOf(j, "value");
                // Only the length is tested; the codes are not looked up in the terminology.
                if (enumType.size() != 4 || code.size() != 4)
                    throw std::runtime_error("enumeration codes are four characters");
                item.enumType = FourCharCode(enumType);
                item.integer = FourCharCode(code);
            } else {
                throw std::runtime_error("unknown type " + Quoted(json(type)));
            }
            std::string why, range;
            if (const TerminologyParameter* p = ByKey(terminology, key)) {
                // A value that cannot be held fails the whole file, unlike one that is merely out
                // of range.
                if (!ValueFits(*p, item, why)) throw std::runtime_error(why);
                // A recorded run may hold values no slider gives (an old settings file's): played as they are.
                const double number = item.type == kTypeFloat ? item.number : static_cast<double>(item.integer);
                if ((item.type == kTypeInteger || item.type == kTypeFloat) && !InRange(*p, number, range))
                    std::fprintf(stderr,
                                 "orbivane: %s: warning: \"%s\" = %s is outside its range %s (played as it is)\n",
                                 path.c_str(), p->name.c_str(), Shown(number).c_str(), range.c_str());
            }
            // Items keep the file's order, and a key given twice is stored twice.
            action.items.push_back(item);
        }
    } catch (const std::exception& e) {
        // The parser's messages quote what it read last, which can be any length.
        error = path + ": not a valid action file (" + Shortened(e.what(), 200) + ")";
        return false;
    }
    return true;
}

// The whole text is made before the file is touched; the result and any message come from
// WriteFileAtomically.
bool WriteAction(const std::string& path, const Action& action, const Terminology& terminology, std::string& error) {
    return WriteFileAtomically(path, ActionJson(action, terminology), error);
}

}  // namespace orbivane::cli
