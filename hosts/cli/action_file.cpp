#include "hosts/cli/action_file.h"

#include "settings/atomic_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace orbivane::cli {
namespace {

using nlohmann::json;
using namespace hostapi;

std::string CodeText(std::uint32_t code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 255);
    return s;
}

const TerminologyParameter* ByKey(const Terminology& t, const std::string& key) {
    for (const TerminologyParameter& p : t.parameters)
        if (p.key == key) return &p;
    return nullptr;
}
const TerminologyParameter* ByName(const Terminology& t, const std::string& name) {
    for (const TerminologyParameter& p : t.parameters)
        if (p.name == name) return &p;
    return nullptr;
}

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

// An enumeration value by name, code or number.
bool EnumValue(const Terminology& t, const std::string& text, std::string& code) {
    for (const TerminologyEnumValue& v : t.enumValues) {
        if (v.name == text || v.code == text) {
            code = v.code;
            return true;
        }
    }
    double n = 0;
    if (ParseNumber(text, n) && n == std::floor(n) && n >= 1 && n <= static_cast<double>(t.enumValues.size())) {
        code = t.enumValues[static_cast<std::size_t>(n) - 1].code;
        return true;
    }
    return false;
}

std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    const std::size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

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

const char* PlayModeName(std::int16_t mode) {
    switch (mode) {
        case kPlayDontDisplay: return "dontDisplay";
        case kPlayDisplay: return "display";
        default: return "silent";
    }
}

bool ParseSetting(const std::string& text, const Terminology& terminology, DescriptorItem& item, std::string& error) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
        error = "--set " + text + ": expected NAME=VALUE";
        return false;
    }
    const std::string name = Trim(text.substr(0, eq));
    const std::string value = Trim(text.substr(eq + 1));
    const TerminologyParameter* p = ByName(terminology, name);
    if (!p) p = ByKey(terminology, name);
    if (!p) {
        error = "--set " + text + ": no parameter named \"" + name + "\" (orbivane describe lists them)";
        return false;
    }
    item = DescriptorItem{};
    item.key = FourCharCode(p->key);
    if (p->type == "long" || p->type == "doub") {
        double number = 0;
        if (value == "true" || value == "on")
            number = 1;
        else if (value == "false" || value == "off")
            number = 0;
        else if (!ParseNumber(value, number)) {
            error = "--set " + text + ": \"" + value + "\" is not a number";
            return false;
        }
        if (p->type == "long" && number == std::floor(number)) {
            if (std::fabs(number) > 2147483647.0) {
                error = "--set " + text + ": " + value + " is out of range";
                return false;
            }
            item.type = kTypeInteger;
            item.integer = static_cast<std::int64_t>(number);
        } else {
            item.type = kTypeFloat;
            item.number = number;
        }
        return true;
    }
    if (p->type == terminology.enumerationId) {
        std::string code;
        if (!EnumValue(terminology, value, code)) {
            error = "--set " + text + ": \"" + value + "\" is not one of the " + p->name + " values";
            return false;
        }
        item.type = kTypeEnumerated;
        item.enumType = FourCharCode(p->type);
        item.integer = FourCharCode(code);
        return true;
    }
    error = "--set " + text + ": parameter type " + p->type + " cannot be set";
    return false;
}

std::string ActionJson(const Action& action, const Terminology& terminology) {
    json items = json::array();
    for (const DescriptorItem& item : action.items) {
        json j;
        const std::string key = CodeText(item.key);
        j["key"] = key;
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
            j["type"] = "enum";
            j["enumType"] = CodeText(item.enumType);
            j["value"] = CodeText(static_cast<std::uint32_t>(item.integer));
        }
        items.push_back(j);
    }
    json root;
    root["playMode"] = PlayModeName(action.playMode);
    root["descriptor"] = items;
    return root.dump(2) + "\n";
}

bool ReadAction(const std::string& path, const Terminology& terminology, Action& action, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    json root;
    try {
        root = json::parse(in);
        if (!root.is_object()) throw std::runtime_error("not a JSON object");
        action = Action{};
        if (root.contains("playMode") && !PlayModeFromName(root.at("playMode").get<std::string>(), action.playMode))
            throw std::runtime_error("unknown playMode " + root.at("playMode").dump());
        for (const json& j : root.at("descriptor")) {
            DescriptorItem item;
            std::string key = j.contains("key") ? j.at("key").get<std::string>() : "";
            if (key.empty() && j.contains("name")) {
                const TerminologyParameter* p = ByName(terminology, j.at("name").get<std::string>());
                if (!p) throw std::runtime_error("unknown parameter " + j.at("name").dump());
                key = p->key;
            }
            if (key.size() != 4) throw std::runtime_error("key " + j.dump() + " is not four characters");
            item.key = FourCharCode(key);
            const std::string type = j.at("type").get<std::string>();
            const json& value = j.at("value");
            if (type == "long") {
                item.type = kTypeInteger;
                item.integer = value.get<std::int32_t>();
            } else if (type == "doub") {
                item.type = kTypeFloat;
                item.number = value.get<double>();
            } else if (type == "bool") {
                item.type = kTypeBoolean;
                item.integer = value.get<bool>() ? 1 : 0;
            } else if (type == "enum") {
                item.type = kTypeEnumerated;
                const std::string enumType = j.at("enumType").get<std::string>();
                const std::string code = value.get<std::string>();
                if (enumType.size() != 4 || code.size() != 4)
                    throw std::runtime_error("enumeration codes are four characters");
                item.enumType = FourCharCode(enumType);
                item.integer = FourCharCode(code);
            } else {
                throw std::runtime_error("unknown type \"" + type + "\"");
            }
            action.items.push_back(item);
        }
    } catch (const std::exception& e) {
        error = path + ": not a valid action file (" + e.what() + ")";
        return false;
    }
    return true;
}

bool WriteAction(const std::string& path, const Action& action, const Terminology& terminology, std::string& error) {
    return WriteFileAtomically(path, ActionJson(action, terminology), error);
}

}  // namespace orbivane::cli
