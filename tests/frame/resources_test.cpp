// Decodes the module's property list and terminology with a reader written
// from the published layout, independent of the generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" {
// C linkage keeps the names unmangled, so the definitions must be declared the same way to link.
// The two string resources are declared without a size; the checks on them at the end of the file
// rely on a terminating zero instead.
extern const std::uint8_t PiPL_16000[];
extern const std::uint32_t PiPL_16000_size;
extern const std::uint8_t AETE_16000[];
extern const std::uint32_t AETE_16000_size;
extern const std::uint8_t STR_16990[];
extern const std::uint8_t STR_16994[];
}

namespace {

// Reads little-endian values one after another from n bytes, with at as the index of the next
// byte. PropertyList also moves at itself, to step over property data it copies in one piece.
struct Cursor {
    const std::uint8_t* p;
    std::size_t n;
    std::size_t at = 0;
    std::uint8_t Byte() {
        // A read past the end records a failure and yields zero, so a truncated resource fails the
        // test and the parse still carries on. A fatal ASSERT would not compile in a function that
        // returns a value.
        EXPECT_LT(at, n);
        return at < n ? p[at++] : 0;
    }
    std::uint16_t Short() {
        // The low byte is read in a statement of its own, because the order of two Byte() calls
        // within one expression is unspecified. The bytes 00 B0 give 0xB000.
        const std::uint16_t lo = Byte();
        return static_cast<std::uint16_t>(lo | (Byte() << 8));
    }
    std::uint32_t Long() {
        const std::uint32_t lo = Short();
        // The cast comes before the shift, since a promoted short of 0x8000 or more would overflow
        // a signed int.
        return lo | (static_cast<std::uint32_t>(Short()) << 16);
    }
    // Codes are stored byte-reversed: the key "0001" appears as '1', '0', '0', '0'.
    std::string Code() {
        std::string s(4, ' ');
        for (int i = 3; i >= 0; --i) s[static_cast<std::size_t>(i)] = static_cast<char>(Byte());
        return s;
    }
    std::string Text() {
        // One length byte, then that many characters, with no terminator or padding. A length of
        // zero uses up one byte and gives the empty string.
        const std::size_t len = Byte();
        std::string s;
        for (std::size_t i = 0; i < len; ++i) s.push_back(static_cast<char>(Byte()));
        return s;
    }
};

// Collects the properties by key first and compares them afterwards, so their order in the
// resource matters just for the two that share a key.
TEST(ModuleResources, PropertyList) {
    Cursor c{PiPL_16000, PiPL_16000_size};
    EXPECT_EQ(c.Long(), 1u);
    const std::uint32_t count = c.Long();
    EXPECT_EQ(count, 10u);
    // The key "enbl" occurs twice, which a plain map would drop. Equal keys keep their insertion
    // order, and conditions[0] and conditions[1] below depend on that.
    std::multimap<std::string, std::string> props;
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(c.Code(), "8BIM");
        const std::string key = c.Code();
        EXPECT_EQ(c.Long(), 0u);
        const std::uint32_t length = c.Long();
        // The length is passed explicitly, so zero bytes inside the data are kept.
        std::string data(reinterpret_cast<const char*>(PiPL_16000 + c.at), length);
        // Data is padded to a multiple of four, but length counts the bytes before padding: the 11
        // bytes of "wx86" take up 12, while the 12 bytes of "name" take up 12.
        c.at += (length + 3) / 4 * 4;
        props.emplace(key, data);
    }
    EXPECT_EQ(c.at, c.n);
    // Property data does not go through Code(), so it is compared in stored order, the reverse of
    // how keys read.
    EXPECT_EQ(props.find("kind")->second, std::string("MFB8"));
    // The first byte is the length: 0x0b is 11, for eight letters and three dots, which makes 12
    // bytes in all.
    EXPECT_EQ(props.find("name")->second, std::string("\x0bOrbivane...", 12));
    EXPECT_EQ(props.find("catg")->second, std::string("\x08Tarnwick", 9));
    // Without the explicit count the expected string would end at its first zero byte and be
    // empty.
    EXPECT_EQ(props.find("vers")->second, std::string("\x00\x00\x04\x00", 4));
    EXPECT_EQ(props.find("wx86")->second, std::string("PluginMain\0", 11));
    // The 32 bytes are 4 zeros, 8 of codes, 2 of a short and 18 of text with its terminator. VOWT
    // is the stored form of the code TWOV that Terminology reads.
    EXPECT_EQ(props.find("hstm")->second, std::string("\0\0\0\0VOWTVOWT\x80\x3ETarnwick Orbivane\0", 32));
    EXPECT_EQ(props.find("mode")->second, std::string("\x50\x00", 2));
    auto enbl = props.equal_range("enbl");
    std::vector<std::string> conditions;
    for (auto it = enbl.first; it != enbl.second; ++it) conditions.push_back(it->second);
    // Fatal, because the next lines index both entries.
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(conditions[0], "in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode) ");
    EXPECT_EQ(conditions[1],
              "( in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode, Gray32Mode, RGB96Mode) ) && "
              "(PSHOP_ImageMode !=  MultichannelMode) ");
    const std::string fici = props.find("fici")->second;
    ASSERT_EQ(fici.size(), 28u);
    // The third byte of the seven four-byte groups: 1 in the first three groups, 3 in the last
    // four.
    const int flags1[7] = {1, 1, 1, 3, 3, 3, 3};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(fici[static_cast<std::size_t>(4 * i)], 1);
        EXPECT_EQ(fici[static_cast<std::size_t>(4 * i + 1)], 1);
        EXPECT_EQ(fici[static_cast<std::size_t>(4 * i + 2)], flags1[i]);
        EXPECT_EQ(fici[static_cast<std::size_t>(4 * i + 3)], 0);
    }
}

// A single forward pass without seeking: a field read with the wrong size shifts whatever follows
// it. Reads whose value is not compared are still needed to move the cursor.
TEST(ModuleResources, Terminology) {
    Cursor c{AETE_16000, AETE_16000_size};
    EXPECT_EQ(c.Byte(), 1);
    EXPECT_EQ(c.Byte(), 0);
    EXPECT_EQ(c.Short(), 1);  // language
    c.Short();                // script
    EXPECT_EQ(c.Short(), 1);  // suites
    EXPECT_EQ(c.Text(), "Tarnwick");
    EXPECT_EQ(c.Text(), "Orbivane");
    EXPECT_EQ(c.Code(), "TWOV");
    EXPECT_EQ(c.Short(), 1);
    EXPECT_EQ(c.Short(), 1);
    EXPECT_EQ(c.Short(), 1);  // events
    EXPECT_EQ(c.Text(), "Orbivane");
    EXPECT_EQ(c.Text(), "Makes planets");
    EXPECT_EQ(c.Code(), "TWOV");
    EXPECT_EQ(c.Code(), "TWOV");
    EXPECT_EQ(c.Code(), "null");
    EXPECT_EQ(c.Text(), "");
    c.Short();
    EXPECT_EQ(c.Code(), "#ImR");
    EXPECT_EQ(c.Text(), "");
    EXPECT_EQ(c.Short(), 0xB000);
    const std::uint16_t count = c.Short();
    // The planet's 59, then a render's five optional inputs (a frame's two
    // angles, the cube face, the map projection and graticule), then the 21
    // colour channels' full 16 bits.
    ASSERT_EQ(count, 85);
    std::vector<std::string> keys;
    std::map<std::string, std::string> nameOf, typeOf, descriptionOf;
    for (int i = 0; i < count; ++i) {
        const std::string name = c.Text();
        const std::string key = c.Code();
        const std::string type = c.Code();
        descriptionOf[key] = c.Text();
        // The later parameters have descriptions of their own, two of which are checked further
        // down.
        if (i < 59) {
            EXPECT_EQ(descriptionOf[key], name);
        }
        const std::uint16_t flags = c.Short();
        EXPECT_EQ(flags, key == "LGky" ? 0xA000 : 0x8000) << name;
        keys.push_back(key);
        nameOf[key] = name;
        typeOf[key] = type;
    }
    // The loop yields 57 numbered keys, "24p5" and "LGky", which make the 59. The key "0059" is
    // therefore the sixtieth entry.
    std::vector<std::string> expected;
    for (int k = 1; k <= 58; ++k) {
        char buf[5];
        std::snprintf(buf, sizeof buf, "%04d", k);
        // No continue here: "24p5" goes in ahead of "0025", whereas "LGky" takes the place of
        // "0033".
        if (k == 25) expected.push_back("24p5");
        if (k == 33) {
            expected.push_back("LGky");
            continue;
        }
        expected.push_back(buf);
    }
    expected.push_back("0059");
    expected.push_back("0060");
    expected.push_back("0061");
    expected.push_back("0062");
    expected.push_back("0063");
    for (const char* colour : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "27", "28",
                               "29", "48", "49", "50", "51", "52", "53", "54", "55", "56"})
        expected.push_back(std::string("16") + colour);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(nameOf["1604"], "air red 16-bit");
    EXPECT_EQ(typeOf["1656"], "long");
    EXPECT_EQ(nameOf["0061"], "cube face");
    EXPECT_EQ(typeOf["0061"], "long");
    EXPECT_EQ(nameOf["0062"], "map projection");
    EXPECT_EQ(typeOf["0062"], "long");
    EXPECT_EQ(nameOf["0063"], "graticule");
    // Its description names every projection by its number, in order.
    std::size_t at = 0;
    const char* projections[] = {"equirectangular", "mercator",     "peters",        "mollweide",
                                 "sinusoidal",      "orthographic", "stereographic", "gnomonic",
                                 "azimuthal",       "icosahedral",  "conical"};
    for (std::size_t i = 0; i < std::size(projections); ++i) {
        const std::string numbered = std::to_string(i) + " " + projections[i];
        // Searching from the end of the previous match is what enforces the order.
        const std::size_t found = descriptionOf["0062"].find(numbered, at);
        // Fatal, as adding to npos would wrap at round to a small number.
        ASSERT_NE(found, std::string::npos) << numbered;
        at = found + numbered.size();
    }
    EXPECT_EQ(nameOf["0059"], "planet turn");
    EXPECT_EQ(nameOf["0060"], "cloud drift");
    EXPECT_EQ(typeOf["0059"], "doub");
    EXPECT_NE(descriptionOf["0060"].find("degrees"), std::string::npos);
    EXPECT_EQ(nameOf["24p5"], "crater size");
    EXPECT_EQ(nameOf["0025"], "crater texture");
    EXPECT_EQ(nameOf["LGky"], "glue");
    EXPECT_EQ(nameOf["0057"], "X center");
    EXPECT_EQ(typeOf["LGky"], "LGty");
    EXPECT_EQ(typeOf["0058"], "doub");
    EXPECT_EQ(typeOf["0039"], "long");
    EXPECT_EQ(c.Short(), 0);  // classes
    EXPECT_EQ(c.Short(), 0);  // comparison operators
    EXPECT_EQ(c.Short(), 1);  // enumerations
    EXPECT_EQ(c.Code(), "LGty");
    ASSERT_EQ(c.Short(), 14);
    const char* names[] = {"normal",    "composite",  "lit map",     "map color",     "land color",
                           "land bump", "ocean mask", "air color",   "cloud mask",    "cloud bump",
                           "cities",    "mural",      "hypsometric", "bump w/o ocean"};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(c.Text(), names[i]);
        char code[5];
        // Codes count from one: "normal" is LG01 and "bump w/o ocean" is LG14.
        std::snprintf(code, sizeof code, "LG%02d", i + 1);
        EXPECT_EQ(c.Code(), code);
        EXPECT_EQ(c.Text(), names[i]);
    }
    EXPECT_EQ(c.at, c.n) << "no bytes after the enumeration";
    EXPECT_STREQ(reinterpret_cast<const char*>(STR_16990), "An integer is required between ^1 and ^2.");
    EXPECT_STREQ(reinterpret_cast<const char*>(STR_16994), "the required suite '^0' is unavailable");
}

}  // namespace
