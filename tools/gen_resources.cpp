// Generates the module's property list (PiPL 16000), scripting terminology
// (AETE 16000) and string table (16990..16994) from the parameter table:
// as a C++ source whose byte arrays the module exports, or as a Windows
// resource script (with the two binary resources beside it) for windres.
//
//   gen_resources OUT.cpp
//   gen_resources --windows x86_64|i686 OUT.rc
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/frame_parameters.h"
#include "settings/full_colour_keys.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using orbivane::kOutputModes;
using orbivane::kParameters;
using orbivane::ParamKind;

std::uint32_t Code(const char* c) { return orbivane::KeyCode(c); }

void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 255));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 255));
}
// A four-character code as a little-endian 32-bit value: its characters reversed.
void PutCode(Bytes& b, const char* code) { Put32(b, Code(code)); }
void PutPascal(Bytes& b, const std::string& s) {
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
void PutCString(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// ---- property list ----------------------------------------------------------

struct Property {
    const char* key;
    Bytes data;
};

// The exported symbols' layout, or a Windows resource for one architecture:
// a 10-byte header (int16 1, int32 version 0, int32 count), property lengths
// padded to 4, and the entry point under that architecture's key.
enum class Form { Symbols, Windows32, Windows64 };

Bytes PropertyList(Form form) {
    std::vector<Property> props;
    const auto add = [&](const char* key, Bytes data) { props.push_back({key, std::move(data)}); };
    Bytes b;
    PutCode(b, "8BFM");
    add("kind", b);
    b.clear();
    PutPascal(b, "Orbivane...");
    add("name", b);
    b.clear();
    PutPascal(b, "Tarnwick");
    add("catg", b);
    b.clear();
    Put32(b, (4u << 16) | 0u);
    add("vers", b);
    b.clear();
    PutCString(b, "PluginMain");
    add(form == Form::Windows64 ? "8664" : "wx86", b);
    b.clear();
    Put32(b, 0);
    PutCode(b, "TWOV");
    PutCode(b, "TWOV");
    Put16(b, 16000);
    PutCString(b, "Tarnwick Orbivane");
    add("hstm", b);
    b.clear();
    b.push_back(0x50);  // grayscale (bit 14) and RGB (bit 12), high byte first
    b.push_back(0x00);
    add("mode", b);
    const std::string older = "in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode) ";
    const std::string newer =
        "( in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode, Gray32Mode, RGB96Mode) ) && "
        "(PSHOP_ImageMode !=  MultichannelMode) ";
    add("enbl", Bytes(older.begin(), older.end()));
    add("enbl", Bytes(newer.begin(), newer.end()));
    b.clear();
    // Seven filter cases: straight data in and out; do not copy the source, and
    // with transparency also work with blank data.
    const std::uint8_t flags1[7] = {1, 1, 1, 3, 3, 3, 3};
    for (std::uint8_t f : flags1) {
        b.push_back(1);
        b.push_back(1);
        b.push_back(f);
        b.push_back(0);
    }
    add("fici", b);

    const bool windows = form != Form::Symbols;
    Bytes out;
    if (windows) {
        Put16(out, 1);
        Put32(out, 0);
    } else {
        Put32(out, 1);
    }
    Put32(out, static_cast<std::uint32_t>(props.size()));
    for (const Property& p : props) {
        PutCode(out, "8BIM");
        PutCode(out, p.key);
        Put32(out, 0);
        const std::size_t length = windows ? (p.data.size() + 3) / 4 * 4 : p.data.size();
        Put32(out, static_cast<std::uint32_t>(length));
        // Data padded with zeros to a multiple of 4 bytes from its own start.
        out.insert(out.end(), p.data.begin(), p.data.end());
        out.insert(out.end(), (4 - p.data.size() % 4) % 4, 0);
    }
    return out;
}

// ---- terminology -------------------------------------------------------------

// The Windows resource carries a reserved int16 1 before the terminology.
Bytes Terminology(Form form) {
    Bytes b;
    if (form != Form::Symbols) Put16(b, 1);
    b.push_back(1);  // version 1.0
    b.push_back(0);
    Put16(b, 1);  // language
    Put16(b, 0);  // script
    Put16(b, 1);  // one suite
    PutPascal(b, "Tarnwick");
    PutPascal(b, "Orbivane");
    PutCode(b, "TWOV");
    Put16(b, 1);  // level
    Put16(b, 1);  // version
    Put16(b, 1);  // one event
    PutPascal(b, "Orbivane");
    PutPascal(b, "Makes planets");
    PutCode(b, "TWOV");
    PutCode(b, "TWOV");
    PutCode(b, "null");
    PutPascal(b, "");
    Put16(b, 0);
    PutCode(b, "#ImR");
    PutPascal(b, "");
    Put16(b, 0xB000);
    Put16(b, static_cast<std::uint16_t>(kParameters.size() + orbivane::kFrameParameters.size() +
                                        orbivane::FullColourKeys().size()));
    for (const orbivane::ParameterSpec& p : kParameters) {
        PutPascal(b, p.name);
        PutCode(b, p.key);
        PutCode(b, p.terminologyType);
        PutPascal(b, p.name);
        Put16(b, p.kind == ParamKind::Enumeration ? 0xA000 : 0x8000);
    }
    // An animation frame's optional angles, after the planet's parameters.
    for (const orbivane::FrameParameterSpec& p : orbivane::kFrameParameters) {
        PutPascal(b, p.name);
        PutCode(b, p.key);
        PutCode(b, p.type());
        PutPascal(b, p.meaning);
        Put16(b, 0x8000);
    }
    // The colours' full 16 bits, optional, after them.
    for (const orbivane::FullColourKey& p : orbivane::FullColourKeys()) {
        PutPascal(b, p.name);
        PutCode(b, p.key.c_str());
        PutCode(b, "long");
        PutPascal(b, p.meaning);
        Put16(b, 0x8000);
    }
    Put16(b, 0);  // classes
    Put16(b, 0);  // comparison operators
    Put16(b, 1);  // enumerations
    PutCode(b, "LGty");
    Put16(b, static_cast<std::uint16_t>(kOutputModes.size()));
    for (const orbivane::OutputModeInfo& m : kOutputModes) {
        PutPascal(b, m.name);
        PutCode(b, m.code);
        PutPascal(b, m.name);
    }
    return b;
}

const char* const kStrings[] = {
    "An integer is required between ^1 and ^2.",
    "A decimal number is required between ^1 and ^2.",
    "This plug-in requires Adobe Photoshop\xAE ^1 or later functionality.",
    "This plug-in is incompatible with this version of the host program.",
    "the required suite '^0' is unavailable",
};

void WriteArray(std::FILE* f, const char* name, const Bytes& data) {
    std::fprintf(f, "ORBIVANE_EXPORT extern const std::uint8_t %s[%zu] = {", name, data.size());
    for (std::size_t i = 0; i < data.size(); ++i) std::fprintf(f, "%s%u,", i % 24 == 0 ? "\n    " : "", data[i]);
    std::fprintf(f, "\n};\nORBIVANE_EXPORT extern const std::uint32_t %s_size = %zu;\n\n", name, data.size());
}

// Writes `data` to `path` through a temporary file beside it.
bool WriteFile(const std::string& path, const std::string& data) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// A resource script naming the two binary resources written beside it (by
// the same path as the script's folder), and the string table.
int WriteWindowsResources(Form form, const std::string& script) {
    const std::size_t slash = script.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : script.substr(0, slash + 1);
    const Bytes pipl = PropertyList(form), aete = Terminology(form);
    std::string rc = "// Generated by tools/gen_resources.cpp from the parameter table; do not edit.\n";
    rc += "16000 PiPL \"" + folder + "PiPL_16000.bin\"\n16000 AETE \"" + folder + "AETE_16000.bin\"\n\n";
    rc += "STRINGTABLE\nBEGIN\n";
    for (int i = 0; i < 5; ++i) {
        rc += "    " + std::to_string(16990 + i) + " \"";
        for (const char* c = kStrings[i]; *c; ++c) {
            const auto u = static_cast<unsigned char>(*c);
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", u);
            rc += (u < 0x20 || u >= 0x7F || u == '"' || u == '\\') ? std::string(escaped) : std::string(1, *c);
        }
        rc += "\"\n";
    }
    rc += "END\n";
    if (!WriteFile(folder + "PiPL_16000.bin", std::string(pipl.begin(), pipl.end())) ||
        !WriteFile(folder + "AETE_16000.bin", std::string(aete.begin(), aete.end())) || !WriteFile(script, rc)) {
        std::fprintf(stderr, "gen_resources: cannot write %s and its resources\n", script.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--windows") == 0) {
        const std::string arch = argv[2];
        if (arch != "x86_64" && arch != "i686") {
            std::fprintf(stderr, "gen_resources: unknown architecture '%s' (x86_64 or i686)\n", argv[2]);
            return 2;
        }
        return WriteWindowsResources(arch == "x86_64" ? Form::Windows64 : Form::Windows32, argv[3]);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_resources OUT.cpp | gen_resources --windows x86_64|i686 OUT.rc\n");
        return 2;
    }
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "gen_resources: cannot write %s\n", temporary.c_str());
        return 1;
    }
    std::fprintf(f, "// Generated by tools/gen_resources.cpp from the parameter table; do not edit.\n");
    std::fprintf(f, "#include <cstdint>\n\n#define ORBIVANE_EXPORT __attribute__((visibility(\"default\")))\n\n");
    std::fprintf(f, "extern \"C\" {\n\n");
    WriteArray(f, "PiPL_16000", PropertyList(Form::Symbols));
    WriteArray(f, "AETE_16000", Terminology(Form::Symbols));
    for (int i = 0; i < 5; ++i) {
        const std::string s = kStrings[i];
        Bytes b(s.begin(), s.end());
        b.push_back(0);
        WriteArray(f, ("STR_" + std::to_string(16990 + i)).c_str(), b);
    }
    std::fprintf(f, "}  // extern \"C\"\n");
    if (std::fclose(f) != 0 || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "gen_resources: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
