// Reading a module's property list and scripting terminology, as a host does
// before it runs any of the module's code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orbivane::host {

struct PiPLInfo {
    std::string kind;  // "8BFM" for a filter
    std::string name;  // menu text
    std::string category;
    std::uint32_t version = 0;                  // major << 16 | minor
    std::string entryName;                      // "wx86", or "8664" in a 64-bit Windows resource
    std::uint16_t modeFlags = 0;                // bit (15 - mode) per supported image mode
    std::vector<std::string> enableConditions;  // in order; the last is for the newest hosts
    std::string scope;                          // unique terminology scope
    std::vector<std::uint8_t> filterCases;      // 7 x 4 bytes
};

// Where the bytes came from: the Linux module's exported symbols (an 8-byte
// property-list header), or a Windows module's resources (a 10-byte header,
// and a reserved int16 before the terminology).
enum class ResourceForm { Symbols, Windows32, Windows64 };

// Parses the property list; nullopt with a message when it is malformed.
std::optional<PiPLInfo> ParsePiPL(const std::uint8_t* data, std::size_t size, std::string& error,
                                  ResourceForm form = ResourceForm::Symbols);

struct TerminologyParameter {
    std::string name;
    std::string key;   // four characters
    std::string type;  // "long", "doub" or an enumeration id
    std::uint16_t flags = 0;
};
struct TerminologyEnumValue {
    std::string name;
    std::string code;
};
struct Terminology {
    std::string suiteName, suiteDescription, suiteId;
    std::string eventName, eventDescription, eventClass, eventId;
    std::vector<TerminologyParameter> parameters;
    std::string enumerationId;
    std::vector<TerminologyEnumValue> enumValues;
};

std::optional<Terminology> ParseAETE(const std::uint8_t* data, std::size_t size, std::string& error,
                                     ResourceForm form = ResourceForm::Symbols);

// Evaluates an enable condition for an image mode ("in (PSHOP_ImageMode, ...)",
// "&&", "||", "!", "==", "!="); nullopt with a message when it cannot be parsed.
std::optional<bool> EvaluateEnableCondition(const std::string& condition, std::int16_t imageMode, std::string& error);

// Whether the module may run on an image mode: the mode flags (for the mode's
// 8-bit counterpart) and the newest enable condition.
bool ModeEnabled(const PiPLInfo& pipl, std::int16_t imageMode, std::string& reason);

const char* ImageModeName(std::int16_t mode);

// "8BIM" as a code, first character in the high byte.
std::uint32_t FourCharCode(const std::string& text);

}  // namespace orbivane::host
