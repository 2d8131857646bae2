/*
 * Decodes the two binary resources of a filter module and decides from them whether the filter may
 * run on an image mode. Both parsers walk the bytes front to back through a Reader whose failure
 * flag is sticky, so many fields can be read in a row before ok() is tested. ParsePiPL collects
 * the mode flags and enable conditions that ModeEnabled tests later. Condition builds no tree: its
 * grammar levels share one text position and return values as they parse.
 */
#include "hosts/common/module_resources.h"

#include <cctype>
#include <map>

#include "hostapi/host_types.h"
#include "settings/parameter_table.h"

namespace orbivane::host {
namespace {

// Bounds-checked little-endian cursor over a buffer it does not own. A failed read leaves pos_
// where it was, and ok_ is never set back to true, so every later read fails too.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    std::size_t position() const { return pos_; }
    bool Need(std::size_t n) {
        // Written as a subtraction because pos_ + n could wrap for a huge n from the file; pos_
        // never exceeds size_, so the difference cannot go below zero.
        if (!ok_ || size_ - pos_ < n) ok_ = false;
        return ok_;
    }
    std::uint8_t U8() { return Need(1) ? data_[pos_++] : 0; }
    std::uint16_t U16() {
        if (!Need(2)) return 0;
        const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t U32() {
        if (!Need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + static_cast<std::size_t>(i)];
        pos_ += 4;
        return v;
    }
    // A four-character code stored as a little-endian 32-bit value.
    std::string Code() {
        // The bytes "MIB8" read as 0x3842494D, and taking the high byte first gives "8BIM". A
        // failed read yields four NUL characters, not an empty string.
        const std::uint32_t v = U32();
        std::string s(4, ' ');
        for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 255);
        return s;
    }
    std::string Pascal() {
        const std::size_t n = U8();
        if (!Need(n)) return "";
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    std::string Bytes(std::size_t n) {
        if (!Need(n)) return "";
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    void Skip(std::size_t n) {
        if (Need(n)) pos_ += n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

const std::map<std::string, std::int16_t>& ModeNames() {
    // Built on the first call and kept until the program ends, which lets ImageModeName return a
    // pointer into it.
    static const std::map<std::string, std::int16_t> names = {
        {"BitmapMode", 0},     {"GrayScaleMode", 1},    {"IndexedColorMode", 2},
        {"RGBMode", 3},        {"CMYKMode", 4},         {"HSLMode", 5},
        {"HSBMode", 6},        {"MultichannelMode", 7}, {"DuotoneMode", 8},
        {"LabMode", 9},        {"Gray16Mode", 10},      {"RGB48Mode", 11},
        {"Lab48Mode", 12},     {"CMYK64Mode", 13},      {"DeepMultichannelMode", 14},
        {"Duotone16Mode", 15}, {"RGB96Mode", 16},       {"Gray32Mode", 17}};
    return names;
}

// Recursive-descent evaluation of the enable-condition language.
class Condition {
public:
    Condition(const std::string& text, std::int16_t mode) : text_(text), mode_(mode) {}

    std::optional<bool> Evaluate(std::string& error) {
        const std::optional<bool> v = Or();
        Space();
        // Text left after a complete expression is an error: "true false" stops at "false", which
        // the message quotes. An empty condition fails too.
        if (!v || pos_ != text_.size()) {
            error = "cannot read the enable condition near \"" + text_.substr(std::min(pos_, text_.size())) + "\"";
            return std::nullopt;
        }
        return v;
    }

private:
    void Space() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    bool Take(const std::string& token) {
        Space();
        if (text_.compare(pos_, token.size(), token) == 0) {
            pos_ += token.size();
            return true;
        }
        return false;
    }
    std::optional<std::string> Identifier() {
        Space();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        if (pos_ == start) return std::nullopt;
        return text_.substr(start, pos_ - start);
    }
    std::optional<std::int32_t> Value() {
        const std::optional<std::string> id = Identifier();
        if (!id) return std::nullopt;
        if (*id == "PSHOP_ImageMode") return mode_;
        const auto it = ModeNames().find(*id);
        if (it != ModeNames().end()) return it->second;
        if (std::isdigit(static_cast<unsigned char>((*id)[0]))) return std::stoi(*id);
        return std::nullopt;
    }
    std::optional<bool> Or() {
        std::optional<bool> v = And();
        while (v && Take("||")) {
            // The right side is parsed even when the left is already true; skipping it would leave
            // pos_ in the middle of the text. And() does the same.
            const std::optional<bool> w = And();
            if (!w) return std::nullopt;
            v = *v || *w;
        }
        return v;
    }
    std::optional<bool> And() {
        std::optional<bool> v = Unary();
        while (v && Take("&&")) {
            const std::optional<bool> w = Unary();
            if (!w) return std::nullopt;
            v = *v && *w;
        }
        return v;
    }
    std::optional<bool> Unary() {
        Space();
        // A "!" that begins "!=" is left alone. Negation covers a whole Primary, so for mode 3
        // "!PSHOP_ImageMode == RGBMode" means !(3 == 3), which is false.
        if (text_.compare(pos_, 2, "!=") != 0 && Take("!")) {
            const std::optional<bool> v = Unary();
            if (!v) return std::nullopt;
            return !*v;
        }
        return Primary();
    }
    std::optional<bool> Primary() {
        Space();
        if (Take("(")) {
            const std::optional<bool> v = Or();
            if (!v || !Take(")")) return std::nullopt;
            return v;
        }
        const std::size_t save = pos_;
        const std::optional<std::string> id = Identifier();
        if (!id) return std::nullopt;
        if (*id == "true") return true;
        if (*id == "false") return false;
        if (*id == "in") {
            if (!Take("(")) return std::nullopt;
            const std::optional<std::int32_t> subject = Value();
            if (!subject) return std::nullopt;
            bool found = false;
            // With mode 3, "in (PSHOP_ImageMode, RGBMode, LabMode)" compares 3 with 3 and 9 and
            // gives true. The loop goes on after a match so that pos_ reaches the closing bracket;
            // no candidates gives false.
            while (Take(",")) {
                const std::optional<std::int32_t> candidate = Value();
                if (!candidate) return std::nullopt;
                found = found || *candidate == *subject;
            }
            if (!Take(")")) return std::nullopt;
            return found;
        }
        // Not a keyword, so go back and let Value() read the word again as the left operand. A
        // value without a comparison fails.
        pos_ = save;
        const std::optional<std::int32_t> left = Value();
        if (!left) return std::nullopt;
        if (Take("==")) {
            const std::optional<std::int32_t> right = Value();
            if (!right) return std::nullopt;
            return *left == *right;
        }
        if (Take("!=")) {
            const std::optional<std::int32_t> right = Value();
            if (!right) return std::nullopt;
            return *left != *right;
        }
        return std::nullopt;
    }

    // A reference, so the caller's string must outlive this object.
    const std::string& text_;
    std::int16_t mode_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<PiPLInfo> ParsePiPL(const std::uint8_t* data, std::size_t size, std::string& error, ResourceForm form) {
    Reader r(data, size);
    PiPLInfo info;
    const bool windows = form != ResourceForm::Symbols;
    // The Symbols form has no reserved word; supplying 1 lets both forms share the check below.
    const std::uint16_t reserved = windows ? r.U16() : 1;
    const std::uint32_t version = r.U32();
    const std::uint32_t count = r.U32();
    if (!r.ok() || reserved != 1 || version != (windows ? 0u : 1u) || count > 1000) {
        error = "the module's property list is malformed (version " + std::to_string(version) + ")";
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string vendor = r.Code();
        const std::string key = r.Code();
        r.U32();
        const std::uint32_t length = r.U32();
        // Tested before the payload is copied. The break leaves ok_ false, so the check after the
        // loop reports truncation.
        if (!r.ok() || !r.Need(length)) break;
        const std::size_t start = r.position();
        const std::string payload = r.Bytes(length);
        // A second reader confined to the payload, so a bad inner length cannot run into the next
        // property.
        Reader p(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
        // Other vendors' properties are only stepped over, as are unknown keys. A repeated key
        // replaces the earlier value, except enbl, which appends.
        if (vendor != "8BIM") {
        } else if (key == "kind") {
            info.kind = p.Code();
        } else if (key == "name") {
            info.name = p.Pascal();
        } else if (key == "catg") {
            info.category = p.Pascal();
        } else if (key == "vers") {
            info.version = p.U32();
        } else if (key == (form == ResourceForm::Windows64 ? "8664" : "wx86")) {
            info.entryName = std::string(payload.c_str());
        } else if (key == "hstm") {
            // Walks the 14 bytes before the scope string so that p fails on a shorter payload; the
            // clamp keeps the pointer inside the payload meanwhile.
            p.U32();
            p.Code();
            p.Code();
            p.U16();
            info.scope = std::string(payload.c_str() + std::min<std::size_t>(14, payload.size()));
        } else if (key == "mode") {
            // High byte first, unlike Reader::U16: hex bytes 10 00 give 0x1000, the bit for mode
            // 3. A shorter payload leaves the flags 0, and ModeEnabled then refuses every mode.
            if (payload.size() >= 2)
                info.modeFlags = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                                            static_cast<std::uint8_t>(payload[1]));
        } else if (key == "enbl") {
            // A Windows resource's length covers the padding.
            info.enableConditions.push_back(windows ? payload.substr(0, payload.find('\0')) : payload);
        } else if (key == "fici") {
            info.filterCases.assign(payload.begin(), payload.end());
        }
        // Pads to four bytes counted from the payload's start: 5 bytes skip (4 - 1) % 4 = 3, and 8
        // skip (4 - 0) % 4 = 0. The last property needs its padding too, or the list counts as
        // truncated.
        r.Skip((4 - (r.position() - start) % 4) % 4);
        if (!p.ok() && vendor == "8BIM") {
            error = "the module's property '" + key + "' is malformed";
            return std::nullopt;
        }
    }
    if (!r.ok()) {
        error = "the module's property list is truncated";
        return std::nullopt;
    }
    return info;
}

std::optional<Terminology> ParseAETE(const std::uint8_t* data, std::size_t size, std::string& error,
                                     ResourceForm form) {
    Reader r(data, size);
    Terminology t;
    if (form != ResourceForm::Symbols && r.U16() != 1) {
        error = "the module's terminology lacks its reserved prefix";
        return std::nullopt;
    }
    // Values read and dropped, here and below, only move the position; each must keep its place
    // and width or the later fields shift.
    r.U8();
    r.U8();
    r.U16();
    r.U16();
    const std::uint16_t suites = r.U16();
    if (suites != 1) {
        error = "the module's terminology has " + std::to_string(suites) + " suites, expected 1";
        return std::nullopt;
    }
    t.suiteName = r.Pascal();
    t.suiteDescription = r.Pascal();
    t.suiteId = r.Code();
    r.U16();
    r.U16();
    const std::uint16_t events = r.U16();
    if (events < 1) {
        error = "the module's terminology has no event";
        return std::nullopt;
    }
    t.eventName = r.Pascal();
    t.eventDescription = r.Pascal();
    t.eventClass = r.Code();
    t.eventId = r.Code();
    r.Code();
    r.Pascal();
    r.U16();
    r.Code();
    r.Pascal();
    r.U16();
    const std::uint16_t parameters = r.U16();
    // The count comes from the file, so the loop also stops at the first failed read. A half-read
    // entry may be added, but the final ok() test discards the whole result.
    for (std::uint16_t i = 0; i < parameters && r.ok(); ++i) {
        TerminologyParameter p;
        p.name = r.Pascal();
        p.key = r.Code();
        p.type = r.Code();
        r.Pascal();
        p.flags = r.U16();
        t.parameters.push_back(p);
    }
    r.U16();
    r.U16();
    const std::uint16_t enumerations = r.U16();
    // Only the first enumeration is read. With none, enumerationId stays empty and matches no
    // parameter's four-character type.
    if (enumerations >= 1) {
        t.enumerationId = r.Code();
        const std::uint16_t values = r.U16();
        for (std::uint16_t i = 0; i < values && r.ok(); ++i) {
            TerminologyEnumValue v;
            v.name = r.Pascal();
            v.code = r.Code();
            r.Pascal();
            t.enumValues.push_back(v);
        }
    }
    if (!r.ok()) {
        error = "the module's terminology is truncated";
        return std::nullopt;
    }
    return t;
}

std::optional<bool> EvaluateEnableCondition(const std::string& condition, std::int16_t imageMode, std::string& error) {
    Condition c(condition, imageMode);
    return c.Evaluate(error);
}

const char* ImageModeName(std::int16_t mode) {
    for (const auto& [name, value] : ModeNames())
        if (value == mode) return name.c_str();
    return "unknown mode";
}

std::uint32_t FourCharCode(const std::string& text) {
    std::string code = text.substr(0, 4);
    // Pads a short text with spaces, so the code is built from exactly four characters.
    code.resize(4, ' ');
    return KeyCode(code.c_str());
}

bool ModeEnabled(const PiPLInfo& pipl, std::int16_t imageMode, std::string& reason) {
    const std::int16_t base = hostapi::BaseMode(imageMode);
    // The range test comes first because shifting by a negative count is undefined and modeFlags
    // has 16 bits. Mode 3 tests 0x8000 >> 3 = 0x1000.
    if (base < 0 || base > 15 || !(pipl.modeFlags & (0x8000u >> base))) {
        reason = std::string("the filter does not support ") + ImageModeName(imageMode) + " images";
        return false;
    }
    if (!pipl.enableConditions.empty()) {
        std::string error;
        // The condition sees the full mode, not base, so it can accept RGBMode and refuse
        // RGB48Mode. Text that cannot be parsed refuses the mode, with the parser's message as the
        // reason.
        const std::optional<bool> enabled = EvaluateEnableCondition(pipl.enableConditions.back(), imageMode, error);
        if (!enabled) {
            reason = error;
            return false;
        }
        if (!*enabled) {
            reason = std::string("the filter is not enabled for ") + ImageModeName(imageMode) + " images";
            return false;
        }
    }
    return true;
}

}  // namespace orbivane::host
